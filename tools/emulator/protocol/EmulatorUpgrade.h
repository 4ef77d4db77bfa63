#pragma once
// The firmware upgrade as the aircraft runs it: status pushes (0,66) from the
// camera through the phases (checking, waiting for the pilot, percent, result),
// the pilot's actions (0,65) heard and recorded, the reboot (action 5) that
// silences camera and flight controller for 5 s, and the completed notice
// (0,67) with the sequence number of the application's response. Timers run
// on the main run loop (the manual clock in tests).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fnd/RunLoop.h"
#include "fnd/Value.h"

namespace emulator {

class EmulatorProtocolDevice;

class EmulatorUpgrade {
public:
    enum class Stage { Idle, Checking, Confirm, Upgrading, Finished };
    static constexpr double kRebootSeconds = 5;
    static constexpr double kFinishedSeconds = 30;

    explicit EmulatorUpgrade(EmulatorProtocolDevice& device);
    ~EmulatorUpgrade();
    EmulatorUpgrade(const EmulatorUpgrade&) = delete;
    EmulatorUpgrade& operator=(const EmulatorUpgrade&) = delete;

    // Starts a run from phase 1; `result` is phase 4's after a confirmation.
    void run(std::uint16_t result = 1);
    void stop();
    // One push with the raw body [phase, bytes…].
    void pushPhase(std::uint8_t phase, const std::vector<std::uint8_t>& bytes);
    // The completed notice (0,67) with its code.
    void sendNotice(std::uint8_t code);

    Stage stage() const { return stage_; }
    int percent() const { return percent_; }
    const std::vector<int>& actions() const { return actions_; }
    bool isRebooting() const;
    // For `state`: stage, percent, actions, notice and its response.
    fnd::Dictionary state() const;

    // The `upgrade …` stdin command (arguments after the word); the console line.
    std::string perform(std::string_view arguments);

private:
    void action(int value);
    void enter(Stage stage);
    void tick();
    void pushNow();
    void reboot();
    void noticeAnswered(std::uint16_t seq);

    EmulatorProtocolDevice& device_;
    Stage stage_ = Stage::Idle;
    std::uint16_t runResult_ = 1;
    std::uint16_t finishedResult_ = 1;
    int percent_ = 0;
    int ticksInStage_ = 0;
    std::vector<int> actions_;
    std::optional<std::uint16_t> noticeSeq_;
    std::optional<std::uint16_t> noticeResponseSeq_;
    std::shared_ptr<fnd::Timer> timer_;
    std::shared_ptr<EmulatorUpgrade*> alive_;
};

}  // namespace emulator
