#pragma once
// A view that shows a player's pictures: the newest one it was given, placed
// by the video gravity (aspect-fit by default) on black, with an overlay
// view above the picture for controls of its owner.

#include <cstdint>
#include <memory>

#include "ui/Image.h"
#include "ui/View.h"

namespace ui {

enum class VideoGravity { ResizeAspect = 0, ResizeAspectFill = 1, Resize = 2 };

class PlayerView : public View {
public:
    PlayerView();
    explicit PlayerView(const Rect& frame);
    std::string className() const override { return "PlayerView"; }
    static const LayoutPropertyTable& layoutProperties();

    // The picture on screen from now on (null: black). Main thread.
    void setPicture(ImagePtr picture);
    const ImagePtr& picture() const;
    // Pictures given so far (a frame counter for tests and benchmarks).
    std::uint64_t picturesShown() const { return picturesShown_; }

    VideoGravity videoGravity() const { return gravity_; }
    void setVideoGravity(VideoGravity gravity);
    // Where the picture lies in the bounds; null without a picture.
    Rect videoRect() const;

    // Above the picture, filling the view.
    const std::shared_ptr<View>& contentOverlayView() const { return overlay_; }

private:
    VideoGravity gravity_ = VideoGravity::ResizeAspect;
    std::uint64_t picturesShown_ = 0;
    std::shared_ptr<View> overlay_;
};

using PlayerViewPtr = std::shared_ptr<PlayerView>;

}  // namespace ui
