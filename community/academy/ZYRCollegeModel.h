#pragma once
// What the academy screen decides, without UI code: which views a rebuilt
// list reuses (by GUID), what a tap on a manual does by its status, whether
// a download starts, asks first or is refused by the network, the
// simulator entry's refusals and texts, the end-of-simulator countdown, the
// top bar's fade while the page scrolls and the flight screen's storyboard.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/Screen.h"

namespace ZYRCollegeModel {

// ---- Rebuilding the view lists
// For every item GUID, the index of the old view to reuse (the last one of
// that GUID) or -1 for a new view.
std::vector<int> reuseByGuid(const std::vector<std::int32_t>& items, const std::vector<std::int32_t>& oldViews);

// ---- Manual taps
enum class DocTap { Open, Cancel, Download };
DocTap docTapFor(std::uint32_t status);

// ---- Starting a download (the network monitor's state: 0 none, 1 Wi-Fi, 2 cellular)
enum class DownloadGate { Start, AskCellular, NoNetwork };
DownloadGate downloadGate(int networkStatus, bool canDownloadIn3G);
// The cellular question is the alert with this tag; its button 1 allows.
inline constexpr int kCellularAlertTag = 1;
inline constexpr int kCellularAllowButton = 1;

// ---- The simulator entry
enum class SimulatorEntry { MotorsRunning, NoFlightController, Enter };
// The motors are tested first: running motors refuse even without a flight controller.
SimulatorEntry simulatorEntry(bool motorsRunning, bool flightControllerConnected);
struct AlertTexts {
    std::string titleKey;
    std::string messageKey;
    int leadingBreaks = 0;  // line breaks before the message
};
AlertTexts simulatorAlert(SimulatorEntry entry);
inline constexpr const char* kFlightControllerName = "MC";
inline constexpr double kIndicatorSeconds = 2.5;
inline constexpr unsigned kSimulatorCompassType = 1;
// "Main_iPad", "Main_iPhone6+", "Main_iPhone6", else "Main_iPhone5".
std::string flightStoryboardName(ui::ScreenType type);

// ---- The countdown after the simulator
inline constexpr const char* kCountdownTitleKey = "simulator_exitWarning_title";
inline constexpr double kCountdownStepSeconds = 1.0;
// The label's key `seconds` after the countdown began; none once it is over (3 s).
std::optional<std::string> countdownKeyAt(int step);
inline constexpr int kCountdownSteps = 3;

// ---- The top bar while scrolling
struct ScrollState {
    double y = 0;               // the page's vertical offset
    double topInset = 0;        // T
    double lastY = 0;           // y of the last scroll event
    double contentHeight = 0;
    double scrollerHeight = 0;
    double bottomInset = 0;
};
// The bar's hidden state to show, or none while the page bounces at its bottom
// (nothing changes there, not even the last offset).
std::optional<bool> topBarHidden(const ScrollState& s);
inline constexpr double kTopBarFadeSeconds = 0.3;
// Bouncing only when the page does not fit under the top bar.
bool pageBounces(double topInset, double pageHeight, double scrollerHeight);

// ---- Analytics events
inline constexpr const char* kEventFlightSimulator = "Academy_Button_FlightSimulator";
inline constexpr const char* kEventBackHome = "Academy_TopBarView_Button_BackHome";
inline constexpr const char* kEventPlayVideo = "Academy_VideosView_Button_PlayVideo";
inline constexpr const char* kEventDownload = "Academy_DocumentView_Button_Download";
inline constexpr const char* kEventCancelDownload = "Academy_DocumentView_Button_CancelDownload";
inline constexpr const char* kEventOpenDoc = "Academy_DocumentView_Button_OpenDoc";

// Every key the screen shows.
const std::vector<std::string>& textKeys();

}  // namespace ZYRCollegeModel
