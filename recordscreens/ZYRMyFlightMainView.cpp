/*
 * Wires the flight-record header to its layout, styles it in two stages and forwards its refresh
 * button. The outlets have to be connected first, since both stages reach the subviews through
 * them: viewDidInit fits the root view and sets up the level bar, while customUISetting adds the
 * localized captions, their shadows and the rounded background. viewDidInit does not run
 * customUISetting, which takes a call of its own. Subviews other than the root are held weakly,
 * and a missing one is skipped.
 */
#include "recordscreens/ZYRMyFlightMainView.h"

#include "ZYRWidget/ZYRProgressView.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "analytics/Analytics.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ScrollingLabel.h"
#include "ui/Strings.h"

namespace {

// The level bar's size by screen class; other screens keep the layout's.
std::optional<ui::Size> levelBarSize(ZYRScreenType type) {
    switch (type) {
        case ZYRScreenTypeIPad: return ui::Size{130, 10};
        case ZYRScreenTypeIPhone5: return ui::Size{93, 5};
        case ZYRScreenTypeIPhone6: return ui::Size{109, 5};
        case ZYRScreenTypeIPhone6Plus: return ui::Size{121, 6};
        default: return std::nullopt;
    }
}

}  // namespace

void ZYRMyFlightMainView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("view", view_);
    r.outlet("aircraftBg", aircraftBg_);
    r.outlet("aircraftTitle", aircraftTitle_);
    r.outlet("userAvatar_icon", userAvatar_icon_);
    r.outlet("userLevelLabel", userLevelLabel_);
    r.outlet("totalTimeLabel", totalTimeLabel_);
    r.outlet("totalDistanceLabel", totalDistanceLabel_);
    r.outlet("lastFlightLabel", lastFlightLabel_);
    r.outlet("lastLocationLabel", lastLocationLabel_);
    r.outlet("flightTimesLabel", flightTimesLabel_);
    r.outlet("aircraftAge", aircraftAge_);
    r.outlet("totalTimeNote", totalTimeNote_);
    r.outlet("totalDistanceNote", totalDistanceNote_);
    r.outlet("pilotLevelNote", pilotLevelNote_);
    r.outlet("lastFlightNote", lastFlightNote_);
    r.outlet("lastLocationNote", lastLocationNote_);
    r.outlet("flightTimesNote", flightTimesNote_);
    r.outlet("levelProgressView", levelProgressView_);
    // The handler captures a plain pointer to this view, so it must not run once the view is
    // destroyed.
    r.action("refreshButtonAction:", [this](ui::Control&, const ui::Event*) { refreshButtonAction(); });
}

void ZYRMyFlightMainView::viewDidInit() {
    // The layout's root follows this view's frame (placed in the list's layout).
    if (view_) {
        view_->setFrame(bounds());
        view_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    }
    if (auto bar = levelProgressView()) {
        bar->setProgressColor(ui::Color(1.0, 0.733, 0, 1.0));
        bar->setTrackColor(ui::Color(0, 0, 0, 0.2));
        if (auto size = levelBarSize(UIDeviceZYRUIKit::currentScreen())) {
            // The origin stays and only the size changes: on an iPhone 5 the bar becomes 93 by 5
            // where it already stands.
            const ui::Rect f = bar->frame();
            bar->setFrame({f.x(), f.y(), size->width, size->height});
        }
        bar->setProgress(0.1f, false);
    }
    setOpaque(false);
}

void ZYRMyFlightMainView::setShadowLabel(ui::Label& label) {
    auto& layer = *label.layer();
    layer.setShadowColor(ui::Color::black());
    layer.setShadowOpacity(0.2);
    layer.setShadowOffset({0, 1});
    layer.setShadowRadius(1);
}

void ZYRMyFlightMainView::customUISetting() {
    // Each entry points at the member slot, not at a label, so a caption that is absent locks to
    // null in the loop and is skipped while the others are still set.
    const std::pair<std::weak_ptr<ui::Label>*, const char*> captions[] = {
        {&totalTimeNote_, "flightRecord_totalTime"},   {&totalDistanceNote_, "flightRecord_totalDistance"},
        {&pilotLevelNote_, "myInfo_ratingLabel"},      {&lastFlightNote_, "flightRecord_lastFlight"},
        {&lastLocationNote_, "flightRecord_lastLocation"}, {&flightTimesNote_, "flightRecord_flightTimes"},
    };
    for (const auto& [slot, key] : captions)
        if (auto label = slot->lock()) {
            label->setText(ui::localizedString(key));
            setShadowLabel(*label);
        }
    if (auto bg = aircraftBg()) {
        bg->layer()->setCornerRadius(4);
        // The corner radius alone does not cut subviews; clipping keeps the background's content
        // inside the rounded corners.
        bg->setClipsToBounds(true);
    }
}

void ZYRMyFlightMainView::hidePilotLevel() {
    // The pair here is the caption and the bar; userLevelLabel is left as it is.
    if (auto note = pilotLevelNote()) note->setHidden(true);
    if (auto bar = levelProgressView()) bar->setHidden(true);
}

void ZYRMyFlightMainView::showPilotLevel() {
    if (auto note = pilotLevelNote()) note->setHidden(false);
    if (auto bar = levelProgressView()) bar->setHidden(false);
}

void ZYRMyFlightMainView::refreshButtonAction() {
    analytics::logEvent(kMyFlightMainViewRefreshEvent);
    if (auto d = delegate()) d->refreshButtonPressedInZYRMyFlightMainView(*this);
}
