/*
 * Sets the panel's top-bar element and localized title after the base class's setup.
 */
#include "remote/panels/ZYRRCSignalView.h"

#include "ui/Strings.h"

void ZYRRCSignalView::viewDidInit() {
    ZYROsdParamSettingView::viewDidInit();
    setTopbarElement(kZYRTopbarElementRCSetting);
    if (auto title = topBarTitle()) title->setText(ui::localizedString("rc_settings"));
}
