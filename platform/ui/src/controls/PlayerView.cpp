/*
 * Shows video frames by putting each picture straight into the view's layer, with an overlay view
 * on top for other content. The layer holds the current picture and scales it by the chosen
 * gravity, while videoRect repeats that scaling as arithmetic for callers that need the picture's
 * place.
 */
#include "ui/PlayerView.h"

#include <algorithm>

#include "fnd/ThreadCheck.h"
#include "ui/LayoutProperties.h"

namespace ui {

namespace {
ContentsGravity contentsGravity(VideoGravity g) {
    switch (g) {
        case VideoGravity::ResizeAspectFill: return ContentsGravity::ResizeAspectFill;
        case VideoGravity::Resize: return ContentsGravity::Resize;
        case VideoGravity::ResizeAspect: break;
    }
    // ResizeAspect arrives here through its break, as would a value outside the enum.
    return ContentsGravity::ResizeAspect;
}
}  // namespace

PlayerView::PlayerView() {
    setBackgroundColor(Color::black());
    // The picture is the layer's contents: a new frame redraws no view.
    layer()->setContentsGravity(contentsGravity(gravity_));
    layer()->setMasksToBounds(true);
    overlay_ = std::make_shared<View>();
    overlay_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    addSubview(overlay_);
}

PlayerView::PlayerView(const Rect& frame) : PlayerView() {
    setFrame(frame);
    // The delegated constructor made the overlay before this view had its frame, so it is sized
    // here.
    overlay_->setFrame(bounds());
}

void PlayerView::setPicture(ImagePtr picture) {
    ZYR_ASSERT_MAIN_THREAD();
    // Passing null clears the picture and is not counted.
    if (picture) ++picturesShown_;
    layer()->setContents(std::move(picture));
}

const ImagePtr& PlayerView::picture() const { return layer()->contents(); }

void PlayerView::setVideoGravity(VideoGravity gravity) {
    gravity_ = gravity;
    layer()->setContentsGravity(contentsGravity(gravity));
}

// A 1920x1080 picture in 320x240 bounds has scales 0.167 and 0.222. ResizeAspect takes the
// smaller, giving 320x180 at y 30; ResizeAspectFill takes the larger, giving about 427x240 at x
// -53. Without a picture or any area the result is the null rect.
Rect PlayerView::videoRect() const {
    const ImagePtr& p = picture();
    const Rect b = bounds();
    if (!p || p->isEmpty() || b.size.width <= 0 || b.size.height <= 0) return Rect::null();
    if (gravity_ == VideoGravity::Resize) return {0, 0, b.size.width, b.size.height};
    const double sx = b.size.width / p->pixelWidth(), sy = b.size.height / p->pixelHeight();
    const double s = gravity_ == VideoGravity::ResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
    const double w = p->pixelWidth() * s, h = p->pixelHeight() * s;
    return {(b.size.width - w) / 2, (b.size.height - h) / 2, w, h};
}

const LayoutPropertyTable& PlayerView::layoutProperties() {
    static const LayoutNames<VideoGravity> gravities{
        {"resizeaspect", VideoGravity::ResizeAspect},
        {"resizeaspectfill", VideoGravity::ResizeAspectFill},
        {"resize", VideoGravity::Resize},
    };
    static const LayoutPropertyTable table = LayoutProperties<PlayerView>(View::layoutProperties())
                                                 .add("videoGravity", &PlayerView::setVideoGravity, gravities)
                                                 .table();
    return table;
}

}  // namespace ui
