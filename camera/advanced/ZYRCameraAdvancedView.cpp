/*
 * Drives the exposure panel: ISO slider, shutter picker, EV buttons, manual switch and the list of
 * further settings. ISO, shutter and EV each have a setting object whose current index moves
 * either through an update call from the camera layer or through a user action, which then sends
 * the value to the delegate by tell. While a slider or the picker is held, its flag blocks redraws
 * from outside. updateUI derives the layout from the expanded and more-list flags, starting from
 * the frames that viewDidInit recorded. The value views open only beside an open more list.
 */
#include "camera/advanced/ZYRCameraAdvancedView.h"

#include <cstdio>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "analytics/Analytics.h"
#include "flightkit/ZYRVoiceManager.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/PropertyList.h"
#include "protocol/commands/NSString+ZYRPack.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/Image.h"
#include "ui/Layer.h"

namespace {

constexpr const char* kEvent = "FPV_LeftBarView_CameraAdvancedView_";
void logAdvanced(const std::string& what) { analytics::logEvent(kEvent + what); }

// The entry at `index`, or none past the list (a group switch can leave one there).
std::optional<std::int64_t> valueAt(const ZYRCameraSettingObject& o, unsigned index) {
    if (index >= o.values().size()) return std::nullopt;
    return o.values()[index];
}
std::string nameAt(const ZYRCameraSettingObject& o, unsigned index) {
    return index < o.valueNames().size() ? o.valueNames()[index] : std::string();
}

void fade(const std::shared_ptr<ui::View>& view, bool hidden, double duration) {
    if (view) ::setHidden(*view, hidden, duration, ZYRPopTransitionFade, nullptr);
}

}  // namespace

// Gives an empty value when the resource is missing, unreadable or has no dictionary at its root.
// initDict accepts that and builds its objects from empty values.
fnd::Value ZYRCameraAdvancedSettingDict() {
    const std::string path = fnd::bundle::pathForResource(kZYRCameraAdvancedSettingResource, "plist");
    auto root = path.empty() ? std::nullopt : fnd::plist::readFile(path);
    if (!root || !root->isDictionary()) {
        fnd::consoleLog("ZYRCameraAdvancedView: %@.plist missing or damaged", kZYRCameraAdvancedSettingResource);
        return {};
    }
    return *root;
}

std::vector<ZYRCameraSettingObjectPtr> ZYRCameraAdvancedMoreObjects() {
    std::vector<ZYRCameraSettingObjectPtr> out;
    const fnd::Value root = ZYRCameraAdvancedSettingDict();
    if (!root.isDictionary()) return out;
    for (const fnd::Value& item : root["more"].array()) {
        // Entries that are no dictionary or have no name are left out, so an index in the result
        // can differ from the entry's place in the plist.
        if (!item.isDictionary()) continue;
        auto setting = std::make_shared<ZYRCameraSettingObject>(item);
        if (!setting->name().empty()) out.push_back(std::move(setting));
    }
    return out;
}

// The setting and EV timers call back through a bare this, so they have to be invalidated before
// the object goes.
ZYRCameraAdvancedView::~ZYRCameraAdvancedView() {
    stopTimer();
    for (auto* t : {&evAddTimer_, &evSubTimer_, &secondRefreshTimer_})
        if (*t) (*t)->invalidate();
}

void ZYRCameraAdvancedView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYRFPVMutexView::registerOutlets(outlets);
    outlets.outlet("fastView", fastView_);
    outlets.outlet("moreView", moreView_);
    outlets.outlet("miniView", miniView_);
    outlets.outlet("moreExtraContainerView", moreExtraContainerView_);
    outlets.outlet("isoSlider", isoSlider_);
    outlets.outlet("shutterPickerContainer", shutterPickerContainer_);
    outlets.outlet("evAddButton", evAddButton_);
    outlets.outlet("evSubButton", evSubButton_);
    outlets.outlet("evResetButton", evResetButton_);
    outlets.outlet("isoValueLabel", isoValueLabel_);
    outlets.outlet("evValueLabel", evValueLabel_);
    outlets.outlet("isoDisplayLabel", isoDisplayLabel_);
    outlets.outlet("shutterDisplayLabel", shutterDisplayLabel_);
    outlets.outlet("evDisplayLabel", evDisplayLabel_);
    outlets.outlet("manualSwitch", manualSwitch_);
    outlets.outlet("manualLabel", manualLabel_);
    outlets.outlet("moreSelectView", moreSelectView_);
    // Wraps the handlers that need no sender. sliderDown and sliderUp are bound by hand, because
    // they compare the sender with the ISO slider.
    auto plain = [&](const char* name, void (ZYRCameraAdvancedView::*f)()) {
        outlets.action(name, [this, f](ui::Control&, const ui::Event*) { (this->*f)(); });
    };
    outlets.action("sliderDown:", [this](ui::Control& c, const ui::Event*) { sliderDown(c); });
    outlets.action("sliderUp:", [this](ui::Control& c, const ui::Event*) { sliderUp(c); });
    plain("isoChange:", &ZYRCameraAdvancedView::isoChange);
    plain("evChange:", &ZYRCameraAdvancedView::evChange);
    plain("moreButtonDown:", &ZYRCameraAdvancedView::moreButtonDown);
    plain("moreButtonUp:", &ZYRCameraAdvancedView::moreButtonUp);
    plain("moreButtonAction:", &ZYRCameraAdvancedView::moreButtonAction);
    outlets.action("manualSwitchUp:", [](ui::Control&, const ui::Event*) {});
    plain("manualSwitchValue:", &ZYRCameraAdvancedView::manualSwitchValue);
    plain("evAddButtonDown:", &ZYRCameraAdvancedView::evAddButtonDown);
    plain("evSubButtonDown:", &ZYRCameraAdvancedView::evSubButtonDown);
    plain("evAddAction:", &ZYRCameraAdvancedView::evAddAction);
    plain("evSubAction:", &ZYRCameraAdvancedView::evSubAction);
    plain("evAddCancel:", &ZYRCameraAdvancedView::evAddCancel);
    plain("evSubCancel:", &ZYRCameraAdvancedView::evSubCancel);
    plain("evResetAction:", &ZYRCameraAdvancedView::evResetAction);
    plain("expandedButton:", &ZYRCameraAdvancedView::expandedButton);
}

void ZYRCameraAdvancedView::viewDidInit() {
    ZYRFPVMutexView::viewDidInit();
    // Over the live picture on every frame: one cached bitmap, redrawn only when something in the panel changes.
    layer()->setShouldRasterize(true);
    setCameraControlElement(kZYRCameraControlElementAdvanced);
    setExpandedElement(kZYRExpandedElementAdvanced);
    // Comes before initView, whose picker asks for its item count and titles as soon as it is
    // reloaded and takes them from shutterObject_.
    initDict(ZYRCameraAdvancedSettingDict());
    initView();
    installSwipes();
    // These frames are what updateUI computes from, so they are taken before any of the setters
    // below can shrink or move a view.
    if (auto fast = fastView()) originFastFrame_ = frameByBounds(*fast);
    originSelfSize_ = bounds().size;
    if (auto more = moreView()) originMoreFrame_ = frameByBounds(*more);
    isManualSwitchOn_ = false;
    // The mini tab and the value views lie beside the panel.
    if (!subviews().empty()) subviews().front()->setClipsToBounds(false);
    setClipsToBounds(false);

    // The setters return early when nothing changes, so a flag is first stored as the opposite
    // where the setter has to act. Value views and panel go from true to false and are really
    // hidden. Expanded is stored as true already, so setIsExpanded(true) leaves the layout as it
    // was loaded.
    storeIsExpanded(true);
    isShowMore_ = false;
    isShowMoreExtra_ = true;
    setIsShowMoreExtra(false);
    setIsExpanded(true);
    storeIsShow(true);
    setIsShow(false);

    exposureMode_ = 4;
    setExposureMode(1);
    updateSlider();
    std::weak_ptr<ui::Responder> weak = weak_from_this();
    // Draws once more after a delay, as the ISO label's place depends on where the thumb is at the
    // time of the call. The callback tests the weak reference before it uses this.
    secondRefreshTimer_ = fnd::Timer::scheduled(kSecondRefreshDelay, false, [this, weak](fnd::Timer&) {
        if (weak.lock()) updateSlider();
    });
}

void ZYRCameraAdvancedView::initDict(const fnd::Value& root) {
    auto make = [&](const char* key) {
        // A root that is no dictionary still gives an object, so the three pointers are set in
        // either case and later code uses them without a test.
        return std::make_shared<ZYRCameraSettingObject>(root.isDictionary() ? root[key] : fnd::Value());
    };
    isoObject_ = make(kParam_Camera_ISO);
    shutterObject_ = make(kParam_Camera_ShutterSpeed);
    evObject_ = make(kParam_Camera_ExposureCompensation);
    // Starts in the middle of the list by integer division: 31 entries give index 15.
    evObject_->setCurValue(evObject_->valueNum() / 2);
    auto self = std::dynamic_pointer_cast<ZYRCameraAdvancedView>(shared_from_this());
    extras_.build(root, {self, self, self}, moreExtraContainerView().get(), false);
    if (auto list = moreView()) {
        list->setDelegate(std::weak_ptr<ZYRCameraAdvancedMoreViewDelegate>(self));
        // The list shares its objects with extras_, so after an update there a plain updateUI on
        // the list is enough to show the new icons.
        list->setObjectArray(extras_.objects());
    }
    // On the first pass from viewDidInit the picker does not exist yet and initView does the first
    // reload.
    if (shutterPickerView_) shutterPickerView_->reloadData();
}

void ZYRCameraAdvancedView::initView() {
    auto slider = isoSlider();
    if (slider) slider->setThumbImage(ui::Image::named("fpv_advanced_slider_normal_icon"), ui::ControlStateNormal);
    if (auto reset = evResetButton()) reset->layer()->setCornerRadius(5.0);
    isoSliderDown_ = false;
    shutterSliderDown_ = false;
    for (const auto& label : {shutterDisplayLabel(), isoDisplayLabel(), evDisplayLabel(), isoValueLabel(), evValueLabel()})
        if (label) setFontByCustom(*label, ZYRCustomFontDemi);
    auto container = shutterPickerContainer();
    // Without the container no picker is made; shutterPickerView_ stays null, and the code that
    // uses it tests for that.
    if (!container) return;
    shutterPickerView_ = VorqPickerView::create(container->bounds());
    shutterPickerView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    shutterPickerView_->setDelegate(std::dynamic_pointer_cast<ZYRCameraAdvancedView>(shared_from_this()));
    shutterPickerView_->setHighlightedTextColor(ui::Color::white());
    shutterPickerView_->setTextColor(ui::Color::white().withAlpha(0.6));
    shutterPickerView_->setFont(UIFontZYRUIKit::fontWithCustom(ZYRCustomFontDemi, 15));
    shutterPickerView_->setHighlightedFont(UIFontZYRUIKit::fontWithCustom(ZYRCustomFontDemi, 17));
    shutterPickerView_->setInteritemSpacing(10);
    container->addSubview(shutterPickerView_);
    // Last, since the picker gets its item count and titles from the delegate set above.
    shutterPickerView_->reloadData();
}

void ZYRCameraAdvancedView::installSwipes() {
    auto swipe = [this](unsigned direction, void (ZYRCameraAdvancedView::*action)()) {
        auto g = std::make_shared<ui::SwipeGestureRecognizer>();
        // The recognizers live in this view's list, so `this` outlives their actions.
        g->addTarget([this, action](ui::GestureRecognizer&) { (this->*action)(); });
        g->direction = direction;
        addGestureRecognizer(g);
        return g;
    };
    leftSwipe_ = swipe(ui::SwipeDirectionLeft, &ZYRCameraAdvancedView::leftSwipeAction);
    rightSwipe_ = swipe(ui::SwipeDirectionRight, &ZYRCameraAdvancedView::rightSwipeAction);
}

// ---------------------------------------------------------------- layout states

void ZYRCameraAdvancedView::setIsShow(bool show, bool animated) {
    if (show == isShow()) return;
    ZYRFPVMutexView::setIsShow(show, animated);
    ::setHidden(*this, !show, animated ? kAnimation : 0.0, ZYRPopTransitionLeft, nullptr);
}

void ZYRCameraAdvancedView::setIsExpanded(bool expanded, bool animated) {
    if (expanded == isExpanded()) return;
    ZYRFPVMutexView::setIsExpanded(expanded, animated);
    // Collapsing also closes the more list. The flag is cleared directly and not through
    // setIsShowMore, so the layout is computed once, and updateUI then hides the value views as
    // well.
    if (!expanded) {
        isShowMore_ = false;
        clearMoreSelection();
    }
    updateUI();
}

void ZYRCameraAdvancedView::setIsShowMore(bool show, bool animated) {
    if (show == isShowMore_) return;
    // Stored before setIsExpanded, so that the layout pass inside that call already places the
    // more list.
    isShowMore_ = show;
    if (show) setIsExpanded(true, animated);
    else clearMoreSelection();
    updateUI();
}

void ZYRCameraAdvancedView::setIsShowMoreExtra(bool show, bool animated) {
    // Value views may open only beside an open more list in an expanded panel; hiding them is
    // allowed in any state.
    if (show && !(isExpanded() && isShowMore_)) return;
    if (show == isShowMoreExtra_) return;
    isShowMoreExtra_ = show;
    // updateUI reopens the value views whenever a row is marked, so the mark has to go together
    // with them.
    if (!show) clearMoreSelection();
    if (auto container = moreExtraContainerView())
        ::setHidden(*container, !show, animated ? kAnimation : 0.0, ZYRPopTransitionLeft, nullptr);
    tell([&](ZYRCameraAdvancedViewDelegate& d) { d.advancedViewShowExtraMenuView(*this, show); });
}

void ZYRCameraAdvancedView::updateUI() {
    const double d = duration();
    ui::Size selfSize = originSelfSize_;
    ui::Rect fastFrame = originFastFrame_;
    const bool expanded = isExpanded();
    // Collapsed, the panel and the fast view shrink to zero width and keep their height, while the
    // mini tab fades in to offer a way back.
    if (!expanded) {
        selfSize.width = 0;
        fastFrame.size.width = 0;
    }
    fade(shutterPickerContainer(), !expanded, d);
    fade(manualSwitch(), !expanded, d);
    fade(miniView(), expanded, d);
    ui::Rect moreFrame = originMoreFrame_;
    // The more list takes the fast view's place, and the fast view moves up by its own height: 300
    // points high, it goes to y = -300. Otherwise both go back to their recorded frames.
    if (isShowMore_) {
        moreFrame = originFastFrame_;
        fastFrame.origin.y = -fastFrame.size.height;
        if (moreSelectedIndex() != kZYRCameraNoSelectionIndex) setIsShowMoreExtra(true, d > 0);
    } else {
        setIsShowMoreExtra(false, d > 0);
    }
    auto fast = fastView();
    auto more = moreView();
    if (d > 0) {
        animateSizeTo(*this, selfSize, d);
        if (fast) animateFrameByBoundsTo(*fast, fastFrame, d);
        if (more) animateFrameByBoundsTo(*more, moreFrame, d);
        return;
    }
    // An animation still running would overwrite the sizes and positions set directly below, so
    // each one is removed by its key first.
    removeAnimation(kZYRPopKeySize);
    setBounds({bounds().origin, selfSize});
    for (const std::shared_ptr<ui::View>& v : {std::shared_ptr<ui::View>(fast), std::shared_ptr<ui::View>(more)}) {
        if (!v) continue;
        v->removeAnimation(kZYRPopKeyBounds);
        v->removeAnimation(kZYRPopKeyPosition);
    }
    if (fast) setFrameByBounds(*fast, fastFrame);
    if (more) setFrameByBounds(*more, moreFrame);
}

// ---------------------------------------------------------------- exposure mode

void ZYRCameraAdvancedView::setExposureMode(int mode) {
    // Going to mode 2 or 4 from any other mode expands the panel, while a switch between 2 and 4
    // leaves the layout alone. A mode other than 1, 2 and 4 changes nothing.
    const bool wasAdvanced = exposureMode_ == 2 || exposureMode_ == 4;
    if (!wasAdvanced && (mode == 2 || mode == 4)) setIsExpanded(true, true);
    auto slider = isoSlider();
    // Modes 1 and 2 lock the ISO slider and offer the EV buttons; mode 4 does the reverse. The
    // mode is stored first, because setEvResetHidden and updateSlider read it.
    if (mode == 1 || mode == 2) {
        exposureMode_ = mode;
        if (slider) {
            setCustomEnable(*slider, false);
            slider->setThumbImage(ui::Image::named("fpv_advanced_slider_disable_icon"), ui::ControlStateNormal);
            slider->setMinimumTrackTintColor(ui::Color::lightGray());
        }
        fade(evAddButton(), false, 0);
        fade(evSubButton(), false, 0);
        if (auto l = evValueLabel()) l->setAlpha(1.0);
        if (auto l = isoValueLabel()) l->setAlpha(0.5);
        setEvResetHidden();
        updateSlider();
        setIsManualSwitchOn(false);
    } else if (mode == 4) {
        exposureMode_ = mode;
        if (slider) {
            setCustomEnable(*slider, true);
            slider->setThumbImage(ui::Image::named("fpv_advanced_slider_normal_icon"), ui::ControlStateNormal);
            slider->setMinimumTrackTintColor(UIColorZYRUIKit::zyrBrilliantBlueColor());
        }
        fade(evAddButton(), true, 0);
        fade(evSubButton(), true, 0);
        if (auto l = evValueLabel()) l->setAlpha(0.5);
        if (auto l = isoValueLabel()) l->setAlpha(1.0);
        fade(evResetButton(), true, duration());
        updateSlider();
        setIsManualSwitchOn(true);
    }
}

void ZYRCameraAdvancedView::setIsManualSwitchOn(bool on) {
    if (on == isManualSwitchOn_) return;
    // Stored before setOn: should the switch report this change, manualSwitchValue finds the same
    // state and sends nothing back.
    isManualSwitchOn_ = on;
    if (auto s = manualSwitch()) s->setOn(on, !isHidden());
}

void ZYRCameraAdvancedView::manualSwitchValue() {
    auto s = manualSwitch();
    if (!s) return;
    const bool on = s->isOn();
    logAdvanced(on ? "Button_ManualSwitchON" : "Button_ManualSwitchOFF");
    if (on == isManualSwitchOn_) return;
    isManualSwitchOn_ = on;
    // Only asks for the mode, 4 for on and 2 for off. exposureMode_ and the controls change when
    // setExposureMode is called.
    tell([&](ZYRCameraAdvancedViewDelegate& d) { d.advancedViewSelectExposureMode(*this, on ? 4 : 2); });
}

// ---------------------------------------------------------------- displays

void ZYRCameraAdvancedView::updateSlider() {
    updateISOSlider();
    updateShutterSlider();
    updateEvSlider();
}

void ZYRCameraAdvancedView::moveIsoLabelToThumb() {
    auto slider = isoSlider();
    auto label = isoValueLabel();
    if (!slider || !label) return;
    // The thumb's centre is taken as a point in the slider's superview and converted to the
    // label's, since the two may have different parents. Only x is used, so the label keeps its
    // height.
    const ui::Point thumb = UISliderZYRUIKit::centerByThumb(*slider);
    const ui::Point inLabelParent =
        label->superview() ? slider->superview()->convertPointTo(thumb, label->superview().get()) : thumb;
    label->setCenter({inLabelParent.x, label->center().y});
}

void ZYRCameraAdvancedView::updateISOSlider() {
    auto slider = isoSlider();
    std::string text;
    // Here the number comes from the latest capture record and not from the chosen list entry. The
    // slider shows it as a plain fraction: 800 gives 800 / 1600 = 0.5 for photos and 800 / 3200 =
    // 0.25 for video. Without a record the text is N/A and the thumb sits in the middle.
    if (exposureMode_ == 1 || exposureMode_ == 2) {
        if (realOsd_) {
            const unsigned iso = realOsd_->iso;
            char buf[16];
            std::snprintf(buf, sizeof buf, "%d", static_cast<int>(iso));
            text = buf;
            if (slider) slider->setValue(iso / (isVideoRecord_ ? 3200.0 : 1600.0), true);
        } else {
            text = "N/A";
            if (slider) slider->setValue(0.5, false);
        }
    } else if (exposureMode_ == 4) {
        // The thumb is under the finger, so neither it nor the label may move now; sliderUp
        // redraws them after the release.
        if (isoSliderDown_) return;
        if (slider) slider->setValue(isoObject_->currentPercent(), false);
        text = isoObject_->curValueName();
    } else {
        return;
    }
    moveIsoLabelToThumb();
    if (auto l = isoValueLabel()) l->setText(text);
    if (auto l = isoDisplayLabel()) l->setText(text);
}

void ZYRCameraAdvancedView::updateShutterSlider() {
    if (shutterSliderDown_) return;
    // An index past the list selects nothing in the picker, while the label is still set from the
    // object's current name.
    if (shutterPickerView_ && shutterObject_->curValue() < shutterObject_->valueNum()) {
        // Selected without telling the delegate (not animated), so the camera's value is the one drawn highlighted.
        shutterPickerView_->layoutIfNeeded();
        shutterPickerView_->selectItem(shutterObject_->curValue(), false);
    }
    if (auto l = shutterDisplayLabel()) l->setText(shutterObject_->curValueName());
}

void ZYRCameraAdvancedView::updateEvSlider() {
    std::string text;
    // In mode 4 the text is the compensation from the capture record, or 0 before the first one.
    // In the other modes it is the name of the chosen entry.
    if (exposureMode_ == 4) {
        text = realOsd_ ? stringWithExposureCompensation(realOsd_->exposureCompensation) : "0";
    } else {
        text = evObject_->curValueName();
        setEvResetHidden();
    }
    if (auto l = evValueLabel()) l->setText(text);
    if (auto l = evDisplayLabel()) l->setText(text);
}

void ZYRCameraAdvancedView::setEvResetHidden() {
    // There is nothing to reset at the zero entry, and mode 4 does not let EV be changed. The test
    // against isHidden below keeps each redraw from starting the fade again.
    const bool hidden = exposureMode_ == 4 || evObject_->curValue() == kEvZeroIndex;
    auto reset = evResetButton();
    if (reset && reset->isHidden() != hidden) fade(reset, hidden, duration());
}

// ---------------------------------------------------------------- from the camera layer

void ZYRCameraAdvancedView::updateISO(std::uint8_t value) {
    const unsigned before = isoObject_->curValue();
    isoObject_->setCurValueWithNumber(fnd::Value(static_cast<int>(value)));
    // A report that leaves the index where it was causes no redraw; updateEV and updateShutter do
    // the same.
    if (isoObject_->curValue() != before) updateISOSlider();
}

void ZYRCameraAdvancedView::updateEV(std::uint8_t value) {
    const unsigned before = evObject_->curValue();
    evObject_->setCurValueWithNumber(fnd::Value(static_cast<int>(value)));
    if (evObject_->curValue() != before) updateEvSlider();
}

void ZYRCameraAdvancedView::updateShutter(const ShutterSpeedValue& shutter) {
    const unsigned before = shutterObject_->curValue();
    // The shutter list holds each speed packed into one number, so the record is packed before it
    // is looked up. sendShutter unpacks the number again.
    shutterObject_->setCurValueWithNumber(fnd::Value(static_cast<long long>(numberWithShutterSpeed(shutter))));
    if (shutterObject_->curValue() != before) updateShutterSlider();
}

void ZYRCameraAdvancedView::upDateShutterBounds(const ShutterSpeedValue& low, const ShutterSpeedValue& high) {
    // The list holds packed numbers: the raw records never match.
    int lower = shutterObject_->findIndexWithValue(fnd::Value(static_cast<long long>(numberWithShutterSpeed(low))));
    int higher = shutterObject_->findIndexWithValue(fnd::Value(static_cast<long long>(numberWithShutterSpeed(high))));
    // If either end is not in the list, both bounds become 0, so that -1 never reaches the picker.
    if (lower < 0 || higher < 0) lower = higher = 0;
    if (!shutterPickerView_) return;
    shutterPickerView_->setLowerBound(lower);
    shutterPickerView_->setHigherBound(higher);
}

void ZYRCameraAdvancedView::updateRealOsd(const CaptureRealOsd& realOsd) {
    realOsd_ = realOsd;
    updateSlider();
}

void ZYRCameraAdvancedView::updateVideoFormat(const fnd::Data& videoFormat) {
    videoFormat_ = videoFormat;
    // The format is stored in photo mode too but has no effect there; setIsVideoRecord applies it
    // when video starts.
    if (isVideoRecord_) updateShutterLimit();
}

void ZYRCameraAdvancedView::setIsVideoRecord(bool video) {
    isVideoRecord_ = video;
    updateShutterLimit();
    // The limit is the last allowed index, not a count: with 8 entries video may go up to index 7
    // and photos up to 6.
    const int isoValues = static_cast<int>(isoObject_->valueNum());
    // The last ISO entry is for video only.
    isoObject_->setMaxValueNum(video ? isoValues - 1 : isoValues - 2);
    updateISOSlider();
}

void ZYRCameraAdvancedView::updateShutterLimit() {
    // For video the format decides how far the list goes, and until a format is known the old
    // limit stays. Photos may use the whole list, so the limit is its last index.
    if (isVideoRecord_) {
        if (videoFormat_) setShutterLimit(shutterObject_->maxValueNumWithVideoFormat(*videoFormat_));
    } else {
        setShutterLimit(static_cast<int>(shutterObject_->valueNum()) - 1);
    }
}

void ZYRCameraAdvancedView::setShutterLimit(int limit) {
    if (limit == shutterObject_->maxValueNum()) return;
    shutterObject_->setMaxValueNum(limit);
    // The item count depends on the limit, so the picker is reloaded before updateShutterSlider
    // selects the current entry in it again.
    if (shutterPickerView_) shutterPickerView_->reloadData();
    updateShutterSlider();
}

void ZYRCameraAdvancedView::changeRemoteControlParam(std::uint8_t menu) {
    // Menu 0 stands for ISO and 2 for EV. Any other number gives no label, which only takes the
    // highlight off the current one.
    std::shared_ptr<ZYRLabel> label = menu == 0 ? isoValueLabel() : menu == 2 ? evValueLabel() : nullptr;
    auto current = currentLabel();
    if (label == current) return;
    if (current) {
        // Puts the old label back to normal size, as it may still be enlarged by an unfinished
        // highlight.
        animateScaleTo(*current, {1.0, 1.0}, kAnimation);
        current->setTextColor(ui::Color::white());
    }
    currentLabel_ = label;
    if (label) label->setTextColor(UIColorZYRUIKit::zyrBrilliantBlueColor());
    highlightRemoteControlLabel();
}

void ZYRCameraAdvancedView::highlightRemoteControlLabel() {
    auto label = currentLabel();
    if (!label) return;
    // Held weakly, because the completion can run after the label is gone. The label grows to 1.2
    // and shrinks back only when that animation ran to its end, so an interrupted one starts
    // nothing more.
    std::weak_ptr<ZYRLabel> weak = label;
    animateScaleTo(*label, {1.2, 1.2}, kAnimation, [weak](bool finished) {
        auto l = weak.lock();
        if (finished && l) animateScaleTo(*l, {1.0, 1.0}, kAnimation);
    });
}

// ---------------------------------------------------------------- ISO and shutter

void ZYRCameraAdvancedView::sliderDown(ui::Control& sender) {
    logAdvanced("Button_SliderDown");
    // Any sender other than the ISO slider is treated as the shutter control.
    const bool iso = &sender == isoSlider().get();
    if (iso) isoSliderDown_ = true;
    startTimerForSlider(iso);
}

void ZYRCameraAdvancedView::startTimerForSlider(bool iso) {
    // Both controls share settingTimer_, so the old timer is stopped first and at most one is
    // running.
    stopTimer();
    settingTimer_ = fnd::Timer::scheduled(kRepeatInterval, true, [this, iso](fnd::Timer&) { settingTimerAction(iso); });
}

void ZYRCameraAdvancedView::stopTimer() {
    if (settingTimer_) settingTimer_->invalidate();
    settingTimer_.reset();
}

void ZYRCameraAdvancedView::settingTimerAction(bool iso) {
    if (iso) isoTimerSliderAction();
    else shutterTimerSliderAction();
}

void ZYRCameraAdvancedView::isoTimerSliderAction() {
    auto slider = isoSlider();
    if (!slider) return;
    const unsigned index = isoObject_->indexWithPercent(static_cast<float>(slider->value()));
    // Only a new index within the list is stored and sent, so a held slider that rests on one
    // entry sends nothing.
    if (index == isoObject_->curValue() || index >= isoObject_->valueNum()) return;
    isoObject_->setCurValue(index);
    sendISO();
}

void ZYRCameraAdvancedView::shutterTimerSliderAction() {
    if (!shutterPickerView_) return;
    const unsigned index = shutterPickerView_->selectedItem();
    // The picker's own callback may have stored and sent this item already; the comparison keeps
    // it from going out twice.
    if (index == shutterObject_->curValue() || index >= shutterObject_->valueNum()) return;
    shutterObject_->setCurValue(index);
    sendShutter();
}

void ZYRCameraAdvancedView::sliderUp(ui::Control& sender) {
    logAdvanced("Button_SliderUp");
    stopTimer();
    auto slider = isoSlider();
    if (slider && &sender == slider.get()) {
        // Catches a movement made after the last tick, which would be lost now that the timer has
        // stopped.
        const unsigned index = isoObject_->indexWithPercent(static_cast<float>(slider->value()));
        if (index != isoObject_->curValue() && index < isoObject_->valueNum()) {
            isoObject_->setCurValue(index);
            sendISO();
        }
    }
    // Cleared before updateSlider, which in mode 4 skips the ISO part while the flag is set. That
    // redraw also moves the thumb from where it was let go to the place of the chosen entry.
    isoSliderDown_ = false;
    updateSlider();
}

void ZYRCameraAdvancedView::isoChange() {
    logAdvanced("Button_ISOChange");
    auto slider = isoSlider();
    auto label = isoValueLabel();
    if (!slider || !label) return;
    moveIsoLabelToThumb();
    // Previews the name under the thumb. The setting object itself is changed by the timer and by
    // sliderUp, not here.
    const std::string name = nameAt(*isoObject_, isoObject_->indexWithPercent(static_cast<float>(slider->value())));
    if (name.empty() || label->text() == name) return;
    // The click plays only when the name changes while the slider is held, so a movement without a
    // finger stays silent.
    if (isoSliderDown_) ZYRVoiceManager::playVoice("click.mp3");
    label->setText(name);
}

void ZYRCameraAdvancedView::evChange() { logAdvanced("Button_evChange"); }

void ZYRCameraAdvancedView::sendISO() {
    // The delegate gets the entry's value and not its index; an index past the list sends nothing.
    // sendShutter and sendEV follow the same rule.
    const auto v = valueAt(*isoObject_, isoObject_->curValue());
    if (!v) return;
    tell([&](ZYRCameraAdvancedViewDelegate& d) { d.advancedViewSelectISO(*this, static_cast<std::uint8_t>(*v)); });
}

void ZYRCameraAdvancedView::sendShutter() {
    const auto v = valueAt(*shutterObject_, shutterObject_->curValue());
    if (!v) return;
    const CameraShutterSpeedSetting record{1, shutterSpeedValue(static_cast<std::uint32_t>(*v))};
    tell([&](ZYRCameraAdvancedViewDelegate& d) { d.advancedViewSelectShutter(*this, record); });
}

void ZYRCameraAdvancedView::sendEV() {
    const auto v = valueAt(*evObject_, evObject_->curValue());
    if (!v) return;
    tell([&](ZYRCameraAdvancedViewDelegate& d) { d.advancedViewSelectEV(*this, static_cast<std::uint8_t>(*v)); });
}

unsigned ZYRCameraAdvancedView::numberOfItemsInPickerView(VorqPickerView&) {
    // The limit is the last index, so 20 gives 21 items. Without a shutter object, or with a
    // negative limit, the picker is empty.
    const int max = shutterObject_ ? shutterObject_->maxValueNum() : -1;
    return max < 0 ? 0u : static_cast<unsigned>(max) + 1;
}

std::string ZYRCameraAdvancedView::pickerViewTitleForItem(VorqPickerView&, int item) {
    return item < 0 || !shutterObject_ ? std::string() : nameAt(*shutterObject_, static_cast<unsigned>(item));
}

void ZYRCameraAdvancedView::pickerViewDidSelectItem(VorqPickerView&, int item) {
    logAdvanced("Picker_ShutterValue");
    if (item < 0 || static_cast<unsigned>(item) == shutterObject_->curValue() ||
        static_cast<unsigned>(item) >= shutterObject_->valueNum())
        return;
    // Stored before sending, because sendShutter reads the value at the current index.
    shutterObject_->setCurValue(static_cast<unsigned>(item));
    sendShutter();
}

// Between begin and end updateShutterSlider returns early, so a value from the camera cannot turn
// the wheel under the finger.
void ZYRCameraAdvancedView::pickerViewBeginSelect(VorqPickerView&) { shutterSliderDown_ = true; }
void ZYRCameraAdvancedView::pickerVieweEndSelect(VorqPickerView&) { shutterSliderDown_ = false; }

// ---------------------------------------------------------------- EV

bool ZYRCameraAdvancedView::evStep(int direction) {
    const unsigned index = evObject_->curValue();
    // With 7 entries, index 6 cannot go up and index 0 cannot go down. An index past the list is
    // refused in both directions.
    if (direction > 0 ? index + 1 >= evObject_->valueNum() : (index == 0 || index >= evObject_->valueNum())) return false;
    // Tells evButtonUp that this press has already made a step; each direction has its own flag.
    evStepped(direction) = true;
    evObject_->setCurValue(direction > 0 ? index + 1 : index - 1);
    updateEvSlider();
    sendEV();
    ZYRVoiceManager::playVoice("click.mp3");
    return true;
}

void ZYRCameraAdvancedView::evButtonDown(int direction) {
    // A press begins without a step. The first one comes from the timer after one interval, or
    // from evButtonUp when the finger is lifted sooner.
    evStepped(direction) = false;
    auto& timer = evTimer(direction);
    // A timer still running for this direction is kept, since overwriting it would leave it
    // ticking with no way to stop it.
    if (timer) return;
    timer = fnd::Timer::scheduled(kRepeatInterval, true, [this, direction](fnd::Timer&) { evStep(direction); });
}

void ZYRCameraAdvancedView::evButtonUp(int direction, bool inside) {
    // A short tap ends before the first tick, so its one step is made here. After a hold that
    // stepped three times the release adds nothing, and a cancelled press makes no step of its
    // own.
    if (inside && !evStepped(direction)) evStep(direction);
    auto& timer = evTimer(direction);
    if (timer) timer->invalidate();
    timer.reset();
}

void ZYRCameraAdvancedView::evAddButtonDown() {
    logAdvanced("Button_EvAddButtonDown");
    evButtonDown(+1);
}
void ZYRCameraAdvancedView::evSubButtonDown() {
    logAdvanced("Button_EvSubButtonDown");
    evButtonDown(-1);
}
void ZYRCameraAdvancedView::evAddAction() {
    logAdvanced("Button_EvAdd");
    evButtonUp(+1, true);
}
void ZYRCameraAdvancedView::evSubAction() {
    logAdvanced("Button_EvSub");
    evButtonUp(-1, true);
}
void ZYRCameraAdvancedView::evAddCancel() {
    logAdvanced("Button_EvAddCancel");
    evButtonUp(+1, false);
}
void ZYRCameraAdvancedView::evSubCancel() {
    logAdvanced("Button_EvSubCancel");
    evButtonUp(-1, false);
}

void ZYRCameraAdvancedView::evResetAction() {
    logAdvanced("Button_EvReset");
    // Already at zero, so nothing is sent and no sound is played.
    if (evObject_->curValue() == kEvZeroIndex) return;
    evObject_->setCurValue(kEvZeroIndex);
    updateEvSlider();
    sendEV();
    ZYRVoiceManager::playVoice("click.wav");
}

// ---------------------------------------------------------------- more list, swipes

void ZYRCameraAdvancedView::moreButtonDown() {
    // The mark shows only while the button is pressed; opening the list is left to
    // moreButtonAction.
    if (auto v = moreSelectView()) v->setHidden(false);
}
void ZYRCameraAdvancedView::moreButtonUp() {
    logAdvanced("Button_MoreButtonUp");
    if (auto v = moreSelectView()) v->setHidden(true);
}
void ZYRCameraAdvancedView::moreButtonAction() {
    logAdvanced("Button_MoreButton");
    setIsShowMore(true, true);
}
void ZYRCameraAdvancedView::leftSwipeAction() {
    logAdvanced("SwipeGesture_LeftSwipe");
    // A left swipe collapses the panel only while the more list is open, and setIsExpanded closes
    // that list with it.
    if (isShowMore_) setIsExpanded(false, true);
}
void ZYRCameraAdvancedView::rightSwipeAction() {
    logAdvanced("SwipeGesture_RightSwipe");
    setIsExpanded(true, true);
}
void ZYRCameraAdvancedView::expandedButton() { setIsExpanded(true, true); }

// ---------------------------------------------------------------- touches outside

std::shared_ptr<ui::View> ZYRCameraAdvancedView::hitTest(ui::Point p, const ui::Event* event) {
    // The value views and the mini tab lie beside the panel, where the normal hit test does not
    // reach, so they are tried by hand below.
    if (auto hit = ZYRFPVMutexView::hitTest(p, event)) return hit;
    if (!isShow() || isHidden()) return nullptr;
    if (isShowMoreExtra_) {
        if (auto container = moreExtraContainerView()) {
            // The point is taken to the container's superview, and subtracting the frame's origin
            // gives the container's own coordinates: x 230 with the frame at 200 becomes 30. The
            // mini tab below is handled the same way.
            const ui::Point q = container->superview() ? convertPointTo(p, container->superview().get()) : p;
            const ui::Rect f = container->frame();
            auto hit = container->hitTest({q.x - f.x(), q.y - f.y()}, event);
            // A touch on something inside the container goes there. Any other touch that gets here
            // closes the value views, so this test changes state. One on the bare container is
            // still returned, which keeps it from reaching what lies behind.
            if (hit && hit != container) return hit;
            setIsShowMoreExtra(false, true);
            if (hit) return hit;
        }
    }
    // Collapsed, the panel has no width left, so the mini tab has to be asked directly.
    if (!isExpanded()) {
        if (auto mini = miniView()) {
            const ui::Point q = mini->superview() ? convertPointTo(p, mini->superview().get()) : p;
            const ui::Rect f = mini->frame();
            return mini->hitTest({q.x - f.x(), q.y - f.y()}, event);
        }
    }
    return nullptr;
}

unsigned ZYRCameraAdvancedView::moreSelectedIndex() const {
    auto list = moreView();
    // A missing list reads as no selection, so updateUI opens no value view for it.
    return list ? list->selectedIndex() : kZYRCameraNoSelectionIndex;
}

void ZYRCameraAdvancedView::clearMoreSelection() {
    if (auto list = moreView()) list->setSelectedIndex(kZYRCameraNoSelectionIndex);
}

void ZYRCameraAdvancedView::updateParam(const std::string& name, const fnd::Value& number) {
    // When extras_ returns false, the list's icons are not redrawn.
    if (!extras_.updateParam(name, number)) return;
    if (auto list = moreView()) list->updateUI();
}

void ZYRCameraAdvancedView::updateWhiteBalance(std::uint16_t value) {
    // The low byte goes into the first field and the high byte into the second: 0x3806 gives 6 and
    // 0x38, which is 56.
    const CameraWhiteBalance wb{static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
    if (!extras_.updateWhiteBalance(wb)) return;
    if (auto list = moreView()) list->updateUI();
}

// ---------------------------------------------------------------- the more list and its value views

void ZYRCameraAdvancedView::advancedMoreViewPressButtonWithIndex(ZYRCameraAdvancedMoreView& list, unsigned index) {
    // pressRow decides whether the value views open or close. Even when it says open,
    // setIsShowMoreExtra refuses unless the panel is expanded with the list showing.
    setIsShowMoreExtra(pressRow(list, index), true);
}

void ZYRCameraAdvancedView::advancedMoreViewNeedTurnBack(ZYRCameraAdvancedMoreView&) { setIsShowMore(false, true); }

void ZYRCameraAdvancedView::sendMoreParam(const std::string& name, const fnd::Value& number) {
    // Only passes the choice on by name; the row icons are redrawn when updateParam brings a value
    // in.
    tell([&](ZYRCameraAdvancedViewDelegate& d) { d.advancedViewSelectParam(*this, name, number); });
}

void ZYRCameraAdvancedView::sendMoreWhiteBalance(const CameraWhiteBalance& wb) {
    tell([&](ZYRCameraAdvancedViewDelegate& d) { d.advancedViewSelectCustomWhiteBalance(*this, wb); });
}
