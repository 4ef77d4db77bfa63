/*
 * Measures how many metres a screen point covers, picks a round length that fits, and draws it as
 * a labelled bar. update reads the map and passes the distance to scaleFor, stores the bar's
 * length, sets the labels and calls layoutSubviews, which sizes and places the view and asks for a
 * redraw. drawRect then paints from the stored length alone. The length stays 0 until update has
 * first run, and later changes of the map show only after another call.
 */
#include "map/LXMapScaleView.h"

#include <cmath>
#include <cstdio>
#include <iterator>

#include "ui/Canvas.h"
#include "ui/Font.h"

namespace {

constexpr double kFeetPerMetre = 3.280839895013123;
constexpr double kFeetPerMile = 5280;
// Also the last step of kMetres, so distances that reach that table never run off its end.
constexpr float kKilometreFrom = 2000;
constexpr float kMilesAndKilometres[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000};
constexpr float kMetres[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000};
constexpr float kFeet[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};

// The index of the first step greater than x, or the table's size.
template <std::size_t N>
std::size_t firstStepAbove(const float (&steps)[N], double x) {
    // A step equal to x is passed over, so for x = 5 the result is the index of 10 and the step
    // before it, 5, fills the room exactly. The negated test sends a NaN to the end of the table.
    std::size_t i = 0;
    while (i < N && !(steps[i] > x)) ++i;
    return i;
}

std::shared_ptr<ui::Label> makeScaleLabel(const ui::Rect& frame, const char* text) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setFont(ui::Font::systemFont(12));
    l->setBackgroundColor(ui::Color(0, 0, 0, 0));
    l->setTextColor(ui::Color(1, 1, 1));
    l->setShadowColor(ui::Color(0, 0, 0));
    l->setShadowOffset({1, 1});
    l->setText(text);
    return l;
}

}  // namespace

LXMapScaleView::LXMapScaleView() : ZYRView(ui::Rect{{0, 0}, {160, 30}}) {
    setOpaque(false);
    setUserInteractionEnabled(false);
    setClipsToBounds(false);
    // Half of this label's width of 8 enters the layout, and its middle, x = 4, is where the drawn
    // bars begin.
    zeroLabel_ = makeScaleLabel({{0, 0}, {8, 10}}, "0");
    maxLabel_ = makeScaleLabel({{10, 0}, {20, 11}}, "1");
    maxLabel_->setTextAlignment(ui::TextAlignment::Right);
    // The width of 30 is never refitted to the text; layoutSubviews counts all of it in the view's
    // own width.
    unitLabel_ = makeScaleLabel({{20, 0}, {30, 10}}, "m");
    addSubview(zeroLabel_);
    addSubview(maxLabel_);
    addSubview(unitLabel_);
}

std::shared_ptr<LXMapScaleView> LXMapScaleView::create(const std::shared_ptr<geo::MapView>& map,
                                                       const std::shared_ptr<ui::View>& superView) {
    auto v = std::make_shared<LXMapScaleView>();
    v->mapView_ = map;
    const std::shared_ptr<ui::View> host = superView ? superView : std::static_pointer_cast<ui::View>(map);
    // With neither a superview nor a map the bar is returned without a parent.
    if (host) host->addSubview(v);
    return v;
}

std::shared_ptr<LXMapScaleView> LXMapScaleView::mapScaleForMapView(const std::shared_ptr<geo::MapView>& map,
                                                                   const std::shared_ptr<ui::View>& superView) {
    if (!map || !superView) return nullptr;
    // A bar found here is returned as it is: it keeps the map it was made with, even when another
    // map is passed in.
    for (const auto& sub : superView->subviews())
        if (auto found = std::dynamic_pointer_cast<LXMapScaleView>(sub)) return found;
    return create(map, superView);
}

std::shared_ptr<LXMapScaleView> LXMapScaleView::mapScaleForMapView(const std::shared_ptr<geo::MapView>& map) {
    if (!map) return nullptr;
    return mapScaleForMapView(map, map);
}

LXMapScaleView::Scale LXMapScaleView::scaleFor(float metres, float longest, bool metric) {
    Scale s;
    // Takes the largest step not above x and shortens the bar in proportion. For 3400 m and 120
    // points x is 3.4, the first step above is 5, so the value is 2 km and the width 120 * 2 /
    // 3.4, about 70.6 points.
    auto pick = [&](const auto& steps, double x, bool wide) {
        const std::size_t i = firstStepAbove(steps, x);
        if (i == std::size(steps)) return;  // beyond the table: the bar stays as it was
        if (i == 0) {
            // Below the first step: the first step, the bar no longer than the room.
            s.value = static_cast<int>(steps[0]);
            s.width = longest;
            return;
        }
        const float g = steps[i - 1];
        s.value = static_cast<int>(g);
        s.width = wide ? static_cast<float>(static_cast<double>(longest) * g / x)
                       : longest * g / static_cast<float>(x);
    };
    if (metric) {
        if (metres >= kKilometreFrom) {
            s.unit = "km";
            pick(kMilesAndKilometres, metres / 1000.0f, false);
        } else {
            s.unit = "m";
            pick(kMetres, metres, false);
        }
    } else {
        const double feet = metres * kFeetPerMetre;
        // Strictly greater, so exactly one mile still reads in feet, as 5000 ft. A distance of
        // 1000 m is about 3281 ft and gives 2000 ft.
        if (feet > kFeetPerMile) {
            s.unit = "mile";
            pick(kMilesAndKilometres, feet / kFeetPerMile, true);
        } else {
            s.unit = "ft";
            pick(kFeet, feet, true);
        }
    }
    return s;
}

void LXMapScaleView::update() {
    const auto map = mapView();
    if (!map) return;
    const double mapWidth = map->bounds().size.width;
    // A map not yet laid out has no width to divide by; the bar then keeps its last value.
    if (!(mapWidth > 0)) return;
    // The ground length of a map point changes with latitude, so the scale holds for the middle of
    // the map.
    const double k = geo::metersPerMapPointAtLatitude(map->centerCoordinate().latitude);
    const float perPoint = static_cast<float>(k * map->visibleMapRect().size.width / mapWidth);
    // Never below 40 points, since setMaxWidth refuses less than 80. At 10 m per point the default
    // 160 leaves 120 points, or 1200 m, which gives a 1000 m bar of 100 points.
    const float longest = maxWidth_ - kLabelRoom;
    const float distance = perPoint * longest;
    const Scale s = scaleFor(distance, longest, metric_);
    // Without a width the previous bar length stays.
    if (s.width) scaleWidth_ = *s.width;
    char text[16];
    std::snprintf(text, sizeof text, "%d", s.value);
    maxLabel_->setText(text);
    unitLabel_->setText(s.unit);
    layoutSubviews();
}

void LXMapScaleView::setMetric(bool metric) {
    if (metric == metric_) return;
    // The units change the value as well as the text, so everything is worked out again at once.
    metric_ = metric;
    update();
}

void LXMapScaleView::setStyle(int style) {
    if (style == style_) return;
    style_ = style;
    setNeedsDisplay();
}

void LXMapScaleView::setPosition(int position) {
    if (position == position_) return;
    position_ = position;
    setNeedsLayout();
}

void LXMapScaleView::setMaxWidth(float w) {
    if (w == maxWidth_ || w < kMinimumMaxWidth) return;
    maxWidth_ = w;
    // This only places the bar again; its length follows the new limit at the next update.
    setNeedsLayout();
}

// Origin and height are dropped, because layoutSubviews decides both the place and the size.
void LXMapScaleView::setFrame(const ui::Rect& frame) { setMaxWidth(static_cast<float>(frame.size.width)); }
void LXMapScaleView::setBounds(const ui::Rect& bounds) { setMaxWidth(static_cast<float>(bounds.size.width)); }

void LXMapScaleView::setAlpha(double a) {
    ZYRView::setAlpha(a);
    zeroLabel_->setAlpha(a);
    maxLabel_->setAlpha(a);
    unitLabel_->setAlpha(a);
}

// Lays out the labels first, since the view's width comes from where the unit label ends, and only
// then places the view in its superview.
void LXMapScaleView::layoutSubviews() {
    const double wMax = maxLabel_->font().widthOfText(maxLabel_->text());
    const double wUnit = unitLabel_->font().widthOfText(unitLabel_->text());
    const double a = zeroLabel_->frame().size.width * 0.5 + 5;
    ui::Rect m = maxLabel_->frame();
    // Centres the number and unit together on the bar's right end. With a bar of 100, a number 28
    // wide and a unit 10 wide, the number starts at 9 + 100 - 14 - 5 = 90, the unit at 119, and
    // the view becomes 149 wide.
    m.origin = {a + scaleWidth_ - wMax * 0.5 - wUnit * 0.5, 0};
    m.size.width = wMax + 1;
    maxLabel_->setFrame(m);
    ui::Rect u = unitLabel_->frame();
    u.origin = {m.origin.x + m.size.width, 0};
    unitLabel_->setFrame(u);

    const double w = u.origin.x + u.size.width - zeroLabel_->frame().origin.x;
    const double h = bounds().size.height;
    double sw = 0, sh = 0;
    if (auto s = superview()) {
        sw = s->bounds().size.width;
        sh = s->bounds().size.height;
    }
    const double left = padding_.left, top = padding_.top;
    const double right = sw - padding_.right - w, centre = (sw - w) / 2, bottom = sh - padding_.bottom - h;
    // Bottom left serves for position 3 and for any number without a case below.
    double x = left, y = bottom;
    // The flexible margins are the ones away from the chosen edges, so the padding at those edges
    // holds when the superview is resized.
    unsigned mask = ui::FlexibleRightMargin | ui::FlexibleTopMargin;
    switch (position_) {
        case 0: x = left, y = top, mask = ui::FlexibleRightMargin | ui::FlexibleBottomMargin; break;
        case 1:
            x = centre, y = top;
            mask = ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleBottomMargin;
            break;
        case 2: x = right, y = top, mask = ui::FlexibleLeftMargin | ui::FlexibleBottomMargin; break;
        case 4:
            x = centre, y = bottom;
            mask = ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin;
            break;
        case 5: x = right, y = bottom, mask = ui::FlexibleLeftMargin | ui::FlexibleTopMargin; break;
        default: break;
    }
    setAutoresizingMask(mask);
    // Has to be the base class's setFrame: the override would take w as a new longest width and
    // never move the view.
    ZYRView::setFrame({{x, y}, {w, h}});
    setNeedsDisplay();
}

void LXMapScaleView::drawRect(ui::Canvas& canvas, const ui::Rect&) {
    if (mapView_.expired()) return;
    const double w = scaleWidth_;
    const ui::Color black(0, 0, 0), white(1, 1, 1);
    switch (style_) {
        case 0:
            canvas.fillRect({{4, 18}, {w, 2}}, black);
            canvas.fillRect({{4, 13}, {2, 5}}, black);
            // Starts at w + 2 so that the tick's right edge is flush with the bar's end at w + 4.
            canvas.fillRect({{w + 2, 13}, {2, 5}}, black);
            break;
        case 1:
            canvas.fillRect({{3, 11}, {w + 2, 8}}, black);
            // Five cells alternate between the upper and lower row, 3 points high each, inside a
            // black border of one point.
            for (int i = 0; i < 5; ++i) canvas.fillRect({{4 + i * w / 5, 12.0 + 3 * (i % 2)}, {w / 5, 3}}, white);
            break;
        case 2:
            canvas.fillRect({{3, 24}, {w + 2, 3}}, white);
            canvas.fillRect({{4, 25}, {w, 1}}, black);
            for (int j = 0; j <= 5; ++j) {
                // Steps over w - 1 because the black line is itself one point wide: the first
                // covers 4 to 5, the last w + 3 to w + 4, level with the bar's ends.
                const double x = 3 + (w - 1) * j / 5;
                canvas.fillRect({{x, 12}, {3, 12}}, white);
                // Drawn over the white backing and one point longer than it, so that the line
                // meets the black bar at y = 25.
                canvas.fillRect({{x + 1, 13}, {1, 12}}, black);
            }
            for (int j = 0; j < 5; ++j) {
                // The shorter marks stand halfway between the long ones: for w = 101 the long ones
                // are at 3, 23, 43 and these at 13, 33, 53.
                const double x = 3 + (w - 1) / 10 + (w - 1) * j / 5;
                canvas.fillRect({{x, 16}, {3, 8}}, white);
                canvas.fillRect({{x + 1, 17}, {1, 8}}, black);
            }
            break;
        default: break;
    }
}
