#include "aircraft/flightcontroller/ZYRIOCSettingView.h"

#include "ui/Strings.h"

void ZYRIOCSettingView::viewDidInit() {
    ZYROsdParamSettingView::viewDidInit();
    setTopbarElement(kZYRTopbarElementIOCSetting);
    if (auto title = topBarTitle()) title->setText(ui::localizedString("ioc_setting"));
}
