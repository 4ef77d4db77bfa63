// The pre-flight prompts of the on-screen display hub: the check list, the
// beginner alerts and the compass calibration.
#include "flight/ZYROsdController.h"

void ZYROsdController::runCheckListRules(const ZYROsdStruct& r) { (void)r; }
void ZYROsdController::runLowFreqPromptRules(const OsdHomeData& h) { (void)h; }
void ZYROsdController::showCheckListView() {}
void ZYROsdController::hideCheckListView() {}
void ZYROsdController::compassAlertClicked(ZYRAlertView& alert, unsigned index) {
    (void)alert;
    (void)index;
}
