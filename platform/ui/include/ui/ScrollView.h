#pragma once
// A scroll view: content size, offset (= bounds origin), inset, paging,
// bouncing, zooming one view between a minimum and a maximum scale, scroll
// indicators, and deceleration on fnd::Clock (a main-loop timer steps it, so
// the manual clock of tests drives it exactly).
//
// Dragging comes from the view's own pan recognizer (touches of any
// descendant); the drag*/ endDrag entry points are what it calls and what
// tests may call directly.

#include <memory>
#include <optional>

#include "ui/View.h"

namespace fnd { class Timer; }

namespace ui {

class ScrollView;
class PanGestureRecognizer;
class PinchGestureRecognizer;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    // Velocity in points per millisecond (the platform's unit); the target
    // offset may be changed to where the deceleration should end.
    virtual void scrollViewWillEndDragging(ScrollView&, Point velocity, Point& targetContentOffset) {
        (void)velocity; (void)targetContentOffset;
    }
    virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) { (void)willDecelerate; }
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    // After setContentOffset / scrollRectToVisible / zoom with animation.
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    // The view zoomed by the scroll view (nullptr: no zooming).
    virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) { return nullptr; }
    virtual void scrollViewWillBeginZooming(ScrollView&, View* view) { (void)view; }
    virtual void scrollViewDidZoom(ScrollView&) {}
    virtual void scrollViewDidEndZooming(ScrollView&, View* view, double scale) { (void)view; (void)scale; }
    virtual bool scrollViewShouldScrollToTop(ScrollView&) { return true; }
    virtual void scrollViewDidScrollToTop(ScrollView&) {}
};

enum class ScrollViewIndicatorStyle { Default = 0, Black = 1, White = 2 };

class ScrollView : public View {
public:
    // The platform's deceleration rates (per millisecond).
    static constexpr double kDecelerationRateNormal = 0.998;
    static constexpr double kDecelerationRateFast = 0.99;
    static constexpr double kAnimationDuration = 0.3;
    static constexpr double kStepInterval = 1.0 / 60;

    ScrollView();
    explicit ScrollView(const Rect& frame);
    ~ScrollView() override;
    std::string className() const override { return "ScrollView"; }
    static const LayoutPropertyTable& layoutProperties();

    void setDelegate(std::weak_ptr<ScrollViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }

    // ---- Content
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size s);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point p);
    // Animated: eases there over 0.3 s, then scrollViewDidEndScrollingAnimation.
    void setContentOffset(Point p, bool animated);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets i);
    // Offsets the content can rest at (inset included).
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    // Scrolls the least needed to show the rect (content coordinates).
    void scrollRectToVisible(const Rect& r, bool animated);

    // ---- Behaviour
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool e);
    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool p) { paging_ = p; }
    bool bounces() const { return bounces_; }
    void setBounces(bool b) { bounces_ = b; }
    bool alwaysBounceVertical() const { return alwaysBounceV_; }
    void setAlwaysBounceVertical(bool b) { alwaysBounceV_ = b; }
    bool alwaysBounceHorizontal() const { return alwaysBounceH_; }
    void setAlwaysBounceHorizontal(bool b) { alwaysBounceH_ = b; }
    bool isDirectionalLockEnabled() const { return directionalLock_; }
    void setDirectionalLockEnabled(bool d) { directionalLock_ = d; }
    double decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(double r) { decelerationRate_ = r; }
    bool delaysContentTouches() const { return delaysContentTouches_; }
    void setDelaysContentTouches(bool d);
    bool canCancelContentTouches() const { return canCancelContentTouches_; }
    void setCanCancelContentTouches(bool c);
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool s) { scrollsToTop_ = s; }
    // Scrolls to the top when the delegate agrees (status-bar tap).
    void scrollToTop();

    // ---- Indicators
    bool showsHorizontalScrollIndicator() const { return showsH_; }
    void setShowsHorizontalScrollIndicator(bool s) { showsH_ = s; updateIndicators(); }
    bool showsVerticalScrollIndicator() const { return showsV_; }
    void setShowsVerticalScrollIndicator(bool s) { showsV_ = s; updateIndicators(); }
    ScrollViewIndicatorStyle indicatorStyle() const { return indicatorStyle_; }
    void setIndicatorStyle(ScrollViewIndicatorStyle s);
    EdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
    void setScrollIndicatorInsets(EdgeInsets i) { indicatorInsets_ = i; updateIndicators(); }
    // Shows the indicators briefly.
    void flashScrollIndicators();
    // The indicator views (tests, layout code); null until first shown.
    const std::shared_ptr<View>& horizontalIndicator() const { return hIndicator_; }
    const std::shared_ptr<View>& verticalIndicator() const { return vIndicator_; }
    bool indicatorsVisible() const { return indicatorsShown_; }

    // ---- Zoom
    double minimumZoomScale() const { return minZoom_; }
    void setMinimumZoomScale(double s) { minZoom_ = s; }
    double maximumZoomScale() const { return maxZoom_; }
    void setMaximumZoomScale(double s) { maxZoom_ = s; }
    double zoomScale() const { return zoom_; }
    void setZoomScale(double s) { setZoomScale(s, false); }
    void setZoomScale(double s, bool animated);
    // Zooms so that the rect (in the zoom view's coordinates) fills the view.
    void zoomToRect(const Rect& r, bool animated);
    bool bouncesZoom() const { return bouncesZoom_; }
    void setBouncesZoom(bool b) { bouncesZoom_ = b; }
    bool isZooming() const { return zooming_; }
    bool isZoomBouncing() const { return false; }

    // ---- State
    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    bool isScrollAnimating() const { return animatingOffset_; }

    // ---- Dragging (the pan recognizer's steps; public for tests and subclasses)
    void dragBegan();
    // Translation of the finger since dragBegan (view points, content moves with the finger).
    void dragMoved(Point translation);
    // Velocity of the finger in points per second.
    void dragEnded(Point velocity);
    void dragCancelled();
    // Pinch steps: scale since the pinch began and its centre in the scroll view's coordinates.
    void pinchBegan(Point centre);
    void pinchChanged(double scale, Point centre);
    void pinchEnded();
    // Stops any deceleration or scroll animation where it is.
    void stopScrolling();
    // True while the touch that is down stopped moving content: that touch
    // only stops the content (rows and items do not take it as a tap).
    bool touchStoppedScrolling() const { return touchStopped_; }
    void setTouchStoppedScrolling(bool s) { touchStopped_ = s; }

    const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
    const std::shared_ptr<PinchGestureRecognizer>& pinchGestureRecognizer() const { return pinch_; }

    // Where a free deceleration with that velocity (points per second) would end.
    Point decelerationTarget(Point velocity) const;

    void layoutSubviews() override;
    void setBounds(const Rect& bounds) override;
    void setFrame(const Rect& frame) override;
    void didAddSubview(View* subview) override;

protected:
    // Called after every change of the content offset (before didScroll).
    virtual void contentOffsetDidChange() {}
    // Subclasses whose delegate is a subtype install it through here too.
    std::weak_ptr<ScrollViewDelegate> delegate_;
    // A content offset set without the scroll machinery's delegate call.
    void applyContentOffset(Point p, bool notify = true);

private:
    struct Motion;
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    Point clampOffset(Point p) const;
    Point rubberBand(Point p) const;
    Point pageTarget(Point velocity) const;
    void startMotion(std::unique_ptr<Motion> m);
    // An eased zoom to `to`, keeping the anchor points together.
    void startZoomMotion(double to, Point anchorInView, Point anchorInZoom);
    void step();
    void finishMotion();
    void updateIndicators();
    void hideIndicatorsLater();
    void ensureIndicators();
    void applyZoom(double scale, Point anchorInView, Point anchorInZoomView);
    std::shared_ptr<View> zoomView();

    Size contentSize_;
    EdgeInsets contentInset_;
    EdgeInsets indicatorInsets_;
    bool scrollEnabled_ = true;
    bool paging_ = false;
    bool bounces_ = true;
    bool alwaysBounceV_ = false, alwaysBounceH_ = false;
    bool directionalLock_ = false;
    double decelerationRate_ = kDecelerationRateNormal;
    bool delaysContentTouches_ = true;
    bool canCancelContentTouches_ = true;
    bool scrollsToTop_ = true;
    bool showsH_ = true, showsV_ = true;
    ScrollViewIndicatorStyle indicatorStyle_ = ScrollViewIndicatorStyle::Default;
    std::shared_ptr<View> hIndicator_, vIndicator_;
    bool indicatorsShown_ = false;
    std::shared_ptr<fnd::Timer> indicatorTimer_;

    double minZoom_ = 1, maxZoom_ = 1, zoom_ = 1;
    bool bouncesZoom_ = true;
    bool zooming_ = false;
    double pinchStartZoom_ = 1;
    Point pinchAnchorInZoomView_;
    Size zoomBaseSize_;

    bool tracking_ = false, dragging_ = false, decelerating_ = false, animatingOffset_ = false;
    bool touchStopped_ = false;
    Point dragStartOffset_;
    int lockedAxis_ = 0;  // directional lock: 0 none, 1 horizontal, 2 vertical
    std::unique_ptr<Motion> motion_;
    std::shared_ptr<fnd::Timer> timer_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<PinchGestureRecognizer> pinch_;
};

using ScrollViewPtr = std::shared_ptr<ScrollView>;

}  // namespace ui
