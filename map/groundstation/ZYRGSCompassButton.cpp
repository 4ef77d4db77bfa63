/*
 * Keeps the compass mode and swaps the button's background and foreground images to match it.
 */
#include "map/groundstation/ZYRGSCompassButton.h"

#include "map/groundstation/ZYRGSCompassModel.h"
#include "ui/Image.h"

void ZYRGSCompassButton::setCompassType(unsigned type) {
    compassType_ = type;
    if (type > kZYRGSCompassHeadingUp) return;
    const ZYRGSCompassIcons icons = ZYRGSCompassIconsForType(type);
    setBackgroundImage(ui::Image::named(icons.background), ui::ControlStateNormal);
    // Heading up has no foreground image, so null replaces the one set for north up.
    setImage(icons.image ? ui::Image::named(icons.image) : nullptr, ui::ControlStateNormal);
}
