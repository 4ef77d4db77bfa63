#pragma once
// The home-point button group: at the aircraft, at the remote controller and
// the dynamic (following) home point. A press is only reported to the
// delegate, which decides what is sent. Side element 2 in the live view and 3
// in the ground station (controller type 1). Laid out by
// "ZYRHomePointExpandedView". Main thread only.

#include <memory>
#include <string>

#include "flightkit/ZYRExpandedView.h"

class ZYRHomePointExpandedView;

// The actions reported for the first two buttons.
inline constexpr unsigned kZYRHomePointActionAircraft = 0;
inline constexpr unsigned kZYRHomePointActionRemoteController = 2;

class ZYRHomePointExpandedViewDelegate {
public:
    virtual ~ZYRHomePointExpandedViewDelegate() = default;
    virtual void homePointExpandedViewTriggerAction(ZYRHomePointExpandedView& view, unsigned action) = 0;
    virtual void homePointExpandedViewSwitchToTracking(ZYRHomePointExpandedView& view, bool tracking) = 0;
};

class ZYRHomePointExpandedView : public ZYRExpandedView {
public:
    // Button indexes of the layout.
    static constexpr unsigned kAircraftIndex = 0;
    static constexpr unsigned kRemoteControllerIndex = 1;
    static constexpr unsigned kTrackingIndex = 2;

    using ZYRExpandedView::ZYRExpandedView;
    std::string className() const override { return "ZYRHomePointExpandedView"; }
    // Not tracking, side element 2, round corners, the press block.
    void viewDidInit() override;
    // The base's handling, then side element 3 for the ground station (1), else 2.
    void setControllerType(unsigned type) override;

    // Nothing sets it on: the tracking button always asks to switch tracking on.
    bool isTracking() const { return isTracking_; }
    void setIsTracking(bool tracking) { setIsTracking(tracking, false); }
    // Stores the state when it differs; there is nothing to animate.
    void setIsTracking(bool tracking, bool animated);

    std::shared_ptr<ZYRHomePointExpandedViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRHomePointExpandedViewDelegate> d) { delegate_ = std::move(d); }

private:
    void pressButton(unsigned index);

    bool isTracking_ = false;
    std::weak_ptr<ZYRHomePointExpandedViewDelegate> delegate_;
};
