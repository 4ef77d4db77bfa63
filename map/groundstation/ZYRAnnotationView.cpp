/*
 * Builds a map pin with a number, a shadow and two distance badges, and reports drags on it to
 * panHandler_. setupDefaults() creates the subviews inside containerView_ and pins them by
 * constants worked out from the preferred size and offset; later calls change only texts,
 * visibility and the badge sizes. A drag is tracked by two flags, one in the map widget and one in
 * this view, so that a single pin moves at a time.
 */
#include "map/groundstation/ZYRAnnotationView.h"

#include <cstdio>

#include "map/ZYRAnnotation.h"
#include "map/ZYRMapView.h"
#include "map/ZYRCustomsMapView.h"
#include "ui/Animation.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/Layer.h"

namespace {

using A = ui::LayoutAttribute;

// Lets the pin's pan recognizer run alongside any other, so neither has to fail before the other
// starts.
class SimultaneousDrag final : public ui::GestureRecognizerDelegate {
    bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer&, ui::GestureRecognizer&) override {
        return true;
    }
};

std::shared_ptr<ui::Label> annotationLabel(double size, bool centred) {
    auto l = std::make_shared<ui::Label>();
    l->setFont(ui::Font::named(kZYRAnnotationFont, size));
    l->setTextColor(ui::Color::white());
    l->setBackgroundColor(ui::Color::clear());
    // Placement comes from pin() and fix(); constraints derived from the empty starting frame
    // would conflict with them.
    l->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (centred) l->setTextAlignment(ui::TextAlignment::Center);
    return l;
}

std::shared_ptr<ui::ImageView> annotationImage(std::shared_ptr<ui::Image> image) {
    auto v = std::make_shared<ui::ImageView>(std::move(image));
    v->setBackgroundColor(ui::Color::clear());
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    return v;
}

// Every constraint ties a subview to the container: the kit's solver also
// reads a constraint backwards onto its second item, so two subviews tied to
// each other would move both.
std::shared_ptr<ui::LayoutConstraint> pin(const std::shared_ptr<ui::View>& container, const std::shared_ptr<ui::View>& v,
                                          A attr, A containerAttr, double constant) {
    auto c = ui::LayoutConstraint::make(v, attr, container, containerAttr, 1, constant);
    container->addConstraint(c);
    return c;
}

// Has no second item, so the value is the width or height itself. The returned constraint lets a
// caller change that size later.
std::shared_ptr<ui::LayoutConstraint> fix(const std::shared_ptr<ui::View>& container, const std::shared_ptr<ui::View>& v,
                                          A attr, double value) {
    auto c = ui::LayoutConstraint::make(v, attr, nullptr, A::NotAnAttribute, 1, value);
    container->addConstraint(c);
    return c;
}

}  // namespace

// Does not run setupDefaults(), so no subviews are made here; this is why the methods below test
// their views before using them.
ZYRAnnotationView::ZYRAnnotationView(std::shared_ptr<geo::MapAnnotation> annotation, std::string reuseIdentifier)
    : geo::MapAnnotationView(std::move(annotation), std::move(reuseIdentifier)) {}

ZYRAnnotationView::ZYRAnnotationView(std::shared_ptr<geo::MapAnnotation> annotation, std::string reuseIdentifier,
                                     ui::Size size, ui::Point centerOffset)
    : geo::MapAnnotationView(std::move(annotation), std::move(reuseIdentifier)),
      preferedSize_(size),
      preferedCenterOffset_(centerOffset) {
    // Must come after the two preferred values are set, because the constraint constants are
    // computed from them once.
    setupDefaults();
}

void ZYRAnnotationView::setupDefaults() {
    setBackgroundColor(ui::Color::clear());
    containerView_ = std::make_shared<ui::View>(ui::Rect{});
    containerView_->setBackgroundColor(ui::Color::clear());
    containerView_->setClipsToBounds(false);
    // The container starts with an empty frame and gets its real size in layoutSubviews(); its
    // constraints are then solved against that size.
    containerView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    addSubview(containerView_);
    auto& c = *containerView_;
    const auto& box = containerView_;
    const double offsetY = preferedCenterOffset_.y;

    // The pin fills the container, lifted by the offset; the others hang on its centre and top.
    const double w = preferedSize_.width, h = preferedSize_.height, imageTop = offsetY;
    imageView_ = annotationImage(nullptr);
    c.addSubview(imageView_);
    pin(box, imageView_, A::Leading, A::Leading, 0);
    pin(box, imageView_, A::Trailing, A::Trailing, 0);
    // The same constant on top and bottom moves the pin without resizing it: an offset of -20
    // raises both edges by 20.
    pin(box, imageView_, A::Top, A::Top, offsetY);
    pin(box, imageView_, A::Bottom, A::Bottom, offsetY);

    auto shadow = ui::Image::named(kZYRAnnotationShadowImage);
    shadowImageView_ = annotationImage(shadow);
    c.insertSubviewBelow(shadowImageView_, imageView_.get());
    // A shadow image that is not found gives a size of 0 x 0, so its view takes up no room.
    const ui::Size shadowSize = shadow ? shadow->size() : ui::Size{};
    pin(box, shadowImageView_, A::CenterX, A::CenterX, 11);
    pin(box, shadowImageView_, A::CenterY, A::CenterY, offsetY + 5);
    fix(box, shadowImageView_, A::Width, shadowSize.width);
    fix(box, shadowImageView_, A::Height, shadowSize.height);

    indexLabel_ = annotationLabel(15, true);
    c.addSubview(indexLabel_);
    pin(box, indexLabel_, A::CenterX, A::CenterX, 0);
    // The number sits 15% of the height below the pin's top: with a height of 40 and an offset of
    // -20 that is -20 + 6 = -14.
    pin(box, indexLabel_, A::Top, A::Top, imageTop + 0.15 * h);

    // The badge 10 left, 8 right, 6 above and 4 below its label, which takes its text's size.
    const double distanceX = 0.5 * w + 5, distanceY = 0.5 * h;
    distanceLabel_ = annotationLabel(12, false);
    c.addSubview(distanceLabel_);
    // For a preferred size of 30 x 40 the label starts at 20, 20 and its badge at 10, 14.
    pin(box, distanceLabel_, A::Leading, A::Leading, distanceX);
    pin(box, distanceLabel_, A::Top, A::Top, distanceY);
    auto badge = ui::Image::named(kZYRAnnotationDistanceImage);
    distanceBackgroundImageView_ = annotationImage(badge ? badge->resizable({12, 20, 20, 12}) : nullptr);
    c.insertSubviewBelow(distanceBackgroundImageView_, distanceLabel_.get());
    pin(box, distanceBackgroundImageView_, A::Left, A::Left, distanceX - 10);
    pin(box, distanceBackgroundImageView_, A::Top, A::Top, distanceY - 6);
    // With no text yet the badge is only its margins, 10 + 8 wide and 6 + 4 high.
    // updateDistanceWithCoordinate() adds the text's size to the same numbers, so a margin has to
    // be changed in both places.
    distanceBadgeWidth_ = fix(box, distanceBackgroundImageView_, A::Width, 18);
    distanceBadgeHeight_ = fix(box, distanceBackgroundImageView_, A::Height, 10);

    // The large badge above the pin: 4 each side and above, 8 below.
    const double topY = imageTop + (offsetY - 0.5 * h);
    topDistanceLabel_ = annotationLabel(20, true);
    // The large badge stays hidden until setTopDistanceIndicatorHidden(false) is called, while the
    // small one shows from the start.
    topDistanceLabel_->setHidden(true);
    c.addSubview(topDistanceLabel_);
    pin(box, topDistanceLabel_, A::CenterX, A::CenterX, 0);
    // The offset counts twice here: with a height of 40 and an offset of -20, topY is -20 + (-20 -
    // 20) = -60, and the badge behind starts at -64.
    pin(box, topDistanceLabel_, A::Top, A::Top, topY);
    topDistanceBackgroundImageView_ = annotationImage(ui::Image::named(kZYRAnnotationTopDistanceImage));
    topDistanceBackgroundImageView_->setHidden(true);
    c.insertSubviewBelow(topDistanceBackgroundImageView_, topDistanceLabel_.get());
    pin(box, topDistanceBackgroundImageView_, A::CenterX, A::CenterX, 0);
    pin(box, topDistanceBackgroundImageView_, A::Top, A::Top, topY - 4);
    topBadgeWidth_ = fix(box, topDistanceBackgroundImageView_, A::Width, 8);
    topBadgeHeight_ = fix(box, topDistanceBackgroundImageView_, A::Height, 12);

    panGestureRecognizer_ = std::make_shared<ui::PanGestureRecognizer>();
    // Exactly one finger drags the pin, so a two-finger gesture does not start a move.
    panGestureRecognizer_->minimumNumberOfTouches = 1;
    panGestureRecognizer_->maximumNumberOfTouches = 1;
    panGestureRecognizer_->addTarget([this](ui::GestureRecognizer& g) { panAction(g); }, this);
    // Held in a member, so the delegate lives as long as the view that needs it.
    simultaneous_ = std::make_shared<SimultaneousDrag>();
    panGestureRecognizer_->setDelegate(simultaneous_);
    c.addGestureRecognizer(panGestureRecognizer_);
    inPanningState_ = false;
}

void ZYRAnnotationView::layoutSubviews() {
    geo::MapAnnotationView::layoutSubviews();
    if (containerView_) containerView_->setFrame(bounds());
}

void ZYRAnnotationView::setAnnotation(std::shared_ptr<geo::MapAnnotation> annotation) {
    geo::MapAnnotationView::setAnnotation(std::move(annotation));
    if (!indexLabel_) return;
    auto a = std::dynamic_pointer_cast<ZYRAnnotation>(this->annotation());
    // An annotation of another class, or one without an index, clears the text, so a reused view
    // does not keep its earlier number.
    indexLabel_->setText(a && a->index() ? std::to_string(*a->index()) : std::string());
    containerView_->setNeedsLayout();
}

// The label and its background are separate views in the container, so hiding one does not hide
// the other.
void ZYRAnnotationView::setDistanceIndicatorHidden(bool hidden) {
    if (!distanceLabel_) return;
    distanceBackgroundImageView_->setHidden(hidden);
    distanceLabel_->setHidden(hidden);
}

void ZYRAnnotationView::setTopDistanceIndicatorHidden(bool hidden) {
    if (!topDistanceLabel_) return;
    topDistanceBackgroundImageView_->setHidden(hidden);
    topDistanceLabel_->setHidden(hidden);
}

void ZYRAnnotationView::updateDistanceWithCoordinate(const geo::Coordinate& c) {
    if (!distanceLabel_ || !annotation()) return;
    char text[32];
    // One decimal and an M: a distance of 12.34 reads "12.3M". snprintf cuts off anything beyond
    // the 32 bytes.
    std::snprintf(text, sizeof text, "%.1lfM", geo::distance(c, annotation()->coordinate()));
    // Both labels get the text even while hidden, so showing a badge later needs no new
    // calculation.
    for (const auto& label : {distanceLabel_, topDistanceLabel_}) label->setText(text);
    // The badges grow with the text.
    const ui::Size small = distanceLabel_->intrinsicContentSize(), large = topDistanceLabel_->intrinsicContentSize();
    // A small text of 30 x 14 gives a badge of 48 x 24, and a large one of 50 x 24 gives 58 x 36.
    // The labels need their new text first, since these sizes are measured from it.
    distanceBadgeWidth_->setConstant(small.width + 18);
    distanceBadgeHeight_->setConstant(small.height + 10);
    topBadgeWidth_->setConstant(large.width + 8);
    topBadgeHeight_->setConstant(large.height + 12);
    containerView_->setNeedsLayout();
}

void ZYRAnnotationView::animateDrop() {
    if (!imageView_) return;
    const double h = layer()->frame().size.height;
    // For a view 40 high this moves the pin down by 2 and squeezes it to 95% of its height.
    const ui::Transform3D squeezed = ui::Transform3D::translation(0, 0.05 * h, 0).scaled(1, 0.95, 1);
    auto squeeze = ui::BasicAnimation::make("transform", std::nullopt, squeezed, 0.1, ui::TimingFunction::easeOut());
    squeeze->fillMode = ui::FillMode::Forwards;
    // From the squeezed pin: a missing start would be taken when the group is added.
    auto back = ui::BasicAnimation::make("transform", squeezed, ui::Transform3D::identity(), 0.15,
                                         ui::TimingFunction::easeOut());
    // Start times count from the start of the group: the way back begins at 0.1, when the squeeze
    // ends, and the group lasts 0.25 in total.
    back->beginTime = squeeze->duration;
    back->fillMode = ui::FillMode::Forwards;
    auto group = std::make_shared<ui::AnimationGroup>();
    group->animations = {squeeze, back};
    group->duration = squeeze->duration + back->duration;
    group->fillMode = ui::FillMode::Forwards;
    imageView_->layer()->addAnimation(group, "");
}

// Turns recognizer states into handler calls, with the location in the map view's space. Nothing
// happens without a handler or a map widget. A drag that begins, changes three times and ends
// gives five calls.
void ZYRAnnotationView::panAction(ui::GestureRecognizer& g) {
    if (!panHandler_) return;
    auto widget = mapWidget();
    if (!widget) return;
    const ui::GestureState state = g.state();
    auto location = [&] { return g.locationInView(widget->mapView().get()); };
    if (state == ui::GestureState::Began) {
        // If another pin already holds the widget's flag, this view leaves its own flag false and
        // the rest of its gesture goes unreported.
        if (!widget->inPanningState()) {
            widget->setInPanningState(true);
            inPanningState_ = true;
        }
    } else if (state == ui::GestureState::Ended || state == ui::GestureState::Cancelled ||
               state == ui::GestureState::Failed) {
        // Only the view that started the drag may release the widget's flag; both flags must be
        // set.
        if (widget->inPanningState() && inPanningState_) {
            widget->setInPanningState(false);
            inPanningState_ = false;
            // Both flags are cleared before this call, so the handler finds the drag already over
            // and the test below does not report the end a second time.
            panHandler_(state, location());
        }
    }
    if (inPanningState_) panHandler_(state, location());
}
