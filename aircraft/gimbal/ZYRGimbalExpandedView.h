#pragma once
// The gimbal button group beside the live picture: follow, FPV, free and
// re-centre (in that layout order). A press only asks the delegate for a
// work mode; the highlight and the trigger's icon follow the mode the gimbal
// reports (setSelectWorkType). Laid out by "ZYRGimbalExpandedView"; the
// flight screen's side element 1. Main thread only.

#include <memory>
#include <string>

#include "flightkit/ZYRExpandedView.h"
#include "ui/ImageView.h"
#include "ui/View.h"

class ZYRGimbalExpandedView;

// Gimbal work modes (`gimbalWorkMode` of the gimbal push).
inline constexpr unsigned kZYRGimbalWorkTypeFree = 0;
inline constexpr unsigned kZYRGimbalWorkTypeFPV = 1;
inline constexpr unsigned kZYRGimbalWorkTypeFollow = 2;

class ZYRGimbalExpandedViewDelegate {
public:
    virtual ~ZYRGimbalExpandedViewDelegate() = default;
    virtual void gimbalExpandedViewSelectWorkType(ZYRGimbalExpandedView&, unsigned workType) { (void)workType; }
    virtual void gimbalExpandedViewTriggerTurnMiddle(ZYRGimbalExpandedView&) {}
};

class ZYRGimbalExpandedView : public ZYRExpandedView {
public:
    // Button indexes of the layout.
    static constexpr unsigned kFollowIndex = 0;
    static constexpr unsigned kFPVIndex = 1;
    static constexpr unsigned kFreeIndex = 2;
    static constexpr unsigned kCenterIndex = 3;

    using ZYRExpandedView::ZYRExpandedView;
    std::string className() const override { return "ZYRGimbalExpandedView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    // Side element 1, round corners, index 0 shown as laid out, the press block.
    void viewDidInit() override;

    // A reported work mode: selected with animation; other values change nothing.
    void setSelectWorkType(unsigned workType);
    // The mode of the selected index: 2 free, 1 FPV, any other follow.
    unsigned workType() const;
    // The mode a button index asks for; false for the re-centre button and beyond.
    static bool workTypeForIndex(unsigned index, unsigned* workType);

    unsigned selectedModeIndex() const { return selectedModeIndex_; }
    void setSelectedModeIndex(unsigned index) { setSelectedModeIndex(index, false); }
    // The same index again does nothing, so a running move is not restarted.
    void setSelectedModeIndex(unsigned index, bool animated);

    std::shared_ptr<ui::ImageView> triggerIcon() const { return triggerIcon_.lock(); }
    std::shared_ptr<ui::ImageView> triggerBackgroundImageView() const { return triggerBackgroundImageView_.lock(); }
    std::shared_ptr<ui::View> selectHighlightedView() const { return selectHighlightedView_.lock(); }
    std::shared_ptr<ZYRGimbalExpandedViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRGimbalExpandedViewDelegate> d) { delegate_ = std::move(d); }

private:
    void pressButton(unsigned index);

    unsigned selectedModeIndex_ = 0;
    std::weak_ptr<ui::ImageView> triggerIcon_;
    std::weak_ptr<ui::ImageView> triggerBackgroundImageView_;
    std::weak_ptr<ui::View> selectHighlightedView_;
    std::weak_ptr<ZYRGimbalExpandedViewDelegate> delegate_;
};
