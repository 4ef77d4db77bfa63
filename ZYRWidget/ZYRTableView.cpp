/*
 * Chooses the header font size by the kind of screen.
 */
#include "ZYRWidget/ZYRTableView.h"

#include "ZYRWidget/ZYRUIKit.h"

float ZYRTableView::headerViewFontSize() {
    return UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad ? 17.0f : 14.0f;
}
