/*
 * Fills the shared class registry with the panel's views, cells and pages, so that they can be
 * made from a name. An entry is either the type alone, a maker that calls the page's own create(),
 * or registerLoadedPage, which adds a fallback to a bare object. The registration has to run
 * before a layout or a caller asks for one of these names.
 */
#include "remotepanels/ZYRRemotePanelClasses.h"

#include "flightkit/ZYRSignalView.h"
#include "remotepanels/ZYRCalibrateChannelCell.h"
#include "remotepanels/ZYREXPView.h"
#include "remotepanels/ZYRRCCalibrateProcessView.h"
#include "remotepanels/ZYRRCCalibrateView.h"
#include "remotepanels/ZYRRCControlSettingCustomFunctionCell.h"
#include "remotepanels/ZYRRCControlSettingView.h"
#include "remotepanels/ZYRRCControlSettingViewInstructionView.h"
#include "remotepanels/ZYRRCExpSettingCell.h"
#include "remotepanels/ZYRRCExpSettingView.h"
#include "remotepanels/ZYRRCSignalGimbalSpeedView.h"
#include "remotepanels/ZYRRCSignalTableView.h"
#include "remotepanels/ZYRRCSignalMasterChannelView.h"
#include "remotepanels/ZYRRCSignalMasterCustomChannelView.h"
#include "remotepanels/ZYRRCSignalSlaverChannelView.h"
#include "remotepanels/ZYRRCSignalSlaverCustomChannelView.h"
#include "remotepanels/ZYRRCSignalView.h"
#include "remotepanels/ZYRRCTableInputCell.h"
#include "remotepanels/ZYRRCTableListCell.h"
#include "remotepanels/ZYRRCWheelControlGainSettingView.h"
#include "remotepanels/ZYRRadioSignalView.h"
#include "remotepanels/ZYRRadioSignalViewCell.h"
#include "remotepanels/ZYRRadioSnrDrawView.h"
#include "remotepanels/ZYRRadioSnrView.h"
#include "ui/ClassRegistry.h"

namespace {
// A page made by name comes with its layout loaded, as if made in code.
template <class T>
void registerLoadedPage(ui::ClassRegistry& r, const char* name) {
    // When create() gives null, the name still yields a page, but a default-constructed one
    // without its layout's content. The maker captures nothing, so it can outlive this call.
    r.registerClass<T>(name, [] {
        auto page = ZYRView::create<T>();
        return page ? page : std::make_shared<T>();
    });
}
}  // namespace

void ZYRRegisterRemotePanelClasses() {
    // One flag for the whole process, set before the entries are made, so a second call returns at
    // once. It is a plain bool without a lock, so the calls are to come from one thread.
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = ui::ClassRegistry::shared();
    // The string has to match the name that is asked for. The compiler checks only the type, so a
    // misspelt name shows up first at a lookup.
    r.registerClass<ZYRRCSignalView>("ZYRRCSignalView");
    r.registerClass<ZYRRCSignalTableView>("ZYRRCSignalTableView");
    r.registerClass<ZYRRCControlSettingView>("ZYRRCControlSettingView");
    // The list cell's bars (the flight screen registers them too).
    r.registerClass<ZYRSignalView>("ZYRSignalView");
    // Registered under a shared constant instead of a literal, so a change of its value reaches
    // this entry without an edit here.
    r.registerClass<ZYRRCTableListCell>(kZYRRCTableListCell);
    r.registerClass<ZYRRCTableInputCell>(kZYRRCTableInputCell);
    r.registerClass<ZYRRCControlSettingCustomFunctionCell>(kZYRRCControlSettingCustomFunctionCell);
    r.registerClass<ZYRRCControlSettingViewInstructionView>("ZYRRCControlSettingViewInstructionView");
    r.registerClass<ZYRRadioSignalView>("ZYRRadioSignalView");
    r.registerClass<ZYRRadioSignalViewCell>(kZYRRadioSignalViewCell);
    r.registerClass<ZYRRadioSnrView>("ZYRRadioSnrView");
    r.registerClass<ZYRRadioSnrDrawView>("ZYRRadioSnrDrawView");
    registerLoadedPage<ZYRRCSignalMasterChannelView>(r, "ZYRRCSignalMasterChannelView");
    registerLoadedPage<ZYRRCSignalSlaverChannelView>(r, "ZYRRCSignalSlaverChannelView");
    registerLoadedPage<ZYRRCSignalMasterCustomChannelView>(r, "ZYRRCSignalMasterCustomChannelView");
    registerLoadedPage<ZYRRCSignalSlaverCustomChannelView>(r, "ZYRRCSignalSlaverCustomChannelView");
    // The panel's pages, made ready to push by name.
    r.registerClass<ZYRRCWheelControlGainSettingView>("ZYRRCWheelControlGainSettingView",
                                                      [] { return ZYRRCWheelControlGainSettingView::create(); });
    // Hands on the result of create() unchanged. Unlike the channel pages above, there is no
    // substitute object when it gives null.
    r.registerClass<ZYRRCSignalGimbalSpeedView>("ZYRRCSignalGimbalSpeedView",
                                                [] { return ZYRRCSignalGimbalSpeedView::create(); });
    r.registerClass<ZYRRCCalibrateView>("ZYRRCCalibrateView", [] { return ZYRRCCalibrateView::create(); });
    r.registerClass<ZYRRCCalibrateProcessView>("ZYRRCCalibrateProcessView");
    r.registerClass<ZYRCalibrateChannelCell>("ZYRCalibrateChannelCell");
    r.registerClass<ZYRRCExpSettingView>("ZYRRCExpSettingView", [] { return ZYRRCExpSettingView::create(); });
    r.registerClass<ZYRRCExpSettingCell>("ZYRRCExpSettingCell");
    r.registerClass<ZYREXPView>("ZYREXPView");
}
