/*
 * Declares a view that stands between the user's input and a camera layer, together with the
 * delegate interface it reports to and the loaders of its setting lists. Touches and picker
 * callbacks enter through the public actions; results leave through tell(), which reaches the
 * delegate only while that object is alive. The update calls bring values the other way, so input
 * and feedback have separate entry points. Both directions share the setting objects, the press
 * flags and the timers kept at the end of the class. The outlets are weak pointers that start
 * empty, so any code using one has to allow for null.
 */
#pragma once
// The advanced exposure panel of the flight screen (camera-control bit 1,
// side element 6): ISO on a slider, the shutter on a picker, EV with
// repeating steps, the manual switch, and the more list whose rows open a
// value view each. It writes nothing: every choice goes to its delegate (the
// camera layer), whose camera values come back through the update calls.
// Laid out by "ZYRCameraAdvancedView". Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZYRWidget/VorqPickerView.h"
#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRLabel.h"
#include "camera/advanced/ZYRCameraAdvancedMoreView.h"
#include "camera/advanced/ZYRCameraMoreExtraSet.h"
#include "camera/settings/ZYRCameraSettingObject.h"
#include "flightkit/ZYRFPVMutexView.h"
#include "fnd/Data.h"
#include "fnd/RunLoop.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "ui/Gestures.h"
#include "ui/ImageView.h"
#include "ui/Slider.h"
#include "ui/Switch.h"

inline constexpr const char* kZYRCameraAdvancedSettingResource = "ZYRCameraAdvancedSettingDict";
// The settings of the "more" array of "ZYRCameraAdvancedSettingDict.plist";
// empty (with one console line) when the file is missing or damaged.
std::vector<ZYRCameraSettingObjectPtr> ZYRCameraAdvancedMoreObjects();
// The whole resource (null when missing or damaged, with one console line).
fnd::Value ZYRCameraAdvancedSettingDict();

// Declared ahead because the delegate's methods take the view by reference, while the view's own
// definition needs the delegate type first.
class ZYRCameraAdvancedView;

// Every call is pure virtual, so an implementer must supply all of them. The sending view comes
// first in each, which lets one delegate tell several panels apart. ISO and EV travel as the same
// one-byte type that updateISO and updateEV accept, but the shutter leaves as a
// CameraShutterSpeedSetting and returns as a ShutterSpeedValue, so those two can't be swapped
// without conversion.
class ZYRCameraAdvancedViewDelegate {
public:
    virtual ~ZYRCameraAdvancedViewDelegate() = default;
    virtual void advancedViewSelectISO(ZYRCameraAdvancedView& view, std::uint8_t iso) = 0;
    virtual void advancedViewSelectEV(ZYRCameraAdvancedView& view, std::uint8_t ev) = 0;
    virtual void advancedViewSelectShutter(ZYRCameraAdvancedView& view, const CameraShutterSpeedSetting& shutter) = 0;
    virtual void advancedViewSelectExposureMode(ZYRCameraAdvancedView& view, int mode) = 0;
    // Takes the same name and value pair as updateParam, so a setting is identified by its name in
    // both directions.
    virtual void advancedViewSelectParam(ZYRCameraAdvancedView& view, const std::string& name, const fnd::Value& number) = 0;
    virtual void advancedViewSelectCustomWhiteBalance(ZYRCameraAdvancedView& view, const CameraWhiteBalance& wb) = 0;
    virtual void advancedViewShowExtraMenuView(ZYRCameraAdvancedView& view, bool show) = 0;
};

class ZYRCameraAdvancedView : public ZYRFPVMutexView,
                              public ZYRCameraAdvancedMoreViewDelegate,
                              public ZYRCameraMoreExtraOwner,
                              public VorqPickerViewDelegate {
public:
    // Equal to kRepeatInterval in value but independent of it: duration() reads this one, so
    // changing the repeat pace leaves the layout animations as they are.
    static constexpr double kAnimation = 0.3;
    static constexpr double kRepeatInterval = 0.3;
    static constexpr double kSecondRefreshDelay = 2.0;
    // A zero-based position, not an exposure value: 9 is the tenth entry of a list. Adding or
    // removing entries before it would make it point at a different step.
    static constexpr unsigned kEvZeroIndex = 9;

    using ZYRFPVMutexView::ZYRFPVMutexView;
    ~ZYRCameraAdvancedView() override;
    std::string className() const override { return "ZYRCameraAdvancedView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;
    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override;

    std::shared_ptr<ZYRCameraAdvancedViewDelegate> delegate() const { return delegate_.lock(); }
    // The view doesn't keep its delegate alive, so someone else must own it. Passing an empty
    // pointer disconnects it, after which tell() does nothing.
    void setDelegate(std::weak_ptr<ZYRCameraAdvancedViewDelegate> d) { delegate_ = std::move(d); }

    // ---- Layout states
    using ZYRFPVMutexView::setIsExpanded;
    using ZYRFPVMutexView::setIsShow;
    void setIsShow(bool show, bool animated) override;
    void setIsExpanded(bool expanded, bool animated) override;
    bool isShowMore() const { return isShowMore_; }
    // The short form means no animation; call the two-argument form to have the change move.
    void setIsShowMore(bool show) { setIsShowMore(show, false); }
    void setIsShowMore(bool show, bool animated);
    bool isShowMoreExtra() const { return isShowMoreExtra_; }
    void setIsShowMoreExtra(bool show) { setIsShowMoreExtra(show, false); }
    void setIsShowMoreExtra(bool show, bool animated);
    void updateUI();

    // ---- From the camera layer
    int exposureMode() const { return exposureMode_; }
    void setExposureMode(int mode);
    void updateISO(std::uint8_t value);
    void updateEV(std::uint8_t value);
    void updateShutter(const ShutterSpeedValue& shutter);
    // Both bounds must be in the list; otherwise the picker's bounds are cleared.
    void upDateShutterBounds(const ShutterSpeedValue& low, const ShutterSpeedValue& high);
    void updateRealOsd(const CaptureRealOsd& realOsd);
    void updateVideoFormat(const fnd::Data& videoFormat);
    void updateParam(const std::string& name, const fnd::Value& number);
    // Low byte the mode, high byte the temperature.
    void updateWhiteBalance(std::uint16_t value);
    bool isVideoRecord() const { return isVideoRecord_; }
    void setIsVideoRecord(bool video);
    // The remote controller's dial menu: 0 ISO, 2 EV, anything else none.
    void changeRemoteControlParam(std::uint8_t menu);
    void highlightRemoteControlLabel();
    std::shared_ptr<ZYRLabel> currentLabel() const { return currentLabel_.lock(); }

    // ---- Settings
    // The resource's lists; tests may load a dictionary of their own.
    void initDict(const fnd::Value& root);
    // Returns a reference to the member, not a copy, so a caller that holds on to it sees any
    // later reassignment. Copy the pointer to keep the present list.
    const ZYRCameraSettingObjectPtr& isoObject() const { return isoObject_; }
    const ZYRCameraSettingObjectPtr& shutterObject() const { return shutterObject_; }
    const ZYRCameraSettingObjectPtr& evObject() const { return evObject_; }
    bool isManualSwitchOn() const { return isManualSwitchOn_; }
    void setIsManualSwitchOn(bool on);

    // ---- Displays
    void updateSlider();
    void updateISOSlider();
    void updateShutterSlider();
    void updateEvSlider();

    // ---- Actions (the layout's)
    void sliderDown(ui::Control& sender);
    void sliderUp(ui::Control& sender);
    void isoChange();
    void evChange();
    void moreButtonDown();
    void moreButtonUp();
    void moreButtonAction();
    void leftSwipeAction();
    void rightSwipeAction();
    void manualSwitchValue();
    void evAddButtonDown();
    void evSubButtonDown();
    void evAddAction();
    void evSubAction();
    void evAddCancel();
    void evSubCancel();
    void evResetAction();
    void expandedButton();
    void stopTimer();
    // Looks at settingTimer_ alone. The EV buttons keep their timers in other slots, so a held EV
    // button doesn't make this true.
    bool isRepeating() const { return settingTimer_ != nullptr; }

    // ---- From the pieces
    void advancedMoreViewPressButtonWithIndex(ZYRCameraAdvancedMoreView& view, unsigned index) override;
    void advancedMoreViewNeedTurnBack(ZYRCameraAdvancedMoreView& view) override;

    // ---- The shutter picker's delegate
    unsigned numberOfItemsInPickerView(VorqPickerView& picker) override;
    std::string pickerViewTitleForItem(VorqPickerView& picker, int item) override;
    void pickerViewDidSelectItem(VorqPickerView& picker, int item) override;
    void pickerViewBeginSelect(VorqPickerView& picker) override;
    void pickerVieweEndSelect(VorqPickerView& picker) override;

    // ---- Outlets
    std::shared_ptr<ZYRView> fastView() const { return fastView_.lock(); }
    std::shared_ptr<ZYRCameraAdvancedMoreView> moreView() const { return moreView_.lock(); }
    std::shared_ptr<ZYRView> miniView() const { return miniView_.lock(); }
    std::shared_ptr<ui::View> moreExtraContainerView() const { return moreExtraContainerView_.lock(); }
    std::shared_ptr<ui::Slider> isoSlider() const { return isoSlider_.lock(); }
    std::shared_ptr<ZYRView> shutterPickerContainer() const { return shutterPickerContainer_.lock(); }
    // The picker is held by a strong pointer, unlike the outlets around it, so this view itself
    // keeps it alive.
    const std::shared_ptr<VorqPickerView>& shutterPickerView() const { return shutterPickerView_; }
    std::shared_ptr<ZYRButton> evAddButton() const { return evAddButton_.lock(); }
    std::shared_ptr<ZYRButton> evSubButton() const { return evSubButton_.lock(); }
    std::shared_ptr<ZYRButton> evResetButton() const { return evResetButton_.lock(); }
    std::shared_ptr<ZYRLabel> isoValueLabel() const { return isoValueLabel_.lock(); }
    std::shared_ptr<ZYRLabel> evValueLabel() const { return evValueLabel_.lock(); }
    std::shared_ptr<ZYRLabel> isoDisplayLabel() const { return isoDisplayLabel_.lock(); }
    std::shared_ptr<ZYRLabel> shutterDisplayLabel() const { return shutterDisplayLabel_.lock(); }
    std::shared_ptr<ZYRLabel> evDisplayLabel() const { return evDisplayLabel_.lock(); }
    std::shared_ptr<ui::Switch> manualSwitch() const { return manualSwitch_.lock(); }
    std::shared_ptr<ZYRLabel> manualLabel() const { return manualLabel_.lock(); }
    std::shared_ptr<ui::ImageView> moreSelectView() const { return moreSelectView_.lock(); }

private:
    // A hidden panel lays out at once: nothing of it is seen moving.
    double duration() const { return isHidden() ? 0.0 : kAnimation; }
    void initView();
    void installSwipes();
    void sendISO();
    void sendShutter();
    void sendEV();
    // One timer slot serves both settings, so the flag has to carry which of them a tick is for.
    void startTimerForSlider(bool iso);
    void settingTimerAction(bool iso);
    void isoTimerSliderAction();
    void shutterTimerSliderAction();
    // EV: +1 or -1; true when the index moved.
    bool evStep(int direction);
    void evButtonDown(int direction);
    void evButtonUp(int direction, bool inside);
    // Returns the slot itself, so assigning through it replaces or clears the member. +1 picks
    // evAddTimer_; -1, and also 0, picks evSubTimer_. Separate slots let one button's repeat end
    // without touching the other's.
    std::shared_ptr<fnd::Timer>& evTimer(int direction) { return direction > 0 ? evAddTimer_ : evSubTimer_; }
    // Follows the same sign rule as evTimer, so a direction always pairs a button's flag with its
    // own timer. It is a reference too: writing to it changes the member.
    bool& evStepped(int direction) { return direction > 0 ? isEvAddAction_ : isEvSubACtion_; }
    // The more list's selected row (none: kZYRCameraNoSelectionIndex) and its clearing.
    unsigned moreSelectedIndex() const;
    void clearMoreSelection();
    // Private here but still virtual, so code holding the interface that declares it can call it,
    // while users of this class can't.
    void sendMoreParam(const std::string& name, const fnd::Value& number) override;
    void sendMoreWhiteBalance(const CameraWhiteBalance& wb) override;
    void updateShutterLimit();
    void setShutterLimit(int limit);
    void setEvResetHidden();
    void moveIsoLabelToThumb();
    template <class F>
    void tell(F&& f) {
        if (auto d = delegate()) f(*d);
    }

    std::weak_ptr<ZYRCameraAdvancedViewDelegate> delegate_;
    std::weak_ptr<ZYRView> fastView_, miniView_, shutterPickerContainer_;
    std::weak_ptr<ZYRCameraAdvancedMoreView> moreView_;
    std::weak_ptr<ui::View> moreExtraContainerView_;
    std::weak_ptr<ui::Slider> isoSlider_;
    std::weak_ptr<ZYRButton> evAddButton_, evSubButton_, evResetButton_;
    std::weak_ptr<ZYRLabel> isoValueLabel_, evValueLabel_, isoDisplayLabel_, shutterDisplayLabel_, evDisplayLabel_,
        manualLabel_;
    std::weak_ptr<ui::Switch> manualSwitch_;
    std::weak_ptr<ui::ImageView> moreSelectView_;
    std::shared_ptr<VorqPickerView> shutterPickerView_;
    std::shared_ptr<ui::SwipeGestureRecognizer> leftSwipe_, rightSwipe_;

    ZYRCameraSettingObjectPtr isoObject_, shutterObject_, evObject_;
    // Optional, so "nothing stored yet" stays distinct from a record whose fields are all zero;
    // test it before reading. The same holds for videoFormat_.
    std::optional<CaptureRealOsd> realOsd_;
    std::optional<fnd::Data> videoFormat_;
    int exposureMode_ = 0;
    bool isShowMore_ = false;
    bool isShowMoreExtra_ = false;
    bool isVideoRecord_ = false;
    bool isoSliderDown_ = false;
    bool shutterSliderDown_ = false;
    bool isManualSwitchOn_ = false;
    bool isEvAddAction_ = false;
    bool isEvSubACtion_ = false;
    std::shared_ptr<fnd::Timer> settingTimer_, evAddTimer_, evSubTimer_, secondRefreshTimer_;
    std::weak_ptr<ZYRLabel> currentLabel_;
    ui::Rect originFastFrame_, originMoreFrame_;
    ui::Size originSelfSize_;
};
