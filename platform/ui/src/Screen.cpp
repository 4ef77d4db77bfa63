/*
 * Holds the one screen description, a size in points and a scale, that other code reads through
 * main(). It is filled from explicit numbers or from a device type; typeForSize goes the other
 * way, and isPad relies on it. The status bar orientation is a separate process-wide number.
 */
#include "ui/Screen.h"

#include "fnd/Singleton.h"

namespace ui {

Screen& Screen::main() {
    static Screen s;
    return s;
}

void Screen::configure(Size points, double scale) {
    size_ = points;
    // Zero, a negative number and NaN all fail the comparison and become 1.
    scale_ = scale > 0 ? scale : 1;
}

void Screen::configure(ScreenType type, bool landscape) {
    Size p = portraitSizeForType(type);
    // Landscape swaps the sides: IPhone5 becomes 568 by 320.
    if (landscape) p = {p.height, p.width};
    configure(p, scaleForType(type));
}

Size Screen::portraitSizeForType(ScreenType type) {
    switch (type) {
        case ScreenType::IPhone4: return {320, 480};
        case ScreenType::IPhone5: return {320, 568};
        case ScreenType::IPhone6: return {375, 667};
        case ScreenType::IPhone6Plus: return {414, 736};
        case ScreenType::IPad: return {768, 1024};
        case ScreenType::Unknown: break;
    }
    return {375, 667};
}

double Screen::scaleForType(ScreenType type) { return type == ScreenType::IPhone6Plus ? 3 : 2; }

ScreenType Screen::typeForSize(Size s) {
    // Exact single-precision products, both orientations, in this order.
    float w = float(s.width), h = float(s.height);
    // Cross products compare proportions, not sizes, so 384 by 512 also counts as IPad.
    auto match = [&](float a, float b) { return h * a == w * b || w * a == h * b; };
    if (match(768, 1024)) return ScreenType::IPad;
    if (match(320, 480)) return ScreenType::IPhone4;
    if (match(320, 568)) return ScreenType::IPhone5;
    if (match(375, 667)) return ScreenType::IPhone6;
    if (match(414, 736)) return ScreenType::IPhone6Plus;
    return ScreenType::Unknown;
}

namespace {
int& orientation() {
    static int o = 3;
    return o;
}
}  // namespace

int Device::statusBarOrientation() { return orientation(); }
void Device::setStatusBarOrientation(int o) { orientation() = o; }
bool Device::isPad() { return Screen::typeForSize(Screen::main().size()) == ScreenType::IPad; }

}  // namespace ui
