/*
 * Plays a firmware upgrade towards the application as a small state machine driven by a one-second
 * timer. Entering a stage pushes its status frame at once, and the timer then repeats or advances
 * it, so the run's frames pass from enter() or tick() through pushNow() to pushPhase(). Requests
 * and responses heard by the device are moved to the main queue before they touch the run. The
 * stage, timer and records have no lock, so calls from outside belong on the main queue too.
 */
#include "tools/emulator/protocol/EmulatorUpgrade.h"

#include <charconv>

#include "dispatch/Dispatch.h"
#include "fnd/Format.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/src/EmulatorCommands.h"

namespace emulator {

namespace {

constexpr std::uint8_t kUpgradeCamera = 1;
constexpr std::uint8_t kUpgradeMC = 3;
constexpr std::uint8_t kUpgradeActionConfirm = 1;
constexpr std::uint8_t kUpgradeActionCancel = 0;
constexpr std::uint8_t kUpgradeActionReboot = 5;
constexpr std::uint16_t kUpgradeCancelledResult = 5;
constexpr int kCheckingPushes = 3;
constexpr int kPercentStep = 5;

const char* stageName(EmulatorUpgrade::Stage s) {
    switch (s) {
        case EmulatorUpgrade::Stage::Idle: return "idle";
        case EmulatorUpgrade::Stage::Checking: return "checking";
        case EmulatorUpgrade::Stage::Confirm: return "confirm";
        case EmulatorUpgrade::Stage::Upgrading: return "upgrading";
        case EmulatorUpgrade::Stage::Finished: return "finished";
    }
    return "idle";
}

// The whole word must be a decimal number: from_chars stops at the first other character, and the
// end check then turns "12x" away. A sign, an empty word or a number too big for unsigned gives an
// error code, so these return nullopt as well.
std::optional<unsigned> upgradeNumber(std::string_view word, unsigned max) {
    unsigned v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || end != word.data() + word.size() || v > max) return std::nullopt;
    return v;
}

constexpr const char* kUpgradeUsage =
    "emulator: upgrade needs run [RESULT] | phase P [BYTE...] | stop | notice CODE (numbers 0-255, RESULT 0-65535)";

}  // namespace

EmulatorUpgrade::EmulatorUpgrade(EmulatorProtocolDevice& device)
    : device_(device), alive_(std::make_shared<EmulatorUpgrade*>(this)) {
    // The callbacks hold a weak reference to this small pointer box instead of the object itself,
    // because a queued block may run after the object is gone. lock() then fails and nothing is
    // called.
    std::weak_ptr<EmulatorUpgrade*> alive = alive_;
    // Frames arrive on the link's thread; the run lives on the main queue.
    device_.addRequestHandler([alive](const EmulatorProtocolDevice::Request& r, EmulatorProtocolDevice&) {
        if (r.ext.cmdSet != 0 || r.ext.cmdID != 65 || r.ext.receiverType() != kUpgradeCamera) return false;
        // The byte is copied out here so that the queued block does not need the request any more.
        // An empty body becomes -1, which is recorded but matches no action.
        const int value = r.body.empty() ? -1 : r.body.bytes()[0];
        dispatch::asyncMain([alive, value] {
            if (auto self = alive.lock()) (*self)->action(value);
        });
        return false;  // the ordinary reply still goes out
    });
    device_.addResponseListener([alive](const PackExtHeader& ext) {
        if (ext.cmdSet != 0 || ext.cmdID != 67) return;
        const std::uint16_t seq = ext.seqNum();
        dispatch::asyncMain([alive, seq] {
            if (auto self = alive.lock()) (*self)->noticeAnswered(seq);
        });
    });
}

EmulatorUpgrade::~EmulatorUpgrade() {
    // Dropped first, so that blocks already queued and late timer calls find no object to act on.
    alive_.reset();
    stop();
}

void EmulatorUpgrade::run(std::uint16_t result) {
    // Held aside until the percentages are through. A cancelled run reports its own result instead
    // and never uses this one.
    runResult_ = result;
    enter(Stage::Checking);
}

void EmulatorUpgrade::stop() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    // No frame announces the end. percent_ and actions_ stay as they are, so state() still shows
    // them after the run.
    stage_ = Stage::Idle;
}

void EmulatorUpgrade::enter(Stage stage) {
    stage_ = stage;
    // The count must restart before anything is pushed or timed, since tick() measures each
    // stage's length with it.
    ticksInStage_ = 0;
    if (stage == Stage::Upgrading) percent_ = 0;
    // One timer serves the whole run and is not restarted between stages. A stage entered by a
    // pilot's action therefore gets its first tick after the rest of the current second, not after
    // a full one.
    if (!timer_) {
        std::weak_ptr<EmulatorUpgrade*> alive = alive_;
        timer_ = fnd::Timer::scheduledOn(fnd::RunLoop::main(), 1.0, true, [alive](fnd::Timer&) {
            if (auto self = alive.lock()) (*self)->tick();
        });
    }
    pushNow();
}

void EmulatorUpgrade::pushNow() {
    switch (stage_) {
        case Stage::Idle: return;
        case Stage::Checking: pushPhase(1, {0}); return;
        case Stage::Confirm: pushPhase(2, {0}); return;
        case Stage::Upgrading: pushPhase(3, {static_cast<std::uint8_t>(percent_)}); return;
        case Stage::Finished:
            // The result goes low byte first: 300 (0x012C) makes the body 04 2C 01.
            pushPhase(4, {static_cast<std::uint8_t>(finishedResult_ & 0xFF), static_cast<std::uint8_t>(finishedResult_ >> 8)});
            return;
    }
}

void EmulatorUpgrade::tick() {
    ++ticksInStage_;
    switch (stage_) {
        case Stage::Idle: return;
        case Stage::Checking:
            // Three pushes in all: one from enter(), then one each at ticks 1 and 2. Tick 3 moves
            // on to Confirm, which waits for the pilot without a time limit.
            if (ticksInStage_ >= kCheckingPushes) enter(Stage::Confirm);
            else pushNow();
            return;
        case Stage::Confirm: pushNow(); return;
        case Stage::Upgrading:
            // Checked before the step, so 100 is pushed once before the result. The run pushes 0
            // on entry, 5 to 100 over ticks 1 to 20, and finishes at tick 21.
            if (percent_ >= 100) {
                finishedResult_ = runResult_;
                enter(Stage::Finished);
                return;
            }
            percent_ = std::min(100, percent_ + kPercentStep);
            pushNow();
            return;
        case Stage::Finished:
            // Ticks can be compared with seconds because the timer's period is one second. After
            // the push on entry and those of ticks 1 to 29, tick 30 goes idle.
            if (ticksInStage_ >= kFinishedSeconds) stop();
            else pushNow();
            return;
    }
}

void EmulatorUpgrade::action(int value) {
    // Recorded before any check, so actions that the current stage ignores show up in state() too.
    actions_.push_back(value);
    if (value == kUpgradeActionReboot) {
        // A reboot is obeyed in every stage, but it ends the run only when the result is already
        // out. In an earlier stage the timer and the stage carry on.
        if (stage_ == Stage::Finished) stop();
        reboot();
        return;
    }
    if (stage_ != Stage::Confirm) return;
    if (value == kUpgradeActionConfirm) {
        enter(Stage::Upgrading);
    } else if (value == kUpgradeActionCancel) {
        // Must be set before enter(), which pushes the result straight away.
        finishedResult_ = kUpgradeCancelledResult;
        enter(Stage::Finished);
    }
}

void EmulatorUpgrade::reboot() {
    device_.rebootModule(kUpgradeCamera, kRebootSeconds);
    device_.rebootModule(kUpgradeMC, kRebootSeconds);
}

bool EmulatorUpgrade::isRebooting() const { return device_.isRebooting(kUpgradeCamera) || device_.isRebooting(kUpgradeMC); }

void EmulatorUpgrade::pushPhase(std::uint8_t phase, const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> body{phase};
    body.insert(body.end(), bytes.begin(), bytes.end());
    device_.sendFrame(kUpgradeCamera, 0, 66, fnd::ByteView(body.data(), body.size()));
}

void EmulatorUpgrade::sendNotice(std::uint8_t code) {
    // Cleared before sending, so that state() does not show an earlier notice's response beside
    // the new sequence number.
    noticeResponseSeq_.reset();
    noticeSeq_ = device_.sendFrame(kUpgradeCamera, 0, 67, fnd::ByteView(&code, 1), true);
}

void EmulatorUpgrade::noticeAnswered(std::uint16_t seq) { noticeResponseSeq_ = seq; }

fnd::Dictionary EmulatorUpgrade::state() const {
    fnd::Dictionary d;
    d.set("stage", stageName(stage_));
    d.set("percent", percent_);
    fnd::Array a;
    for (int v : actions_) a.emplace_back(v);
    d.set("actions", std::move(a));
    d.set("rebooting", isRebooting());
    // Both keys are left out until there is a value. The two numbers are not compared here;
    // whoever reads the state matches them.
    if (noticeSeq_) d.set("noticeSeq", static_cast<int>(*noticeSeq_));
    if (noticeResponseSeq_) d.set("noticeResponseSeq", static_cast<int>(*noticeResponseSeq_));
    return d;
}

std::string EmulatorUpgrade::perform(std::string_view arguments) {
    const auto words = commandWords(arguments);
    if (words.empty()) return kUpgradeUsage;
    const auto verb = words[0];
    if (verb == "run" && words.size() <= 2) {
        std::uint16_t result = 1;
        if (words.size() == 2) {
            auto r = upgradeNumber(words[1], 0xFFFF);
            if (!r) return kUpgradeUsage;
            result = static_cast<std::uint16_t>(*r);
        }
        run(result);
        return fnd::format("emulator: upgrade run (result %d)", static_cast<int>(result));
    }
    if (verb == "phase" && words.size() >= 2) {
        auto p = upgradeNumber(words[1], 255);
        if (!p) return kUpgradeUsage;
        std::vector<std::uint8_t> bytes;
        // Every byte is parsed before anything is sent, so one bad word means no frame at all. A
        // phase pushed this way leaves the stage and the timer alone.
        for (std::size_t i = 2; i < words.size(); ++i) {
            auto b = upgradeNumber(words[i], 255);
            if (!b) return kUpgradeUsage;
            bytes.push_back(static_cast<std::uint8_t>(*b));
        }
        pushPhase(static_cast<std::uint8_t>(*p), bytes);
        // The phase byte is counted too: "phase 3 50" reports 2 bytes.
        return fnd::format("emulator: upgrade phase %d pushed (%zu bytes)", static_cast<int>(*p), bytes.size() + 1);
    }
    if (verb == "stop" && words.size() == 1) {
        stop();
        return "emulator: upgrade stopped";
    }
    if (verb == "notice" && words.size() == 2) {
        auto c = upgradeNumber(words[1], 255);
        if (!c) return kUpgradeUsage;
        sendNotice(static_cast<std::uint8_t>(*c));
        return fnd::format("emulator: upgrade notice %d sent (sequence %d)", static_cast<int>(*c),
                           static_cast<int>(noticeSeq_.value_or(0)));
    }
    return kUpgradeUsage;
}

}  // namespace emulator
