#pragma once
// The replay screen of one flight record: its summary, the whole track on the
// map with photo places, home and aircraft, and a player that replays it step
// by step with live values and the tips recorded in flight.
//
// The controller wires; the tables, the player's rules and the texts are in
// ZYRFlightRecordReplayModel. The map is reached through
// ZYRFlightRecordReplayMap: the view in the layout's map slot when it is one
// (or a "ZYRFlightRecordMapView" made into the slot once that class is
// registered), or the one setReplayMap gives; without a map the screen works
// the same and draws no track.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRViewController.h"
#include "recordscreens/ZYRFlightRecordReplayModel.h"
#include "recordscreens/ZYRMyFlightDetailView.h"
#include "ui/Geometry.h"
#include "ui/Image.h"

namespace fnd {
class Timer;
}
namespace ui {
class ShareSheet;
class Button;
class GestureRecognizer;
class GestureRecognizerDelegate;
class ImageView;
class Label;
class ScrollingLabel;
class Slider;
class View;
}  // namespace ui
class ZYRErrorTipsGroupView;
class ZYRFlightHistoryModel;
class ZYRFlightRecordHitTestView;
class ZYRFlightRecordReaderBinary;
class ZYRFlightRecordReplayMap;
class ZYRFlightRecordUserCenter;

class ZYRFlightRecordDetailViewController : public ZYRViewController,
                                            public ZYRMyFlightDetailViewDelegate {
public:
    static constexpr const char* kSelect3DEvent = "UserCenter_FlightRecord_FlightRecordDetailView_Button_Select3D";
    static constexpr const char* kSelectMyPositionEvent =
        "UserCenter_FlightRecord_FlightRecordDetailView_Button_SelectMyPosition";
    static constexpr const char* kSelectPlayerPlayEvent =
        "UserCenter_FlightRecord_FlightRecordDetailView_Button_SelectPlayerPlay";
    static constexpr const char* kSelectSliderEvent =
        "UserCenter_FlightRecord_FlightRecordDetailView_Button_SelectSlider";
    static constexpr const char* kMapViewClass = "ZYRFlightRecordMapView";
    static constexpr double kFullSizeFadeDuration = 0.4;

    // What the share action does with the screenshot (the platform's share
    // sheet, wired by the application); by default it only logs.
    using ShareAction = std::function<void(const std::string& text, const ui::ImagePtr& image, ui::Rect fromRect)>;

    ZYRFlightRecordDetailViewController();
    ~ZYRFlightRecordDetailViewController() override;
    std::string className() const override { return "ZYRFlightRecordDetailViewController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void setUserCenterController(std::shared_ptr<ZYRFlightRecordUserCenter> userCenter);
    void setDetailFlightRecordReader(std::weak_ptr<ZYRFlightRecordReaderBinary> reader);
    // The signed-in account's display name and picture (the list screen or
    // the user centre hands them over; recordscreens cannot reach the account).
    void setAccountDisplayName(std::string name);
    void setAccountAvatar(ui::ImagePtr avatar);
    // The list screen's background picture, shown behind the map.
    void setBackgroundImage(ui::ImagePtr image);
    // The map the screen drives (tests give a fake); before or after the view loads.
    void setReplayMap(std::shared_ptr<ZYRFlightRecordReplayMap> map);
    std::shared_ptr<ZYRFlightRecordReplayMap> replayMap() const { return replayMap_; }
    void setShareAction(ShareAction action) { shareAction_ = std::move(action); }

    // Fills the summary, reads the record's track and prepares the map.
    void updateMyFlightDetailViewInfoWithModel(const std::shared_ptr<ZYRFlightHistoryModel>& model);
    // Stops the player (the list screen, on leaving).
    void stopAnimation();

    // ---- The player
    void timerStart();
    void timerStop();
    bool isTimerRunning() const { return updateTimer_ != nullptr; }
    // One tick of the player.
    void mapUpdate();
    void setPlayerPlayerNO();
    void updateSpeedLabel(int speedFreq);
    void showTipsUI(std::span<const ZYRReplayTip> tips);

    // ---- Actions of the layout
    void selectPlayerPlayAction();
    void selectSliderAction();
    void playSpeedAction();
    void selectMyPositionAction();
    void select3DAction();
    void clickShareAction();
    void handleSingleTapGR(ui::GestureRecognizer& recognizer);
    void refreshButtonPressedInZYRMyFlightDetailView(ZYRMyFlightDetailView& view) override;

    // The application's windows drawn into one picture; none off screen.
    ui::ImagePtr screenshot() const;
    static void setShadowLabel(ui::Label& label);
    void customMyFlightMainView();

    const ZYRFlightRecordReplayModel& model() const { return model_; }
    bool isMapFullSize() const { return isMapFullSize_; }
    const std::shared_ptr<ZYRErrorTipsGroupView>& tipsGroupView() const { return tipsGroupView_; }
    // Outlets the tests read.
    std::shared_ptr<ui::Label> realTimeHeight() const { return realTimeHeight_.lock(); }
    std::shared_ptr<ui::Label> realTimeDistance() const { return realTimeDistance_.lock(); }
    std::shared_ptr<ui::Label> realTimeVS() const { return realTimeVS_.lock(); }
    std::shared_ptr<ui::Label> realTimeHS() const { return realTimeHS_.lock(); }
    std::shared_ptr<ui::Label> realTimePower() const { return realTimePower_.lock(); }
    std::shared_ptr<ui::Label> captureNum() const { return captureNum_.lock(); }
    std::shared_ptr<ui::Label> videoTime() const { return videoTime_.lock(); }
    std::shared_ptr<ui::Slider> playerSlider() const { return playerSlider_.lock(); }
    std::shared_ptr<ui::Button> playerPlayButton() const { return playerPlayButton_.lock(); }
    std::shared_ptr<ui::Button> playSpeedButton() const { return playSpeedButton_.lock(); }
    std::shared_ptr<ui::View> playerView() const { return playerView_.lock(); }
    std::shared_ptr<ZYRMyFlightDetailView> myFlightDetailView() const { return myFlightDetailView_.lock(); }
    std::shared_ptr<ui::View> flightRecordMapView() const { return flightRecordMapView_.lock(); }
    std::shared_ptr<ui::Label> speedLabel(int index) const;
    std::shared_ptr<ui::Label> emptyTrackLabel() const { return emptyTrackLabel_.lock(); }

private:
    // The slot's map when nothing was injected.
    void findReplayMap();
    void renderPlayer();
    void applyTick(const ZYRFlightRecordReplayModel::Tick& tick);
    void setPlayImage(bool playing);
    void setLabel(const std::weak_ptr<ui::Label>& label, const std::string& text, bool shadow = false);

    ZYRFlightRecordReplayModel model_;
    std::shared_ptr<ZYRFlightRecordReplayMap> replayMap_;
    bool mapInjected_ = false;
    bool isMapFullSize_ = false;
    std::shared_ptr<fnd::Timer> updateTimer_;
    std::shared_ptr<ZYRErrorTipsGroupView> tipsGroupView_;
    std::shared_ptr<ui::GestureRecognizer> singleTap_, doubleTap_;
    std::shared_ptr<ui::GestureRecognizerDelegate> tapDelegate_;
    ShareAction shareAction_;

    std::shared_ptr<ZYRFlightHistoryModel> flightHistoryModel_;
    std::weak_ptr<ZYRFlightRecordUserCenter> userCenterController_;  // the user centre owns the list that owns this
    std::weak_ptr<ZYRFlightRecordReaderBinary> detailFlightRecordReader_;
    std::string accountDisplayName_;
    ui::ImagePtr accountAvatar_;

    std::weak_ptr<ui::View> flightRecordMapView_, playerView_, tipsPlaceView_, myFlightBackgroundView_, aircraftBg_,
        shareArrowPoint_;
    std::shared_ptr<ui::ShareSheet> activityPopover_;  // the sheet shown, kept while it is
    std::weak_ptr<ui::ImageView> outsideBackgroundView_;
    ui::ImagePtr backgroundImage_;
    std::weak_ptr<ZYRMyFlightDetailView> myFlightDetailView_;
    std::weak_ptr<ui::Button> playerPlayButton_, playSpeedButton_;
    std::weak_ptr<ui::Slider> playerSlider_;
    std::weak_ptr<ui::Label> speedX1_, speedX2_, speedX4_, speedX8_;
    std::weak_ptr<ZYRFlightRecordHitTestView> realtimeInfoView_, shareView_;
    std::weak_ptr<ui::Label> realTimeHeight_, realTimeDistance_, realTimeVS_, realTimeHS_, realTimePower_;
    std::weak_ptr<ui::Label> captureNum_, videoTime_, emptyTrackLabel_;
    std::weak_ptr<ui::ScrollingLabel> aircraftTitle_;
    std::weak_ptr<ui::Label> flightTimeNote_, flightMileageNote_, pilotLevelNote_, dateNote_, locationNote_,
        maxHeightNote_;
};
