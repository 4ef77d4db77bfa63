#pragma once
// The screen: size in points (landscape), scale; the screen types of the kit.

#include "ui/Geometry.h"

namespace ui {

// 1 = 320x480, 2 = 320x568, 3 = 375x667, 4 = 414x736, 5 = 768x1024 (pad), 0 other.
enum class ScreenType { Unknown = 0, IPhone4 = 1, IPhone5 = 2, IPhone6 = 3, IPhone6Plus = 4, IPad = 5 };

class Screen {
public:
    static Screen& main();

    Rect bounds() const { return {0, 0, size_.width, size_.height}; }
    Size size() const { return size_; }
    double scale() const { return scale_; }
    Rect nativeBounds() const { return {0, 0, size_.width * scale_, size_.height * scale_}; }
    // Sets the main screen (host start-up, tests).
    void configure(Size points, double scale);
    void configure(ScreenType type, bool landscape = true);
    double brightness() const { return brightness_; }
    void setBrightness(double b) { brightness_ = b; }

    // Portrait point size and scale of a screen type (3x for 414x736, else 2x).
    static Size portraitSizeForType(ScreenType type);
    static double scaleForType(ScreenType type);
    // Type of a point size by aspect ratio, either orientation.
    static ScreenType typeForSize(Size points);

private:
    Size size_{667, 375};
    double scale_ = 2;
    double brightness_ = 0.5;
};

// The device: a fixed system version (8 and later), landscape only.
class Device {
public:
    static const char* systemVersion() { return "9.3"; }
    static double systemVersionNumber() { return 9.3; }
    // 3 = landscape right (home button right), 4 = landscape left.
    static int statusBarOrientation();
    static void setStatusBarOrientation(int o);
    static bool isLandscape() { return statusBarOrientation() == 3 || statusBarOrientation() == 4; }
    static bool isPad();
};

}  // namespace ui
