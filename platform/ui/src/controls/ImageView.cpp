/*
 * Shows a still image or a timed sequence of images, placed in the bounds by content mode.
 * displayedImage() alone decides which picture is current (animation frame, highlighted image or
 * plain image), and drawing, placement and size queries all go through it. While animating, a
 * repeating timer calls tick(), which works out the frame from the time elapsed since startMicros_
 * and redraws only when it changes.
 */
#include "ui/ImageView.h"

#include <algorithm>
#include <cmath>

#include "fnd/Clock.h"
#include "fnd/RunLoop.h"
#include "ui/Canvas.h"
#include "ui/LayoutProperties.h"

namespace ui {

ImageView::ImageView() {
    setUserInteractionEnabled(false);
    // Where the image lands depends on the bounds, so a resize has to draw it again.
    layer()->setNeedsDisplayOnBoundsChange(true);
}

ImageView::ImageView(const Rect& frame) : ImageView() { setFrame(frame); }

ImageView::ImageView(ImagePtr image, ImagePtr highlightedImage) : ImageView() {
    image_ = std::move(image);
    highlightedImage_ = std::move(highlightedImage);
    // The view takes the size of the image; without one the frame stays as it was.
    if (image_) setFrame({0, 0, image_->size().width, image_->size().height});
    redraw();
}

ImageView::~ImageView() {
    // The timer repeats, so it is stopped here instead of firing on with no view to drive.
    if (timer_) timer_->invalidate();
}

void ImageView::setImage(ImagePtr image) {
    // Setting the image already held costs neither a redraw nor a layout pass.
    if (image == image_) return;
    image_ = std::move(image);
    redraw();
    invalidateIntrinsicContentSize();
}

void ImageView::setHighlightedImage(ImagePtr image) {
    highlightedImage_ = std::move(image);
    // Unless the view is highlighted, this image isn't on screen and nothing needs drawing.
    if (highlighted_) redraw();
}

void ImageView::setHighlighted(bool h) {
    if (h == highlighted_) return;
    highlighted_ = h;
    redraw();
}

void ImageView::setDarkened(bool d) {
    if (d == darkened_) return;
    darkened_ = d;
    redraw();
}

void ImageView::setImageAlpha(double a) {
    if (a == imageAlpha_) return;
    imageAlpha_ = a;
    redraw();
}

void ImageView::setAnimationImages(std::vector<ImagePtr> images) {
    animationImages_ = std::move(images);
    // The animation stops here only when both lists are empty. If just the active one is, the next
    // tick() stops it.
    if (animationImages_.empty() && highlightedAnimationImages_.empty()) stopAnimating();
    redraw();
}

void ImageView::setHighlightedAnimationImages(std::vector<ImagePtr> images) {
    highlightedAnimationImages_ = std::move(images);
    redraw();
}

// Falls back to the normal frames when there are no highlighted ones. The reference is to a
// member, so it must not be kept across a change of the lists.
const std::vector<ImagePtr>& ImageView::activeAnimation() const {
    if (highlighted_ && !highlightedAnimationImages_.empty()) return highlightedAnimationImages_;
    return animationImages_;
}

ImagePtr ImageView::displayedImage() const {
    if (animating_) {
        const auto& frames = activeAnimation();
        // frame_ can lie past the end after a switch to a shorter list, until the next tick: frame
        // 7 of 4 images shows the last one.
        if (!frames.empty()) return frames[std::min(frame_, frames.size() - 1)];
    }
    if (highlighted_ && highlightedImage_) return highlightedImage_;
    return image_;
}

void ImageView::startAnimating() {
    const auto& frames = activeAnimation();
    // A running animation is left alone and does not start over.
    if (frames.empty() || animating_) return;
    animating_ = true;
    frame_ = 0;
    startMicros_ = fnd::Clock::monotonicNow();
    // Without a positive duration the images run at 30 a second, so 15 of them take half a second.
    double perPass = animationDuration_ > 0 ? animationDuration_ : frames.size() / 30.0;
    double interval = perPass / double(frames.size());
    // The timer gets a weak pointer, so a running animation does not keep the view alive.
    std::weak_ptr<Responder> weak = weak_from_this();
    timer_ = fnd::Timer::scheduled(std::max(interval, 0.001), true, [weak](fnd::Timer&) {
        if (auto self = std::static_pointer_cast<ImageView>(weak.lock())) self->tick();
    });
    redraw();
}

void ImageView::stopAnimating() {
    // Done before the check below, so a timer is cleared whatever the flag says.
    if (timer_) timer_->invalidate();
    timer_.reset();
    if (!animating_) return;
    animating_ = false;
    frame_ = 0;
    redraw();
}

// The frame comes from the clock, not from a count of ticks, so late or missed ticks skip frames
// rather than slow the animation.
void ImageView::tick() {
    const auto& frames = activeAnimation();
    if (frames.empty()) { stopAnimating(); return; }
    // Worked out anew each time, so a changed duration or list counts at once, though the timer
    // keeps the interval it started with.
    double perPass = animationDuration_ > 0 ? animationDuration_ : frames.size() / 30.0;
    double elapsed = fnd::microsToSeconds(fnd::Clock::monotonicNow() - startMicros_);
    // Timer dates land on frame boundaries; a microsecond of rounding must not hold a frame back.
    elapsed += 1e-6;
    // A repeat count of 0 or less runs until stopped. Two passes of 0.5 seconds end after 1
    // second, and the still image comes back.
    if (repeatCount_ > 0 && elapsed >= perPass * repeatCount_) {
        stopAnimating();
        return;
    }
    // With 4 frames over 2 seconds, 2.6 seconds is 0.6 into the second pass: phase 0.3, times 4 is
    // 1.2, so frame 1. The min below guards the last index against rounding.
    double phase = std::fmod(elapsed, perPass) / perPass;
    std::size_t f = std::min(frames.size() - 1, static_cast<std::size_t>(phase * frames.size()));
    if (f != frame_) {
        frame_ = f;
        redraw();
    }
}

Rect ImageView::imageRect() const {
    Rect b = bounds();
    ImagePtr img = displayedImage();
    if (!img) return b;
    Size is = img->size();
    // An empty image would make the scales below divide by zero.
    if (is.width <= 0 || is.height <= 0) return b;
    double W = b.size.width, H = b.size.height;
    switch (contentMode()) {
        case ContentMode::ScaleToFill:
        case ContentMode::Redraw: return b;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            double sx = W / is.width, sy = H / is.height;
            // Fit takes the smaller scale, fill the larger. A 100 by 50 image in a 200 by 200 view
            // has scales 2 and 4: fit gives 200 by 100 at y 50, fill gives 400 by 200 at x -100.
            double s = contentMode() == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            double w = is.width * s, h = is.height * s;
            return {b.origin.x + (W - w) / 2, b.origin.y + (H - h) / 2, w, h};
        }
        default: break;
    }
    // The remaining modes don't scale. They start out centred, and each case moves only the axes
    // it names, so Top keeps the centred x.
    double x = b.origin.x + (W - is.width) / 2, y = b.origin.y + (H - is.height) / 2;
    switch (contentMode()) {
        case ContentMode::Top: y = b.origin.y; break;
        case ContentMode::Bottom: y = b.origin.y + H - is.height; break;
        case ContentMode::Left: x = b.origin.x; break;
        case ContentMode::Right: x = b.origin.x + W - is.width; break;
        case ContentMode::TopLeft: x = b.origin.x; y = b.origin.y; break;
        case ContentMode::TopRight: x = b.origin.x + W - is.width; y = b.origin.y; break;
        case ContentMode::BottomLeft: x = b.origin.x; y = b.origin.y + H - is.height; break;
        case ContentMode::BottomRight: x = b.origin.x + W - is.width; y = b.origin.y + H - is.height; break;
        default: break;
    }
    return {x, y, is.width, is.height};
}

Size ImageView::sizeThatFits(Size) const {
    ImagePtr img = displayedImage();
    return img ? img->size() : Size{0, 0};
}

// With no image this gives -1 by -1, where sizeThatFits gives 0 by 0: no size of its own, as
// opposed to an empty one.
Size ImageView::intrinsicContentSize() const {
    ImagePtr img = displayedImage();
    return img ? img->size() : Size{-1, -1};
}

void ImageView::setContentMode(ContentMode m) {
    View::setContentMode(m);
    redraw();
}

void ImageView::setBounds(const Rect& bounds) {
    // The old size must be read before the base class replaces it. A move without a resize needs
    // no drawing.
    bool resized = bounds.size != this->bounds().size;
    View::setBounds(bounds);
    if (resized) redraw();
}

void ImageView::setFrame(const Rect& frame) {
    bool resized = frame.size != this->frame().size;
    View::setFrame(frame);
    if (resized) redraw();
}

bool ImageView::drawsContent() const { return displayedImage() != nullptr; }

void ImageView::redraw() {
    // Straight to the layer: with no image left it gives its backing back.
    layer()->setNeedsDisplay();
}

void ImageView::drawRect(Canvas& canvas, const Rect&) {
    ImagePtr img = displayedImage();
    if (!img) return;
    Rect r = imageRect();
    canvas.save();
    // Fill mode and unscaled images can reach beyond the bounds; the clip cuts them off, and the
    // save and restore keep it from affecting later drawing.
    canvas.clipToRect(bounds());
    canvas.drawImage(*img, r, imageAlpha_);
    // The shade is scaled by the image's own alpha, so it fades along with it: at 0.5 it is drawn
    // at 0.15.
    if (darkened_) {
        // A black silhouette of the image over it darkens only its pixels.
        if (auto shade = img->tinted(Color::black())) canvas.drawImage(*shade, r, 0.3 * imageAlpha_);
    }
    canvas.restore();
}

// ---- Layout properties

const LayoutPropertyTable& ImageView::layoutProperties() {
    // Built once, on the first call, starting from View's table so that inherited properties can
    // be set too.
    static const LayoutPropertyTable table =
        LayoutProperties<ImageView>(View::layoutProperties())
            .add("image", &ImageView::setImage)
            .add("highlightedImage", &ImageView::setHighlightedImage)
            .add("highlighted", &ImageView::setHighlighted)
            .add("animationImages", &ImageView::setAnimationImages)
            .add("animationDuration", &ImageView::setAnimationDuration)
            .table();
    return table;
}

}  // namespace ui
