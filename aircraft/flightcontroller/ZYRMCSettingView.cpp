#include "aircraft/flightcontroller/ZYRMCSettingView.h"

#include "ui/Strings.h"

void ZYRMCSettingView::viewDidInit() {
    ZYROsdParamSettingView::viewDidInit();
    setTopbarElement(kZYRTopbarElementMCSetting);
    if (auto title = topBarTitle()) title->setText(ui::localizedString("mc_setting"));
}
