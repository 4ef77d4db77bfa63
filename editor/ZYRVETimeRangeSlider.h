#pragma once
// A horizontal time slider for one video, for marking clips to cut: the
// kit's slider for the current time, a round tag at each clip's start on the
// top edge, and a thin track over the last `cutIndicatorDuration` seconds
// before the current time (what a cut ending now would take). All touches
// go to the slider's thumb. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRSimpleSlider.h"
#include "editor/ZYRVEClipModel.h"
#include "ui/View.h"

// A clip's tag: a 10-point dot, white, green while selected; ignores touches.
class ZYRVETimeRangeSliderTag : public ui::View {
public:
    static constexpr double kSize = 10;
    explicit ZYRVETimeRangeSliderTag(std::shared_ptr<ZYRVEClipModel> clip);
    std::string className() const override { return "ZYRVETimeRangeSliderTag"; }

    bool selected() const { return selected_; }
    void setSelected(bool selected);
    const std::shared_ptr<ZYRVEClipModel>& clip() const { return clip_; }
    ui::Color normalColor() const { return normalColor_; }
    ui::Color highlightedColor() const { return highlightedColor_; }

private:
    bool selected_ = false;
    std::shared_ptr<ZYRVEClipModel> clip_;
    ui::Color normalColor_;
    ui::Color highlightedColor_;
};

class ZYRVETimeRangeSlider;

class ZYRVETimeRangeSliderDelegate {
public:
    virtual ~ZYRVETimeRangeSliderDelegate() = default;
    virtual bool respondsToValueChanged() const { return true; }
    // The thumb moved to `value` seconds.
    virtual void valueChanged(float value, ZYRVETimeRangeSlider& sender) = 0;
};

class ZYRVETimeRangeSlider : public ui::View, public ZYRSimpleSliderDelegate {
public:
    static constexpr double kFadeSeconds = 0.2;
    static constexpr double kTagSeconds = 0.2;

    // initWithFrame: the slider, the hidden cut-indicator track, a first layout.
    static std::shared_ptr<ZYRVETimeRangeSlider> create(const ui::Rect& frame);
    explicit ZYRVETimeRangeSlider(const ui::Rect& frame);  // no subviews yet: use create()
    std::string className() const override { return "ZYRVETimeRangeSlider"; }

    // The cut indicator's green, also a selected tag's.
    static ui::Color indicatorColor() { return ui::Color(0.43, 0.913, 0.05, 1); }

    float duration() const { return duration_; }
    void setDuration(float duration);
    float currentTime() const { return currentTime_; }
    void setCurrentTime(float time);
    void setFrame(const ui::Rect& frame) override;
    bool showCutIndicator() const { return showCutIndicator_; }
    void setShowCutIndicator(bool show);
    // The slider's own hit test: touches on the tags and the track reach the thumb.
    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override;

    // Seconds clamped to 0 … duration, as points across the width (0 for no duration).
    float timeToOffset(double seconds) const;
    float currentTimeToOffset() const { return timeToOffset(currentTime_); }

    // A tag at the clip's start; its id, from one counter of the process
    // starting at 1 (0 and below stand for every tag in expendClip).
    std::int32_t addTimeClip(std::shared_ptr<ZYRVEClipModel> clip);
    // Above 0: that tag alone, selected, the others shrunk away; 0 and below: every tag.
    void expendClip(std::int32_t tagId);
    // The tag shrinks to nothing at its spot and then goes.
    void removeClip(std::int32_t tagId);
    // Does nothing: tags go one by one.
    void removeAllClip() {}

    // ZYRSimpleSliderDelegate: the thumb moved.
    void valueChanged(float value, ZYRSimpleSlider& sender) override;

    bool clipCanMove() const { return clipCanMove_; }
    void setClipCanMove(bool can) { clipCanMove_ = can; }
    bool clipCanTrim() const { return clipCanTrim_; }
    void setClipCanTrim(bool can) { clipCanTrim_ = can; }
    void setTimeRangeDelegate(std::weak_ptr<ZYRVETimeRangeSliderDelegate> delegate) {
        timeRangeDelegate_ = std::move(delegate);
    }
    float cutIndicatorTrackHeight() const { return cutIndicatorTrackHeight_; }
    void setCutIndicatorTrackHeight(float height) { cutIndicatorTrackHeight_ = height; }
    double cutIndicatorDuration() const { return cutIndicatorDuration_; }
    void setCutIndicatorDuration(double seconds) { cutIndicatorDuration_ = seconds; }
    const std::shared_ptr<ZYRSimpleSlider>& slider() const { return slider_; }
    const std::shared_ptr<ui::View>& cutIndicatorTrack() const { return cutIndicatorTrack_; }
    std::shared_ptr<ZYRVETimeRangeSliderTag> tag(std::int32_t tagId) const;
    std::size_t tagCount() const { return clipDic_.size(); }

private:
    void setupUI();
    void setupUIFrame();
    ui::Point tagCenter(const ZYRVETimeRangeSliderTag& tag) const;

    bool clipCanMove_ = false;
    bool clipCanTrim_ = false;
    bool showCutIndicator_ = false;
    std::weak_ptr<ZYRVETimeRangeSliderDelegate> timeRangeDelegate_;
    float duration_ = 1.0f;
    float currentTime_ = 0.5f;
    float cutIndicatorTrackHeight_ = 2.0f;
    std::shared_ptr<ZYRSimpleSlider> slider_;
    std::shared_ptr<ui::View> cutIndicatorTrack_;
    std::map<std::int32_t, std::shared_ptr<ZYRVETimeRangeSliderTag>> clipDic_;
    double cutIndicatorDuration_ = 15.0;
    ui::Rect lastFrame_;
};
