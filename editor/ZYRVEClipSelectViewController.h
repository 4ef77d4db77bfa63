#pragma once
// The clip selection screen the editor presents for a template slot: the
// whole source of the slot's clip as one section on the timeline with a
// range handle between the slot's length and twice it, the range played in
// a loop, and at the done button the edited copy of the clip handed back
// with the slot's id once the screen is gone; back hands nothing. The
// source's thumbnails come every 0.5 s from a generator that leaving (or
// the screen going) cancels. Main thread only; thumbnails arrive from the
// generator's thread and reach the timeline on the main queue while the
// screen lives.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRViewController.h"
#include "editor/ZYRVEClipSelectModel.h"
#include "editor/ZYRVEPlaybackView.h"
#include "editor/timeline/ZYRVETimelineDelegate.h"
#include "fnd/Observation.h"

class ZYRVEClipModel;
class ZYRVETemplateSegment;
class ZYRVETimeLineView;
namespace av {
class AssetImageGenerator;
}
namespace ui {
class Button;
class Label;
}  // namespace ui

class ZYRVEClipSelectDelegate {
public:
    virtual ~ZYRVEClipSelectDelegate() = default;
    virtual bool respondsToDidModifyClip() const { return true; }
    // The edited clip for the slot `uuid`, after the screen has gone.
    virtual void didModifyClip(std::shared_ptr<ZYRVEClipModel> clip, const std::string& uuid) = 0;
};

class ZYRVEClipSelectViewController : public ZYRViewController,
                                      public ZYRVETimelineDelegate,
                                      public ZYRVEPlaybackViewDelegate {
public:
    // Edits a copy of `clip`; `slot` bounds the range, `uuid` goes back unchanged.
    ZYRVEClipSelectViewController(std::shared_ptr<ZYRVEClipModel> clip, std::shared_ptr<ZYRVETemplateSegment> slot,
                                  std::string uuid);
    ~ZYRVEClipSelectViewController() override;
    std::string className() const override { return "ZYRVEClipSelectViewController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidLoad() override;

    void setSelectDelegate(std::weak_ptr<ZYRVEClipSelectDelegate> delegate) { selectDelegate_ = std::move(delegate); }

    void setupUI();
    // The source on the timeline and in the player, its thumbnails asked for.
    void start();
    // Pauses when playing, plays otherwise.
    void playButtonAction();
    void startPlayer();
    void stopPlayer();
    // Both leave: the thumbnails cancelled, the player paused, the screen
    // dismissed; done then hands the clip to the delegate.
    void doneAction();
    void closeAction();

    // ZYRVETimelineDelegate.
    bool respondsToCall(ZYRVETimelineCall call) const override;
    void playAction() override;
    void pauseAction() override;
    void moveTimeTo(double time) override;
    void moveTimeAccuratelyTo(double time) override;
    double rangeSelectMinDurationForObject(const std::string& uuid) override;
    double rangeSelectMaxDurationForObject(const std::string& uuid) override;
    void objectOnRangeSelectBegin(const std::string& uuid, double begin, double duration) override;
    void objectEndRangleSelectBegin(const std::string& uuid, double begin, double duration) override;
    // ZYRVEPlaybackViewDelegate.
    bool respondsToCall(ZYRVEPlaybackViewCall call) const override;
    void didTapOnPlayback() override;

    std::shared_ptr<ZYRVEPlaybackView> playbackView() const { return playbackView_.lock(); }
    std::shared_ptr<ZYRVETimeLineView> timelineView() const { return timelineView_.lock(); }
    std::shared_ptr<ui::Label> currentMarkTimeLabel() const { return currentMarkTimeLabel_.lock(); }
    std::shared_ptr<ui::Button> backBtn() const { return backBtn_.lock(); }
    std::shared_ptr<ui::Button> doneBtn() const { return doneBtn_.lock(); }
    const std::shared_ptr<ZYRVEClipModel>& targetClip() const { return target_clip_; }
    const std::shared_ptr<ZYRVETemplateSegment>& targetSlot() const { return target_slot_; }
    const std::string& targetUuid() const { return target_uuid_; }
    const std::string& startupResourceUUID() const { return startupResourceUUID_; }
    const std::shared_ptr<av::AssetImageGenerator>& generator() const { return generator_; }
    double totalPlaybackDuration() const { return totalPlaybackDuration_; }
    // The time observer is attached.
    bool observingPlayer() const { return bool(currentPlayerObserver_); }
    const ZYRVEClipSelectModel& model() const { return model_; }

private:
    void leave(bool tellDelegate);
    void cancelThumbnails();
    void onPlayerTime(double t);

    std::weak_ptr<ZYRVEClipSelectDelegate> selectDelegate_;
    std::weak_ptr<ZYRVEPlaybackView> playbackView_;
    std::weak_ptr<ZYRVETimeLineView> timelineView_;
    std::weak_ptr<ui::Label> currentMarkTimeLabel_;
    std::weak_ptr<ui::Button> backBtn_;
    std::weak_ptr<ui::Button> doneBtn_;
    std::shared_ptr<ZYRVEClipModel> target_clip_;
    std::shared_ptr<ZYRVETemplateSegment> target_slot_;
    std::string target_uuid_;
    std::string startupResourceUUID_;
    fnd::Observation currentPlayerObserver_;
    fnd::Observation currentPlayerEndObserver_;
    std::shared_ptr<av::AssetImageGenerator> generator_;
    double totalPlaybackDuration_ = 0;
    ZYRVEClipSelectModel model_;
};
