#include "remote/panels/ZYRRemotePanelClasses.h"

#include "flight/kit/ZYRSignalView.h"
#include "remote/panels/ZYRRCControlSettingCustomFunctionCell.h"
#include "remote/panels/ZYRRCControlSettingView.h"
#include "remote/panels/ZYRRCControlSettingViewInstructionView.h"
#include "remote/panels/ZYRRCSignalTableView.h"
#include "remote/panels/ZYRRCSignalView.h"
#include "remote/panels/ZYRRCTableInputCell.h"
#include "remote/panels/ZYRRCTableListCell.h"
#include "remote/panels/ZYRRadioSignalView.h"
#include "remote/panels/ZYRRadioSnrDrawView.h"
#include "remote/panels/ZYRRadioSnrView.h"
#include "ui/ClassRegistry.h"

void ZYRRegisterRemotePanelClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = ui::ClassRegistry::shared();
    r.registerClass<ZYRRCSignalView>("ZYRRCSignalView");
    r.registerClass<ZYRRCSignalTableView>("ZYRRCSignalTableView");
    r.registerClass<ZYRRCControlSettingView>("ZYRRCControlSettingView");
    // The list cell's bars (the flight screen registers them too).
    r.registerClass<ZYRSignalView>("ZYRSignalView");
    r.registerClass<ZYRRCTableListCell>(kZYRRCTableListCell);
    r.registerClass<ZYRRCTableInputCell>(kZYRRCTableInputCell);
    r.registerClass<ZYRRCControlSettingCustomFunctionCell>(kZYRRCControlSettingCustomFunctionCell);
    r.registerClass<ZYRRCControlSettingViewInstructionView>("ZYRRCControlSettingViewInstructionView");
    r.registerClass<ZYRRadioSignalView>("ZYRRadioSignalView");
    r.registerClass<ZYRRadioSnrView>("ZYRRadioSnrView");
    r.registerClass<ZYRRadioSnrDrawView>("ZYRRadioSnrDrawView");
}
