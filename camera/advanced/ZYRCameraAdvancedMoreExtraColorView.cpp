#include "camera/advanced/ZYRCameraAdvancedMoreExtraColorView.h"

void ZYRCameraAdvancedMoreExtraColorView::refreshCells() {}
