#pragma once
// An image view: one image (or its highlighted one) placed by the content
// mode, or a sequence of animation images cycled on the clock.

#include <memory>
#include <vector>

#include "ui/Image.h"
#include "ui/View.h"

namespace fnd { class Timer; }

namespace ui {

class ImageView : public View {
public:
    ImageView();
    explicit ImageView(const Rect& frame);
    // Frame of the image's size at the origin.
    explicit ImageView(ImagePtr image, ImagePtr highlightedImage = nullptr);
    ~ImageView() override;
    std::string className() const override { return "ImageView"; }
    static const LayoutPropertyTable& layoutProperties();

    const ImagePtr& image() const { return image_; }
    void setImage(ImagePtr image);
    const ImagePtr& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(ImagePtr image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h);
    // The image on screen now (animation frame, highlighted or plain).
    ImagePtr displayedImage() const;

    // Draws the image darkened (pressed buttons) or faded (disabled buttons).
    bool isDarkened() const { return darkened_; }
    void setDarkened(bool d);
    double imageAlpha() const { return imageAlpha_; }
    void setImageAlpha(double a);

    const std::vector<ImagePtr>& animationImages() const { return animationImages_; }
    void setAnimationImages(std::vector<ImagePtr> images);
    const std::vector<ImagePtr>& highlightedAnimationImages() const { return highlightedAnimationImages_; }
    void setHighlightedAnimationImages(std::vector<ImagePtr> images);
    // Seconds for one pass (0: 1/30 s per image).
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double s) { animationDuration_ = s; }
    // 0: repeat forever.
    int animationRepeatCount() const { return repeatCount_; }
    void setAnimationRepeatCount(int n) { repeatCount_ = n; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    std::size_t currentAnimationFrame() const { return frame_; }

    // The rect the image is drawn in, by the content mode.
    Rect imageRect() const;

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    // An image view with nothing to show draws nothing (no backing of its own).
    bool drawsContent() const override;
    void setContentMode(ContentMode m) override;
    void setBounds(const Rect& bounds) override;
    void setFrame(const Rect& frame) override;

private:
    void tick();
    void redraw();
    const std::vector<ImagePtr>& activeAnimation() const;

    ImagePtr image_, highlightedImage_;
    bool highlighted_ = false;
    bool darkened_ = false;
    double imageAlpha_ = 1;
    std::vector<ImagePtr> animationImages_, highlightedAnimationImages_;
    double animationDuration_ = 0;
    int repeatCount_ = 0;
    bool animating_ = false;
    std::size_t frame_ = 0;
    long long startMicros_ = 0;
    std::shared_ptr<fnd::Timer> timer_;
};

using ImageViewPtr = std::shared_ptr<ImageView>;

}  // namespace ui
