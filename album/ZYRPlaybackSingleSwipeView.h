#pragma once
// The swipe feedback of the single view: a snapshot of the live picture
// that slides out of the screen while the camera turns to the next file,
// over black with a spinner. Hidden and transparent to touches until used.

#include <functional>
#include <memory>

#include "ZYRWidget/ZYRView.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/ImageView.h"

class ZYRPlaybackSingleSwipeView : public ZYRView {
public:
    enum Direction : unsigned { DirectionNone = 0, DirectionLeft = 1, DirectionRight = 2 };
    static constexpr double kSlideSeconds = 0.5;
    static constexpr double kFadeSeconds = 0.3;

    explicit ZYRPlaybackSingleSwipeView(const ui::Rect& frame = {});
    std::string className() const override { return "ZYRPlaybackSingleSwipeView"; }

    void setImage(ui::ImagePtr image);
    ui::ImagePtr image() const;

    // Direction 0 shows black with the spinner; 1 and 2 slide the image by
    // one width to the left or right, then call the completion; after
    // `timeout` a slide still running fades the view out.
    void swipeEffect(unsigned direction, std::function<void()> complete);

    double timeout() const { return timeout_; }
    void setTimeout(double seconds) { timeout_ = seconds; }
    bool isAnimating() const { return isAnimating_; }
    int swipeIndex() const { return swipeIndex_; }
    void setSwipeIndex(int index) { swipeIndex_ = index; }
    int swipeAnimateCount() const { return swipeAnimateCount_; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& indicator() const { return indicator_; }

    void setFrame(const ui::Rect& frame) override;

private:
    void refit();
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::ActivityIndicatorView> indicator_;
    double timeout_ = 2.0;
    bool isAnimating_ = false;
    int swipeIndex_ = 0;
    int swipeAnimateCount_ = 0;
};
