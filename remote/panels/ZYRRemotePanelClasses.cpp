#include "remote/panels/ZYRRemotePanelClasses.h"

#include "remote/panels/ZYRRCSignalMasterChannelView.h"
#include "remote/panels/ZYRRCSignalMasterCustomChannelView.h"
#include "remote/panels/ZYRRCSignalSlaverChannelView.h"
#include "remote/panels/ZYRRCSignalSlaverCustomChannelView.h"
#include "remote/panels/ZYRRCSignalView.h"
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
    r.registerClass<ZYRRadioSignalView>("ZYRRadioSignalView");
    r.registerClass<ZYRRadioSnrView>("ZYRRadioSnrView");
    r.registerClass<ZYRRadioSnrDrawView>("ZYRRadioSnrDrawView");
    r.registerClass<ZYRRCSignalMasterChannelView>("ZYRRCSignalMasterChannelView");
    r.registerClass<ZYRRCSignalSlaverChannelView>("ZYRRCSignalSlaverChannelView");
    r.registerClass<ZYRRCSignalMasterCustomChannelView>("ZYRRCSignalMasterCustomChannelView");
    r.registerClass<ZYRRCSignalSlaverCustomChannelView>("ZYRRCSignalSlaverCustomChannelView");
}
