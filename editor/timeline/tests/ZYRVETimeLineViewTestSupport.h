#pragma once
// What the timeline view's tests share: a delegate that records every call,
// sections, music and slots made from seconds, thumbnails drawn with an
// image context, and a fixture that shows a timeline across the window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVEModel.h"
#include "editor/ZYRVESingleThumbnail.h"
#include "editor/ZYRVETemplateSegment.h"
#include "editor/ZYRVETemplateSlotObject.h"
#include "editor/timeline/ZYRVETimeLineView.h"
#include "ui/Canvas.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace zyrvetimelinetest {

inline std::string fmt(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

// Every call as a line; the optional calls it answers are configurable (all by default).
class RecordingDelegate : public ZYRVETimelineDelegate {
public:
    std::vector<std::string> calls;
    std::set<ZYRVETimelineCall> refused;
    std::weak_ptr<ZYRVETimeLineView> timeline;
    double minDuration = 1, maxDuration = 3600;
    bool allowSelect = true;

    bool respondsToCall(ZYRVETimelineCall call) const override { return !refused.count(call); }
    void playAction() override { calls.push_back("play"); }
    void pauseAction() override {
        calls.push_back("pause");
        if (auto t = timeline.lock()) t->setTimeLineStatus(ZYRVETimeLineStatusIdle);
    }
    void moveTimeTo(double time) override { calls.push_back("moveTimeTo " + fmt(time)); }
    void moveTimeAccuratelyTo(double time) override { calls.push_back("moveTimeAccuratelyTo " + fmt(time)); }
    void moveSegment(const std::string& uuid, const std::optional<std::string>& before) override {
        calls.push_back("moveSegment " + uuid + " " + before.value_or("-"));
    }
    void deleteSegment(const std::string& uuid) override { calls.push_back("deleteSegment " + uuid); }
    void didTapOnObject(const std::optional<std::string>& uuid) override {
        calls.push_back("didTapOnObject " + uuid.value_or("-"));
    }
    bool canSelectSegment(const std::optional<std::string>& uuid) override {
        calls.push_back("canSelectSegment " + uuid.value_or("-"));
        return allowSelect;
    }
    void selectSegment(const std::string& uuid, bool selected) override {
        calls.push_back("selectSegment " + uuid + (selected ? " 1" : " 0"));
    }
    void selectSegmentDidChanged(const std::optional<std::string>& uuid) override {
        calls.push_back("selectSegmentDidChanged " + uuid.value_or("-"));
    }
    double rangeSelectMinDurationForObject(const std::string&) override { return minDuration; }
    double rangeSelectMaxDurationForObject(const std::string&) override { return maxDuration; }
    void objectOnRangeSelectBegin(const std::string& uuid, double begin, double duration) override {
        calls.push_back("onRangeSelect " + uuid + " " + fmt(begin) + " " + fmt(duration));
    }
    void objectEndRangleSelectBegin(const std::string& uuid, double begin, double duration) override {
        calls.push_back("endRangeSelect " + uuid + " " + fmt(begin) + " " + fmt(duration));
    }
    void objectDidRangleTrimBegin(const std::string& uuid, double begin, double duration) override {
        calls.push_back("didRangeTrim " + uuid + " " + fmt(begin) + " " + fmt(duration));
    }
    void slotNeedRemoveContent(const std::string& uuid) override { calls.push_back("slotNeedRemoveContent " + uuid); }
    void didDropSlot(const std::string& from, const std::string& to) override {
        calls.push_back("didDropSlot " + from + " " + to);
    }

    // The calls that start with `prefix`.
    std::vector<std::string> named(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
    std::size_t count(const std::string& prefix) const { return named(prefix).size(); }
    std::string last(const std::string& prefix) const {
        auto all = named(prefix);
        return all.empty() ? std::string() : all.back();
    }
};

// A section of `duration` seconds at `start` on the film, cut at `in` from a source of `source` seconds.
inline std::shared_ptr<VEVideoSegment> section(const std::string& uuid, double start, double duration,
                                               double source = 0, double in = 0) {
    auto s = std::make_shared<VEVideoSegment>();
    s->setUuid(uuid);
    s->setStartTimeInTrack(av::Time::makeWithSeconds(start));
    s->setDurationTime(av::Time::makeWithSeconds(duration));
    s->setMaxOfDurationTime(av::Time::makeWithSeconds(source > 0 ? source : in + duration));
    s->setSplitTime(av::Time::makeWithSeconds(in));
    return s;
}

inline std::shared_ptr<VEMusicSegment> music(const std::string& uuid, double start, double duration,
                                             const std::string& name = "Song") {
    auto m = std::make_shared<VEMusicSegment>();
    m->setUuid(uuid);
    m->setStartTimeInTrack(av::Time::makeWithSeconds(start));
    m->setDurationTime(av::Time::makeWithSeconds(duration));
    m->setSongName(name);
    return m;
}

// A slot of `duration` at `begin`; with `source` > 0 filled by a clip of a source that long.
inline std::shared_ptr<ZYRVETemplateSlotObject> slot(const std::string& uuid, double begin, double duration,
                                                     double source = 0) {
    auto s = std::make_shared<ZYRVETemplateSlotObject>();
    s->setUuid(uuid);
    s->setTemplateSegment(std::make_shared<ZYRVETemplateSegment>(0, begin, duration));
    if (source > 0) {
        auto item = std::make_shared<ZYRVEModel>();
        item->setDuration(source);
        auto clip = std::make_shared<ZYRVEClipModel>();
        clip->setSourceObject(item);
        clip->setClipStartTime(0);
        clip->setClipEndTime(duration);
        s->setClipInfo(clip);
    }
    return s;
}

// A picture of a colour with a darker band, as a generator's frame would be.
inline ui::ImagePtr picture(ui::Color colour, ui::Size size = {80, 45}) {
    ui::ImageContext context(size, 2);
    context.canvas().fillRect({0, 0, size.width, size.height}, colour);
    context.canvas().fillRect({0, size.height * 0.6, size.width, size.height * 0.4},
                              ui::Color(colour.r * 0.5, colour.g * 0.5, colour.b * 0.5, 1));
    return context.takeImage();
}

inline std::shared_ptr<ZYRVESingleThumbnail> thumbnail(const std::string& uuid, int index, double time,
                                                       ui::ImagePtr image = nullptr) {
    auto t = std::make_shared<ZYRVESingleThumbnail>();
    t->setUuid(uuid);
    t->setIndex(index);
    t->setTime(ZYRVEMediaTime::withSeconds(time, 600));
    if (!image) image = picture(ui::Color(0.3, 0.5, 0.7, 1));
    t->setThumbnailSize(image->size());
    t->setImage(std::move(image));
    return t;
}

class ZYRVETimeLineViewTest : public ui::testing::ScreenTest {
protected:
    std::shared_ptr<ZYRVETimeLineView> timeline;
    std::shared_ptr<RecordingDelegate> calls = std::make_shared<RecordingDelegate>();

    // A timeline across the window, 120 points high at y 100, on a screen of the type.
    void makeTimeline(ui::ScreenType type = ui::ScreenType::IPhone6) {
        setScreenType(type);
        UIDeviceZYRUIKit::resetCaches();
        timeline = ZYRVETimeLineView::create();
        ASSERT_TRUE(timeline);
        timeline->setFrame({0, 100, window().bounds().size.width, 120});
        timeline->setDefault_maintrack_ypos(20);
        timeline->setDefault_audio_track_ypos(20 + timeline->default_track_hight() + 5);
        calls->timeline = timeline;
        timeline->setTimelineDelegate(calls);
        timeline->setupUI();
        showView(timeline);
        layout();
    }
    void TearDown() override {
        timeline.reset();
        ui::testing::ScreenTest::TearDown();
    }

    double cursorX() const { return timeline->default_timelinemark_xpos(); }
    double offsetX() const { return timeline->editScroller()->contentOffset().x; }
    // The track position under the cursor.
    double cursorPosition() const { return offsetX() + cursorX(); }
    ZYRVETimeLineObjectPtr object(const std::string& uuid) const { return timeline->objectForUuid(uuid); }
    std::shared_ptr<ZYRVETimeLineFragmentObject> fragment(const std::string& uuid) const {
        return std::dynamic_pointer_cast<ZYRVETimeLineFragmentObject>(object(uuid));
    }
    // Scrolls so that a track position lies under the cursor (as a finger would leave it).
    void scrollTo(double position) { timeline->editScroller()->setContentOffset({position - cursorX(), 0}); }
    // A main-track position (container x, the track's middle) in window points.
    ui::Point windowPointOfTrack(double x) const {
        return timeline->mainTrackContainer()->convertPointTo({x, timeline->default_track_hight() / 2}, nullptr);
    }
    ui::Point windowPoint(const ui::View& view, ui::Point p) const { return view.convertPointTo(p, nullptr); }
    // The timeline view's x in window points (it spans the window from x 0).
    ui::Point viewPoint(double x, double y) const { return timeline->convertPointTo({x, y}, nullptr); }
};

}  // namespace zyrvetimelinetest
