/*
 * Replays one recorded flight on a map, with live readings, a slider, speed choice and sharing.
 * Opening a record loads it into model_, prepares the map and draws the paused player. While
 * playing, a repeating timer asks model_ for a Tick; applyTick shows its tips, stops the player if
 * the Tick says so, and redraws from model_. Slider moves take the same path. The reader has to be
 * set before a record is opened, because it is locked at that moment. Views are weak outlets, so
 * each use checks for null.
 */
#include "recordscreens/ZYRFlightRecordDetailViewController.h"


#include "ZYRWidget/ZYRUIKit.h"
#include "analytics/Analytics.h"
#include "fnd/Console.h"
#include "fnd/RunLoop.h"
#include "fnd/ThreadCheck.h"
#include "flightkit/ZYRErrorTipsGroupView.h"
#include "records/ZYRFlightHistoryModel.h"
#include "records/ZYRFlightRecordReaderBinary.h"
#include "records/ZYRFlightRecordUserCenter.h"
#include "recordscreens/ZYRFlightRecordHitTestView.h"
#include "recordscreens/ZYRFlightRecordReplayMap.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/ClassRegistry.h"
#include "ui/Gestures.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/LayoutResource.h"
#include "ui/ScrollingLabel.h"
#include "ui/ShareSheet.h"
#include "ui/Slider.h"
#include "ui/Strings.h"
#include "ui/Window.h"

namespace {

using Model = ZYRFlightRecordReplayModel;

bool onPad() { return UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad; }

// Makes the layout's custom classes available by name. The registry is shared, so the contains
// checks keep a second screen from registering them again. The map view's class isn't registered
// here; findReplayMap copes with its absence.
void registerReplayClasses() {
    auto& r = ui::ClassRegistry::shared();
    if (!r.contains("ZYRFlightRecordHitTestView"))
        r.registerClass<ZYRFlightRecordHitTestView>("ZYRFlightRecordHitTestView");
    if (!r.contains("ZYRMyFlightDetailView")) r.registerClass<ZYRMyFlightDetailView>("ZYRMyFlightDetailView");
}

// The screen's taps leave the controls alone: quick presses on the speed
// button must not make a double tap that cancels them.
class OutsideControlsTapDelegate : public ui::GestureRecognizerDelegate {
public:
    // Climbs from the touched view through its parents. A touch on an image inside a button
    // reaches the button on the second step and is refused; a touch with no control above it is
    // accepted.
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) override {
        for (auto v = touch.view(); v; v = v->superview())
            if (dynamic_cast<ui::Control*>(v.get())) return false;
        return true;
    }
};

}  // namespace

ZYRFlightRecordDetailViewController::ZYRFlightRecordDetailViewController() {
    // Must come before initWithDefaultNib, so that the names are known by the time the layout is
    // decoded.
    registerReplayClasses();
    // The share sheet: on the pad a popover pointing down at the share arrow, elsewhere modal.
    shareAction_ = [this](const std::string& text, const ui::ImagePtr& image, ui::Rect) {
        std::vector<ui::ShareItem> items{ui::ShareItem::ofText(text)};
        // screenshot can return null; the sheet then carries the text alone.
        if (image) items.push_back(ui::ShareItem::ofImage(image));
        // Kept in a member so that the sheet outlives this call while it is on screen.
        activityPopover_ = std::make_shared<ui::ShareSheet>(std::move(items));
        if (auto arrow = shareArrowPoint_.lock())
            activityPopover_->presentPopover(*this, arrow->bounds(), *arrow, ui::PopoverArrowDirectionDown, true);
        else
            activityPopover_->present(*this, true);
    };
    initWithDefaultNib();
}

ZYRFlightRecordDetailViewController::~ZYRFlightRecordDetailViewController() {
    // Stopped first, so that no tick can draw on the map while its lines are being removed.
    timerStop();
    if (replayMap_) {
        // An injected map can outlive this screen, so the lines drawn for this replay are taken
        // off it.
        replayMap_->removeTraceLine();
        replayMap_->clearAircraftLine();
    }
    // The reader isn't owned here and may live on, so the photo and tips data of the open record
    // is released explicitly. If the reader is already gone there is nothing to free.
    if (auto reader = detailFlightRecordReader_.lock()) {
        reader->freeDetailPhotoData();
        reader->freeDetailTipsData();
    }
}

void ZYRFlightRecordDetailViewController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("flightRecordMapView", flightRecordMapView_);
    outlets.outlet("myFlightDetailView", myFlightDetailView_);
    outlets.outlet("playerView", playerView_);
    outlets.outlet("playerPlayButton", playerPlayButton_);
    outlets.outlet("playerSlider", playerSlider_);
    outlets.outlet("playSpeedButton", playSpeedButton_);
    outlets.outlet("speedX1", speedX1_);
    outlets.outlet("speedX2", speedX2_);
    outlets.outlet("speedX4", speedX4_);
    outlets.outlet("speedX8", speedX8_);
    outlets.outlet("realtimeInfoView", realtimeInfoView_);
    outlets.outlet("realTimeHeight", realTimeHeight_);
    outlets.outlet("realTimeDistance", realTimeDistance_);
    outlets.outlet("realTimeVS", realTimeVS_);
    outlets.outlet("realTimeHS", realTimeHS_);
    outlets.outlet("realTimePower", realTimePower_);
    outlets.outlet("captureNum", captureNum_);
    outlets.outlet("videoTime", videoTime_);
    outlets.outlet("tipsPlaceView", tipsPlaceView_);
    outlets.outlet("myFlightBackgroundView", myFlightBackgroundView_);
    outlets.outlet("outsideBackgroundView", outsideBackgroundView_);
    outlets.outlet("aircraftBg", aircraftBg_);
    outlets.outlet("aircraftTitle", aircraftTitle_);
    outlets.outlet("flightTimeNote", flightTimeNote_);
    outlets.outlet("flightMileageNote", flightMileageNote_);
    outlets.outlet("pilotLevelNote", pilotLevelNote_);
    outlets.outlet("dateNote", dateNote_);
    outlets.outlet("locationNote", locationNote_);
    outlets.outlet("maxHeightNote", maxHeightNote_);
    outlets.outlet("shareView", shareView_);
    outlets.outlet("shareArrowPoint", shareArrowPoint_);
    outlets.outlet("emptyTrackLabel", emptyTrackLabel_);
    // Pairs each layout action name with the method it runs. To add a button action, add a row
    // here; the loop below does the rest.
    const std::pair<const char*, void (ZYRFlightRecordDetailViewController::*)()> actions[] = {
        {"selectPlayerPlayAction:", &ZYRFlightRecordDetailViewController::selectPlayerPlayAction},
        {"selectSliderAction:", &ZYRFlightRecordDetailViewController::selectSliderAction},
        {"playSpeedAction:", &ZYRFlightRecordDetailViewController::playSpeedAction},
        {"selectMyPositionAction:", &ZYRFlightRecordDetailViewController::selectMyPositionAction},
        {"select3DAction:", &ZYRFlightRecordDetailViewController::select3DAction},
        {"clickShareAction:", &ZYRFlightRecordDetailViewController::clickShareAction},
    };
    for (const auto& entry : actions) {
        // The member pointer is copied into the lambda, since the actions array is gone once this
        // function returns.
        const auto method = entry.second;
        outlets.action(entry.first, [this, method](ui::Control&, const ui::Event*) { (this->*method)(); });
    }
}

// ---------------------------------------------------------------- loading

void ZYRFlightRecordDetailViewController::viewDidLoad() {
    ZYR_ASSERT_MAIN_THREAD();
    customMyFlightMainView();
    // A map given through setReplayMap wins, even a null one: the flag counts, not the pointer, so
    // a null injection leaves the screen without a map.
    if (!mapInjected_) findReplayMap();
    // Without this slot tipsGroupView_ stays null and showTipsUI drops its tips.
    if (auto place = tipsPlaceView_.lock()) {
        tipsGroupView_ = std::make_shared<ZYRErrorTipsGroupView>(ui::Rect{{0, 0}, place->bounds().size});
        tipsGroupView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        place->addSubview(tipsGroupView_);
    }
    isMapFullSize_ = false;
    // Brings the model, the speed label and the controls to one known state, paused at X1, before
    // any record is open.
    model_.setPlay(false);
    model_.setSpeedFreq(Model::kSpeedFreqX1);
    updateSpeedLabel(model_.speedFreq());
    renderPlayer();

    const auto& root = view();
    auto singleTap = std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer& g) { handleSingleTapGR(g); });
    singleTap->numberOfTapsRequired = 1;
    // The double tap only keeps a double tap from counting as two single ones.
    auto doubleTap = std::make_shared<ui::TapGestureRecognizer>([](ui::GestureRecognizer&) {});
    doubleTap->numberOfTapsRequired = 2;
    // Holds the single tap back until the double tap has failed, so a quick pair of taps doesn't
    // toggle full size twice.
    singleTap->requireGestureRecognizerToFail(doubleTap);
    // One delegate serves both recognizers, and the member keeps it alive alongside them.
    tapDelegate_ = std::make_shared<OutsideControlsTapDelegate>();
    singleTap->setDelegate(tapDelegate_);
    doubleTap->setDelegate(tapDelegate_);
    root->addGestureRecognizer(singleTap);
    root->addGestureRecognizer(doubleTap);
    singleTap_ = singleTap;
    doubleTap_ = doubleTap;
}

// Looks for the map in two places: the layout's slot may itself be the map, or it may be a plain
// view into which a registered map view is put. If there is no slot, no registered class or a
// class of the wrong type, replayMap_ stays as it was, so users of the map check it for null.
void ZYRFlightRecordDetailViewController::findReplayMap() {
    auto slot = flightRecordMapView_.lock();
    if (!slot) return;
    if (auto map = std::dynamic_pointer_cast<ZYRFlightRecordReplayMap>(slot)) {
        replayMap_ = map;
        return;
    }
    // A plain slot: the map view goes into it once its class exists.
    auto& registry = ui::ClassRegistry::shared();
    if (!registry.contains(kMapViewClass)) return;
    auto mapView = registry.create(kMapViewClass);
    auto map = std::dynamic_pointer_cast<ZYRFlightRecordReplayMap>(mapView);
    if (!map) return;
    mapView->setFrame(slot->bounds());
    mapView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    // This view was created in code and not decoded from a layout, so the two layout hooks are
    // called by hand, in decoding order, before the view goes on screen.
    if (auto configurable = std::dynamic_pointer_cast<ui::LayoutConfigurable>(mapView)) {
        configurable->didDecodeFromLayout();
        configurable->awakeFromLayout();
    }
    slot->addSubview(mapView);
    replayMap_ = map;
}

void ZYRFlightRecordDetailViewController::setShadowLabel(ui::Label& label) {
    const auto& layer = label.layer();
    layer->setShadowColor(ui::Color::black());
    layer->setShadowOpacity(0.2);
    layer->setShadowOffset({0, 1});
    layer->setShadowRadius(1);
}

// Applies what the setters stored before the view existed, namely avatar, name and background, and
// dresses the static parts. It runs once, from viewDidLoad; later changes reach the views through
// the setters themselves.
void ZYRFlightRecordDetailViewController::customMyFlightMainView() {
    auto detail = myFlightDetailView();
    if (detail) {
        // A hairline along the top of the summary panel.
        auto hairline = std::make_shared<ui::View>(ui::Rect{0, 0.5, detail->bounds().size.width, 0.5});
        hairline->setBackgroundColor(ui::Color::gray(0.3, 0.6));
        hairline->setAutoresizingMask(ui::FlexibleWidth);
        hairline->setUserInteractionEnabled(false);
        detail->addSubview(hairline);
        if (accountAvatar_)
            if (auto image = detail->productImageView()) image->setImage(accountAvatar_);
        // self() is this very object, so the static downcast holds.
        detail->setCustomDelegate(std::static_pointer_cast<ZYRFlightRecordDetailViewController>(self()));
    }
    if (auto bg = aircraftBg_.lock()) {
        bg->layer()->setCornerRadius(4);
        bg->setClipsToBounds(true);
    }
    if (auto title = aircraftTitle_.lock()) title->setText(accountDisplayName_);
    // Without a stored image the layout's own background stays.
    if (auto bg = outsideBackgroundView_.lock(); bg && backgroundImage_) bg->setImage(backgroundImage_);
    if (!onPad())
        if (auto slider = playerSlider()) slider->setThumbImage(ui::Image::named("my-flight_playerRunner.png"));
    const std::pair<std::weak_ptr<ui::Label>*, const char*> notes[] = {
        {&flightTimeNote_, "flightRecord_flightTime"},   {&flightMileageNote_, "flightRecord_flightMileage"},
        {&pilotLevelNote_, "myInfo_ratingLabel"},        {&dateNote_, "flightRecord_detailDate"},
        {&locationNote_, "flightRecord_detailLocation"}, {&maxHeightNote_, "flightRecord_maxHeight"},
    };
    // These captions don't change with the record, so text and shadow are set just once.
    for (const auto& [label, key] : notes) setLabel(*label, ui::localizedString(key), true);
}

void ZYRFlightRecordDetailViewController::viewWillAppear(bool animated) {
    ZYRViewController::viewWillAppear(animated);
    // Paired with viewWillDisappear, which brings the tab bar back; change both together.
    if (auto center = userCenterController_.lock()) center->hideBottomTabBarView(true);
}

void ZYRFlightRecordDetailViewController::viewWillDisappear(bool animated) {
    ZYRViewController::viewWillDisappear(animated);
    if (auto center = userCenterController_.lock()) center->hideBottomTabBarView(false);
}

void ZYRFlightRecordDetailViewController::setUserCenterController(std::shared_ptr<ZYRFlightRecordUserCenter> c) {
    // Kept weakly: this screen doesn't keep the user center alive, and the tab bar calls are
    // skipped once it is gone.
    userCenterController_ = std::move(c);
}

void ZYRFlightRecordDetailViewController::setDetailFlightRecordReader(std::weak_ptr<ZYRFlightRecordReaderBinary> r) {
    // Setting a reader loads nothing by itself. It is used at the next
    // updateMyFlightDetailViewInfoWithModel, and again in the destructor to free its detail data.
    detailFlightRecordReader_ = std::move(r);
}

// Works before or after the view loads: the name is stored for customMyFlightMainView, and also
// shown at once if the title exists.
void ZYRFlightRecordDetailViewController::setAccountDisplayName(std::string name) {
    accountDisplayName_ = std::move(name);
    if (auto title = aircraftTitle_.lock()) title->setText(accountDisplayName_);
}

void ZYRFlightRecordDetailViewController::setAccountAvatar(ui::ImagePtr avatar) {
    accountAvatar_ = std::move(avatar);
    // A null avatar is remembered but leaves the picture now on screen alone, unlike
    // setBackgroundImage, which passes null on to a loaded view.
    if (!accountAvatar_) return;
    if (auto detail = myFlightDetailView())
        if (auto image = detail->productImageView()) image->setImage(accountAvatar_);
}

void ZYRFlightRecordDetailViewController::setBackgroundImage(ui::ImagePtr image) {
    backgroundImage_ = std::move(image);
    if (auto bg = outsideBackgroundView_.lock()) bg->setImage(backgroundImage_);
}

// Call it before the view loads to keep findReplayMap from running. A later call swaps the map,
// but the new one is prepared only when the next record is opened.
void ZYRFlightRecordDetailViewController::setReplayMap(std::shared_ptr<ZYRFlightRecordReplayMap> map) {
    replayMap_ = std::move(map);
    mapInjected_ = true;
}

// ---------------------------------------------------------------- opening a record

void ZYRFlightRecordDetailViewController::setLabel(const std::weak_ptr<ui::Label>& label, const std::string& text,
                                                   bool shadow) {
    auto l = label.lock();
    if (!l) return;
    l->setText(text);
    if (shadow) setShadowLabel(*l);
}

// Opens a record and leaves it paused. The order matters: the view must exist before labels are
// filled, the timer must be stopped before model_ changes under it, and model_ must be loaded
// before the map and player are drawn from it.
void ZYRFlightRecordDetailViewController::updateMyFlightDetailViewInfoWithModel(
    const std::shared_ptr<ZYRFlightHistoryModel>& model) {
    ZYR_ASSERT_MAIN_THREAD();
    // Also makes viewDidLoad run now, so that its reset of play state and speed can't come after
    // the load below.
    loadViewIfNeeded();
    flightHistoryModel_ = model;
    if (!model) return;
    timerStop();
    // The local shared pointer keeps the reader alive through load; if the reader is gone, load
    // gets null.
    auto reader = detailFlightRecordReader_.lock();
    model_.load(reader.get(), *model);

    if (auto detail = myFlightDetailView()) {
        auto set = [this](const std::shared_ptr<ui::Label>& label, const std::string& text) {
            if (label) setLabel(label, text, true);
        };
        set(detail->dateLabel(), model->dateString());
        set(detail->timeLabel(), model->timeString());
        set(detail->locationLabel(), model->flightLocation());
        set(detail->maxHeightLabel(), Model::maxHeightText(model->maxHeight()));
    }
    setLabel(captureNum_, std::to_string(model->captureNum()));
    setLabel(videoTime_, Model::videoTimeText(model->videoTime()));
    // Only the shadow is set here, once per record. The texts come from renderPlayer, which runs
    // on every tick and so leaves styling out.
    for (const auto* label : {&realTimeVS_, &realTimeHS_, &realTimeHeight_, &realTimeDistance_, &realTimePower_})
        if (auto l = label->lock()) setShadowLabel(*l);

    model_.prepareMap(replayMap_.get());
    // timerStop doesn't touch the button, so a record opened during playback would otherwise keep
    // showing the pause picture.
    setPlayImage(false);
    renderPlayer();
}

void ZYRFlightRecordDetailViewController::stopAnimation() { setPlayerPlayerNO(); }

// ---------------------------------------------------------------- the player

void ZYRFlightRecordDetailViewController::timerStart() {
    // A second start is ignored; two timers would advance the replay twice per interval.
    if (updateTimer_) return;
    // The timer holds the screen weakly, so a running replay doesn't keep a closed screen alive. A
    // tick that arrives after the screen is gone does nothing.
    std::weak_ptr<ui::ViewController> weakSelf = self();
    updateTimer_ = fnd::Timer::scheduledOn(fnd::RunLoop::main(), Model::kTimerInterval, true, [weakSelf](fnd::Timer&) {
        if (auto me = weakSelf.lock()) static_cast<ZYRFlightRecordDetailViewController&>(*me).mapUpdate();
    });
}

void ZYRFlightRecordDetailViewController::timerStop() {
    if (!updateTimer_) return;
    // Invalidating ends the repeats on the run loop; dropping the pointer alone might not. The
    // reset then lets timerStart pass its guard again.
    updateTimer_->invalidate();
    updateTimer_.reset();
}

// One timer step: the model advances and moves the map, and the Tick it returns carries what the
// screen must still do.
void ZYRFlightRecordDetailViewController::mapUpdate() { applyTick(model_.mapUpdate(replayMap_.get())); }

// Shared by the timer and the slider, so both handle tips and the end of the replay alike.
// Stopping comes before the redraw, so the controls are drawn from the final state.
void ZYRFlightRecordDetailViewController::applyTick(const ZYRFlightRecordReplayModel::Tick& tick) {
    showTipsUI(tick.tips);
    if (tick.stopped) setPlayerPlayerNO();
    renderPlayer();
}

// The five live labels, the summary's time and distance, the slider.
void ZYRFlightRecordDetailViewController::renderPlayer() {
    const auto& texts = model_.texts();
    setLabel(realTimeHeight_, texts.height);
    setLabel(realTimeDistance_, texts.distance);
    setLabel(realTimeVS_, texts.verticalSpeed);
    setLabel(realTimeHS_, texts.horizontalSpeed);
    setLabel(realTimePower_, texts.power);
    if (auto detail = myFlightDetailView()) {
        if (auto l = detail->flightTimeLabel()) l->setText(texts.flightTime);
        if (auto l = detail->flightDistanceLabel()) l->setText(texts.flightDistance);
    }
    // A record without a playable track disables both the slider and the play button.
    const bool playable = model_.canPlay();
    if (auto slider = playerSlider()) {
        slider->setValue(model_.sliderValue(), true);
        slider->setEnabled(playable);
    }
    if (auto play = playerPlayButton()) play->setEnabled(playable);
    // Shown only when a record is open and can't be played. With no record yet it stays hidden, so
    // the notice doesn't flash while the screen is loading.
    if (auto empty = emptyTrackLabel()) empty->setHidden(playable || !flightHistoryModel_);
}

void ZYRFlightRecordDetailViewController::showTipsUI(std::span<const ZYRReplayTip> tips) {
    if (!tipsGroupView_) return;
    for (const auto& tip : tips) tipsGroupView_->pushTipsWithType(tip.type, tip.title, tip.content, 0);
}

// Changes the picture alone; callers keep it in step with the model's play flag and the timer.
void ZYRFlightRecordDetailViewController::setPlayImage(bool playing) {
    auto button = playerPlayButton();
    if (!button) return;
    const char* name = playing ? (onPad() ? "my-flight_playerPause.png" : "my-flight_playerPause_iPhone.png")
                               : (onPad() ? "my-flight_playerPlay.png" : "my-flight_playerPlay_iPhone.png");
    button->setImage(ui::Image::named(name));
}

// The common way to stop: play flag, timer and button change together, so none is left behind. It
// serves the pause press, a Tick that ends the replay, and stopAnimation. Repeating it is
// harmless, as timerStop ignores a missing timer.
void ZYRFlightRecordDetailViewController::setPlayerPlayerNO() {
    model_.setPlay(false);
    timerStop();
    setPlayImage(false);
}

// Shows the label whose index matches and hides the others. For index 2 only speedX4_ stays
// visible; an index outside 0 to 3 would hide all four.
void ZYRFlightRecordDetailViewController::updateSpeedLabel(int speedFreq) {
    const int shown = Model::speedLabelIndex(speedFreq);
    for (int i = 0; i < 4; ++i)
        if (auto label = speedLabel(i)) label->setHidden(i != shown);
}

// The index is the power of two of the speed: 0 is X1, 1 is X2, 2 is X4 and 3 is X8.
std::shared_ptr<ui::Label> ZYRFlightRecordDetailViewController::speedLabel(int index) const {
    switch (index) {
        case 0: return speedX1_.lock();
        case 1: return speedX2_.lock();
        case 2: return speedX4_.lock();
        case 3: return speedX8_.lock();
        default: return nullptr;
    }
}

// ---------------------------------------------------------------- actions

void ZYRFlightRecordDetailViewController::selectPlayerPlayAction() {
    analytics::logEvent(kSelectPlayerPlayEvent);
    // setPlay(true) can refuse by returning false; then neither timer nor picture changes, and the
    // button keeps offering play.
    if (model_.isPlay()) {
        setPlayerPlayerNO();
    } else if (model_.setPlay(true)) {
        timerStart();
        setPlayImage(true);
    }
}

void ZYRFlightRecordDetailViewController::selectSliderAction() {
    analytics::logEvent(kSelectSliderEvent);
    auto slider = playerSlider();
    if (!slider) return;
    // Seeking returns a Tick like a timer step does, so a move of the slider can also push tips or
    // stop the player.
    applyTick(model_.selectSlider(slider->value(), replayMap_.get()));
}

void ZYRFlightRecordDetailViewController::playSpeedAction() {
    // The timer keeps its fixed interval at every speed, so a running replay needs no restart
    // here; the pace is up to the model.
    model_.changeSpeed();
    updateSpeedLabel(model_.speedFreq());
}

void ZYRFlightRecordDetailViewController::selectMyPositionAction() {
    analytics::logEvent(kSelectMyPositionEvent);
    // Returns the map to the region model_ keeps for the record; without a playable track there is
    // none worth showing.
    if (replayMap_ && model_.canPlay()) replayMap_->showRegion(model_.originalRegion());
}

void ZYRFlightRecordDetailViewController::select3DAction() { analytics::logEvent(kSelect3DEvent); }

void ZYRFlightRecordDetailViewController::refreshButtonPressedInZYRMyFlightDetailView(ZYRMyFlightDetailView&) {}

// Toggles between the full-size map and the map with its panels. Touches on controls never get
// here, because the tap delegate refuses them.
void ZYRFlightRecordDetailViewController::handleSingleTapGR(ui::GestureRecognizer& recognizer) {
    const auto& root = view();
    const ui::Point at = recognizer.locationInView(root.get());
    // Taps on the visible player's background don't toggle. In full size the player is hidden, so
    // the same spot works again and can bring the panels back.
    if (auto player = playerView(); player && !player->isHidden() && player->frame().contains(at)) return;
    // Added before the views change, so that hiding or showing them appears as one fade of the
    // whole screen.
    root->layer()->addAnimation(
        ui::Transition::make(ui::TransitionType::Fade, ui::TransitionSubtype::None, kFullSizeFadeDuration), "fade");
    if (recognizer.state() != ui::GestureState::Ended) return;
    isMapFullSize_ = !isMapFullSize_;
    // The outlets have different view types, so they are gathered as weak pointers to the common
    // base; those already gone are skipped.
    for (const auto& weak : {std::weak_ptr<ui::View>(myFlightDetailView_), playerView_, myFlightBackgroundView_,
                             std::weak_ptr<ui::View>(realtimeInfoView_)})
        if (auto v = weak.lock()) v->setHidden(isMapFullSize_);
    if (replayMap_) replayMap_->setMapControlViewHidden(isMapFullSize_);
}

void ZYRFlightRecordDetailViewController::clickShareAction() {
    ui::Rect from;
    if (auto arrow = shareArrowPoint_.lock()) from = arrow->convertRectTo(arrow->bounds(), nullptr);
    // The action set in the constructor ignores the rectangle and anchors to the arrow view
    // itself; the parameter serves an action that wants a position.
    if (shareAction_) shareAction_(Model::kShareText, screenshot(), from);
}

// Renders the whole window, not just this view. The result is null when the view isn't loaded or
// isn't in a window, and sharing then goes on with text only.
ui::ImagePtr ZYRFlightRecordDetailViewController::screenshot() const {
    if (!isViewLoaded()) return nullptr;
    auto* window = const_cast<ZYRFlightRecordDetailViewController*>(this)->view()->window();
    return window ? window->render() : nullptr;
}
