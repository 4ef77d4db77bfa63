#pragma once
// The warning and tips centre: transient tips (cards in the tips overlay and
// a notification each), the top bar's persistent warning state rendered by
// priority into the flight screen's warning line, the spoken prompts of
// three battery states, and the texts of result codes, take-off refusals and
// flight actions. One instance for the application; every operation but
// sharedInstance and setOsdController is static and may run before any
// flight screen exists. Main thread (the link and picture notifications are
// handed to the main queue).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Observation.h"
#include "flightkit/ZYRTopbarWarningState.h"

namespace fnd {
class SingletonRegistry;
struct Notification;
}  // namespace fnd

// The bits the flight controller's loss keeps; every other bit came from its telemetry.
inline constexpr uint32_t kZYRTopbarKeptWithoutMC = 0xfe4000b3;

// One row of the priority table (first set bit wins; `bit` 0 is the normal row).
struct ZYRTopbarWarningRow {
    uint32_t bit;
    const char* textKey;
    // The text while going home (0x1000) is also set; null: `textKey` always.
    const char* goingHomeTextKey;
    // The second text: none, "topbar_warning_landing" while landing (0x2000), or the distance.
    enum class Second { None, Landing, Distance, DistanceWhileGoingHome } second;
    TopbarWarningColor color;
    bool blink;
};

// What the warning line shows for a state: keys, not texts (tests compare keys).
struct ZYRTopbarWarningRender {
    const ZYRTopbarWarningRow* row = nullptr;
    std::string textKey;
    bool landingSecondText = false;  // second text "topbar_warning_landing"
    bool distanceSecondText = false; // second text the distance to home
};

class ZYRTipsManager : public std::enable_shared_from_this<ZYRTipsManager> {
public:
    static std::shared_ptr<ZYRTipsManager> sharedInstance();
    ~ZYRTipsManager();

    // The flight screen's display (held weakly); its top bar gets the warning line.
    void setOsdController(std::weak_ptr<ZYRTopbarWarningHost> host);
    std::shared_ptr<ZYRTopbarWarningHost> osdController() const { return osdController_.lock(); }
    uint32_t topbarWarningState() const { return topbarWarningState_; }
    bool needUpdateDistance() const { return needUpdateDistance_; }

    // ---- Tips
    static void showWarning(const std::string& key);
    static void showTips(const std::string& key);
    static void showWarningWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& content);
    static void showTipsWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& content);
    static void showErrorCode(unsigned code);
    static std::optional<std::string> tipsForErrorCode(unsigned code);
    static void showTipsWithTakeoffFailReason(int reason);
    static void showTipsWithFlightActionReason(int reason);

    // ---- Voice: the prompt's file for the device language, through the one prompt slot.
    static void playTipsVoiceByName(const std::string& name);
    // "<name>_zh.aac", "<name>_ja.aac" or "<name>_en.aac" by currentLanguage().
    static std::string voiceFileName(const std::string& name);

    // ---- Top-bar warning
    static void showTopbarState(uint32_t bits);
    static void hideTopbarState(uint32_t bits);
    // Clears `bits.clear`, then sets `bits.set` one call per bit: a battery
    // prompt is spoken only for a single new bit, and a call with a bit
    // already set changes nothing.
    static void applyTopbarBits(const ZYRTopbarBits& bits);
    static void resetTopbarState();
    static void flashTopbarState();
    static uint32_t currentState();

    // The distance to home for the going-home texts: ZYRMCLogic (above this layer) installs
    // [] { return ZYRMCLogic::sharedInstance()->currentDistance(); } when it is created.
    static void setDistanceSource(std::function<float()> source);

    // ---- Tables (one place each)
    static const std::vector<ZYRTopbarWarningRow>& priorityTable();
    static const std::map<int, const char*>& takeoffFailReasons();
    static const std::map<int, const char*>& flightActionReasons();
    // The row and keys the warning line shows for `state`.
    static ZYRTopbarWarningRender renderForState(uint32_t state);
    // ":%.0f%@" of the distance in the current unit (":120M", ":394FT").
    static std::string distanceText(float metres);

    // ---- Notification handlers (main thread)
    void connectSuccess();
    void connectBroken();
    void receivePreviewEven(unsigned event);
    void receiveDeviceNotification(const fnd::Notification& note);
    void receiveMCLockState(bool locked);

private:
    friend class fnd::SingletonRegistry;
    ZYRTipsManager();
    void loadErrorList();
    void observe();
    static bool previewerHasImage();
    void render(uint32_t state);

    uint32_t topbarWarningState_ = TopbarWarningDisconnect;
    bool needUpdateDistance_ = false;
    std::weak_ptr<ZYRTopbarWarningHost> osdController_;
    std::map<std::string, std::string> errorDict_;
    std::function<float()> distanceSource_;
    std::vector<fnd::Observation> observations_;
};
