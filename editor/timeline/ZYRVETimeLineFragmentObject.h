#pragma once
// The timeline object of one video section: the section's thumbnails as a
// strip of tiles across its width, time marks as thin bars just under it,
// and two range views made on first show: one selects a time range inside
// the section, one trims the whole section and relays its gestures to the
// trim handler. The timeline sets the frame, shows and hides the ranges and
// adds and removes marks. Main thread only, except what the base says.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/timeline/ZYRVETimeLineObject.h"
#include "editor/timeline/ZYRVETimeLineObjectRangeSelectView.h"
#include "ui/Color.h"
#include "ui/ImageView.h"

class VEVideoSegment;

// One time mark: its bar and its span in seconds from the object's start.
class ZYRVETimeLineObjectTimeMark {
public:
    static std::shared_ptr<ZYRVETimeLineObjectTimeMark> makeTimeMark(double start, double end);
    const std::shared_ptr<ui::View>& timemarkView() const { return timemarkView_; }
    void setTimemarkView(std::shared_ptr<ui::View> view) { timemarkView_ = std::move(view); }
    double startTime() const { return startTime_; }
    double endTime() const { return endTime_; }

private:
    std::shared_ptr<ui::View> timemarkView_;
    double startTime_ = 0;
    double endTime_ = 0;
};

class ZYRVETimeLineFragmentObject : public ZYRVETimeLineObject, public ZYRVETimeLineRangeSelectDelegate {
public:
    static constexpr float kMinDisplayWidth = 44;
    static constexpr float kTimeMarkHeight = 4;
    // Mark bars sit this far below the bottom edge.
    static constexpr double kTimeMarkGap = 3;
    static constexpr double kRangeFadeSeconds = 0.2;

    explicit ZYRVETimeLineFragmentObject(std::shared_ptr<VEVideoSegment> segment);
    std::string className() const override { return "ZYRVETimeLineFragmentObject"; }

    // Takes the section's times and uuid again; changes no view.
    void updateWithSegment(std::shared_ptr<VEVideoSegment> segment);
    const std::shared_ptr<VEVideoSegment>& segment() const { return segment_; }

    // Tells the timeline delegate once per real change.
    void setSelected(bool selected) override;
    // A pure move only records the frame; a size change rebuilds the strip,
    // the marks and both ranges.
    void setFrame(const ui::Rect& frame) override;
    void thumbnailUpdated() override;

    // Range selection.
    void setRangeSelectDelegate(std::weak_ptr<ZYRVETimeLineRangeSelectDelegate> handler);
    bool canRangeSelect() const { return canRangeSelect_; }
    void setCanRangeSelect(bool can);
    bool canRangePan() const { return canRangePan_; }
    void setCanRangePan(bool can);
    void showRangeSelectBegin(double begin, double duration);
    void hideRangeSelect();
    void cancelRangeSelect();
    double selectStartTime() const { return selectStartTime_; }
    double selectDuration() const { return selectDuration_; }

    // Trimming.
    void setRangeTrimDelegate(std::weak_ptr<ZYRVETimeLineRangeTrimDelegate> handler) {
        rangeTrimDelegate_ = std::move(handler);
    }
    bool canRangeTrim() const { return canRangeTrim_; }
    void setCanRangeTrim(bool can);
    void showRangeTrim();
    void hideRangeTrim();
    void cancelRangeTrim();
    // The trim view's handler: relays to the trim handler.
    void rangeSelectHandleGestureType(RangeGestureType type, ui::LongPressGestureRecognizer& sender,
                                      const std::shared_ptr<ui::View>& object) override;

    // Marks; ids come from one counter of the process, from 0; −1 when end ≤ start.
    std::int32_t addMarkAtTime(double start, double end) override;
    bool isTimeMarked(double t) const override;
    void removeMark(std::int32_t markId) override;
    void clearMark() override;

    const std::vector<std::shared_ptr<ui::ImageView>>& thumbnailImageViewArray() const {
        return thumbnailImageViewArray_;
    }
    const std::shared_ptr<ZYRVETimeLineObjectRangeSelectView>& rangeSelectView() const { return rangeSelectView_; }
    const std::shared_ptr<ZYRVETimeLineObjectRangeSelectView>& rangeTrimView() const { return rangeTrimView_; }
    std::shared_ptr<ZYRVETimeLineObjectTimeMark> timeMark(std::int32_t markId) const;
    float timeMarkHeight() const { return timeMarkHeight_; }
    ui::Color timeMarkColor() const { return timeMarkColor_; }
    const ui::Rect& lastFrame() const { return lastFrame_; }

private:
    void takeSegment(std::shared_ptr<VEVideoSegment> segment);
    void manageThumbnailArray();
    void manageSelectedRange();
    void manageTrimRange();
    void manageTimeMark();

    bool canRangeSelect_ = false;
    bool canRangePan_ = false;
    bool canRangeTrim_ = false;
    std::vector<std::shared_ptr<ui::ImageView>> thumbnailImageViewArray_;
    // Made with the first mark.
    std::unique_ptr<std::map<std::int32_t, std::shared_ptr<ZYRVETimeLineObjectTimeMark>>> timeMarkDic_;
    std::shared_ptr<ZYRVETimeLineObjectRangeSelectView> rangeSelectView_;
    std::shared_ptr<ZYRVETimeLineObjectRangeSelectView> rangeTrimView_;
    std::weak_ptr<ZYRVETimeLineRangeSelectDelegate> rangeSelectDelegate_;
    std::weak_ptr<ZYRVETimeLineRangeTrimDelegate> rangeTrimDelegate_;
    float timeMarkHeight_ = kTimeMarkHeight;
    ui::Color timeMarkColor_;
    std::shared_ptr<VEVideoSegment> segment_;
    double selectStartTime_ = 0;
    double selectDuration_ = 0;
    ui::Rect lastFrame_;
};
