#include "map/ZYRGSController.h"

#include <cmath>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRWidgetClasses.h"
#include "fnd/ThreadCheck.h"
#include "ui/LayoutResource.h"
#include "fnd/UserDefaults.h"

namespace {

// The flown track is drawn unless the pilot turned it off.
void registerAirLineDefault() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& defaults = fnd::UserDefaults::standard();
    if (!defaults.hasKey(kZYRGSControlsAirLineSettingKeyName)) {
        defaults.setBool(kZYRGSControlsAirLineSettingKeyName, true);
        defaults.synchronize();
    }
}

std::string gsBoolArg(bool b) { return b ? "YES" : "NO"; }

}  // namespace

ZYRGSController::ZYRGSController() {
    registerZYRWidgetClasses();
    registerAirLineDefault();
    initWithDefaultNib();
}

ZYRGSController::~ZYRGSController() = default;

void ZYRGSController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("errorTipsPlaceView", errorTipsPlaceView_);
    outlets.outlet("mapView", mapView_);
    outlets.outlet("controlsViewLeft", controlsViewLeft_);
    outlets.outlet("controlsViewRight", controlsViewRight_);
    outlets.outlet("controlsViewTop", controlsViewTop_);
    outlets.outlet("widgetCompassView", widgetCompassView_);
    outlets.outlet("pitchButton", pitchButton_);
    outlets.outlet("earaserButton", earaserButton_);
}

void ZYRGSController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    layoutMap(view()->bounds().size);
}

void ZYRGSController::setOsdController(std::weak_ptr<ZYRGSOsdControllerInterface> osd) {
    record("setOsdController");
    osdController_ = std::move(osd);
}

void ZYRGSController::willSwitchToGS() { record("willSwitchToGS"); }

void ZYRGSController::willSwitchToWidget() { record("willSwitchToWidget"); }

void ZYRGSController::updateMapViewFrameWithSuperViewSize(ui::Size size) {
    record("updateMapViewFrameWithSuperViewSize " + std::to_string(std::lround(size.width)) + "x" +
           std::to_string(std::lround(size.height)));
    layoutMap(size);
}

// A square with the diagonal's side, centred: the map may turn under a compass heading without showing corners.
void ZYRGSController::layoutMap(ui::Size size) {
    const double d = std::sqrt(size.width * size.width + size.height * size.height);
    mapFrame_ = {size.width / 2 - d / 2, size.height / 2 - d / 2, d, d};
    if (auto map = mapView()) map->setFrame(mapFrame_);
}

void ZYRGSController::addMapGestureToView(const std::shared_ptr<ui::View>& view) {
    record(view ? "addMapGestureToView" : "addMapGestureToView null");
    mapGestureView_ = view;
}

std::vector<std::shared_ptr<ui::View>> ZYRGSController::widgetButtons() const {
    std::vector<std::shared_ptr<ui::View>> out;
    for (auto v : {std::shared_ptr<ui::View>(pitchButton_.lock()), widgetCompassView_.lock(),
                   std::shared_ptr<ui::View>(earaserButton_.lock())}) {
        if (v) out.push_back(std::move(v));
    }
    return out;
}

void ZYRGSController::switchToGroundStation() {
    ZYR_ASSERT_MAIN_THREAD();
    record("switchToGroundStation");
    groundStation_ = true;
    for (const auto& b : widgetButtons()) b->setHidden(true);
    layoutMap(view()->bounds().size);
}

void ZYRGSController::switchToWidget() {
    ZYR_ASSERT_MAIN_THREAD();
    record("switchToWidget");
    groundStation_ = false;
    setControlsHidden(true, false);
    for (const auto& b : widgetButtons()) b->setHidden(false);
    if (auto pitch = pitchButton_.lock()) pitch->setSelected(false);
    widgetButtonHidden_ = false;
    layoutMap(view()->bounds().size);
}

void ZYRGSController::setWidgetButtonHidden(bool hidden, bool animated) {
    ZYR_ASSERT_MAIN_THREAD();
    record("setWidgetButtonHidden " + gsBoolArg(hidden) + " " + gsBoolArg(animated));
    widgetButtonHidden_ = hidden;
    for (const auto& b : widgetButtons()) {
        if (animated) ::setHidden(*b, hidden, ZYRPopTransitionFade);
        else ::setHidden(*b, hidden, 0.0, ZYRPopTransitionFade, nullptr);
    }
}

void ZYRGSController::setControlsHidden(bool hidden, bool animated) {
    ZYR_ASSERT_MAIN_THREAD();
    record("setControlsHidden " + gsBoolArg(hidden) + " " + gsBoolArg(animated));
    controlsHidden_ = hidden;
    const std::pair<std::weak_ptr<ui::View>, ZYRPopTransitionType> bars[] = {
        {controlsViewLeft_, ZYRPopTransitionLeft},
        {controlsViewRight_, ZYRPopTransitionRight},
        {controlsViewTop_, ZYRPopTransitionUp},
    };
    for (const auto& [weak, type] : bars) {
        auto bar = weak.lock();
        if (!bar) continue;
        if (animated) ::setHidden(*bar, hidden, type);
        else ::setHidden(*bar, hidden, 0.0, type, nullptr);
    }
}

void ZYRGSController::setBottomControlsShinkHandler(BottomControlsShinkHandler handler) {
    record("setBottomControlsShinkHandler");
    bottomControlsShinkHandler_ = std::move(handler);
}

ZYRGSContentController::ZYRGSContentController() { initWithDefaultNib(); }

ZYRGSContentController::~ZYRGSContentController() {
    if (gsController_) gsController_->removeFromParent();
}

void ZYRGSContentController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    gsController_ = std::make_shared<ZYRGSController>();
    addChild(gsController_);
    const auto& child = gsController_->view();
    child->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    child->setFrame(view()->bounds());
    view()->addSubview(child);
    gsController_->didMoveToParent(this);
}

void ZYRGSContentController::setControlsHidden(bool hidden, bool animated) {
    loadViewIfNeeded();
    gsController_->setControlsHidden(hidden, animated);
}
