#pragma once
// The ground station's locate button group: jump the map to the home point or
// to the aircraft. A press is only reported to the delegate, which moves the
// map. Always a ground-station group (controller type 1), side element 4.
// Laid out by "ZYRGSLocateExpandedView". Main thread only.

#include <memory>
#include <string>

#include "flightkit/ZYRExpandedView.h"

class ZYRGSLocateExpandedView;

// The reported actions, one per button in layout order.
inline constexpr unsigned kZYRGSLocateActionHomePoint = 0;
inline constexpr unsigned kZYRGSLocateActionAircraft = 1;

class ZYRGSLocateExpandedViewDelegate {
public:
    virtual ~ZYRGSLocateExpandedViewDelegate() = default;
    virtual void gsLocateExpandedViewTriggerAction(ZYRGSLocateExpandedView& view, unsigned action) = 0;
};

class ZYRGSLocateExpandedView : public ZYRExpandedView {
public:
    using ZYRExpandedView::ZYRExpandedView;
    std::string className() const override { return "ZYRGSLocateExpandedView"; }
    // Controller type 1, side element 4, round corners, the press block.
    void viewDidInit() override;

    std::shared_ptr<ZYRGSLocateExpandedViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRGSLocateExpandedViewDelegate> d) { delegate_ = std::move(d); }

private:
    void pressButton(unsigned index);

    std::weak_ptr<ZYRGSLocateExpandedViewDelegate> delegate_;
};
