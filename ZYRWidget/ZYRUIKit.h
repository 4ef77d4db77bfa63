#pragma once
// The kit's category helpers on the platform's views and controls: screen
// types and the system version, layout-resource names, table registration
// and rounded section backgrounds, geometry that ignores transforms, anchor
// moves, rotation read-back, attitude transforms, corner masks, layer
// transitions, touch binding, stepped sliders, segmented items, the log text
// view and images read straight from their files. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Value.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/Color.h"
#include "ui/Control.h"
#include "ui/Geometry.h"
#include "ui/Image.h"
#include "ui/Layer.h"
#include "ui/Screen.h"
#include "ui/SegmentedControl.h"
#include "ui/Slider.h"
#include "ui/TableView.h"
#include "ui/TextView.h"
#include "ui/View.h"

// ---- Screen types (UIDevice(ZYRUIKit))

// The UI layer's screen type under the kit's names.
using ZYRScreenType = ui::ScreenType;
inline constexpr ZYRScreenType ZYRScreenTypeUnknown = ui::ScreenType::Unknown;
inline constexpr ZYRScreenType ZYRScreenTypeIPhone4 = ui::ScreenType::IPhone4;
inline constexpr ZYRScreenType ZYRScreenTypeIPhone5 = ui::ScreenType::IPhone5;
inline constexpr ZYRScreenType ZYRScreenTypeIPhone6 = ui::ScreenType::IPhone6;
inline constexpr ZYRScreenType ZYRScreenTypeIPhone6Plus = ui::ScreenType::IPhone6Plus;
inline constexpr ZYRScreenType ZYRScreenTypeIPad = ui::ScreenType::IPad;

struct UIDeviceZYRUIKit {
    // The type of the main screen by its aspect; cached once it is known.
    static ZYRScreenType currentScreen();
    // The system version as a float, read once.
    static float currentVersion();
    // Status-bar orientation 3 or 4.
    static bool isLandscape();
    // Forgets the cached screen type and version (a new screen in tests; also
    // done by the singleton reset).
    static void resetCaches();
};

// ---- Layout-resource names (UINib(ZYRUIKit))

// The names and orders are ui::LayoutResource's (the one variant rule).
struct UINibZYRUIKit {
    // "%@_iPad", "%@_iPhone4", "%@_iPhone5", "%@_iPhone6", "%@_iPhone6+" by type ("_iPhone5" for Unknown).
    static std::string variantName(const std::string& name, ZYRScreenType screenType);
    // The cell order: the variant, then "_iPhone5", then the plain name (unchecked).
    // nullopt for an empty name.
    static std::optional<std::string> nibWithNibName(const std::string& name);
    static std::optional<std::string> nibWithNibName(const std::string& name, ZYRScreenType screenType);
    // The view order: the variant, then the plain name, then "_iPhone5" (unchecked).
    static std::string viewNibName(const std::string& className, ZYRScreenType screenType);
};

// ---- Tables (UITableView(ZYRUIKit), ZYRTableView metrics)

namespace ZYRTableKit {
// Registers the class's layout (screen-size variant by order A) for reuse id = the class name.
bool registerZYRCellClass(ui::TableView& table, const std::string& className);
void registerZYRCellClasses(ui::TableView& table, const std::vector<std::string>& classNames);
bool registerZYRCellIdentifier(ui::TableView& table, const std::string& identifier);
// Elements that are not strings are skipped.
void registerZYRCellIdentifiers(ui::TableView& table, const fnd::Array& identifiers);
// Grouped-style rounded section background of a cell.
void roundedTableView(ui::TableView& table, ui::TableViewCell& cell, const ui::IndexPath& indexPath,
                      ui::Color sectionColor, std::optional<ui::Color> selectedColor = std::nullopt);
}  // namespace ZYRTableKit

// ---- Geometry (UIView(ZYRUIKit), CALayer(ZYRUIKit))

ui::Point pointInCenter(const ui::View& view);
bool isPointInside(const ui::View& view, ui::Point p);
bool checkIsExsitView(const ui::View& view, const ui::View* subview);
bool checkIsIntersectRect(const ui::View& view, const ui::Rect& r);
float restrainValue(float v, float min, float max);
ui::Rect screenBounds();
ui::Point positionByRect(const ui::Layer& layer, const ui::Rect& r);
ui::Point positionByRect(const ui::View& view, const ui::Rect& r);
ui::Rect frameByBounds(const ui::Layer& layer);
ui::Rect frameByBounds(const ui::View& view);
void setFrameByBounds(ui::Layer& layer, const ui::Rect& r);
void setFrameByBounds(ui::View& view, const ui::Rect& r);
void setAnchorPoint(ui::View& view, ui::Point anchor);
float rotation(const ui::View& view);
void setRotation(ui::View& view, float angle);
void setCustomEnable(ui::View& view, bool enable);

// ---- Transforms and masks
void setRotationWithRoll(ui::View& view, double roll, double pitch, double yaw, bool isBall);
void roundCornersOnTopLeft(ui::View& view, bool topLeft, bool topRight, bool bottomLeft, bool bottomRight,
                           float radius);

// ---- Layer transitions
// The opposite transition name or subtype.
std::string opposite(const std::string& name);
// Hides or shows with a layer transition under "ZYRHidden"; showing uses the opposites.
void setHidden(ui::View& view, bool hidden, const std::optional<std::string>& type,
               const std::optional<std::string>& subType, float duration);
// A 0.3 s ease-in-ease-out fade transition.
std::shared_ptr<ui::Transition> transitionFadeWith();

// ---- Touch binding
void bindUIControl(ui::View& view, ui::Control& control, unsigned controlEvents, bool hidden);
void hiddenForBindingControl(ui::View& view);
void showForBindingControl(ui::View& view);
// Shown on touch-down, hidden on touch-up inside, outside and cancel.
void bindHighlightedView(ui::Control& control, ui::View& view);

// ---- Standard controls
struct UISliderZYRUIKit {
    static float valueWithSelectedIndex(unsigned index, unsigned count);
    static unsigned indexWithValue(float value, unsigned count);
    static unsigned indexWithCount(const ui::Slider& slider, unsigned count);
    static void setValueWithIndex(ui::Slider& slider, unsigned index, unsigned count);
    static ui::Point centerByThumb(const ui::Slider& slider);
};
// One segment per image or string element; other elements are skipped.
struct ZYRSegmentItem {
    std::optional<std::string> title;
    ui::ImagePtr image;
    bool isOther = false;  // neither (skipped)
};
void setItems(ui::SegmentedControl& control, const std::vector<ZYRSegmentItem>& items);
// The log views: follows the end while the reader is at the bottom.
void setText(ui::TextView& textView, const std::optional<std::string>& text, bool autoScrollToEnd);
void reverseBackgroundImageFromState(ui::Button& button, unsigned stateA, unsigned stateB);
// A bundle "png" read from its file by screen scale, without the image cache.
ui::ImagePtr imageFileName(const std::string& name);
