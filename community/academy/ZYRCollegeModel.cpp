/*
 * Turns plain values into decisions for the academy screen: an enum, a text key, a list of indices
 * or an optional. Nothing here shows a view or starts a transfer; the caller acts on the answer
 * and keeps what must last between calls, such as the last scroll offset. simulatorEntry and
 * simulatorAlert form a pair, the first choosing the outcome and the second its texts.
 */
#include "community/academy/ZYRCollegeModel.h"

namespace ZYRCollegeModel {

std::vector<int> reuseByGuid(const std::vector<std::int32_t>& items, const std::vector<std::int32_t>& oldViews) {
    std::vector<int> out;
    out.reserve(items.size());
    for (const std::int32_t guid : items) {
        int found = -1;
        // The scan runs on after a match, so the last duplicate wins: old views {7, 9, 7} give 2
        // for item 7.
        for (std::size_t i = 0; i < oldViews.size(); ++i)
            if (oldViews[i] == guid) found = static_cast<int>(i);
        out.push_back(found);
    }
    return out;
}

DocTap docTapFor(std::uint32_t status) {
    switch (status) {
    case 2: return DocTap::Open;
    case 1: return DocTap::Cancel;
    // Takes 0 and any status the switch does not know.
    default: return DocTap::Download;
    }
}

DownloadGate downloadGate(int networkStatus, bool canDownloadIn3G) {
    if (networkStatus == 2) return canDownloadIn3G ? DownloadGate::Start : DownloadGate::AskCellular;
    if (networkStatus == 1) return DownloadGate::Start;
    // Reached for 0 and for any unknown state, so an unclear network refuses.
    return DownloadGate::NoNetwork;
}

SimulatorEntry simulatorEntry(bool motorsRunning, bool flightControllerConnected) {
    if (motorsRunning) return SimulatorEntry::MotorsRunning;
    if (!flightControllerConnected) return SimulatorEntry::NoFlightController;
    return SimulatorEntry::Enter;
}

AlertTexts simulatorAlert(SimulatorEntry entry) {
    switch (entry) {
    case SimulatorEntry::MotorsRunning:
        return {"simulator_NotEnterWarning_title", "simulator_NotEnterWarning_content", 1};
    case SimulatorEntry::NoFlightController:
        return {"simulator_NotEnterWarning_title", "simulator_NoConnectionNoEnter_content", 1};
    case SimulatorEntry::Enter: break;
    }
    // Enter breaks out of the switch to here; its message gets two leading breaks where the
    // refusals get one.
    return {"simulator_EnterWarning_title", "simulator_EnterWarning_content", 2};
}

std::string flightStoryboardName(ui::ScreenType type) {
    switch (type) {
    case ui::ScreenType::IPad: return "Main_iPad";
    case ui::ScreenType::IPhone6Plus: return "Main_iPhone6+";
    case ui::ScreenType::IPhone6: return "Main_iPhone6";
    default: return "Main_iPhone5";
    }
}

std::optional<std::string> countdownKeyAt(int step) {
    switch (step) {
    case 0: return std::string("simulator_exitWarning_content3");
    case 1: return std::string("simulator_exitWarning_content2");
    case 2: return std::string("simulator_exitWarning_content1");
    // Covers negative steps as well as 3 and up.
    default: return std::nullopt;
    }
}

std::optional<bool> topBarHidden(const ScrollState& s) {
    // The offset at rest at the bottom: content 1000, scroller 600 and inset 50 give 450, so y =
    // 460 is a bounce.
    const double bottomLimit = s.contentHeight - s.scrollerHeight + s.bottomInset;
    if (s.y > bottomLimit) return std::nullopt;
    // With topInset 64, y = -64 shows the bar. Below that, going from 90 to 100 hides it, going
    // back to 80 shows it, and an unchanged y counts as moving down.
    return s.y > -s.topInset && s.y >= s.lastY;
}

bool pageBounces(double topInset, double pageHeight, double scrollerHeight) {
    // An exact fit does not bounce: 64 + 536 against 600 gives false.
    return topInset + pageHeight > scrollerHeight;
}

const std::vector<std::string>& textKeys() {
    static const std::vector<std::string> keys{
        "college_title", "college_flight_sim", "college_doc_manuel", "college_video", "college_download_in_3g",
        "college_3g_sure", "college_cancel", "college_download", "college_no_network", "college_no_network_detail",
        "college_download_failed", "simulator_NotEnterWarning_title", "simulator_NotEnterWarning_content",
        "simulator_NoConnectionNoEnter_content", "simulator_EnterWarning_title", "simulator_EnterWarning_content",
        "OK", "simulator_exitWarning_title", "simulator_exitWarning_content3", "simulator_exitWarning_content2",
        "simulator_exitWarning_content1"};
    return keys;
}

}  // namespace ZYRCollegeModel
