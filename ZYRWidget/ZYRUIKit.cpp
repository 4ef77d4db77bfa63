/*
 * Helper functions over the platform's views, layers and controls that mostly work on what the
 * caller passes in. The shared state is one small cache with the screen type and system version,
 * filled on first use and emptied by the singleton reset. The screen type picks the layout
 * resource that table registration loads for a cell, and the version decides how the screen size
 * is read. The geometry functions build on positionByRect, which turns a rectangle into a layer
 * position for the current anchor point.
 */
#include "ZYRWidget/ZYRUIKit.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "fnd/Container.h"
#include "fnd/Singleton.h"
#include "ui/ImageView.h"
#include "ui/Keyboard.h"
#include "ui/LayoutResource.h"
#include "ui/Screen.h"
#include "ui/TableViewCell.h"
#include "ZYRWidget/ZYRWidgetClasses.h"

namespace {

// Class-wide caches of the kit: main thread only, no lock.
struct KitCaches {
    ZYRScreenType screenType = ZYRScreenTypeUnknown;
    // Negative means not read yet.
    float version = -1.0f;
    bool hooked = false;
};

KitCaches& caches() {
    static KitCaches c;
    if (!c.hooked) {
        // Set before the hook is added, so that a nested call to caches() cannot register a second
        // one. The hook clears the two values but leaves this flag, as it stays registered.
        c.hooked = true;
        fnd::SingletonRegistry::instance().addResetHook([] {
            caches().screenType = ZYRScreenTypeUnknown;
            caches().version = -1.0f;
        });
    }
    return c;
}

// Cross-multiplying compares ratios without dividing, so multiples match too: 640 x 960 fits 320 x
// 480, since 960 * 320 = 640 * 480. The second test covers the turned screen. The match is exact,
// so a nearly equal ratio fails.
bool sameAspect(float w, float h, float a, float b) {
    // Exact single-precision products, both orientations.
    return h * a == w * b || w * a == h * b;
}

}  // namespace

// ---------------------------------------------------------------- screen

ZYRScreenType UIDeviceZYRUIKit::currentScreen() {
    auto& c = caches();
    if (c.screenType != ZYRScreenTypeUnknown) return c.screenType;
    ui::Size s = ui::Screen::main().bounds().size;
    float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
    ZYRScreenType type = ZYRScreenTypeUnknown;
    if (sameAspect(w, h, 768.0f, 1024.0f)) type = ZYRScreenTypeIPad;
    else if (sameAspect(w, h, 320.0f, 480.0f)) type = ZYRScreenTypeIPhone4;
    else if (sameAspect(w, h, 320.0f, 568.0f)) type = ZYRScreenTypeIPhone5;
    else if (sameAspect(w, h, 375.0f, 667.0f)) type = ZYRScreenTypeIPhone6;
    else if (sameAspect(w, h, 414.0f, 736.0f)) type = ZYRScreenTypeIPhone6Plus;
    c.screenType = type;  // Unknown stays uncached: the next call tests again
    return type;
}

float UIDeviceZYRUIKit::currentVersion() {
    auto& c = caches();
    // strtof stops at the second dot, so "8.1.2" is read as 8.1.
    if (c.version < 0) c.version = std::strtof(ui::Device::systemVersion(), nullptr);
    return c.version;
}

bool UIDeviceZYRUIKit::isLandscape() {
    int o = ui::Device::statusBarOrientation();
    return o == 3 || o == 4;
}

void UIDeviceZYRUIKit::resetCaches() {
    caches().screenType = ZYRScreenTypeUnknown;
    caches().version = -1.0f;
}

// ---------------------------------------------------------------- layout names

std::string UINibZYRUIKit::variantName(const std::string& name, ZYRScreenType screenType) {
    return ui::LayoutResource::variantName(name, screenType);
}

std::optional<std::string> UINibZYRUIKit::nibWithNibName(const std::string& name) {
    return nibWithNibName(name, UIDeviceZYRUIKit::currentScreen());
}

namespace {
// The first existing candidate, else the last one (unchecked).
std::string firstOrLast(const std::vector<std::string>& candidates) {
    return ui::LayoutResource::resolve({}, candidates).value_or(candidates.back());
}
}  // namespace

// nullopt comes back only for an empty name. Otherwise the result may name a resource that does
// not exist, and the caller learns that when it is loaded.
std::optional<std::string> UINibZYRUIKit::nibWithNibName(const std::string& name, ZYRScreenType screenType) {
    if (name.empty()) return std::nullopt;
    return firstOrLast(ui::LayoutResource::cellCandidates(name, screenType));
}

std::string UINibZYRUIKit::viewNibName(const std::string& className, ZYRScreenType screenType) {
    return firstOrLast(ui::LayoutResource::viewCandidates(className, screenType));
}

// ---------------------------------------------------------------- tables

namespace ZYRTableKit {

bool registerZYRCellClass(ui::TableView& table, const std::string& className) {
    return registerZYRCellIdentifier(table, className);
}

void registerZYRCellClasses(ui::TableView& table, const std::vector<std::string>& classNames) {
    // The results are dropped, so one failed class does not stop the others.
    for (const auto& c : classNames) registerZYRCellClass(table, c);
}

bool registerZYRCellIdentifier(ui::TableView& table, const std::string& identifier) {
    // Has to come before the layout is registered, so that the class names in it can be resolved.
    registerZYRWidgetClasses();  // the cells' layouts name the kit's classes
    auto nib = UINibZYRUIKit::nibWithNibName(identifier);
    if (!nib) return false;
    // The table resolves the same order itself; the chosen name goes in as the
    // plain name so that exactly that resource is used.
    return table.registerLayout(*nib, identifier);
}

void registerZYRCellIdentifiers(ui::TableView& table, const fnd::Array& identifiers) {
    for (const auto& v : identifiers)
        if (v.isString()) registerZYRCellIdentifier(table, v.toString());
}

// Draws one row's share of a rounded section, chosen by its position: a single row gets four round
// corners, the first row the top two, the last row the bottom two, and rows between are plain
// rectangles. Stacked, the pieces look like one block. The row count is read from the table, so a
// row that becomes first or last after an insert or delete needs this call again.
void roundedTableView(ui::TableView& table, ui::TableViewCell& cell, const ui::IndexPath& indexPath,
                      ui::Color sectionColor, std::optional<ui::Color> selectedColor) {
    cell.setBackgroundColor(ui::Color::clear());
    ui::Rect b = cell.bounds();
    // Inset by 10 on both sides: a cell 320 wide gets a shape 300 wide starting at x = 10.
    ui::Rect r(b.x() + 10, b.y(), b.width() - 20, b.height());
    const double radius = 5;
    int n = table.numberOfRowsInSection(indexPath.section);
    int row = indexPath.row;
    ui::Path path;
    bool separator = false;
    // Tested before the first-row case, because a lone row is also row 0.
    if (row == 0 && n == 1) {
        path = ui::Path::roundedRect(r, radius);
    } else if (row == 0) {
        // Starts at the bottom left, goes up and round the top and down the right side. Filling
        // closes the path along the bottom, where the next row joins.
        path.moveTo({r.minX(), r.maxY()});
        path.addArcToPoint({r.minX(), r.minY()}, {r.midX(), r.minY()}, radius);
        path.addArcToPoint({r.maxX(), r.minY()}, {r.maxX(), r.midY()}, radius);
        path.lineTo({r.maxX(), r.maxY()});
        separator = true;
    } else if (row == n - 1) {
        // The first-row path mirrored: down the left side, round the bottom and up the right, with
        // the open edge on top.
        path.moveTo({r.minX(), r.minY()});
        path.addArcToPoint({r.minX(), r.maxY()}, {r.midX(), r.maxY()}, radius);
        path.addArcToPoint({r.maxX(), r.maxY()}, {r.maxX(), r.midY()}, radius);
        path.lineTo({r.maxX(), r.minY()});
    } else {
        path = ui::Path::rect(r);
        separator = true;
    }
    // The paths are in the cell's coordinates; the background views sit at R.
    // The cell sizes its background views to its bounds: the shapes sit at R inside them.
    ui::Path local = path.transformed(ui::AffineTransform::translation(-r.x(), -r.y()));
    auto normal = ui::ShapeLayer::make();
    normal->setFrame(r);
    normal->setPath(local);
    normal->setFillColor(sectionColor);
    if (separator) {
        // One device pixel in points, 0.5 at scale 2. The line sits at the bottom of the shape,
        // inset by a further 10 on each side.
        double p = 1.0 / ui::Screen::main().scale();
        auto line = ui::Layer::make();
        line->setFrame({10, r.height() - p, r.width() - 20, p});
        line->setBackgroundColor(table.separatorColor());
        normal->addSublayer(line);
    }
    auto bg = std::make_shared<ui::View>(b);
    bg->setBackgroundColor(ui::Color::clear());
    bg->layer()->insertSublayer(normal, 0);
    cell.setBackgroundView(bg);
    // Without a selected color the cell keeps the selected background it already has, which
    // matters for reused cells.
    if (selectedColor) {
        auto sel = ui::ShapeLayer::make();
        sel->setFrame(r);
        sel->setPath(local);
        sel->setFillColor(*selectedColor);
        auto sv = std::make_shared<ui::View>(b);
        sv->setBackgroundColor(ui::Color::clear());
        sv->layer()->insertSublayer(sel, 0);
        cell.setSelectedBackgroundView(sv);
    }
}

}  // namespace ZYRTableKit

// ---------------------------------------------------------------- geometry

ui::Point pointInCenter(const ui::View& view) {
    ui::Rect f = view.frame();
    return {f.width() / 2, f.height() / 2};
}

// The point is in the view's own coordinates, and points on the edges count as inside.
bool isPointInside(const ui::View& view, ui::Point p) {
    ui::Rect f = view.frame();
    return p.x >= 0 && p.x <= f.width() && p.y >= 0 && p.y <= f.height();
}

// Compares addresses among the direct children; deeper descendants are not searched.
bool checkIsExsitView(const ui::View& view, const ui::View* subview) {
    for (const auto& s : view.subviews())
        if (s.get() == subview) return true;
    return false;
}

// The rectangle is in the parent's coordinates, like the frame. Touching edges count: x ranges 0
// to 10 and 10 to 20 intersect.
bool checkIsIntersectRect(const ui::View& view, const ui::Rect& r) {
    ui::Rect f = view.frame();
    return std::max(f.minX(), r.minX()) <= std::min(f.maxX(), r.maxX()) &&
           std::max(f.minY(), r.minY()) <= std::min(f.maxY(), r.maxY());
}

// The lower bound is tested first and wins if min exceeds max. NaN fails both comparisons and is
// returned unchanged.
float restrainValue(float v, float min, float max) {
    if (v < min) return min;
    if (v > max) return max;
    return v;
}

ui::Rect screenBounds() {
    ui::Rect b = ui::Screen::main().bounds();
    // Before iOS 8 the screen bounds stayed in portrait whatever the orientation, so the sides are
    // swapped to get the landscape size: 768 x 1024 becomes 1024 x 768. Later systems turn the
    // bounds themselves.
    if (UIDeviceZYRUIKit::currentVersion() < 8) return {0, 0, b.height(), b.width()};
    return {0, 0, b.width(), b.height()};
}

// Where the anchor point must lie for the layer to cover r: for r at (10, 20) sized 100 x 40 and
// an anchor of (0.5, 0.5) it is (60, 40).
ui::Point positionByRect(const ui::Layer& layer, const ui::Rect& r) {
    ui::Point a = layer.anchorPoint();
    return {r.x() + r.width() * a.x, r.y() + r.height() * a.y};
}
ui::Point positionByRect(const ui::View& view, const ui::Rect& r) { return positionByRect(*view.layer(), r); }

// The inverse of positionByRect: position (60, 40) with bounds 100 x 40 gives back (10, 20). It
// ignores the transform, whereas the frame of a rotated layer is its enclosing box.
ui::Rect frameByBounds(const ui::Layer& layer) {
    ui::Point p = layer.position(), a = layer.anchorPoint();
    ui::Rect b = layer.bounds();
    return {p.x - a.x * b.width(), p.y - a.y * b.height(), b.width(), b.height()};
}
ui::Rect frameByBounds(const ui::View& view) { return frameByBounds(*view.layer()); }

// Sets size and position without touching the transform. The bounds origin is kept because it
// carries the scroll offset of a scrolling view.
void setFrameByBounds(ui::Layer& layer, const ui::Rect& r) {
    ui::Rect b = layer.bounds();
    layer.setBounds({b.origin, r.size});
    layer.setPosition(positionByRect(layer, r));
}
void setFrameByBounds(ui::View& view, const ui::Rect& r) {
    ui::Rect b = view.bounds();
    view.setBounds({b.origin, r.size});
    view.setCenter(positionByRect(view, r));
}

// Moving the anchor alone would make the view jump, so the position shifts by the same share of
// the size. At width 100, going from x anchor 0.5 to 0 moves the position 50 to the left and the
// left edge stays put. The old values are read before anything is changed.
void setAnchorPoint(ui::View& view, ui::Point a) {
    auto& layer = *view.layer();
    ui::Point old = layer.anchorPoint();
    ui::Rect f = view.frame();
    ui::Point p = layer.position();
    layer.setPosition({p.x + f.width() * (a.x - old.x), p.y + f.height() * (a.y - old.y)});
    layer.setAnchorPoint(a);
}

// Reads the angle back from a pure rotation; a scaled transform changes t.a and so the result.
// acos gives only 0 to pi, so the sign comes from t.b: a = 0 with b = -1 gives -pi/2. The limits
// are handled apart because rounding can push t.a just past 1, where acos returns NaN.
float rotation(const ui::View& view) {
    ui::AffineTransform t = view.transform();
    float angle;
    if (t.a >= 1) angle = 0;
    else if (t.a <= -1) angle = static_cast<float>(M_PI);
    else angle = static_cast<float>(std::acos(t.a));
    if (t.b < 0) angle = -angle;
    return angle;
}

// Replaces the whole transform, so any scale or translation is lost.
void setRotation(ui::View& view, float angle) { view.setTransform(ui::AffineTransform::rotation(angle)); }

void setCustomEnable(ui::View& view, bool enable) {
    // Keeps repeated calls from changing the alpha again: disabling twice would otherwise take 1
    // to 0.25, and one enable would not bring it back.
    if (view.isUserInteractionEnabled() == enable) return;
    view.setUserInteractionEnabled(enable);
    view.setAlpha(enable ? view.alpha() * 2 : view.alpha() / 2);
}

// ---------------------------------------------------------------- transforms

void setRotationWithRoll(ui::View& view, double roll, double pitch, double yaw, bool isBall) {
    auto& layer = *view.layer();
    // Cleared first so that the frame read below is the flat size, not the box of the last tilt.
    layer.setTransform(ui::Transform3D::identity());
    ui::Transform3D t;
    // Adds perspective, as if seen from 1000 points away; without it the tilted view would look
    // merely squeezed.
    t.m34 = -0.001;
    ui::Rect f = view.frame();
    // Slides the view by up to half its size as it tilts: at width 200 a roll of pi/2 moves it by
    // -100 in x.
    if (isBall) t = t.translated(std::sin(-roll) * f.width() / 2, std::sin(pitch) * f.height() / 2, 0);
    // Rotations in space do not commute, so changing the order of these three gives a different
    // attitude for the same angles.
    t = t.rotated(roll, 0, 1, 0);
    t = t.rotated(pitch, 1, 0, 0);
    t = t.rotated(yaw, 0, 0, 1);
    layer.setTransform(t);
}

void roundCornersOnTopLeft(ui::View& view, bool tl, bool tr, bool bl, bool br, float radius) {
    unsigned corners = 0;
    if (tl) corners |= unsigned(ui::RectCorner::TopLeft);
    if (tr) corners |= unsigned(ui::RectCorner::TopRight);
    if (bl) corners |= unsigned(ui::RectCorner::BottomLeft);
    if (br) corners |= unsigned(ui::RectCorner::BottomRight);
    // With no corner chosen an earlier mask stays in place.
    if (!corners) return;
    auto mask = ui::ShapeLayer::make();
    // The mask is built for the present bounds and does not follow a later resize, so call this
    // again after the size changes.
    mask->setFrame(view.bounds());
    mask->setPath(ui::Path::roundedRect(view.bounds(), corners, {radius, radius}));
    view.layer()->setMask(mask);
    view.layer()->setMasksToBounds(true);
}

// ---------------------------------------------------------------- transitions

std::string opposite(const std::string& name) {
    if (name == "fromTop") return "fromBottom";
    if (name == "fromBottom") return "fromTop";
    if (name == "fromLeft") return "fromRight";
    if (name == "fromRight") return "fromLeft";
    if (name == "pageCurl") return "pageUnCurl";
    if (name == "pageUnCurl") return "pageCurl";
    if (name == "cameraIrisHollowOpen") return "cameraIrisHollowClose";
    if (name == "cameraIrisHollowClose") return "cameraIrisHollowOpen";
    // Names without a direction or counterpart, such as "fade", come back unchanged.
    return name;
}

void setHidden(ui::View& view, bool hidden, const std::optional<std::string>& type,
               const std::optional<std::string>& subType, float duration) {
    if (!type || !subType) {
        view.setHidden(hidden);
        return;
    }
    // The caller names the hiding effect, and showing plays it backwards: "pageCurl" with
    // "fromTop" becomes "pageUnCurl" with "fromBottom". A type name that is not recognised falls
    // back to a fade.
    std::string t = hidden ? *type : opposite(*type);
    std::string u = hidden ? *subType : opposite(*subType);
    auto kind = ui::Transition::typeNamed(t).value_or(ui::TransitionType::Fade);
    auto tr = ui::Transition::make(kind, ui::Transition::subtypeNamed(u), duration);
    view.layer()->addAnimation(tr, "ZYRHidden");
    view.setHidden(hidden);
}

std::shared_ptr<ui::Transition> transitionFadeWith() {
    return ui::Transition::make(ui::TransitionType::Fade, ui::TransitionSubtype::None, 0.3,
                                ui::TimingFunction::easeInEaseOut());
}

// ---------------------------------------------------------------- touch binding

void hiddenForBindingControl(ui::View& view) { view.setHidden(true); }
void showForBindingControl(ui::View& view) { view.setHidden(false); }

void bindUIControl(ui::View& view, ui::Control& control, unsigned events, bool hidden) {
    const char* name = hidden ? "hiddenForBindingControl" : "showForBindingControl";
    // Removing the same target, name and events first keeps a repeated binding from running twice.
    control.removeTarget(&view, name, events);
    // The raw address above only identifies the target. The block reaches the view through this
    // weak pointer, so a control that outlives the view does nothing.
    std::weak_ptr<ui::View> weak = view.self();
    control.addTarget(&view, name, [weak, hidden](ui::Control&, const ui::Event*) {
        if (auto v = weak.lock()) {
            if (hidden) hiddenForBindingControl(*v);
            else showForBindingControl(*v);
        }
    }, events);
}

void bindHighlightedView(ui::Control& control, ui::View& view) {
    bindUIControl(view, control, ui::ControlEventTouchDown, false);
    // 448 is 64 + 128 + 256, the three ways a touch can end, so the view cannot stay shown after
    // the finger lifts or the touch is cancelled.
    bindUIControl(view, control, 448, true);
}

// ---------------------------------------------------------------- controls

float UISliderZYRUIKit::valueWithSelectedIndex(unsigned index, unsigned count) {
    if (count == 1) return 0.5f;
    if (count == 0) return 0.0f;
    if (index < count - 1) return static_cast<float>(static_cast<double>(index) / static_cast<double>(count - 1));
    return 1.0f;
}

// Picks the nearest step. With 5 steps s is 0.25, so 0.4 gives (0.4 - 0.125) / 0.25 + 1 = 2.1,
// which is index 2. The two end tests keep the cast from seeing a negative number and the index
// from passing count - 1.
unsigned UISliderZYRUIKit::indexWithValue(float v, unsigned count) {
    if (count <= 1) return 0;
    float s = static_cast<float>(1.0 / (count - 1));
    if (v <= s / 2) return 0;
    if (v >= 1 - s / 2) return count - 1;
    return static_cast<unsigned>((v - s / 2) / s + 1);
}

unsigned UISliderZYRUIKit::indexWithCount(const ui::Slider& slider, unsigned count) {
    return indexWithValue(static_cast<float>(slider.value()), count);
}

void UISliderZYRUIKit::setValueWithIndex(ui::Slider& slider, unsigned index, unsigned count) {
    slider.setValue(valueWithSelectedIndex(index, count), false);
}

// The thumb's centre in the parent's coordinates, for a slider running from 0 to 1. Its travel is
// the width less the thumb: x 20, width 200, thumb 20 and value 0.5 give 20 + 10 + 90 = 120.
ui::Point UISliderZYRUIKit::centerByThumb(const ui::Slider& slider) {
    ui::Rect f = slider.frame();
    auto thumb = slider.thumbImageForState(ui::ControlStateNormal);
    double tw = thumb ? thumb->size().width : 0;
    return {f.x() + tw / 2 + (f.width() - tw) * slider.value(), f.y() + f.height() / 2};
}

void setItems(ui::SegmentedControl& control, const std::vector<ZYRSegmentItem>& items) {
    control.removeAllSegments();
    for (const auto& it : items) {
        if (it.isOther) continue;
        // Inserting at the current count appends, so skipped items leave no gap and segment
        // numbers can differ from item numbers. An image wins over a title.
        if (it.image) control.insertSegmentWithImage(it.image, control.numberOfSegments(), false);
        else if (it.title) control.insertSegmentWithTitle(*it.title, control.numberOfSegments(), false);
    }
}

void setText(ui::TextView& tv, const std::optional<std::string>& text, bool follow) {
    if (!text || !follow) {
        tv.setText(text.value_or(""));
        return;
    }
    double y = tv.contentOffset().y;
    // Judged before the text changes, with 30 points of slack: content 500 high in a frame of 200
    // follows from offset 270 on.
    if (y >= tv.contentSize().height - tv.frame().height() - 30) {
        // Returning here keeps n - 1 below from wrapping at zero characters.
        if (text->empty()) return;
        tv.setText(*text);
        tv.setScrollEnabled(false);
        std::size_t n = ui::characterCount(*text);
        tv.scrollRangeToVisible({n - 1, 1});
        tv.setNeedsDisplay();
        tv.setScrollEnabled(true);
    } else {
        // The reader has scrolled up, so the offset is saved before the text is replaced and put
        // back afterwards.
        ui::Point offset = tv.contentOffset();
        tv.setScrollEnabled(false);
        tv.setText(*text);
        tv.setContentOffset(offset);
        tv.setScrollEnabled(true);
    }
}

// Both images are read before either is written, or one would be lost. A second call swaps them
// back.
void reverseBackgroundImageFromState(ui::Button& button, unsigned a, unsigned b) {
    auto ia = button.backgroundImageForState(a);
    auto ib = button.backgroundImageForState(b);
    button.setBackgroundImage(ib, a);
    button.setBackgroundImage(ia, b);
}

// At scale 3 "icon" is looked up as "icon@3x" and then "icon@2x", each in images/ before the
// bundle root. Other scales than 1, 2 and 3 go straight to "@2x". The result is null when nothing
// is found.
ui::ImagePtr imageFileName(const std::string& name) {
    double scale = ui::Screen::main().scale();
    std::string chosen;
    if (scale == 1) chosen = name;
    else if (scale == 2) chosen = name + "@2x";
    else if (scale == 3) chosen = name + "@3x";
    auto find = [](const std::string& n) {
        std::string p = fnd::bundle::pathForResource("images/" + n, "png");
        if (p.empty()) p = fnd::bundle::pathForResource(n, "png");
        return p;
    };
    std::string path = chosen.empty() ? std::string() : find(chosen);
    if (path.empty()) path = find(name + "@2x");
    if (path.empty()) return nullptr;
    return ui::Image::fromFile(path);
}
