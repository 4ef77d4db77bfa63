/*
 * Runs a ring menu of camera settings with a value arc and a sub-value picker for the selected
 * item, plus a second interface that picks an exposure mode and, where there is one, a scene. A
 * property list is read into setting objects, whose counts set the geometry by which icons, labels
 * and touches are placed. Taps and drags are sorted into zones, turned into an index and stored in
 * the setting object; the views are then refreshed from that object and the delegate is told the
 * device value. What is visible follows from the interface type, the menu flag and whether the
 * selected item is enabled, so these are changed before any refresh runs.
 */
#include "camera/settings/ZYRCameraSettingView.h"

#include <cmath>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/NotificationCenter.h"
#include "fnd/PropertyList.h"
#include "fnd/ThreadCheck.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/Strings.h"

using namespace ZYRCameraSettingAngles;

namespace {

constexpr const char* kCameraSettingsResource = "ZYRCameraSettings";
constexpr const char* kContinuousName = kParam_Camera_Continuous;
constexpr const char* kShutterName = kParam_Camera_ShutterSpeed;
constexpr const char* kSceneName = kParam_Camera_SceneMode;
constexpr const char* kFastISOAutoKey = "camera_setting_fast_iso_auto";
constexpr const char* kFastISOKey = "camera_setting_fast_iso";
constexpr double kPopSeconds = 0.3;
constexpr float kIntroSeconds = 0.3f;
// The narrowest band a hint is shown in, and what its balloon's ends take of it.
constexpr double kMinHintBand = 120;
// Taken off the band to get the text width: the narrowest band, 120, leaves 96 for the text.
constexpr double kHintBalloonEnds = 24;
// A release carries the finger on by this much of its velocity.
constexpr double kReleaseVelocitySeconds = 0.08;
// The opening spring starts from this scale and the closing one ends at it; the value arc has its
// own pair below.
constexpr float kMenuClosedScale = 0.6f;
constexpr float kValueClosedScale = 0.5f;
constexpr float kSceneHiddenScale = 0.3f;
constexpr float kMenuSpringBounciness = 12;
constexpr float kMenuSpringSpeed = 12;
// High byte of a continuous-shooting value. For this type the delegate gets the interval chosen in
// the picker instead of the low byte.
constexpr std::uint8_t kContinuousTimeLapse = 6;

// "disableDict" keys.
int workModeForKey(const std::string& key) {
    // The result is compared with curWorkMode_ when an item is looked up as enabled. An unknown
    // key gives -1 and initParamDict() skips its whole branch.
    if (key == "Capture") return 0;
    if (key == "Video") return 1;
    return -1;
}
int exposureCodeForKey(const std::string& key) {
    // These codes have to equal the "value" of the matching exposure entries, because
    // curExposureModeType() passes that value to the same table that setEnable() fills with these.
    // "M" under "Video" is stored as mode 4, work mode 1.
    if (key == "P") return 1;
    if (key == "S") return 2;
    if (key == "M") return 4;
    if (key == "SCN") return 6;
    return -1;
}

void show(const std::shared_ptr<ui::View>& view, bool shown, ZYRPopTransitionType type) {
    // Accepts null, so callers can pass an outlet that was not bound without testing it first.
    if (view) ::setHidden(*view, !shown, type);
}

ui::Point onRing(ui::Point c, float ringRad, float radius) {
    // The angle runs clockwise from twelve o'clock, as y grows downwards: 0 gives a point straight
    // above c, a quarter turn gives the point to its right at c.x + radius.
    return {c.x + radius * std::sin(ringRad), c.y - radius * std::cos(ringRad)};
}

// A value or scene as a label on its arc.
std::shared_ptr<ui::Label> arcLabel(const std::string& text, ZYRCustomFont font) {
    auto label = std::make_shared<ui::Label>();
    label->setText(text);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(ui::Color::white());
    setFontByCustom(*label, font, 13);
    // Zero lifts the line limit, so a name with line breaks gets its full height from sizeToFit()
    // below. Text and font must be set before that call, since the size is taken from them.
    label->setNumberOfLines(0);
    label->sizeToFit();
    // Room for the last glyph of a turned label.
    const ui::Size fit = label->bounds().size;
    label->setBounds({0, 0, fit.width + 6, fit.height + 2});
    return label;
}

bool isPad() { return UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad; }

}  // namespace

ZYRCameraSettingView::ZYRCameraSettingView() = default;

ZYRCameraSettingView::ZYRCameraSettingView(const ui::Rect& frame) : ZYRFPVMutexView(frame) {}

ZYRCameraSettingView::~ZYRCameraSettingView() = default;

// The quoted names are the keys the views are bound by, so their spelling must stay in step with
// the layout that uses them. The views can be absent later on, which is why the code below tests
// them for null before use.
void ZYRCameraSettingView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYRFPVMutexView::registerOutlets(outlets);
    outlets.outlet("fastView", fastView_);
    outlets.outlet("fastBgView", fastBgView_);
    outlets.outlet("fastSelectView", fastSelectView_);
    outlets.outlet("fastSelectColorView", fastSelectColorView_);
    outlets.outlet("fastISOTitle", fastISOTitle_);
    outlets.outlet("fastISOLabel", fastISOLabel_);
    outlets.outlet("fastShutterLabel", fastShutterLabel_);
    outlets.outlet("fastCompenstationLabel", fastCompenstationLabel_);
    outlets.outlet("fastCompensationIcon", fastCompensationIcon_);
    outlets.outlet("fastCompensationManualIcon", fastCompensationManualIcon_);
    outlets.outlet("menuView", menuView_);
    outlets.outlet("menuBgView", menuBgView_);
    outlets.outlet("menuIconView", menuIconView_);
    outlets.outlet("menuSelectedView", menuSelectedView_);
    outlets.outlet("menuSelectedColorView", menuSelectedColorView_);
    outlets.outlet("menuSelectedIconView", menuSelectedIconView_);
    outlets.outlet("valueView", valueView_);
    outlets.outlet("valueBgView", valueBgView_);
    outlets.outlet("valueIconView", valueIconView_);
    outlets.outlet("valueSelectedView", valueSelectedView_);
    outlets.outlet("valueSelectedColorView", valueSelectedColorView_);
    outlets.outlet("valuePickerView", valuePickerView_);
    outlets.outlet("introView", introView_);
    outlets.outlet("exposureView", exposureView_);
    outlets.outlet("exposureBgView", exposureBgView_);
    outlets.outlet("exposureSelectView", exposureSelectView_);
    outlets.outlet("exposureBtnView", exposureBtnView_);
    outlets.outlet("exposureIcon", exposureIcon_);
    outlets.outlet("exposureValueView", exposureValueView_);
    outlets.outlet("exposureValueBgView", exposureValueBgView_);
    outlets.outlet("exposureValueIconView", exposureValueIconView_);
    outlets.outlet("exposureValueSelectView", exposureValueSelectView_);
    outlets.outlet("exposureIntroView", exposureIntroView_);
}

void ZYRCameraSettingView::viewDidInit() {
    ZYRFPVMutexView::viewDidInit();
    // The starting state is set before the init steps because initUI() already selects item 0 and
    // refreshes views by these fields. The steps keep their order: the list gives the counts for
    // the geometry, and the geometry gives the radii and angles at which initUI() places icons and
    // labels.
    interfaceType_ = kInterfaceSettings;
    menuHidden_ = true;
    curSelectedParam_ = 0;
    curSelectedExposure_ = 0;
    initParamDict();
    initGeometry();
    initUI();
    initGestures();
}

// ---------------------------------------------------------------- the list

void ZYRCameraSettingView::initParamDict() {
    // A missing or damaged list leaves the arrays empty. selectedItem() and selectedExposure()
    // then return null although their indexes stay 0, and the refresh methods return early or hide
    // their views.
    const std::string path = fnd::bundle::pathForResource(kCameraSettingsResource, "plist");
    auto root = path.empty() ? std::nullopt : fnd::plist::readFile(path);
    if (!root || !root->isDictionary()) {
        fnd::consoleLog("ZYRCameraSettingView: %@.plist missing or damaged", kCameraSettingsResource);
        return;
    }
    // These are positions in paramArray_, which is still empty here, so their range is checked
    // further down once the items are read. The order matters as well: checkISOAuto() takes the
    // first entry as the ISO item.
    for (const fnd::Value& entry : (*root)["fastViewArray"].array()) {
        if (entry.isDictionary() && entry["index"].isNumber()) fastList_.push_back(static_cast<int>(entry["index"].toInt()));
    }
    for (const fnd::Value& dict : (*root)["menuViewArray"].array()) {
        if (!dict.isDictionary()) continue;
        auto item = std::make_shared<ZYRCameraSettingObject>(dict);
        // The size before push_back is the position the item is about to get. When a name occurs
        // twice, the table keeps the later position. The item is moved into the array last because
        // the lines before still read it.
        nameTable_[item->name()] = static_cast<int>(paramArray_.size());
        if (item->name() == kContinuousName) continuousItem_ = item;
        if (item->name() == kShutterName) shutterItem_ = item;
        paramArray_.push_back(std::move(item));
    }
    for (const fnd::Value& dict : (*root)["exposureViewArray"].array()) {
        if (!dict.isDictionary()) continue;
        auto entry = std::make_shared<ZYRCameraSettingObject>(dict);
        // sceneItem_ shares its object with exposureArray_, so a scene set through setCurScene()
        // is also what selectedExposure() reports for that entry.
        if (entry->name() == kSceneName) sceneItem_ = entry;
        exposureArray_.push_back(std::move(entry));
    }
    // A fast entry must name a ring item.
    std::erase_if(fastList_, [this](int i) { return i < 0 || i >= static_cast<int>(paramArray_.size()); });
    // Nested as work mode, then exposure mode, then a list of item names, and read after the items
    // because the names are resolved through nameTable_. If "Video" / "S" lists the item at
    // position 3, this runs paramArray_[3]->setEnable(false, 2, 1). Names that match no item are
    // skipped, and combinations not listed stay enabled.
    const fnd::Value& disable = (*root)["disableDict"];
    if (!disable.isDictionary()) return;
    for (const auto& [workKey, byExposure] : disable.dictionary()) {
        const int work = workModeForKey(workKey);
        if (work < 0 || !byExposure.isDictionary()) continue;
        for (const auto& [exposureKey, names] : byExposure.dictionary()) {
            const int code = exposureCodeForKey(exposureKey);
            if (code < 0) continue;
            for (const fnd::Value& name : names.array()) {
                const int index = menuIndexForName(name.toString());
                if (index >= 0) paramArray_[index]->setEnable(false, code, work);
            }
        }
    }
}

int ZYRCameraSettingView::menuIndexForName(const std::string& name) const {
    auto it = nameTable_.find(name);
    return it == nameTable_.end() ? -1 : it->second;
}

ZYRCameraSettingObjectPtr ZYRCameraSettingView::selectedItem() const {
    // The index is 0 even while the list is empty, so the range test is what turns "nothing
    // loaded" into null.
    if (curSelectedParam_ < 0 || curSelectedParam_ >= static_cast<int>(paramArray_.size())) return nullptr;
    return paramArray_[curSelectedParam_];
}

ZYRCameraSettingObjectPtr ZYRCameraSettingView::selectedExposure() const {
    if (curSelectedExposure_ < 0 || curSelectedExposure_ >= static_cast<int>(exposureArray_.size())) return nullptr;
    return exposureArray_[curSelectedExposure_];
}

unsigned ZYRCameraSettingView::curExposureModeType() const {
    auto entry = selectedExposure();
    // The entry's own device code, not its position: an entry at position 2 whose value is 4
    // yields 4. Without an entry the result is 0.
    return entry ? static_cast<unsigned>(entry->value().toInt()) : 0;
}

bool ZYRCameraSettingView::isSelectedItemEnabled() const {
    auto item = selectedItem();
    // Depends on the exposure mode and the work mode together, so the answer can change while the
    // selected item stays the same. Without an item the result is false.
    return item && item->isEnableInExposure(curExposureModeType(), static_cast<unsigned>(curWorkMode_));
}

// ---------------------------------------------------------------- geometry and views

float ZYRCameraSettingView::widthOf(const std::shared_ptr<ui::View>& view) {
    // A missing view counts as width 0, which gives its touch circle a radius of 0.
    return view ? static_cast<float>(view->bounds().size.width) : 0.0f;
}

ui::Point ZYRCameraSettingView::centerOf(const ui::View& view) const {
    // A view's center is given in its superview's coordinates, while touches arrive in this
    // view's; the conversion makes the two comparable.
    return convertPointFrom(view.center(), view.superview().get());
}

ui::Point ZYRCameraSettingView::menuCenter() const {
    auto menu = menuView();
    return menu ? centerOf(*menu) : pointInCenter(*this);
}

void ZYRCameraSettingView::initGeometry() {
    // Runs after the outlets are bound, as the radii are shares of the image widths. The menu ring
    // is measured from its middle, so its width is halved; the other three are measured from the
    // middle of their left edge, so the width itself is the outer radius. A ring image 200 wide
    // puts its icons at 82, a value holder 100 wide puts its labels at 89.
    geometry_.setCounts(static_cast<unsigned>(paramArray_.size()), fastList_,
                        static_cast<unsigned>(exposureArray_.size()));
    menuParamRadius_ = 0.82f * widthOf(menuBgView()) / 2;
    paramValueRadius_ = 0.89f * widthOf(valueIconView());
    exposureRadius_ = 0.71f * widthOf(exposureBgView_.lock());
    exposureValueRadius_ = 0.85f * widthOf(exposureValueIconView_.lock());
}

std::string ZYRCameraSettingView::displayText(const std::string& valueName) {
    return ui::localizedString(valueName, valueName);
}

std::string ZYRCameraSettingView::valueIntroText(const ZYRCameraSettingObject& item, unsigned index) {
    // curValue may lie past the list after a switch to a shorter group, and the item's general
    // intro stands in then. Image items take the ready text for the value, since their value name
    // is an image name. Text items are put together here so that the name passes through
    // displayText(): intro "Sharpness" and name "Hard" give "Sharpness: Hard" when the name has no
    // translation.
    if (index >= item.valueNum()) return item.intro();
    if (item.isValueImage()) return index < item.valueIntro().size() ? item.valueIntro()[index] : item.intro();
    return item.intro() + ": " + displayText(item.valueNames()[index]);
}

void ZYRCameraSettingView::initUI() {
    auto menuBg = menuBgView();
    auto menuIcons = menuIconView();
    // With the same frame the icon holder and the ring image share a middle, so springRingTo() and
    // the drag can turn both by one angle and the icons stay on their sectors.
    if (menuBg && menuIcons) menuIcons->setFrame(menuBg->frame());
    if (auto picker = valuePickerView()) {
        picker->layer()->setCornerRadius(10);
        picker->layer()->setMasksToBounds(true);
        picker->layer()->setBorderColor(ui::Color{0.83, 0.83, 0.83, 1});
        picker->layer()->setBorderWidth(1);
        // The picker is handed weak pointers made from this one, so it does not keep the view
        // alive.
        auto self = std::dynamic_pointer_cast<ZYRCameraSettingView>(this->self());
        picker->setDataSource(std::weak_ptr<ui::PickerViewDataSource>(self));
        picker->setDelegate(std::weak_ptr<ui::PickerViewDelegate>(self));
    }
    // Ring icons about the middle of the ring image, each pointing outwards.
    const ui::Point ringCenter = menuBg ? pointInCenter(*menuBg) : ui::Point{};
    for (unsigned i = 0; i < paramArray_.size(); ++i) {
        auto icon = std::make_shared<ZYRImageView>(ui::Image::named(paramArray_[i]->iconName()));
        icon->sizeToFit();
        // The added half puts the icon in the middle of its sector rather than on the border. If
        // the unit is 45 degrees, item 0 sits at 22.5 and item 1 at 67.5. Turning by the angle
        // less a quarter turn leaves an icon at three o'clock upright.
        const float rad = (static_cast<float>(i) + 0.5f) * geometry_.menuUnitRad();
        icon->setCenter(onRing(ringCenter, rad, menuParamRadius_));
        if (menuIcons) menuIcons->addSubview(icon);
        menuIcons_.push_back(icon);
        // Must follow the push_back, as refreshMenuIcon() finds the icon through menuIcons_ and
        // returns when the index is not there yet.
        refreshMenuIcon(i);
        setRotation(*icon, rad - kPI / 2);
    }
    if (auto selectedIcon = menuSelectedIconView(); selectedIcon && !paramArray_.empty()) {
        selectedIcon->setImage(ui::Image::named(paramArray_[0]->selectedIconName()));
    }
    // Value arcs about the middle of the value holder's left edge.
    auto valueIcons = valueIconView();
    const ui::Size valueSize = valueIcons ? valueIcons->bounds().size : ui::Size{};
    for (const auto& item : paramArray_) {
        // An item without values gets an empty container too, so positions in valueContainers_
        // match those in paramArray_; setupValueIconsWithIndex() relies on that. It starts hidden
        // with alpha 0 and is brought up by a fade when its item is selected.
        auto container = std::make_shared<ui::View>(ui::Rect{0, 0, valueSize.width, valueSize.height});
        container->setHidden(true);
        container->setAlpha(0);
        container->setUserInteractionEnabled(false);
        for (unsigned j = 0; j < item->valueNum(); ++j) {
            // The last argument tells the value arc (false) from the scene arc (true). Labels,
            // pointer and touch decoding have to pass the same flag and count, or the pointer
            // would not meet the label it stands for.
            const float rad = radByValueIndex(j, item->valueNum(), false);
            std::shared_ptr<ui::View> v;
            if (item->isValueImage()) {
                auto image = std::make_shared<ZYRImageView>(ui::Image::named(item->valueNames()[j]));
                image->sizeToFit();
                v = image;
            } else {
                v = arcLabel(displayText(item->valueNames()[j]), ZYRCustomFontDemi);
            }
            // Here 0 means three o'clock, while onRing() counts from twelve, hence the added
            // quarter turn. A value at angle 0 lands at the far right of the arc, level with the
            // pivot, and its label is not tilted.
            v->setCenter(onRing({0, valueSize.height / 2}, rad + kPI / 2, paramValueRadius_));
            setRotation(*v, rad);
            container->addSubview(v);
        }
        if (valueIcons) valueIcons->addSubview(container);
        valueContainers_.push_back(container);
    }
    setupValueIconsWithIndex(0);
    for (const auto& label : {fastISOLabel(), fastShutterLabel(), fastCompenstationLabel()}) {
        if (label) setFontByCustom(*label, ZYRCustomFontDemi);
    }
    // Item 0 is already current, so this counts as no change: ring and pointer are placed, but the
    // intro text is left out because its balloon is created further down. With an empty list the
    // call returns at once.
    selectMenuIndex(0, false);
    // The balloons, filled at once.
    auto balloon = [](const std::shared_ptr<ui::View>& holder) {
        // The holder's frame supplies the size, but its origin belongs to the holder's superview,
        // so the balloon is centered again after it is added. Without a holder the balloon is
        // still created, with an empty frame and no superview.
        auto b = std::make_shared<ZYRStretchIntroView>(holder ? holder->frame() : ui::Rect{});
        if (holder) {
            holder->addSubview(b);
            b->setCenter(pointInCenter(*holder));
        }
        return b;
    };
    introLabelView_ = balloon(introView());
    exposureIntroLabelView_ = balloon(exposureIntroView());
    // Left end of the band that setHintsRightEdge() measures, so the x passed there has to be in
    // the coordinates of the holder's superview.
    if (auto holder = introView()) hintsLeft_ = holder->frame().origin.x;
    refreshIntroLabelWithAnimation(false);
    refreshExposureIntroLabelWithAnimation(false);
    // Exposure labels about the middle of the ring image's left edge, not turned.
    auto exposureBg = exposureBgView_.lock();
    if (auto exposure = exposureView(); exposure && exposureBg) {
        // The labels become children of exposureView and not of the image, so the pivot is taken
        // from the image's frame instead of its bounds. A frame at (10, 20) sized 100 by 200 gives
        // the pivot (10, 120) and labels 100 wide and 20 high.
        const ui::Rect bg = exposureBg->frame();
        const ui::Point pivot{bg.origin.x, bg.origin.y + bg.size.height / 2};
        for (unsigned k = 0; k < exposureArray_.size(); ++k) {
            auto label = std::make_shared<ui::Label>(ui::Rect{0, 0, bg.size.width, 0.1 * bg.size.height});
            label->setBackgroundColor(ui::Color::clear());
            label->setText(exposureArray_[k]->displayName());
            label->setTextAlignment(ui::TextAlignment::Center);
            label->setTextColor(ui::Color::white());
            label->setNumberOfLines(1);
            label->setFont(ui::Font::boldSystemFont(isPad() ? 20 : 14));
            label->setCenter(onRing(pivot, geometry_.exposureRadByIndex(k), exposureRadius_));
            exposure->addSubview(label);
            exposureLabels_.push_back(label);
        }
    }
    // The scene arc.
    if (auto sceneIcons = exposureValueIconView_.lock()) {
        const ui::Size size = sceneIcons->bounds().size;
        sceneContainer_ = std::make_shared<ui::View>(ui::Rect{0, 0, size.width, size.height});
        sceneContainer_->setUserInteractionEnabled(false);
        if (sceneItem_) {
            const unsigned n = sceneItem_->valueNum();
            for (unsigned j = 0; j < n; ++j) {
                const float rad = radByValueIndex(j, n, true);
                std::shared_ptr<ui::View> v;
                if (sceneItem_->isValueImage()) {
                    // Holds a name per value for image items. The index test below passes no
                    // second image when the list is shorter than the values.
                    const auto& selected = sceneItem_->valueSeletedIconNames();
                    auto image = std::make_shared<ZYRImageView>(
                        ui::Image::named(sceneItem_->valueNames()[j]),
                        j < selected.size() ? ui::Image::named(selected[j]) : nullptr);
                    image->sizeToFit();
                    v = image;
                } else {
                    v = arcLabel(displayText(sceneItem_->valueNames()[j]), ZYRCustomFontBook);
                }
                // Same quarter-turn shift as on the value arc, about the middle of the holder's
                // left edge.
                v->setCenter(onRing({0, size.height / 2}, rad + kPI / 2, exposureValueRadius_));
                setRotation(*v, rad);
                sceneContainer_->addSubview(v);
            }
        }
        sceneIcons->addSubview(sceneContainer_);
    }
    checkISOAuto();
    checkCompansationManual();
    // Brings the views in line with the starting interface: fast ring shown, exposure ring, its
    // hint and the scene arc put away.
    leaveExposureInterface();
}

void ZYRCameraSettingView::initGestures() {
    // The handlers capture this without owning it, so the recognizers must not fire once the view
    // is gone. Locations are read in this view's coordinates whichever view a recognizer is
    // attached to, which lets the zone geometry use one system.
    tapGestureRecognizer_ = std::make_shared<ui::TapGestureRecognizer>();
    panGestureRecognizer_ = std::make_shared<ui::PanGestureRecognizer>();
    exposureGestureRecognizer_ = std::make_shared<ui::PanGestureRecognizer>();
    tapGestureRecognizer_->addTarget([this](ui::GestureRecognizer& g) { handleTap(g.locationInView(this)); });
    panGestureRecognizer_->addTarget([this](ui::GestureRecognizer& g) {
        auto& pan = static_cast<ui::PanGestureRecognizer&>(g);
        handlePan(pan.state(), pan.locationInView(this), pan.translationInView(this), pan.velocityInView(this));
    });
    exposureGestureRecognizer_->addTarget([this](ui::GestureRecognizer& g) {
        auto& pan = static_cast<ui::PanGestureRecognizer&>(g);
        handleExposurePan(pan.state(), pan.locationInView(this), pan.translationInView(this));
    });
    // The tap waits until both drags have failed; otherwise one touch could be taken as a tap and
    // a drag and select twice.
    tapGestureRecognizer_->requireGestureRecognizerToFail(panGestureRecognizer_);
    tapGestureRecognizer_->requireGestureRecognizerToFail(exposureGestureRecognizer_);
    addGestureRecognizer(tapGestureRecognizer_);
    addGestureRecognizer(panGestureRecognizer_);
    // The scene drag belongs to the scene arc.
    if (auto sceneArc = exposureValueView()) {
        // Attached here, the drag starts from touches on the arc itself and does not compete with
        // the ring drag elsewhere. If the arc is missing, the whole view takes it.
        sceneArc->addGestureRecognizer(exposureGestureRecognizer_);
    } else {
        addGestureRecognizer(exposureGestureRecognizer_);
    }
}

// ---------------------------------------------------------------- state

void ZYRCameraSettingView::setCurWorkMode(int mode) {
    ZYR_ASSERT_MAIN_THREAD();
    if (mode == curWorkMode_) return;
    // The work mode is part of the enabled lookup, so the selected item's arc and colour mark may
    // have to appear or go. Set it before the refresh, which reads it.
    curWorkMode_ = mode;
    refreshValueView();
}

void ZYRCameraSettingView::setMenuHidden(bool hidden) {
    ZYR_ASSERT_MAIN_THREAD();
    // The delegate is told before the test for a change, so it also hears repeated calls with the
    // same value and must cope with them. At this point menuHidden_ still holds the old state.
    if (auto d = delegate()) d->setMenuHiddenInZYRCameraSettingView(*this, hidden);
    if (hidden == menuHidden_) return;
    menuHidden_ = hidden;
    if (hidden) {
        if (interfaceType_ == kInterfaceSettings) {
            dismissMenuAnimation();
        } else if (interfaceType_ == kInterfaceExposure) {
            // Reset before leaving, because refreshExposureValueView() puts the scene arc away
            // just when the interface is no longer the exposure one. The settings ring needs no
            // closing animation here, as enterExposureInterface() has already dismissed it.
            interfaceType_ = kInterfaceSettings;
            leaveExposureInterface();
        }
    } else if (interfaceType_ == kInterfaceSettings) {
        // In the exposure interface, opening changes the flag alone and the settings ring stays
        // away.
        enterMenuAnimation();
    }
}

void ZYRCameraSettingView::setHidden(bool hidden) {
    // Hiding also closes the menu and leaves the exposure interface; showing the view again does
    // not reopen either.
    ZYRFPVMutexView::setHidden(hidden);
    if (hidden) setMenuHidden(true);
}

// The leading :: in the body reaches the free transition function. Without it the lookup would
// stop at the member overloads, which take no view as first argument.
void ZYRCameraSettingView::setHidden(bool hidden, const std::string& type, const std::string& subType,
                                     float duration) {
    // The transition hides through setHidden(bool), which closes the menu.
    ::setHidden(static_cast<ui::View&>(*this), hidden, type, subType, duration);
}

void ZYRCameraSettingView::postActivation(bool activate) const {
    // On the pad neither notification is posted, so observers must not count on them there.
    if (isPad()) return;
    fnd::NotificationCenter::defaultCenter().post(activate ? kZYRCameraSettingViewActivateNotification
                                                           : kZYRCameraSettingViewInactivateNotification);
}

void ZYRCameraSettingView::switchToInterface(unsigned type) {
    if (type == interfaceType_) return;
    // Stored first, because the calls below read it: setMenuHidden() uses it to pick the animation
    // and refreshExposureValueView() to decide about the scene arc.
    interfaceType_ = type;
    if (type == kInterfaceSettings) {
        setMenuHidden(true);
        postActivation(false);
        leaveExposureInterface();
    } else if (type == kInterfaceExposure) {
        // Called while menuHidden_ still has its old value, since that tells it whether an open
        // ring must be dismissed. Afterwards a closed menu is marked as open and the activation
        // posted; if it was open already, nothing is posted a second time.
        enterExposureInterface();
        if (menuHidden_) {
            setMenuHidden(false);
            postActivation(true);
        }
    }
}

// ---------------------------------------------------------------- values

void ZYRCameraSettingView::selectMenuIndex(int index, bool animated) {
    (void)animated;
    if (index < 0 || index >= static_cast<int>(paramArray_.size())) return;
    // Kept from before the change so that the balloon text and the ring icon are refreshed just
    // for a different item. The new index is stored before the refreshes, as they find the item
    // through selectedItem(). Choosing an item tells the delegate nothing; that happens when a
    // value is chosen.
    const int previous = curSelectedParam_;
    curSelectedParam_ = index;
    springRingTo(geometry_.radByIndex(static_cast<unsigned>(index)));
    refreshValueView();
    setupValueIconsWithIndex(static_cast<unsigned>(index));
    selectValueWithChange(previous != index);
}

bool ZYRCameraSettingView::setCurValue(unsigned valueIndex, int menuIndex) {
    if (menuIndex < 0 || menuIndex >= static_cast<int>(paramArray_.size())) return false;
    auto& item = *paramArray_[menuIndex];
    // True means a real change, and the touch handlers call the delegate on that result alone.
    // With value 2 current, a tap on 2 gives false and nothing is sent. The range test belongs
    // here because the item's own setter accepts any index.
    if (valueIndex >= item.valueNum() || item.curValue() == valueIndex) return false;
    item.setCurValue(valueIndex);
    return true;
}

bool ZYRCameraSettingView::setCurScene(unsigned sceneIndex) {
    // Same contract as setCurValue(): false for a missing scene item, an index past the list or
    // the scene already current.
    if (!sceneItem_ || sceneIndex >= sceneItem_->valueNum() || sceneItem_->curValue() == sceneIndex) return false;
    sceneItem_->setCurValue(sceneIndex);
    return true;
}

void ZYRCameraSettingView::selectValueWithChange(bool changed) {
    auto item = selectedItem();
    if (!item) return;
    if (changed) {
        refreshIntroLabelWithAnimation(true);
        // An item whose ring icon follows its value needs the new picture now.
        refreshMenuIcon(static_cast<unsigned>(curSelectedParam_));
    }
    if (auto pointer = valueSelectedView()) {
        // Done even without a change, so that a pointer dragged a little way and released over its
        // old value springs back to it.
        const float target = makeSurePopRad(radByValueIndex(item->curValue(), item->valueNum(), false));
        springRotateTo(*pointer, target);
        curValueVewRad_ = target;
    }
    // Sub-values are kept per value, so a new value can bring other rows or none.
    refreshValuePickerView();
}

void ZYRCameraSettingView::selectSceneWithChange(bool changed) {
    if (changed) refreshExposureIntroLabelWithAnimation(true);
    if (!sceneItem_) return;
    if (auto pointer = exposureValueSelectView()) {
        const float target = makeSurePopRad(radByValueIndex(sceneItem_->curValue(), sceneItem_->valueNum(), true));
        springRotateTo(*pointer, target);
        curExposureValueViewRad_ = target;
    }
}

void ZYRCameraSettingView::selectExposureIndex(int index) {
    if (index < 0 || index >= static_cast<int>(exposureArray_.size())) return;
    curSelectedExposure_ = index;
    refreshExposureSelectViewWithAnimation(true);
    // Passed as no change because the marker refresh just above has already updated the balloon.
    // Entries without values have no scene to point at.
    if (selectedExposure()->valueNum() > 0) selectSceneWithChange(false);
    // Sent even when the tapped mode was current already, unlike values and scenes, which are sent
    // on a change.
    callbackSceneSetting();
}

void ZYRCameraSettingView::callbackValueSetting() {
    auto item = selectedItem();
    auto d = delegate();
    // After a switch to a shorter group curValue can point past the list; nothing is sent then.
    if (!item || !item->hasCurValue()) return;
    // The list of device values may be shorter than the list of names; 0 is used for a name
    // without one.
    const std::int64_t value = item->values().size() > item->curValue() ? item->values()[item->curValue()] : 0;
    if (item == continuousItem_) {
        // Two fields packed into 16 bits: 0x0203 is sent as type 2 with 3 as the second argument.
        // For type 6 the second argument is 1 and the third comes from the picker; without a
        // chosen sub-value nothing is sent.
        const auto v = static_cast<std::uint16_t>(value);
        const int type = v >> 8;
        if (type == kContinuousTimeLapse) {
            const fnd::Value interval = item->curSubValue();
            if (interval.isNull() || !d) return;
            d->selectTakePhotoType(type, fnd::Value(1), interval);
        } else if (d) {
            d->selectTakePhotoType(type, fnd::Value(static_cast<int>(v & 0xFF)), fnd::Value(0));
        }
        return;
    }
    if (item == shutterItem_) {
        // The low byte is the mode. Mode 0 goes out with zeros and needs no speed, whereas other
        // modes wait until the picker has a current sub-value.
        const auto mode = static_cast<std::uint8_t>(value);
        if (mode == 0) {
            if (d) d->selectShutterSpeedMode(0, 0, 0, false);
            return;
        }
        const fnd::Value speed = item->curSubValue();
        if (speed.isNull() || !d) return;
        // The speed is packed: the low byte is one part, the next 16 bits another, and anything
        // set above bit 23 becomes the flag. 0x01000A05 is sent as 10, 5 and true, 0x00000A05 as
        // 10, 5 and false.
        const auto s = static_cast<std::uint32_t>(speed.toInt());
        d->selectShutterSpeedMode(mode, static_cast<std::uint16_t>((s >> 8) & 0xFFFF), static_cast<std::uint8_t>(s & 0xFF),
                                  s > 0xFFFFFF);
        return;
    }
    // Runs for any item that gets this far, since the title depends on the ISO item's value and
    // not on which item is selected.
    checkISOAuto();
    if (d) d->selectParam(item->name(), fnd::Value(value));
}

void ZYRCameraSettingView::callbackSceneSetting() {
    checkCompansationManual();
    auto entry = selectedExposure();
    if (!entry) return;
    // Stays 0 for modes without scenes and for a current index outside either list, so the
    // delegate still gets the mode.
    unsigned scene = 0;
    if (entry->valueNum() > 0 && entry->hasCurValue() && entry->curValue() < entry->values().size()) {
        scene = static_cast<unsigned>(entry->values()[entry->curValue()]);
    }
    if (auto d = delegate()) d->selectExposureMode(static_cast<std::uint8_t>(entry->value().toInt()), static_cast<int>(scene));
}

// ---------------------------------------------------------------- refreshing

void ZYRCameraSettingView::refreshValueView() {
    auto item = selectedItem();
    const bool shown = item && isSelectedItemEnabled() && interfaceType_ == kInterfaceSettings && !menuHidden_;
    show(menuSelectedColorView(), shown, ZYRPopTransitionFade);
    // shown is false without an item, so the short-circuit keeps item->name() from being reached
    // on null. The shutter gets the colour mark but no arc.
    show(valueView(), shown && item->name() != kShutterName, ZYRPopTransitionScale);
}

void ZYRCameraSettingView::refreshValuePickerView() {
    auto picker = valuePickerView();
    auto item = selectedItem();
    if (!picker) return;
    const bool shown = item && item->hasSubValueWithCurIndex() && isSelectedItemEnabled() && !menuHidden_ &&
                       interfaceType_ == kInterfaceSettings;
    if (shown) {
        // The rows come from the current value, so they are reloaded before one is selected; the
        // other way round, the row would be looked up in the previous value's list. Without a
        // stored sub-value index (-1) no row is selected.
        picker->reloadAllComponents();
        const int row = item->curSubValueIndexWithIndex(item->curValue());
        if (row >= 0) picker->selectRow(row, 0, true);
    }
    show(picker, shown, ZYRPopTransitionFade);
}

void ZYRCameraSettingView::refreshIntroLabelWithAnimation(bool animated) {
    auto item = selectedItem();
    if (!item || !introLabelView_) return;
    // A disabled item has no value in force to describe, so its general intro is shown.
    const std::string text = isSelectedItemEnabled() ? valueIntroText(*item, item->curValue()) : item->intro();
    if (animated) {
        introLabelView_->setIntro(text, kIntroSeconds);
    } else {
        introLabelView_->setIntro(text);
    }
}

void ZYRCameraSettingView::setHintsRightEdge(double x) {
    // With a left end of 40, x = 240 gives a band of 200 and a text width of 176. x = 150 gives
    // 110, below the minimum, so both hints are hidden and their frames keep the last size. The
    // result is remembered, because the enter methods consult it when the menu or the exposure
    // ring opens later.
    const double band = x - hintsLeft_;
    hintsFit_ = band >= kMinHintBand;
    if (hintsFit_) {
        for (const auto& [holder, balloon] : {std::pair{introView(), introLabelView_},
                                              std::pair{exposureIntroView(), exposureIntroLabelView_}}) {
            if (!holder || !balloon) continue;
            ui::Rect f = holder->frame();
            f.size.width = band;
            holder->setFrame(f);
            balloon->setFrame({0, 0, f.size.width, f.size.height});
            balloon->setMaxTextWidth(band - kHintBalloonEnds);
        }
        // The texts are set again so that they are laid out for the new width.
        refreshIntroLabelWithAnimation(false);
        refreshExposureIntroLabelWithAnimation(false);
    }
    // What the menu and the interface show, now that the band is known.
    const std::pair<std::shared_ptr<ui::View>, bool> hints[] = {
        {introView(), hintsFit_ && !menuHidden_ && interfaceType_ == kInterfaceSettings},
        {exposureIntroView(), hintsFit_ && interfaceType_ == kInterfaceExposure}};
    for (const auto& [holder, shown] : hints)
        if (holder && holder->isHidden() == shown) show(holder, shown, ZYRPopTransitionFade);
}

void ZYRCameraSettingView::refreshExposureIntroLabelWithAnimation(bool animated) {
    auto entry = selectedExposure();
    if (!entry) return;
    // The button icon follows the selected mode even when there is no balloon to fill.
    if (auto icon = exposureIcon()) icon->setImage(ui::Image::named(entry->iconName()));
    if (!exposureIntroLabelView_) return;
    const std::string text = entry->valueNum() > 0 ? valueIntroText(*entry, entry->curValue()) : entry->intro();
    if (animated) {
        exposureIntroLabelView_->setIntro(text, kIntroSeconds);
    } else {
        exposureIntroLabelView_->setIntro(text);
    }
}

void ZYRCameraSettingView::refreshMenuIcon(unsigned index) {
    if (index >= paramArray_.size() || index >= menuIcons_.size()) return;
    const auto& item = *paramArray_[index];
    // For such an item the value's name is also an image name, which is why it must be an image
    // item. A current index outside the list falls back to the plain icon.
    const bool sync = item.isIconSync() && item.isValueImage() && item.hasCurValue();
    menuIcons_[index]->setImage(ui::Image::named(sync ? item.curValueName() : item.iconName()));
}

void ZYRCameraSettingView::checkISOAuto() {
    auto title = fastISOTitle();
    if (!title || fastList_.empty()) return;
    // The first fast entry is taken as the ISO item and its value at index 0 as automatic, so the
    // property list has to keep both in those places. initParamDict() has dropped fast entries
    // that lie outside paramArray_, so the index holds here.
    const bool isAuto = paramArray_[fastList_[0]]->curValue() == 0;
    title->setText(ui::localizedString(isAuto ? kFastISOAutoKey : kFastISOKey));
}

void ZYRCameraSettingView::checkCompansationManual() {
    // Tests the position in exposureArray_, not the device code, so it depends on the order of
    // "exposureViewArray".
    const bool manual = curSelectedExposure_ == 1;
    if (auto icon = fastCompensationIcon()) icon->setHidden(manual);
    if (auto icon = fastCompensationManualIcon()) icon->setHidden(!manual);
}

// ---------------------------------------------------------------- animations

void ZYRCameraSettingView::springRingTo(float rotation) {
    for (const auto& ring : {menuBgView(), menuIconView()}) {
        if (!ring) continue;
        // Each layer is turned from the angle it has now, which after a drag is the angle the
        // finger left it at. The plain target is stored below while the springs are still running.
        springRotateTo(*ring, makeSureFromRad(::rotation(*ring), rotation));
    }
    curMenuViewRad_ = rotation;
}

void ZYRCameraSettingView::setupValueIconsWithIndex(unsigned index) {
    for (unsigned j = 0; j < valueContainers_.size(); ++j) show(valueContainers_[j], j == index, ZYRPopTransitionFade);
}

void ZYRCameraSettingView::refreshExposureSelectViewWithAnimation(bool animated) {
    // Animated whatever the argument says; animated governs the marker's turn. It also updates the
    // button icon.
    refreshExposureIntroLabelWithAnimation(true);
    if (auto marker = exposureSelectView()) {
        // Counted from the marker's unturned position, which stands for entry 0: a unit of 0.5 rad
        // and entry 3 give 1.5.
        const float angle = geometry_.exposureUnitRad() * static_cast<float>(curSelectedExposure_);
        if (animated) {
            animateRotateTo(*marker, angle, static_cast<float>(kPopSeconds));
        } else {
            setRotation(*marker, angle);
        }
    }
    refreshExposureValueView();
}

void ZYRCameraSettingView::refreshExposureValueView() {
    auto arc = exposureValueView();
    if (!arc) return;
    auto entry = selectedExposure();
    if (entry && entry->valueNum() > 0 && interfaceType_ == kInterfaceExposure) {
        // Unhidden first, as a hidden view would not show the growing and fading in.
        arc->setHidden(false);
        animateScaleTo(*arc, {1, 1}, static_cast<float>(kPopSeconds));
        animateAlphaTo(*arc, 1, static_cast<float>(kPopSeconds));
        return;
    }
    animateScaleTo(*arc, {kSceneHiddenScale, kSceneHiddenScale}, static_cast<float>(kPopSeconds));
    std::weak_ptr<ui::View> weak = arc;
    // The view is held weakly so the animation does not keep it alive. It is hidden just when the
    // fade ran to its end; if showing the arc again cuts the fade short, a late completion must
    // not hide it.
    animateAlphaTo(*arc, 0, static_cast<float>(kPopSeconds), [weak](bool finished) {
        if (auto a = weak.lock(); a && finished) a->setHidden(true);
    });
}

void ZYRCameraSettingView::enterMenuAnimation() {
    auto menu = menuView();
    auto value = valueView();
    if (menu) {
        menu->setHidden(false);
        // Set to the closed scale at once so that the spring has a distance to grow over.
        menu->layer()->setAffineTransform(ui::AffineTransform::scale(kMenuClosedScale, kMenuClosedScale));
        springScaleTo(*menu, {1, 1}, kMenuSpringBounciness, kMenuSpringSpeed);
        animateAlphaTo(*menu, 1, static_cast<float>(kPopSeconds));
    }
    show(introView(), hintsFit_, ZYRPopTransitionFade);
    // The value arc follows its rule: not for a disabled item nor the shutter.
    auto item = selectedItem();
    const bool arcShown = item && isSelectedItemEnabled() && item->name() != kShutterName;
    show(menuSelectedColorView(), item && isSelectedItemEnabled(), ZYRPopTransitionFade);
    if (value && arcShown) {
        value->setHidden(false);
        value->layer()->setAffineTransform(ui::AffineTransform::scale(kValueClosedScale, kValueClosedScale));
        springScaleTo(*value, {1, 1}, kMenuSpringBounciness, kMenuSpringSpeed);
        animateAlphaTo(*value, 1, static_cast<float>(kPopSeconds));
    } else if (value) {
        // Hidden without animation, so an arc that is still closing does not linger beside a
        // disabled item or the shutter.
        value->setHidden(true);
    }
    refreshIntroLabelWithAnimation(false);
    // Reads menuHidden_, which setMenuHidden() has cleared before calling here; otherwise the
    // picker would stay hidden.
    refreshValuePickerView();
}

void ZYRCameraSettingView::dismissMenuAnimation() {
    show(valuePickerView(), false, ZYRPopTransitionFade);
    show(introView(), false, ZYRPopTransitionFade);
    const std::pair<std::shared_ptr<ui::View>, float> closing[] = {{menuView(), kMenuClosedScale},
                                                                   {valueView(), kValueClosedScale}};
    for (const auto& [view, scale] : closing) {
        if (!view) continue;
        springScaleTo(*view, {scale, scale});
        std::weak_ptr<ui::View> weak = view;
        animateAlphaTo(*view, 0, static_cast<float>(kPopSeconds), [weak](bool finished) {
            // Skipped when the fade was interrupted, so reopening the menu within the 0.3 seconds
            // does not end with it hidden. Until this runs, handlePan() still sees the menu as
            // visible.
            if (auto v = weak.lock(); v && finished) v->setHidden(true);
        });
    }
}

void ZYRCameraSettingView::enterExposureInterface() {
    show(exposureView(), true, ZYRPopTransitionScale | ZYRPopTransitionFade);
    show(fastView(), false, ZYRPopTransitionScale | ZYRPopTransitionFade);
    // Looks at the state from before the switch; a menu that was closed has nothing to dismiss.
    if (!menuHidden_) dismissMenuAnimation();
    show(exposureIntroView(), hintsFit_, ZYRPopTransitionFade);
    refreshExposureValueView();
}

void ZYRCameraSettingView::leaveExposureInterface() {
    show(exposureView(), false, ZYRPopTransitionScale | ZYRPopTransitionFade);
    // The fast ring shares its place with the exposure ring, so one comes in as the other goes.
    show(fastView(), true, ZYRPopTransitionScale | ZYRPopTransitionFade);
    show(exposureIntroView(), false, ZYRPopTransitionFade);
    // The scene arc lies outside the exposure ring's view: it leaves with it.
    refreshExposureValueView();
}

// ---------------------------------------------------------------- touches

ZYRCameraSettingZone ZYRCameraSettingView::viewTypeForTapPoint(ui::Point p) const {
    ZYRCameraSettingGeometry::Circles c;
    c.center = menuCenter();
    // The full width serves as the radius here, while the circles below take half. A button 40
    // wide thus takes touches up to 40 from the center, not 20.
    c.buttonRadius = widthOf(exposureBtnView());
    c.exposureRadius = widthOf(exposureView()) / 2;
    c.sceneRadius = widthOf(exposureValueView()) / 2;
    c.fastRadius = widthOf(fastView()) / 2;
    c.menuRadius = widthOf(menuView()) / 2;
    c.valueRadius = widthOf(valueView()) / 2;
    auto sceneArc = exposureValueView();
    // The scene circle counts just while its arc is visible, so touches on its empty place are
    // judged by the other circles.
    return ZYRCameraSettingGeometry::zoneForPoint(p, c, interfaceType_, sceneArc && !sceneArc->isHidden());
}

std::shared_ptr<ui::View> ZYRCameraSettingView::hitTest(ui::Point p, const ui::Event* event) {
    // While the menu is closed, the view takes touches on the fast ring alone. Returning null
    // elsewhere lets them go on to the views beneath, although this view's frame covers them.
    // Without a fast ring, no touch is taken in that state.
    if (interfaceType_ == kInterfaceSettings && menuHidden_ && pointInside(p, event)) {
        auto fast = fastView();
        if (!fast || !isPointInCircle(p, centerOf(*fast), widthOf(fast) / 2)) return nullptr;
    }
    return ZYRFPVMutexView::hitTest(p, event);
}

void ZYRCameraSettingView::handleTap(ui::Point p) {
    const ui::Point center = menuCenter();
    switch (viewTypeForTapPoint(p)) {
    case ZYRCameraSettingZoneOutside:
        // Serves both interfaces, as setMenuHidden() also takes an open exposure interface back to
        // the settings.
        setMenuHidden(true);
        postActivation(false);
        fnd::NotificationCenter::defaultCenter().post(kZYRFPVMutexUIElementNotification);
        break;
    case ZYRCameraSettingZoneButton:
        switchToInterface(interfaceType_ == kInterfaceExposure ? kInterfaceSettings : kInterfaceExposure);
        break;
    case ZYRCameraSettingZoneExposure:
        selectExposureIndex(static_cast<int>(
            geometry_.exposureIndexByRad(ZYRCameraSettingGeometry::halfRingTapRad(p, center))));
        break;
    case ZYRCameraSettingZoneScene: {
        if (!sceneItem_) break;
        auto arc = exposureValueView();
        // Measured about the arc's own center, since its labels were placed in that view; the menu
        // center stands in when the arc is missing.
        const float rad = radDist(p, arc ? centerOf(*arc) : center);
        const bool changed = setCurScene(valueIndexByRad(rad, sceneItem_->valueNum(), true));
        selectSceneWithChange(changed);
        if (changed) callbackSceneSetting();
        break;
    }
    case ZYRCameraSettingZoneFast: {
        const int index = geometry_.fastIndexByRad(ZYRCameraSettingGeometry::halfRingTapRad(p, center));
        if (menuHidden_) {
            // Opened before selecting, because the refreshes inside selectMenuIndex() keep the arc
            // and picker hidden as long as menuHidden_ is set.
            setMenuHidden(false);
            postActivation(true);
            selectMenuIndex(index, true);
        } else if (index != curSelectedParam_) {
            selectMenuIndex(index, true);
        }
        break;
    }
    case ZYRCameraSettingZoneMenu: {
        auto ring = menuBgView();
        // The icons move with the ring, so its present turn goes into the calculation; the tapped
        // angle alone would name the item that lay there before the ring was turned.
        const float rad = ZYRCameraSettingGeometry::menuTapRad(p, center, ring ? rotation(*ring) : 0.0f);
        selectMenuIndex(static_cast<int>(geometry_.indexByRad(rad)), true);
        break;
    }
    case ZYRCameraSettingZoneValue: {
        auto item = selectedItem();
        // A disabled item shows no arc and takes no value from its empty place.
        if (!item || !isSelectedItemEnabled()) break;
        auto value = valueView();
        const float rad = radDist(p, value ? centerOf(*value) : center);
        const bool changed = setCurValue(valueIndexByRad(rad, item->valueNum(), false), curSelectedParam_);
        // Called with false as well, which brings the pointer back to the current value; the
        // delegate hears of real changes alone.
        selectValueWithChange(changed);
        if (changed) callbackValueSetting();
        break;
    }
    }
}

void ZYRCameraSettingView::handlePan(ui::GestureState state, ui::Point location, ui::Point translation,
                                     ui::Point velocity) {
    auto menu = menuView();
    if (!menu || menu->isHidden()) return;
    const ui::Point center = menuCenter();
    // The ring turns about the middle of its left edge.
    const ui::Point pivot{center.x - widthOf(menu) / 2, center.y};
    auto ring = menuBgView();
    auto icons = menuIconView();
    auto pointer = valueSelectedView();
    if (state == ui::GestureState::Began) {
        panStart_ = location;
        // The zone is settled at the start and kept until release, so a drag that slides off the
        // ring goes on turning it.
        panZone_ = viewTypeForTapPoint(location);
        if (panZone_ == ZYRCameraSettingZoneFast || panZone_ == ZYRCameraSettingZoneMenu) {
            // Stopped before the angle is read, so the drag starts from where the ring stands and
            // no running spring works against the finger.
            if (ring) stopAllAnimations(*ring);
            if (icons) stopAllAnimations(*icons);
            startMenuViewRad_ = ring ? rotation(*ring) : 0.0f;
        } else if (panZone_ == ZYRCameraSettingZoneValue) {
            startValueViewRad_ = pointer ? rotation(*pointer) : 0.0f;
            // Marking the drag as outside makes the later states do nothing for a disabled item.
            if (!isSelectedItemEnabled()) panZone_ = ZYRCameraSettingZoneOutside;  // as for taps
        }
    }
    const bool onRing = panZone_ == ZYRCameraSettingZoneFast || panZone_ == ZYRCameraSettingZoneMenu;
    const bool onValue = panZone_ == ZYRCameraSettingZoneValue;
    if (state == ui::GestureState::Began || state == ui::GestureState::Changed) {
        if (onRing) {
            // Worked out from the start angle and the total translation each time instead of
            // adding up steps, so rounding does not build up and a skipped event does no harm.
            curMenuViewRad_ = ZYRCameraSettingGeometry::dragRingRotation(startMenuViewRad_, panStart_, translation, pivot);
            if (ring) setRotation(*ring, curMenuViewRad_);
            if (icons) setRotation(*icons, curMenuViewRad_);
        } else if (onValue && pointer) {
            curValueVewRad_ = startValueViewRad_ + radStart(panStart_, translation, center);
            setRotation(*pointer, curValueVewRad_);
        }
    } else if (state == ui::GestureState::Ended) {
        if (onRing) {
            // A quick flick carries on: 50 points moved at 500 points per second count as 50 + 40
            // = 90. The landing index is then selected, which springs the ring onto it.
            const ui::Point offset = translation + velocity * kReleaseVelocitySeconds;
            selectMenuIndex(static_cast<int>(geometry_.dragLandingIndex(startMenuViewRad_, panStart_, offset, pivot)),
                            true);
        } else if (onValue) {
            auto item = selectedItem();
            if (!item) return;
            // No velocity is added here, unlike on the ring, so the value is the one under the
            // pointer at release.
            const float rad = startValueViewRad_ + radStart(panStart_, translation, center);
            const bool changed = setCurValue(valueIndexByRad(rad, item->valueNum(), false), curSelectedParam_);
            selectValueWithChange(changed);
            if (changed) callbackValueSetting();
        }
    }
}

void ZYRCameraSettingView::handleExposurePan(ui::GestureState state, ui::Point location, ui::Point translation) {
    if (state == ui::GestureState::Began) {
        exposurePanStart_ = location;
        // Starts from the stored angle, which selectSceneWithChange() sets to its spring's target,
        // and not from the angle on screen.
        startExposureValueViewRad_ = curExposureValueViewRad_;
    }
    // Other states, such as a cancelled drag, leave the pointer and the scene as they are.
    if (state != ui::GestureState::Began && state != ui::GestureState::Changed && state != ui::GestureState::Ended) {
        return;
    }
    const float rad = startExposureValueViewRad_ + radStart(exposurePanStart_, translation, menuCenter());
    if (auto pointer = exposureValueSelectView()) {
        // Stops a spring left from an earlier selection, which would otherwise go on writing the
        // rotation that is set next.
        stopAllAnimations(*pointer);
        setRotation(*pointer, rad);
    }
    curExposureValueViewRad_ = rad;
    if (state == ui::GestureState::Ended && sceneItem_) {
        const bool changed = setCurScene(valueIndexByRad(rad, sceneItem_->valueNum(), true));
        // Snaps the pointer to the middle of its scene even when the scene stayed the same.
        selectSceneWithChange(changed);
        if (changed) callbackSceneSetting();
    }
}

// ---------------------------------------------------------------- the sub-value picker

int ZYRCameraSettingView::numberOfRowsInComponent(ui::PickerView&, int) {
    auto item = selectedItem();
    if (!item) return 0;
    auto names = item->curSubValueNames();
    // A value without sub-values gives no list and so no rows. didSelectRow() uses the same count
    // as its upper limit.
    return names ? static_cast<int>(names->size()) : 0;
}

double ZYRCameraSettingView::widthForComponent(ui::PickerView& p, int) { return p.frame().size.width; }

std::shared_ptr<ui::View> ZYRCameraSettingView::viewForRow(ui::PickerView& p, int row, int,
                                                           std::shared_ptr<ui::View> reusing) {
    auto label = std::dynamic_pointer_cast<ui::Label>(reusing);
    // A reused label keeps the look set here, so font and colours are set once per label.
    if (!label) {
        const ui::Size size = p.frame().size;
        label = std::make_shared<ui::Label>(ui::Rect{0, 0, 0.8 * size.width, 0.3 * size.height});
        label->setFont(ui::Font::boldSystemFont(16));
        // The longest speeds ("1/8000") shrink to the row rather than lose their end.
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumScaleFactor(0.6);
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setTextColor(ui::Color::white());
        label->setBackgroundColor(ui::Color::clear());
    }
    auto item = selectedItem();
    auto names = item ? item->curSubValueNames() : std::nullopt;
    // Set for reused labels too, as they still carry another row's text. A row beyond the current
    // value's list yields an empty label.
    label->setText(names && row >= 0 && row < static_cast<int>(names->size()) ? (*names)[row] : std::string());
    return label;
}

void ZYRCameraSettingView::didSelectRow(ui::PickerView& p, int row, int) {
    auto item = selectedItem();
    // A selection reported while the picker is hidden is dropped, as is a row outside the current
    // value's list.
    if (!item || p.isHidden() || row < 0 || row >= numberOfRowsInComponent(p, 0)) return;
    // Stored under the current value, so a value gets its own sub-value back when it is chosen
    // again. The callback must come after, because it reads the sub-value from the item.
    item->setCurSubValueIndex(row, item->curValue());
    callbackValueSetting();
}
