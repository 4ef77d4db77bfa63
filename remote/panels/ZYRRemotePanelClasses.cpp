#include "remote/panels/ZYRRemotePanelClasses.h"

#include "remote/panels/ZYRRCSignalView.h"
#include "remote/panels/ZYRRadioSignalView.h"
#include "remote/panels/ZYRRadioSignalViewCell.h"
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
    r.registerClass<ZYRRadioSignalViewCell>(kZYRRadioSignalViewCell);
    r.registerClass<ZYRRadioSnrView>("ZYRRadioSnrView");
    r.registerClass<ZYRRadioSnrDrawView>("ZYRRadioSnrDrawView");
}
