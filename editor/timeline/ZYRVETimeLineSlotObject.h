#pragma once
// The timeline object of one template slot: the slot's length as text on a
// placeholder while it is empty, its clip's thumbnail strip once filled. It
// can be selected (a frame of a range view with its gestures off) and
// highlighted as the drop target of a slot drag, for which it gives a small
// picture of its contents and the length of its clip's source. Built from
// its layout resource. Main thread only, except what the base says.

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRView.h"
#include "editor/timeline/ZYRVETimeLineObject.h"
#include "editor/timeline/ZYRVETimeLineObjectRangeSelectView.h"
#include "ui/Gestures.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

class ZYRVETemplateSlotObject;

// The picture a slot drag carries: the first thumbnail and the length text.
class ZYRVETimeLineSlotObjectContentView : public ZYRView {
public:
    static std::shared_ptr<ZYRVETimeLineSlotObjectContentView> create();
    std::string className() const override { return "ZYRVETimeLineSlotObjectContentView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    std::shared_ptr<ui::ImageView> backgroundImageView() const { return backgroundImageView_.lock(); }
    std::shared_ptr<ui::Label> timeLabel() const { return timeLabel_.lock(); }

private:
    std::weak_ptr<ui::ImageView> backgroundImageView_;
    std::weak_ptr<ui::Label> timeLabel_;
};

class ZYRVETimeLineSlotObject : public ZYRVETimeLineObject {
public:
    static constexpr float kMinDisplayWidth = 70;
    static constexpr double kCornerRadius = 5;
    static constexpr double kSelectFadeSeconds = 0.2;
    static constexpr double kMovePressSeconds = 0.3;

    // From the layout resource; null when it does not load.
    static std::shared_ptr<ZYRVETimeLineSlotObject> initWithSlotInfo(std::shared_ptr<ZYRVETemplateSlotObject> slot);
    std::string className() const override { return "ZYRVETimeLineSlotObject"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    void updateWithSlotInfo(std::shared_ptr<ZYRVETemplateSlotObject> slot);
    const std::shared_ptr<ZYRVETemplateSlotObject>& templateObject() const { return templateObject_; }

    bool highLight() const { return highLight_; }
    void setHighLight(bool highLight);
    void setSelected(bool selected) override;
    void setFrame(const ui::Rect& frame) override;
    void thumbnailUpdated() override;

    bool hasContent() const;
    // None without a clip.
    std::shared_ptr<ZYRVETimeLineSlotObjectContentView> getContentView() const;
    // The clip's content seconds at `x` points (0 for no width).
    double getContentTimeByUIOffset(float x) const;
    // "%02d:%04.1f" ("%d:%04.1f" from 100 minutes), rounded to a tenth first.
    static std::string durationToString(double seconds);
    double srcDuration() const { return srcDuration_; }

    std::shared_ptr<ui::View> placeholderView() const { return placeholderView_.lock(); }
    std::shared_ptr<ui::Label> placeholderLabel() const { return placeholderLabel_.lock(); }
    std::shared_ptr<ui::View> thumbnailView() const { return thumbnailView_.lock(); }
    const std::shared_ptr<ui::LongPressGestureRecognizer>& moveGR() const { return moveGR_; }
    const std::shared_ptr<ZYRVETimeLineObjectRangeSelectView>& selectView() const { return selectView_; }
    const std::vector<std::shared_ptr<ui::ImageView>>& thumbnailImageViewArray() const {
        return thumbnailImageViewArray_;
    }

private:
    void takeSlot(std::shared_ptr<ZYRVETemplateSlotObject> slot);
    void updateUI();
    void manageThumbnails();
    void manageSelectedRange();

    bool highLight_ = false;
    std::weak_ptr<ui::View> placeholderView_;
    std::weak_ptr<ui::Label> placeholderLabel_;
    std::weak_ptr<ui::View> thumbnailView_;
    std::shared_ptr<ui::LongPressGestureRecognizer> moveGR_;
    std::shared_ptr<ZYRVETimeLineObjectRangeSelectView> selectView_;
    std::shared_ptr<ZYRVETemplateSlotObject> templateObject_;
    std::vector<std::shared_ptr<ui::ImageView>> thumbnailImageViewArray_;
    double srcDuration_ = 0;
};
