#include "camera/advanced/ZYRCameraAdvancedMoreExtraViewCell.h"

bool ZYRCameraAdvancedMoreExtraViewCell::initWithDefaultNib(fnd::Error* error) { return ZYRView::initWithDefaultNib(error); }
void ZYRCameraAdvancedMoreExtraViewCell::registerOutlets(ui::OutletRegistry& r) { ZYRView::registerOutlets(r); }
ui::Size ZYRCameraAdvancedMoreExtraViewCell::getCellSize() { return {}; }
void ZYRCameraAdvancedMoreExtraViewCell::setType(unsigned type) { type_ = type; }
void ZYRCameraAdvancedMoreExtraViewCell::onTouchedDown() {}
