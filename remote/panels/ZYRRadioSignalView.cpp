/*
 * Gives the panel its top-bar element and, where a title label exists, its localized text.
 */
#include "remote/panels/ZYRRadioSignalView.h"

#include "ui/Strings.h"

void ZYRRadioSignalView::viewDidInit() {
    ZYROsdParamSettingView::viewDidInit();
    setTopbarElement(kZYRTopbarElementRadioSetting);
    if (auto title = topBarTitle()) title->setText(ui::localizedString("radio_settings"));
}
