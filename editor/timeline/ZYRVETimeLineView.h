#pragma once
// The editor's timeline: a horizontally scrolling strip under a fixed cursor
// line, a main track of section (or template slot) objects and an audio track
// of music bars laid out against it. Time runs left to right at a zoomable
// scale in points per second; scrolling the strip under the cursor sets the
// current time, and a time set from outside (playback) scrolls the strip.
// Long presses move sections and slot contents, the objects' range views
// select and trim ranges; every gesture follows the finger, previews through
// the delegate, scrolls the strip at the view's edges and reports the result.
//
// Main thread only, except addThumbnail: a generator thread may call it, and
// the record is handed to the main queue and looked up there.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRView.h"
#include "editor/timeline/ZYRVETimeLineAudioObject.h"
#include "editor/timeline/ZYRVETimeLineFragmentObject.h"
#include "editor/timeline/ZYRVETimeLineObject.h"
#include "editor/timeline/ZYRVETimeLineObjectRangeSelectView.h"
#include "editor/timeline/ZYRVETimeLineSlotObject.h"
#include "editor/timeline/ZYRVETimelineDelegate.h"
#include "ui/GestureRecognizer.h"
#include "ui/Gestures.h"
#include "ui/ScrollView.h"

namespace fnd { class Timer; }
class VEVideoSegment;
class VEMusicSegment;
class ZYRVETemplateSlotObject;
class ZYRVESingleThumbnail;

// What the timeline is doing (`timeLineStatus`).
enum ZYRVETimeLineStatus : std::uint32_t {
    ZYRVETimeLineStatusIdle = 0,
    ZYRVETimeLineStatusMoveSegment = 1,
    ZYRVETimeLineStatusRangeSelect = 2,
    ZYRVETimeLineStatusRangeTrim = 3,
    ZYRVETimeLineStatusSlotDrag = 4,
    ZYRVETimeLineStatusPlaying = 5,
};

class ZYRVETimeLineView : public ZYRView,
                          public ui::ScrollViewDelegate,
                          public ui::GestureRecognizerDelegate,
                          public ZYRVETimeLineObjectDelegate,
                          public ZYRVETimeLineRangeSelectDelegate,
                          public ZYRVETimeLineRangeTrimDelegate {
public:
    static constexpr float kDefaultScale = 30;
    static constexpr float kDefaultMaxScale = 60;
    static constexpr float kDefaultMinScale = 3;
    static constexpr float kDefaultInset = 4;
    static constexpr float kTrackHeight = 55;
    static constexpr float kTrackHeightPad = 87;
    static constexpr float kAudioTrackHeight = 25;
    static constexpr float kAutoMoveRegion = 100;
    static constexpr double kRangeSelectMinDuration = 1.0;
    static constexpr double kRangeSelectMaxDuration = 3600.0;
    // Long press of the move gestures.
    static constexpr double kLongPressSeconds = 0.4;
    // Time differences below this are no change.
    static constexpr double kTimeEpsilon = 0.00001;
    // Slower than this many seconds of film per second of scrolling: exact previews.
    static constexpr double kAccurateSecondsPerSecond = 1.5;
    static constexpr double kScrollSpeedSampleSeconds = 0.1;
    // Auto-scroll: the timers' tick and the speed at a zone's outer edge (points a second).
    static constexpr double kAutoMoveTick = 0.03;
    static constexpr double kAutoMoveMaxSpeed = 660;
    static constexpr double kAutoMoveSpeedWithoutRegion = 330;
    // Where a move previews inside the object it would go before.
    static constexpr double kMovePreviewSeconds = 0.3;
    static constexpr double kCloseGapSeconds = 0.4;
    static constexpr double kUpdateSegmentsSeconds = 0.4;
    // A moved section's frame goes this far down out of sight on release.
    static constexpr double kMoveAwayDistance = 2048;
    static constexpr double kSlotPictureLift = 30;
    static constexpr double kCursorFadeSeconds = 0.2;
    static constexpr double kGestureEndSeconds = 0.3;
    // `flash` masks of a range select at a limit and of the trim handles.
    static constexpr RangeGestureType kRangeLimitFlash = RangeGestureTypeCenter;

    // From the layout resource (initWithDefaultNib); null when it does not load.
    static std::shared_ptr<ZYRVETimeLineView> create();
    ~ZYRVETimeLineView() override;
    std::string className() const override { return "ZYRVETimeLineView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;
    void adaptAutoLayout() override;

    // ---- Settings
    std::shared_ptr<ZYRVETimelineDelegate> timelineDelegate() const { return timelineDelegate_.lock(); }
    void setTimelineDelegate(std::weak_ptr<ZYRVETimelineDelegate> delegate) { timelineDelegate_ = std::move(delegate); }
    std::uint32_t timeLineStatus() const { return timeLineStatus_; }
    void setTimeLineStatus(std::uint32_t status) { timeLineStatus_ = status; }
    bool canSelectMainTrack() const { return canSelectMainTrack_; }
    void setCanSelectMainTrack(bool can) { canSelectMainTrack_ = can; }
    bool canMoveMainTrack() const { return canMoveMainTrack_; }
    void setCanMoveMainTrack(bool can) { canMoveMainTrack_ = can; }
    bool enableSlotMode() const { return enableSlotMode_; }
    void setEnableSlotMode(bool enable) { enableSlotMode_ = enable; }
    bool scrollWithoutTimeChange() const { return scrollWithoutTimeChange_; }
    void setScrollWithoutTimeChange(bool without) { scrollWithoutTimeChange_ = without; }
    float default_timelinemark_xpos() const { return default_timelinemark_xpos_; }
    void setDefault_timelinemark_xpos(float x) { default_timelinemark_xpos_ = x; }
    float default_timeline_scale() const { return default_timeline_scale_; }
    // Only stores; setupUI takes it.
    void setDefault_timeline_scale(float scale) { default_timeline_scale_ = scale; }
    float default_timeline_max_sacle() const { return default_timeline_max_sacle_; }
    // Both limits pull the scale in use inside them at once.
    void setDefault_timeline_max_sacle(float scale);
    float default_timeline_min_scale() const { return default_timeline_min_scale_; }
    void setDefault_timeline_min_scale(float scale);
    float default_timeline_inset() const { return default_timeline_inset_; }
    void setDefault_timeline_inset(float inset) { default_timeline_inset_ = inset; }
    float default_track_hight() const { return default_track_hight_; }
    void setDefault_track_hight(float height) { default_track_hight_ = height; }
    float default_audio_track_hight() const { return default_audio_track_hight_; }
    void setDefault_audio_track_hight(float height) { default_audio_track_hight_ = height; }
    float default_maintrack_ypos() const { return default_maintrack_ypos_; }
    void setDefault_maintrack_ypos(float y) { default_maintrack_ypos_ = y; }
    float default_audio_track_ypos() const { return default_audio_track_ypos_; }
    void setDefault_audio_track_ypos(float y) { default_audio_track_ypos_ = y; }
    float default_segment_auto_move_region() const { return default_segment_auto_move_region_; }
    void setDefault_segment_auto_move_region(float region) { default_segment_auto_move_region_ = region; }
    double default_rangeselect_min_duration() const { return default_rangeselect_min_duration_; }
    void setDefault_rangeselect_min_duration(double d) { default_rangeselect_min_duration_ = d; }
    double default_rangeselect_max_duration() const { return default_rangeselect_max_duration_; }
    void setDefault_rangeselect_max_duration(double d) { default_rangeselect_max_duration_ = d; }

    // ---- Set-up and geometry
    // Applies the settings to the subviews; the owner calls it once after setting its geometry.
    void setupUI();
    // The cursor back at a third of the new width, the insets with it.
    void setFrame(const ui::Rect& frame) override;
    float currentTimeLineCGPos() const;

    // ---- Views and content
    std::shared_ptr<ui::View> content() const { return content_.lock(); }
    std::shared_ptr<ui::View> currentMarkView() const { return currentMarkView_.lock(); }
    std::shared_ptr<ui::ScrollView> editScroller() const { return editScroller_.lock(); }
    const std::shared_ptr<ZYRView>& mainTrackContainer() const { return mainTrackContainer_; }
    const std::shared_ptr<ZYRView>& audioTrackContainer() const { return audioTrackContainer_; }
    const std::vector<ZYRVETimeLineObjectPtr>& mainTrack() const { return mainTrack_; }
    const std::vector<std::shared_ptr<ZYRVETimeLineAudioObject>>& audioTrack() const { return audioTrack_; }
    // None when no object has that uuid.
    ZYRVETimeLineObjectPtr objectForUuid(const std::string& uuid) const;

    void addVideoSegment(const std::shared_ptr<VEVideoSegment>& segment);
    void updateVideoSegment(const std::shared_ptr<VEVideoSegment>& segment);
    // Each object re-reads its section; then, on the main queue, a 0.4 s animated relayout.
    void updateVideoSegments(const std::vector<std::shared_ptr<VEVideoSegment>>& segments);
    void removeVideoSegment(const std::shared_ptr<VEVideoSegment>& segment);
    void removeAllVideoSegments();
    void setSelectSegment(const std::string& uuid, bool state);
    void addTemplateSlot(const std::shared_ptr<ZYRVETemplateSlotObject>& slot);
    void updateTemplateSlot(const std::shared_ptr<ZYRVETemplateSlotObject>& slot);
    void addMusicSegment(const std::shared_ptr<VEMusicSegment>& segment);
    void updateMusicSegment(const std::shared_ptr<VEMusicSegment>& segment);
    void removeMusicSegment(const std::shared_ptr<VEMusicSegment>& segment);

    // Any thread: the record goes to the main queue, to the object of its uuid
    // there (dropped when none has it).
    void addThumbnail(std::shared_ptr<ZYRVESingleThumbnail> thumbnail);
    void removeThumbnail(const std::string& uuid, std::int32_t index);
    void removeAllThumbnail(const std::string& uuid);
    std::optional<ZYRVETimeLineObject::Thumbnails> getThumbnails(const std::string& uuid, double start,
                                                                 double duration) const;

    // Time marks of section objects: −1 / NO for a missing object or another kind.
    std::int32_t addMarkAtObject(const std::string& uuid, double time, double end);
    void removeMarkAtObject(const std::string& uuid, std::int32_t index);
    void clearMarkAtObject(const std::string& uuid);
    bool isObjectMarked(const std::string& uuid, double time) const;

    // Range switches of section objects (the flag is not consulted: each switches on).
    void rangeSelectOn(const std::string& uuid, bool enabled);
    void rangePanOn(const std::string& uuid, bool enabled);
    void rangeTrimOn(const std::string& uuid, bool enabled);
    void showRangeSelectAtObject(const std::string& uuid, double begin, double duration);
    void hideRangeSelectAtObject(const std::string& uuid);
    void showRangeTrimAtObject(const std::string& uuid);
    void hideRangeTrimAtObject(const std::string& uuid);
    // Ends the range select in progress, if any.
    void rangeSelectCancel();

    // ---- Time
    double currentTime() const { return currentTime_; }
    // Nothing within 0.00001 s; status 0–3 previews, 5 scrolls the strip, 4 only stores.
    void setCurrentTime(double t);
    // Stores and scrolls whatever the status, without telling the delegate.
    void setCurrentTimeForce(double t);
    const ZYRVETimeLineObjectPtr& currentObject() const { return currentObject_; }
    double curerntObjecttimeOffset() const { return curerntObjecttimeOffset_; }
    float currentTimeSacle() const { return currentTimeSacle_; }
    float zoomScale() const { return zoomScale_; }
    float scrollSpeed() const { return scrollSpeed_; }
    const ZYRVETimeLineObjectPtr& currentSelectedObject() const { return currentSelectedObject_; }
    // Tells selectSegmentDidChanged when the object changes.
    void setCurrentSelectedObject(ZYRVETimeLineObjectPtr object);

    // ---- Layout and mapping
    void manageMainTrackUI();
    void manageAudioTrackUI();
    void manageTracksUI();
    // Objects more than a view's width off either side of what shows are
    // hidden, so that a zoom does not redraw the strips of a long film.
    void updateVisibleObjects();
    void manageTracksByContentChange();
    // Time to position: the strip scrolled so that currentTime lies under the cursor.
    void manageTracksByCurrentTime();
    // Position to time: the time under the cursor (setCurrentTime).
    void manageCurrentTimeByScroller();
    ZYRVETimeLineObjectPtr findMainTrackObjectAtTime(double t) const;
    ZYRVETimeLineObjectPtr findAudioTrackOjectAtTime(double t) const;
    ZYRVETimeLineObjectPtr findAudioTrackObjectAtPos(double x) const;
    // The first main-track object under a point of the view; the audio track is never hit.
    ZYRVETimeLineObjectPtr objectHitTest(ui::Point p) const;

    // ---- Cursor
    float getCurrentMarkUIinMainTrack() const;
    void moveCurrentMarkUIinMainTrack(float x);
    void moveCurrentMarkUItoDefault();

    // ---- Gestures
    const std::shared_ptr<ui::PinchGestureRecognizer>& timelinePinchGR() const { return timelinePinchGR_; }
    const std::shared_ptr<ui::LongPressGestureRecognizer>& longPressGR() const { return longPressGR_; }
    const std::shared_ptr<ui::TapGestureRecognizer>& tapGR() const { return tapGR_; }
    void scaleTimeline(ui::PinchGestureRecognizer& recognizer);
    void tapTimeline(ui::TapGestureRecognizer& recognizer);
    void longPressTimeline(ui::LongPressGestureRecognizer& recognizer);
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer&) override { return true; }
    // The pinch may begin while the strip's pan runs (which it then ends);
    // two parts of one range view may be held at once.
    bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer& a, ui::GestureRecognizer& b) override;
    // Auto-scroll at a finger in the view: the step taken (positive scrolls towards the start).
    float autoMoveScrollerByGestureHotPoint(ui::Point p, bool bounded = true);
    float getAutoMovementSpeedByUIOffset(float x) const;
    bool isInAutoMoveZone(ui::Point p) const;

    // ScrollViewDelegate.
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    // ZYRVETimeLineObjectDelegate.
    void objectSelected(const std::string& uuid, bool selected) override;
    // ZYRVETimeLineRangeSelectDelegate, ZYRVETimeLineRangeTrimDelegate.
    void rangeSelectHandleGestureType(RangeGestureType type, ui::LongPressGestureRecognizer& sender,
                                      const std::shared_ptr<ui::View>& object) override;
    void rangeTrimHandleGestureType(RangeGestureType type, ui::LongPressGestureRecognizer& sender,
                                    const std::shared_ptr<ZYRVETimeLineFragmentObject>& object) override;

    // ---- Gesture state (tests read it)
    const std::shared_ptr<ZYRVETimeLineObject> moveSegment_Target() const { return moveSegment_Target_.lock(); }
    const std::shared_ptr<ZYRVETimeLineObject> moveSegment_InsertBeforeObject() const {
        return moveSegment_InsertBeforeObject_.lock();
    }
    const std::shared_ptr<ZYRVETimeLineSlotObject>& slotDrag_Target() const { return slotDrag_Target_; }
    const std::shared_ptr<ZYRVETimeLineSlotObject>& slotDrag_dropTarget() const { return slotDrag_dropTarget_; }
    const std::shared_ptr<ZYRVETimeLineSlotObjectContentView>& slotDrag_TargetView() const {
        return slotDrag_TargetView_;
    }
    const std::shared_ptr<ZYRVETimeLineFragmentObject>& rangeSelect_Target() const { return rangeSelect_Target_; }
    std::int32_t rangeSelect_handleStatus() const { return rangeSelect_handleStatus_; }
    double rangeSelect_minDuration() const { return rangeSelect_minDuration_; }
    double rangeSelect_maxDuration() const { return rangeSelect_maxDuration_; }
    const std::shared_ptr<ZYRVETimeLineFragmentObject>& rangeTrim_Target() const { return rangeTrim_Target_; }
    double rangeTrim_startTime() const { return rangeTrim_startTime_; }
    double rangeTrim_durationTime() const { return rangeTrim_durationTime_; }
    std::int32_t rangeTrim_lefthandle_status() const { return rangeTrim_lefthandle_status_; }
    std::int32_t rangeTrim_righthandle_status() const { return rangeTrim_righthandle_status_; }
    // Whether an auto-scroll timer runs (move, slot drag, range select, trim).
    bool autoMoveTimerRunning() const;

private:
    template <class I>
    std::weak_ptr<I> selfAs();
    void initGestures();
    // The timeline decides whether two parts of a range view are held together.
    void allowTwoFingers(const std::shared_ptr<ZYRVETimeLineObjectRangeSelectView>& view);
    void resetScrollerInsets();
    void registerObject(const ZYRVETimeLineObjectPtr& object);
    void removeMainTrackObject(const ZYRVETimeLineObjectPtr& object);
    std::shared_ptr<ZYRVETimeLineFragmentObject> fragmentForUuid(const std::string& uuid) const;
    ZYRVETimeLineObjectPtr findObjectAtTime(double t, const std::vector<ZYRVETimeLineObjectPtr>& track) const;
    ZYRVETimeLineObjectPtr findObjectAt(double x, const std::vector<ZYRVETimeLineObjectPtr>& track) const;
    std::vector<ZYRVETimeLineObjectPtr> audioObjects() const;
    void setContentOffsetX(double x);
    void scrollSpeedCheck();
    bool delegateResponds(ZYRVETimelineCall call) const;
    void startTimer(std::shared_ptr<fnd::Timer>& timer, void (ZYRVETimeLineView::*tick)());
    static void stopTimer(std::shared_ptr<fnd::Timer>& timer);
    // A block animation whose completion comes after the whole duration,
    // even when the block changed nothing that animates.
    void animateThenReport(double duration, std::function<void()> body, std::function<void()> report);

    // Move gestures and auto-scroll.
    void inMoveVideoSegment(ui::LongPressGestureRecognizer& recognizer);
    void tempRemoveSegmentFromMainTrack(const ZYRVETimeLineObjectPtr& target);
    void videoSegmentMoveAt(float x);
    void timerSegmentMove();
    void inSlotDrag(ui::LongPressGestureRecognizer& recognizer);
    void slotMoveAtMainTrack(float x);
    void onSlotDragMoveTimer();

    // Range select and trim.
    void inRangeSelect(ui::LongPressGestureRecognizer& recognizer, RangeGestureType type);
    void rangeSelectMove(float x, RangeGestureType type);
    void onRangeSelectMoveTimer();
    void inRangeTrim(ui::LongPressGestureRecognizer& recognizer, RangeGestureType type);
    void rangeTrimMove(float x, RangeGestureType type);
    void onRangeTrimMoveTimer();

    std::weak_ptr<ZYRVETimelineDelegate> timelineDelegate_;
    std::uint32_t timeLineStatus_ = ZYRVETimeLineStatusIdle;
    bool canSelectMainTrack_ = false;
    bool canMoveMainTrack_ = false;
    bool enableSlotMode_ = false;
    bool scrollWithoutTimeChange_ = false;
    float default_timelinemark_xpos_ = 0;
    float default_timeline_scale_ = kDefaultScale;
    float default_timeline_max_sacle_ = kDefaultMaxScale;
    float default_timeline_min_scale_ = kDefaultMinScale;
    float default_timeline_inset_ = kDefaultInset;
    float default_track_hight_ = kTrackHeight;
    float default_audio_track_hight_ = kAudioTrackHeight;
    float default_maintrack_ypos_ = 0;
    float default_audio_track_ypos_ = 0;
    float default_segment_auto_move_region_ = kAutoMoveRegion;
    double default_rangeselect_min_duration_ = kRangeSelectMinDuration;
    double default_rangeselect_max_duration_ = kRangeSelectMaxDuration;

    std::weak_ptr<ui::View> content_;
    std::weak_ptr<ui::View> currentMarkView_;
    std::weak_ptr<ui::ScrollView> editScroller_;
    std::shared_ptr<ZYRView> mainTrackContainer_;
    std::vector<ZYRVETimeLineObjectPtr> mainTrack_;
    std::shared_ptr<ZYRView> audioTrackContainer_;
    std::vector<std::shared_ptr<ZYRVETimeLineAudioObject>> audioTrack_;
    std::map<std::string, ZYRVETimeLineObjectPtr> timelineObjects_;

    double currentTime_ = 0;
    ZYRVETimeLineObjectPtr currentObject_;
    double curerntObjecttimeOffset_ = 0;
    float currentTimeSacle_ = kDefaultScale;
    float zoomScale_ = 1;
    float pinchStartScale_ = kDefaultScale;
    float scrollSpeed_ = 0;
    double lastScrollViewCaptureTime_ = 0;
    ui::Point lastScrollViewContentOffset_;
    ZYRVETimeLineObjectPtr currentSelectedObject_;
    std::shared_ptr<ui::PinchGestureRecognizer> timelinePinchGR_;
    std::shared_ptr<ui::LongPressGestureRecognizer> longPressGR_;
    std::shared_ptr<ui::TapGestureRecognizer> tapGR_;

    // Section move and slot drag.
    std::weak_ptr<ZYRVETimeLineObject> moveSegment_Target_;
    std::weak_ptr<ZYRVETimeLineObject> moveSegment_InsertBeforeObject_;
    std::shared_ptr<fnd::Timer> moveSegment_moveTimer_;
    ui::Point moveSegment_currentDragPoint_;
    std::shared_ptr<ZYRVETimeLineSlotObject> slotDrag_Target_;
    std::shared_ptr<ZYRVETimeLineSlotObject> slotDrag_dropTarget_;
    ui::Point slotDrag_gestureHotPoint_;
    std::shared_ptr<fnd::Timer> slogDrag_moveTimer_;
    std::shared_ptr<ZYRVETimeLineSlotObjectContentView> slotDrag_TargetView_;

    // Range select and trim.
    std::shared_ptr<ZYRVETimeLineFragmentObject> rangeSelect_Target_;
    ui::Point rangeSelect_gestureHotPoint_;
    float rangeSelect_leftStartDeltaInObject_ = 0;
    float rangeSelect_rightStartDeltaInObject_ = 0;
    float rangeSelect_panStartDeltaInObject_ = 0;
    std::int32_t rangeSelect_multiTouchFlag_ = 0;
    std::int32_t rangeSelect_handleStatus_ = 0;
    double rangeSelect_startTime_ = 0;
    double rangeSelect_endTime_ = 0;
    std::shared_ptr<fnd::Timer> rangeSelect_moveTimer_;
    double rangeSelect_minDuration_ = kRangeSelectMinDuration;
    double rangeSelect_maxDuration_ = kRangeSelectMaxDuration;
    std::shared_ptr<ZYRVETimeLineFragmentObject> rangeTrim_Target_;
    ui::Point rangeTrim_gestureHotPoint_;
    float rangeTrim_leftStartInMainTrack_ = 0;
    float rangeTrim_rightStartInMainTrack_ = 0;
    std::int32_t rangeTrim_multiTouchFlag_ = 0;
    std::shared_ptr<fnd::Timer> rangeTrim_moveTimer_;
    double rangeTrim_origin_startTime_ = 0;
    double rangeTrim_origin_durationTime_ = 0;
    ui::Rect rangeTrim_origin_frame_;
    double rangeTrim_startTime_ = 0;
    double rangeTrim_durationTime_ = 0;
    std::int32_t rangeTrim_lefthandle_status_ = 0;
    std::int32_t rangeTrim_righthandle_status_ = 0;
};
