/*
 * Draws the composition grid over the live picture and turns taps into spot-metering requests.
 * Notifications switch the touch mode, which is the view's user-interaction flag; a tap then
 * either hits the mark's cancel layer or fits the view to the picture, shows a mark and sends the
 * number of the area tapped. At most one mark, spot or centre, is held in focusLayer_, and showing
 * one takes the other away. Two flags go with it: currentIsCenterMetering_ stops the centre mark
 * from being drawn twice in a row, and spotMarkShown_ tells whether removing the mark must also
 * ask for centre metering. Replies, fades and delayed removals arrive later, so they check that
 * the view, and where needed the mark, is still the one they were started for.
 */
#include "camera/bar/ZYRGridView.h"

#include <algorithm>
#include <cmath>

#include "camera/logic/ZYRCameraLogic.h"
#include "dispatch/Dispatch.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCommands.h"
#include "ui/Animation.h"
#include "ui/Color.h"
#include "ui/Image.h"
#include "ui/Path.h"
#include "ui/Screen.h"
#include "ui/Window.h"
#include "video/VideoPreviewer.h"

namespace {

// 12 x 8 gives 96 areas, so an area number fits the single byte that sendArea writes.
constexpr int kGridFocusColumns = 12;
constexpr int kGridFocusRows = 8;
constexpr std::uint32_t kGridMeteringSpot = 2;
constexpr const char* kGridCancelName = "Cancel";
constexpr const char* kGridCancelIconName = "CancelIcon";

// The mark's images; a missing image keeps the mark's geometry.
std::shared_ptr<ui::Image> gridImage(const char* name, double side) {
    if (auto image = ui::Image::named(name)) return image;
    return ui::Image::solid(ui::Color::white().withAlpha(0.6), {side, side}, 2);
}

// A picture's side in whole points (0 for none or nonsense).
int wholePoints(double side) { return std::isfinite(side) && side > 0 ? static_cast<int>(std::min(side, 1e6)) : 0; }

// Accepts a number or boolean fnd::Value, or a bare bool. For any other payload it returns false
// and leaves *out untouched, so callers must set a default first.
bool notificationFlag(const fnd::Notification& note, bool* out) {
    const fnd::Value* v = std::any_cast<fnd::Value>(&note.object);
    if (v && (v->isNumber() || v->isBool())) {
        *out = v->toBool(false);
        return true;
    }
    const bool* b = std::any_cast<bool>(&note.object);
    if (b) {
        *out = *b;
        return true;
    }
    return false;
}

}  // namespace

ZYRGridView::ZYRGridView() { observe(); }

ZYRGridView::ZYRGridView(const ui::Rect& frame) : ZYRView(frame) { observe(); }

ZYRGridView::~ZYRGridView() { *alive_ = false; }

// Both constructors run this. Interaction starts off, so handleSingleTap ignores taps until
// enableSpotMeteringMode turns it on.
void ZYRGridView::observe() {
    setUserInteractionEnabled(false);
    setBackgroundColor(ui::Color::clear());
    gridLayer_ = ui::ShapeLayer::make();
    gridLayer_->setFillColor(ui::Color::clear());
    gridLayer_->setStrokeColor(ui::Color::white());
    gridLayer_->setLineWidth(0.5);
    layer()->insertSublayer(gridLayer_, 0);
    auto& centre = fnd::NotificationCenter::defaultCenter();
    observations_.push_back(centre.addObserver(
        kOpenCloseMeteringNotification,
        [this](const fnd::Notification& note) {
            bool open = false;
            if (notificationFlag(note, &open)) openCloseSpotMetering(open);
        },
        fnd::Delivery::MainQueue));
    observations_.push_back(centre.addObserver(
        kEnableSpotMeteringNotification,
        [this](const fnd::Notification& note) {
            bool enable = false;
            // The result is ignored on purpose of the default: a payload that is no flag leaves
            // enable false and switches the touch mode off, while the open/close handler above
            // does nothing in that case.
            notificationFlag(note, &enable);
            enableSpotMeteringMode(enable);
        },
        fnd::Delivery::MainQueue));
    observations_.push_back(centre.addObserver(
        kEndSpotMeteringNotification, [this](const fnd::Notification&) { removeSpotMeteringIcon(); },
        fnd::Delivery::MainQueue));
}

// A 300 x 150 view gets vertical lines at x = 100 and 200 and horizontal ones at y = 50 and 100.
// The diagonals are added only while the grid itself is on, giving six segments instead of four.
std::vector<ZYRGridView::Segment> ZYRGridView::gridSegments() const {
    std::vector<Segment> out;
    if (!show3x3Grid_) return out;
    const ui::Rect b = bounds();
    const int columns = 2, rows = 2;
    for (int i = 1; i <= columns; ++i) {
        const double x = b.size.width / (columns + 1) * i;
        out.push_back({{x, 0}, {x, b.size.height}});
    }
    for (int i = 1; i <= rows; ++i) {
        const double y = b.size.height / (rows + 1) * i;
        out.push_back({{0, y}, {b.size.width, y}});
    }
    if (show3x3GridSlash_) {
        out.push_back({{0, 0}, {b.size.width, b.size.height}});
        out.push_back({{0, b.size.height}, {b.size.width, 0}});
    }
    return out;
}

void ZYRGridView::setShow3x3Grid(std::uint8_t kind) {
    show3x3Grid_ = kind;
    // Kind 0 clears the lines but does not hide the view, because the same view also takes the
    // metering taps and carries the spot mark.
    if (kind) setHidden(false);
    updateGridLayer();
}

void ZYRGridView::setShow3x3GridSlash(bool on) {
    show3x3GridSlash_ = on;
    updateGridLayer();
}

void ZYRGridView::layoutSubviews() {
    ZYRView::layoutSubviews();
    updateGridLayer();
}

void ZYRGridView::updateGridLayer() {
    const auto segments = gridSegments();
    // Without segments the path stays unset, and passing that on is what clears the lines drawn
    // before.
    std::optional<ui::Path> path;
    if (!segments.empty()) {
        path.emplace();
        for (const Segment& s : segments) {
            path->moveTo(s.from);
            path->lineTo(s.to);
        }
    }
    if (gridLayer_->frame() != bounds()) gridLayer_->setFrame(bounds());
    gridLayer_->setPath(std::move(path));
}

ZYRGridView::Picture ZYRGridView::picture() const {
    if (pictureSource_) return pictureSource_();
    auto previewer = VideoPreviewer::instance();
    const VideoRect f = previewer->frame();
    return {{f.x, f.y, f.width, f.height}, (previewer->status() & hasImage) != 0};
}

// The screen's bounds are landscape (the system is version 8 or later).
ui::Size ZYRGridView::screenSize() const {
    if (screenSize_.width > 0) return screenSize_;
    return ui::Screen::main().size();
}

// Fits the view to the picture and derives the area size. A picture 900 wide starting at x = -50
// on an 800-point screen gives a view at x = 0, 800 wide, with areas 800 / 12 = 66 points wide. An
// empty picture leaves the view's frame alone but still sets the area size to 0.
void ZYRGridView::initBlockSize() {
    ui::Rect f = picture().frame;
    f.origin.x = std::max(0.0, f.origin.x);
    f.size.width = std::min(f.size.width, std::floor(screenSize().width));
    if (f.size.width > 0 && f.size.height > 0 && std::isfinite(f.origin.y)) setFrame(f);
    // A zero count is replaced before the divisions below.
    if (numberOfColumnsInDotFocus_ == 0) numberOfColumnsInDotFocus_ = kGridFocusColumns;
    if (numberOfRowsInDotFocus_ == 0) numberOfRowsInDotFocus_ = kGridFocusRows;
    // From the picture itself: without one (or under one point per area) there are no blocks.
    focusBlockWidth_ = wholePoints(f.size.width) / numberOfColumnsInDotFocus_;
    focusBlockHeight_ = wholePoints(f.size.height) / numberOfRowsInDotFocus_;
}

std::uint8_t ZYRGridView::indexOfFocusArea(ui::Point point) {
    initBlockSize();
    // An empty picture has no blocks: everything lies in the first area.
    const double column = focusBlockWidth_ > 0 ? std::trunc(point.x) / focusBlockWidth_ : 0;
    const double row = focusBlockHeight_ > 0 ? std::trunc(point.y) / focusBlockHeight_ : 0;
    // Whole-point areas can leave a remainder at the edge: 12 areas of 66 cover 792 of 800 points,
    // so x = 795 would give column 12 and is clamped to 11. With areas of 66 x 56, the point (400,
    // 200) lies in column 6, row 3, which is area 3 * 12 + 6 = 42.
    const int c = std::clamp(static_cast<int>(column), 0, numberOfColumnsInDotFocus_ - 1);
    const int r = std::clamp(static_cast<int>(row), 0, numberOfRowsInDotFocus_ - 1);
    return static_cast<std::uint8_t>(r * numberOfColumnsInDotFocus_ + c);
}

void ZYRGridView::handleSingleTap(ui::Point point) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!isUserInteractionEnabled()) return;
    // Cancel is tested before the picture, so a mark can still be removed when the picture has
    // gone. A centre mark has no layer with these names and never matches.
    if (focusLayer_ && focusLayer_->superlayer()) {
        auto hit = focusLayer_->hitTest(point);
        if (hit && (hit->name() == kGridCancelName || hit->name() == kGridCancelIconName)) {
            removeSpotMeteringIcon();
            return;
        }
    }
    if (!picture().hasImage) return;
    // A picture too small for whole-point areas cannot be metered: no mark, nothing sent.
    initBlockSize();
    // Needed here because indexOfFocusArea would answer 0 for such a picture, which is also a real
    // area.
    if (focusBlockWidth_ <= 0 || focusBlockHeight_ <= 0) return;
    showSpotFocusAnimation(point);
    const std::uint8_t area = indexOfFocusArea(point);
    if (ZYRCameraLogic::sharedInstance()->currentMeteringType() == static_cast<std::int32_t>(kGridMeteringSpot)) {
        sendArea(area);
        return;
    }
    // The area is sent only once the switch to spot metering has been answered. The reply may come
    // after the view is gone, so the callback tests alive before it uses the view.
    std::weak_ptr<bool> alive = alive_;
    ZYRPackManager::sharedInstance()->sendPack(ZYRCameraSetMeteringPack::packWithType(kGridMeteringSpot), 1,
                                               [this, alive, area](const ZYRPackPtr&, unsigned state) {
                                                   if (alive.expired() || state != PackStateReplied) return;
                                                   sendArea(area);
                                               });
}

void ZYRGridView::sendArea(std::uint8_t area) {
    ZYRCameraLogic::sharedInstance()->areaNumber()->writeData(fnd::Value(fnd::Data(&area, 1)), alive_, nullptr);
}

void ZYRGridView::showSpotFocusAnimation(ui::Point p) {
    removeMeteringIcon();
    auto image = gridImage("fpv_spot_metering", 40);
    auto cancel = gridImage("cancel", 16);
    const double iw = image->size().width, ih = image->size().height;
    const double cw = cancel->size().width, ch = cancel->size().height;
    auto container = std::make_shared<ui::Layer>();
    container->setOpacity(1);
    container->setBorderColor(ui::Color::clear());
    container->setFrame({p.x - (iw + cw) / 2, p.y - (ih + ch) / 2, iw + cw, ih + ch});
    auto imageLayer = std::make_shared<ui::Layer>();
    imageLayer->setFrame({cw, ch, iw, ih});
    imageLayer->setContents(image);
    auto cancelLayer = std::make_shared<ui::Layer>();
    cancelLayer->setName(kGridCancelName);
    auto iconLayer = std::make_shared<ui::Layer>();
    iconLayer->setName(kGridCancelIconName);
    iconLayer->setContents(cancel);
    const ui::Rect cf = container->frame();
    ui::Rect cancelFrame, iconFrame;
    // The cancel icon normally sits near the image's top right corner and moves to the left one
    // near the view's right edge. With a 40-point image and a 16-point icon the container is 56
    // wide, so in an 800-point view this happens for taps beyond x = 716. The cancel layer is
    // twice the icon's size, so a tap just beside the icon also counts.
    if (cf.origin.x + 2 * cf.size.width > bounds().size.width) {
        cancelFrame = {cw / 2, ch / 2, 2 * cw, 2 * ch};
        iconFrame = {cw / 4, ch / 4, cw, ch};
    } else {
        cancelFrame = {cw + iw - 1.5 * cw, ch - ch / 2, 2 * cw, 2 * ch};
        iconFrame = {0.75 * cw, 0.25 * ch, cw, ch};
    }
    // Close to the top edge the icon moves down to the image's lower corner; with the same sizes
    // that is for taps above y = 56. Only y changes, so the side chosen above is kept.
    if (cf.origin.y < cf.size.height / 2) {
        cancelFrame.origin.y = ch + ih - 1.5 * ch;
        iconFrame.origin.y = 0.75 * ch;
    }
    cancelLayer->setFrame(cancelFrame);
    iconLayer->setFrame(iconFrame);
    cancelLayer->addSublayer(iconLayer);
    container->addSublayer(imageLayer);
    container->addSublayer(cancelLayer);
    layer()->addSublayer(container);
    focusLayer_ = container;
    addFade(*container);
    // Clearing this lets the next showCenterFocusAnimation draw its mark again.
    currentIsCenterMetering_ = false;
    spotMarkShown_ = true;
}

void ZYRGridView::showCenterFocusAnimation() {
    ZYR_ASSERT_MAIN_THREAD();
    // The camera meters the centre: there is no spot left to undo.
    spotMarkShown_ = false;
    // Repeated calls stop here, so the mark does not flash again; the flag above is cleared first
    // because that must happen on every call.
    if (currentIsCenterMetering_) return;
    currentIsCenterMetering_ = true;
    removeMeteringIcon();
    auto image = gridImage("fpv_center_metering", 60);
    auto mark = std::make_shared<ui::Layer>();
    mark->setContents(image);
    mark->setOpacity(1);
    mark->setBorderColor(ui::Color::clear());
    mark->setBounds({0, 0, std::trunc(image->size().width), std::trunc(image->size().height)});
    const ui::Size screen = screenSize();
    mark->setPosition({screen.width / 2, screen.height / 2});
    // On the superview's layer: the centre of the screen, not of the picture.
    if (auto parent = superview()) parent->layer()->addSublayer(mark);
    else layer()->addSublayer(mark);
    focusLayer_ = mark;
    addFade(*mark);
}

void ZYRGridView::addFade(ui::Layer& layer) {
    auto fade = ui::BasicAnimation::make("opacity", ui::AnimValue(1.0), ui::AnimValue(0.5), 0.2);
    fade->autoreverses = true;
    fade->repeatCount = 2;
    fade->fillMode = ui::FillMode::Both;
    std::weak_ptr<bool> alive = alive_;
    // Each fade gets its own number. If mark 2 starts before the fade of mark 1 completes, the
    // completion holding 1 finds 2 and returns; otherwise it would dim the new mark.
    const unsigned generation = ++markGeneration_;
    fade->completion = [this, alive, generation](bool) {
        if (alive.expired() || generation != markGeneration_) return;
        fadeEnded();
    };
    layer.addAnimation(fade, "FadeInAndOutA");
}

// Keeps the mark at the half opacity the fade went down to. A spot mark then stays, while a centre
// mark is removed three seconds later.
void ZYRGridView::fadeEnded() {
    if (focusLayer_) focusLayer_->setOpacity(0.5);
    if (!currentIsCenterMetering_ || !focusLayer_) return;
    // Only this centre mark goes: a spot mark set meanwhile stays while the camera meters there.
    std::weak_ptr<bool> alive = alive_;
    // Held weakly and compared by identity, so the timer neither keeps a removed layer alive nor
    // takes away a newer mark.
    std::weak_ptr<ui::Layer> mark = focusLayer_;
    dispatch::afterMain(3.0, [this, alive, mark] {
        if (alive.expired()) return;
        auto shown = mark.lock();
        if (shown && shown == focusLayer_) removeMeteringIcon();
    });
}

// Touches only the layer and leaves both flags alone, so callers decide whether the metering
// changes too.
void ZYRGridView::removeMeteringIcon() {
    if (!focusLayer_) return;
    focusLayer_->removeFromSuperlayer();
    focusLayer_.reset();
}

void ZYRGridView::removeSpotMeteringIcon() {
    ZYR_ASSERT_MAIN_THREAD();
    removeMeteringIcon();
    // Only a spot the pilot set is undone: any other metering chosen stays.
    if (!spotMarkShown_) return;
    // Cleared before the request is queued, so a second call, such as an end notification right
    // after a cancel tap, does not ask again.
    spotMarkShown_ = false;
    std::weak_ptr<bool> alive = alive_;
    dispatch::asyncMain([this, alive] {
        if (!alive.expired()) switchToCenterMetering();
    });
}

void ZYRGridView::switchToCenterMetering() { ZYRCameraLogic::sharedInstance()->setCameraCenterMeteringType(); }

void ZYRGridView::openCloseSpotMetering(bool open) {
    // Must be set first, because enableSpotMeteringMode reads it. Opening therefore turns the
    // touch mode on at once, and closing turns it off.
    isMeteringModeOpen_ = open;
    enableSpotMeteringMode(open);
}

void ZYRGridView::enableSpotMeteringMode(bool enable) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!isMeteringModeOpen_) {
        // Takes away the mark without asking the camera for centre metering, unlike
        // removeSpotMeteringIcon.
        removeMeteringIcon();
        setUserInteractionEnabled(false);
        return;
    }
    // Only a real change refits the view or removes the mark, so enabling twice leaves a shown
    // mark in place.
    if (enable != isUserInteractionEnabled()) {
        if (enable) {
            numberOfColumnsInDotFocus_ = kGridFocusColumns;
            numberOfRowsInDotFocus_ = kGridFocusRows;
            initBlockSize();
        } else {
            removeMeteringIcon();
        }
    }
    setUserInteractionEnabled(enable);
}
