/*
 * Fills the shared class registry with the remote-controller and radio views, so that they can be
 * created from a name. Some classes are registered by type alone, some pages go through the local
 * template that loads their layout, and others bring a factory calling their own create(). The
 * function does its work once per process and has to run before one of these names is first looked
 * up.
 */
#include "remote/panels/ZYRRemotePanelClasses.h"

#include "flight/kit/ZYRSignalView.h"
#include "remote/panels/ZYRCalibrateChannelCell.h"
#include "remote/panels/ZYREXPView.h"
#include "remote/panels/ZYRRCCalibrateProcessView.h"
#include "remote/panels/ZYRRCCalibrateView.h"
#include "remote/panels/ZYRRCControlSettingCustomFunctionCell.h"
#include "remote/panels/ZYRRCControlSettingView.h"
#include "remote/panels/ZYRRCControlSettingViewInstructionView.h"
#include "remote/panels/ZYRRCExpSettingCell.h"
#include "remote/panels/ZYRRCExpSettingView.h"
#include "remote/panels/ZYRRCSignalGimbalSpeedView.h"
#include "remote/panels/ZYRRCSignalTableView.h"
#include "remote/panels/ZYRRCSignalMasterChannelView.h"
#include "remote/panels/ZYRRCSignalMasterCustomChannelView.h"
#include "remote/panels/ZYRRCSignalSlaverChannelView.h"
#include "remote/panels/ZYRRCSignalSlaverCustomChannelView.h"
#include "remote/panels/ZYRRCSignalView.h"
#include "remote/panels/ZYRRCTableInputCell.h"
#include "remote/panels/ZYRRCTableListCell.h"
#include "remote/panels/ZYRRCWheelControlGainSettingView.h"
#include "remote/panels/ZYRRadioSignalView.h"
#include "remote/panels/ZYRRadioSignalViewCell.h"
#include "remote/panels/ZYRRadioSnrDrawView.h"
#include "remote/panels/ZYRRadioSnrView.h"
#include "ui/ClassRegistry.h"

namespace {
// A page made by name comes with its layout loaded, as if made in code.
template <class T>
void registerLoadedPage(ui::ClassRegistry& r, const char* name) {
    r.registerClass<T>(name, [] {
        // When create yields no page, a default-constructed one takes its place, so the factory
        // does not return null. T therefore needs a default constructor.
        auto page = ZYRView::create<T>();
        return page ? page : std::make_shared<T>();
    });
}
}  // namespace

void ZYRRegisterRemotePanelClasses() {
    // Later calls return at once, so several callers may ask for the registration without agreeing
    // on who goes first. The flag is a plain bool without a lock, which means the calls must not
    // overlap on different threads.
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = ui::ClassRegistry::shared();
    // The key is the same string that the view's className() returns; renaming the class means
    // changing both.
    r.registerClass<ZYRRCSignalView>("ZYRRCSignalView");
    r.registerClass<ZYRRCSignalTableView>("ZYRRCSignalTableView");
    r.registerClass<ZYRRCControlSettingView>("ZYRRCControlSettingView");
    // The list cell's bars (the flight screen registers them too).
    r.registerClass<ZYRSignalView>("ZYRSignalView");
    // The cells marked by a constant use it as the key, so a lookup through the same constant
    // cannot drift from the registration.
    r.registerClass<ZYRRCTableListCell>(kZYRRCTableListCell);
    r.registerClass<ZYRRCTableInputCell>(kZYRRCTableInputCell);
    r.registerClass<ZYRRCControlSettingCustomFunctionCell>(kZYRRCControlSettingCustomFunctionCell);
    r.registerClass<ZYRRCControlSettingViewInstructionView>("ZYRRCControlSettingViewInstructionView");
    r.registerClass<ZYRRadioSignalView>("ZYRRadioSignalView");
    r.registerClass<ZYRRadioSignalViewCell>(kZYRRadioSignalViewCell);
    r.registerClass<ZYRRadioSnrView>("ZYRRadioSnrView");
    r.registerClass<ZYRRadioSnrDrawView>("ZYRRadioSnrDrawView");
    // These four channel pages take the template's route and so arrive with their layout when it
    // can be loaded.
    registerLoadedPage<ZYRRCSignalMasterChannelView>(r, "ZYRRCSignalMasterChannelView");
    registerLoadedPage<ZYRRCSignalSlaverChannelView>(r, "ZYRRCSignalSlaverChannelView");
    registerLoadedPage<ZYRRCSignalMasterCustomChannelView>(r, "ZYRRCSignalMasterCustomChannelView");
    registerLoadedPage<ZYRRCSignalSlaverCustomChannelView>(r, "ZYRRCSignalSlaverCustomChannelView");
    // The panel's pages, made ready to push by name.
    r.registerClass<ZYRRCWheelControlGainSettingView>("ZYRRCWheelControlGainSettingView",
                                                      [] { return ZYRRCWheelControlGainSettingView::create(); });
    r.registerClass<ZYRRCSignalGimbalSpeedView>("ZYRRCSignalGimbalSpeedView",
                                                [] { return ZYRRCSignalGimbalSpeedView::create(); });
    r.registerClass<ZYRRCCalibrateView>("ZYRRCCalibrateView", [] { return ZYRRCCalibrateView::create(); });
    r.registerClass<ZYRRCCalibrateProcessView>("ZYRRCCalibrateProcessView");
    r.registerClass<ZYRCalibrateChannelCell>("ZYRCalibrateChannelCell");
    r.registerClass<ZYRRCExpSettingView>("ZYRRCExpSettingView", [] { return ZYRRCExpSettingView::create(); });
    r.registerClass<ZYRRCExpSettingCell>("ZYRRCExpSettingCell");
    r.registerClass<ZYREXPView>("ZYREXPView");
}
