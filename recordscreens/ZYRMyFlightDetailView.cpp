/*
 * Styles the flight summary panel's level bar, switches the bar and its label on and off together,
 * and passes a refresh on to a weakly held delegate. The outlets must be connected before
 * viewDidInit runs, because it looks the bar up through them and stops early when there is none.
 * Only the level label is held strongly; the other subviews are reached through weak pointers and
 * may be null.
 */
#include "recordscreens/ZYRMyFlightDetailView.h"

#include "ZYRWidget/ZYRProgressView.h"
#include "analytics/Analytics.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/ScrollingLabel.h"

void ZYRMyFlightDetailView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("productImageView", productImageView_);
    outlets.outlet("flightTimeLabel", flightTimeLabel_);
    outlets.outlet("flightDistanceLabel", flightDistanceLabel_);
    outlets.outlet("dateLabel", dateLabel_);
    outlets.outlet("timeLabel", timeLabel_);
    outlets.outlet("locationLabel", locationLabel_);
    outlets.outlet("maxHeightLabel", maxHeightLabel_);
    outlets.outlet("levelProgressView", levelProgressView_);
    outlets.outlet("levelLabel", levelLabel_);
}

std::optional<ui::Size> ZYRMyFlightDetailView::levelBarSize(ui::ScreenType type) {
    switch (type) {
        case ui::ScreenType::IPad: return ui::Size{130, 10};
        case ui::ScreenType::IPhone5: return ui::Size{93, 5};
        case ui::ScreenType::IPhone6: return ui::Size{109, 5};
        case ui::ScreenType::IPhone6Plus: return ui::Size{121, 6};
        default: return std::nullopt;
    }
}

void ZYRMyFlightDetailView::viewDidInit() {
    setOpaque(false);
    auto bar = levelProgressView();
    if (!bar) return;
    if (auto size = levelBarSize(layoutScreenType())) {
        // Only the size is replaced, so the bar keeps its origin; on an iPhone 6 it becomes 109 by
        // 5.
        auto frame = bar->frame();
        frame.size = *size;
        bar->setFrame(frame);
    }
    bar->setProgressColor(ui::Color{1.0, 0.733, 0, 1.0});
    bar->setTrackColor(ui::Color{0, 0, 0, 0.2});
    bar->setProgress(0.1f, false);
    // The bar is drawn over the panel's own content.
    if (bar->superview().get() != this) addSubview(bar);
}

std::shared_ptr<ui::View> ZYRMyFlightDetailView::hitTest(ui::Point, const ui::Event*) { return nullptr; }

void ZYRMyFlightDetailView::hidePilotLevel() {
    if (levelLabel_) levelLabel_->setHidden(true);
    if (auto bar = levelProgressView()) bar->setHidden(true);
}

void ZYRMyFlightDetailView::showPilotLevel() {
    if (levelLabel_) levelLabel_->setHidden(false);
    if (auto bar = levelProgressView()) bar->setHidden(false);
}

void ZYRMyFlightDetailView::refreshButtonAction() {
    // The event is logged even when the delegate has gone; the locked pointer keeps a living one
    // alive through the call.
    analytics::logEvent(kRefreshEvent);
    if (auto d = customDelegate()) d->refreshButtonPressedInZYRMyFlightDetailView(*this);
}
