#pragma once
// The camera settings dial of the camera layer: a ring of camera settings
// with an arc of values (and a picker for sub-values), a small fast ring of
// ISO, shutter and exposure compensation, and a second interface with the
// exposure ring and its arc of scenes. It sends nothing itself: every choice
// goes to its delegate, the camera controller. Built from
// "ZYRCameraSettings.plist" and its layout resource; every view is made once
// and afterwards only turned, shown or hidden. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRStretchIntroView.h"
#include "camera/settings/ZYRCameraSettingGeometry.h"
#include "camera/settings/ZYRCameraSettingObject.h"
#include "flightkit/ZYRFPVMutexView.h"
#include "fnd/Value.h"
#include "ui/Gestures.h"
#include "ui/Label.h"
#include "ui/PickerView.h"

class ZYRCameraSettingView;

// Called only while a delegate is set.
class CameraSettingViewDelegate {
public:
    virtual ~CameraSettingViewDelegate() = default;
    // An ordinary ring item got a new device value.
    virtual void selectParam(const std::string& name, const fnd::Value& value) = 0;
    // The continuous item: photo type, count, interval.
    virtual void selectTakePhotoType(int type, const fnd::Value& numberOfRepeat, const fnd::Value& timeInterval) = 0;
    virtual void selectShutterSpeedMode(std::uint32_t mode, std::uint16_t integerPart, std::uint8_t decimalPart,
                                        bool isBottom) = 0;
    virtual void selectExposureMode(int exposureMode, int sceneMode) = 0;
    // At the start of every setMenuHidden, also when nothing changes.
    virtual void setMenuHiddenInZYRCameraSettingView(ZYRCameraSettingView& view, bool menuHidden) = 0;
};

// Posted with no object when the dial opens or closes (never on the pad).
inline constexpr const char* kZYRCameraSettingViewActivateNotification = "ZYRCameraSettingViewActivateNotification";
inline constexpr const char* kZYRCameraSettingViewInactivateNotification =
    "ZYRCameraSettingViewInactivateNotification";

class ZYRCameraSettingView : public ZYRFPVMutexView,
                             public ui::PickerViewDataSource,
                             public ui::PickerViewDelegate {
public:
    // 1 the settings interface (fast ring and settings menu), 2 the exposure interface.
    static constexpr unsigned kInterfaceSettings = 1;
    static constexpr unsigned kInterfaceExposure = 2;

    ZYRCameraSettingView();
    explicit ZYRCameraSettingView(const ui::Rect& frame);
    ~ZYRCameraSettingView() override;
    std::string className() const override { return "ZYRCameraSettingView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    // initWithCoder: the list, the views, the gestures.
    void viewDidInit() override;

    std::shared_ptr<CameraSettingViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CameraSettingViewDelegate> d) { delegate_ = std::move(d); }

    // 0 capture, 1 video; another mode re-evaluates the selected item's value arc.
    int curWorkMode() const { return curWorkMode_; }
    void setCurWorkMode(int mode);

    bool isMenuHidden() const { return menuHidden_; }
    void setMenuHidden(bool hidden);

    // The hint balloons lie from where the layout puts them to `x` (the dial's coordinates),
    // short of the panels and bars beside the dial that the pilot may be using; their text
    // wraps to that band, and a band too narrow for a hint keeps them hidden.
    void setHintsRightEdge(double x);
    bool hintsFit() const { return hintsFit_; }

    // Hiding the dial also closes its menu.
    void setHidden(bool hidden) override;
    void setHidden(bool hidden, const std::string& type, const std::string& subType, float duration);

    // The dial ignores the panel framework's re-sync.
    void updateMutexUIView() override {}
    void refreshView() {}

    // ---- The model (from the list)
    const std::vector<ZYRCameraSettingObjectPtr>& paramArray() const { return paramArray_; }
    const std::vector<ZYRCameraSettingObjectPtr>& exposureArray() const { return exposureArray_; }
    const std::vector<int>& fastList() const { return fastList_; }
    // -1 for a name that is not a ring item.
    int menuIndexForName(const std::string& name) const;
    ZYRCameraSettingObjectPtr continuousItem() const { return continuousItem_; }
    ZYRCameraSettingObjectPtr shutterItem() const { return shutterItem_; }
    ZYRCameraSettingObjectPtr sceneItem() const { return sceneItem_; }
    ZYRCameraSettingObjectPtr selectedItem() const;
    ZYRCameraSettingObjectPtr selectedExposure() const;
    const ZYRCameraSettingGeometry& geometry() const { return geometry_; }

    unsigned interfaceType() const { return interfaceType_; }
    int curSelectedParam() const { return curSelectedParam_; }
    int curSelectedExposure() const { return curSelectedExposure_; }
    // The selected exposure entry's "value" (0 without entries).
    unsigned curExposureModeType() const;
    // The enable rule for the selected item.
    bool isSelectedItemEnabled() const;

    // ---- Operations of the gestures (and the tests)
    void switchToInterface(unsigned type);
    void selectMenuIndex(int index, bool animated);
    // YES when the item's current value changed.
    bool setCurValue(unsigned valueIndex, int menuIndex);
    bool setCurScene(unsigned sceneIndex);
    void selectValueWithChange(bool changed);
    void selectSceneWithChange(bool changed);
    void selectExposureIndex(int index);
    void callbackValueSetting();
    void callbackSceneSetting();
    // The hit zone of a point in the dial's coordinates.
    ZYRCameraSettingZone viewTypeForTapPoint(ui::Point p) const;
    // The centre of every hit circle, in the dial's coordinates.
    ui::Point menuCenter() const;
    // A tap at a point of the dial.
    void handleTap(ui::Point p);
    // The settings-side drag: a state with the start point, the translation and the velocity.
    void handlePan(ui::GestureState state, ui::Point location, ui::Point translation, ui::Point velocity);
    // The scene pointer's drag (no zones, no menu).
    void handleExposurePan(ui::GestureState state, ui::Point location, ui::Point translation);

    // ---- Touches
    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override;

    // ---- Picker data source and delegate
    int numberOfComponentsInPickerView(ui::PickerView&) override { return 1; }
    int numberOfRowsInComponent(ui::PickerView&, int component) override;
    double rowHeightForComponent(ui::PickerView&, int) override { return 20; }
    double widthForComponent(ui::PickerView& p, int component) override;
    std::string titleForRow(ui::PickerView&, int, int) override { return {}; }
    std::shared_ptr<ui::View> viewForRow(ui::PickerView& p, int row, int component,
                                         std::shared_ptr<ui::View> reusing) override;
    void didSelectRow(ui::PickerView& p, int row, int component) override;

    // ---- Views (from the layout; the balloons are the dial's own)
    std::shared_ptr<ui::View> fastView() const { return fastView_.lock(); }
    std::shared_ptr<ui::View> menuView() const { return menuView_.lock(); }
    std::shared_ptr<ui::View> menuBgView() const { return menuBgView_.lock(); }
    std::shared_ptr<ui::View> menuIconView() const { return menuIconView_.lock(); }
    std::shared_ptr<ui::View> menuSelectedColorView() const { return menuSelectedColorView_.lock(); }
    std::shared_ptr<ZYRImageView> menuSelectedIconView() const { return menuSelectedIconView_.lock(); }
    std::shared_ptr<ui::View> valueView() const { return valueView_.lock(); }
    std::shared_ptr<ui::View> valueIconView() const { return valueIconView_.lock(); }
    std::shared_ptr<ui::View> valueSelectedView() const { return valueSelectedView_.lock(); }
    std::shared_ptr<ui::PickerView> valuePickerView() const { return valuePickerView_.lock(); }
    std::shared_ptr<ui::View> introView() const { return introView_.lock(); }
    std::shared_ptr<ui::View> exposureView() const { return exposureView_.lock(); }
    std::shared_ptr<ui::View> exposureSelectView() const { return exposureSelectView_.lock(); }
    std::shared_ptr<ui::View> exposureBtnView() const { return exposureBtnView_.lock(); }
    std::shared_ptr<ZYRImageView> exposureIcon() const { return exposureIcon_.lock(); }
    std::shared_ptr<ui::View> exposureValueView() const { return exposureValueView_.lock(); }
    std::shared_ptr<ui::View> exposureValueSelectView() const { return exposureValueSelectView_.lock(); }
    std::shared_ptr<ui::View> exposureIntroView() const { return exposureIntroView_.lock(); }
    std::shared_ptr<ui::Label> fastISOTitle() const { return fastISOTitle_.lock(); }
    std::shared_ptr<ui::Label> fastISOLabel() const { return fastISOLabel_.lock(); }
    std::shared_ptr<ui::Label> fastShutterLabel() const { return fastShutterLabel_.lock(); }
    std::shared_ptr<ui::Label> fastCompenstationLabel() const { return fastCompenstationLabel_.lock(); }
    std::shared_ptr<ui::View> fastCompensationIcon() const { return fastCompensationIcon_.lock(); }
    std::shared_ptr<ui::View> fastCompensationManualIcon() const { return fastCompensationManualIcon_.lock(); }
    const std::shared_ptr<ZYRStretchIntroView>& introLabelView() const { return introLabelView_; }
    const std::shared_ptr<ZYRStretchIntroView>& exposureIntroLabelView() const { return exposureIntroLabelView_; }
    // Per ring item: its icon and its value-arc container.
    const std::vector<std::shared_ptr<ZYRImageView>>& menuIcons() const { return menuIcons_; }
    const std::vector<std::shared_ptr<ui::View>>& valueContainers() const { return valueContainers_; }
    const std::shared_ptr<ui::View>& sceneContainer() const { return sceneContainer_; }
    const std::vector<std::shared_ptr<ui::Label>>& exposureLabels() const { return exposureLabels_; }
    const std::shared_ptr<ui::TapGestureRecognizer>& tapGestureRecognizer() const { return tapGestureRecognizer_; }
    const std::shared_ptr<ui::PanGestureRecognizer>& panGestureRecognizer() const { return panGestureRecognizer_; }
    const std::shared_ptr<ui::PanGestureRecognizer>& exposureGestureRecognizer() const {
        return exposureGestureRecognizer_;
    }

private:
    void initParamDict();
    void initGeometry();
    void initUI();
    void initGestures();
    void refreshValueView();
    void refreshValuePickerView();
    void refreshIntroLabelWithAnimation(bool animated);
    void refreshExposureIntroLabelWithAnimation(bool animated);
    void refreshMenuIcon(unsigned index);
    void checkISOAuto();
    void checkCompansationManual();
    void setupValueIconsWithIndex(unsigned index);
    void refreshExposureSelectViewWithAnimation(bool animated);
    void refreshExposureValueView();
    void enterMenuAnimation();
    void dismissMenuAnimation();
    void enterExposureInterface();
    void leaveExposureInterface();
    void springRingTo(float rotation);
    void postActivation(bool activate) const;
    // The text shown for a value name (a text item's word names are string keys).
    static std::string displayText(const std::string& valueName);
    // The intro of an item's value: image items their own text, text items "intro: value".
    static std::string valueIntroText(const ZYRCameraSettingObject& item, unsigned index);
    ui::Point centerOf(const ui::View& view) const;
    static float widthOf(const std::shared_ptr<ui::View>& view);

    std::weak_ptr<CameraSettingViewDelegate> delegate_;
    int curWorkMode_ = 0;
    bool menuHidden_ = true;
    bool hintsFit_ = true;
    double hintsLeft_ = 0;  // the balloons' holders' x in the layout
    unsigned interfaceType_ = kInterfaceSettings;
    int curSelectedParam_ = 0;
    int curSelectedExposure_ = 0;

    std::vector<ZYRCameraSettingObjectPtr> paramArray_;
    std::map<std::string, int> nameTable_;
    std::vector<int> fastList_;
    std::vector<ZYRCameraSettingObjectPtr> exposureArray_;
    ZYRCameraSettingObjectPtr continuousItem_, shutterItem_, sceneItem_;

    // Geometry (fixed at creation) and drag state.
    ZYRCameraSettingGeometry geometry_;
    float menuParamRadius_ = 0;
    float paramValueRadius_ = 0;
    float exposureRadius_ = 0;
    float exposureValueRadius_ = 0;
    ui::Point panStart_;
    ZYRCameraSettingZone panZone_ = ZYRCameraSettingZoneOutside;
    float startMenuViewRad_ = 0, curMenuViewRad_ = 0;
    float startValueViewRad_ = 0, curValueVewRad_ = 0;
    ui::Point exposurePanStart_;
    float startExposureValueViewRad_ = 0, curExposureValueViewRad_ = 0;

    std::weak_ptr<ui::View> fastView_, fastBgView_, fastSelectView_, fastSelectColorView_;
    std::weak_ptr<ui::Label> fastISOTitle_, fastISOLabel_, fastShutterLabel_, fastCompenstationLabel_;
    std::weak_ptr<ui::View> fastCompensationIcon_, fastCompensationManualIcon_;
    std::weak_ptr<ui::View> menuView_, menuBgView_, menuIconView_, menuSelectedView_, menuSelectedColorView_;
    std::weak_ptr<ZYRImageView> menuSelectedIconView_;
    std::weak_ptr<ui::View> valueView_, valueBgView_, valueIconView_, valueSelectedView_, valueSelectedColorView_;
    std::weak_ptr<ui::PickerView> valuePickerView_;
    std::weak_ptr<ui::View> introView_;
    std::weak_ptr<ui::View> exposureView_, exposureBgView_, exposureSelectView_, exposureBtnView_;
    std::weak_ptr<ZYRImageView> exposureIcon_;
    std::weak_ptr<ui::View> exposureValueView_, exposureValueBgView_, exposureValueIconView_,
        exposureValueSelectView_, exposureIntroView_;
    std::shared_ptr<ZYRStretchIntroView> introLabelView_, exposureIntroLabelView_;
    std::vector<std::shared_ptr<ZYRImageView>> menuIcons_;
    std::vector<std::shared_ptr<ui::View>> valueContainers_;
    std::shared_ptr<ui::View> sceneContainer_;
    std::vector<std::shared_ptr<ui::Label>> exposureLabels_;
    std::shared_ptr<ui::TapGestureRecognizer> tapGestureRecognizer_;
    std::shared_ptr<ui::PanGestureRecognizer> panGestureRecognizer_, exposureGestureRecognizer_;
};
