#include "flight/ZYRFPVPitchView.h"

void ZYRFPVPitchView::registerOutlets(ui::OutletRegistry& outlets) { outlets.outlet("fpvMover", fpvMover_); }
void ZYRFPVPitchView::awakeFromNib() {}
void ZYRFPVPitchView::updateMoverHeight(float) {}
float ZYRFPVPitchView::getYFromPitch(float) const { return 0; }
const char* ZYRFPVPitchView::moverImageName(float) { return "fpv_pitch_white_mover.png"; }
