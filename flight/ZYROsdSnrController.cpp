/*
 * Builds three signal charts on demand and feeds them while they are switched on. The satellite
 * charts share one push listener, started along with an enable packet; the remote controller's
 * chart is polled by a repeating timer whose replies fill it. Switching off takes a chart out of
 * the container and stops its source, but the chart object is kept for the next time. Callbacks
 * hold the controller weakly and do nothing once it is gone.
 */
#include "flight/ZYROsdSnrController.h"

#include "flight/ZYROsdHubPlace.h"
#include "fnd/RunLoop.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "remotepanels/ZYRSNRView.h"

namespace osd_snr {

// Stacked with a gap of 20: the first ends at 50 + 200 = 250 and the next starts at 270, which
// ends at 470 before the third at 490.
const ui::Rect kGpsSnrFrame(180, 50, 680, 200);
const ui::Rect kGlonassSnrFrame(180, 270, 680, 200);
const ui::Rect kRCSnrFrame(180, 490, 680, 200);
constexpr float kSnrColumnWidth = 12.0f;
constexpr int kSnrGridRows = 5;
constexpr double kSnrBackdropAlpha = 0.55;

// Byte 0 is the switch, 1 for on and 0 for off; both requests carry the same retry settings.
std::shared_ptr<ZYRMCSetSNREnablePack> snrEnablePack(bool enable) {
    auto pack = ZYRBasePack::createRequest<ZYRMCSetSNREnablePack>();
    pack->setU8At(0, enable ? 1 : 0);
    pack->setRetryInterval(ZYROsdSnrController::kSnrEnableRetryInterval);
    pack->setRetryTime(ZYROsdSnrController::kSnrEnableRetries);
    return pack;
}

}  // namespace osd_snr

std::shared_ptr<ZYROsdSnrController> ZYROsdSnrController::create(std::shared_ptr<ZYROsdHubPlace> place) {
    auto controller = std::make_shared<ZYROsdSnrController>();
    controller->place_ = std::move(place);
    return controller;
}

ZYROsdSnrController::~ZYROsdSnrController() {
    // Stops the repeating ticks. stopUpdateGPSSnr() cannot be called from here, as it needs
    // shared_from_this(), which fails during destruction.
    if (rcSnrTimer_) rcSnrTimer_->invalidate();
}

void ZYROsdSnrController::makeSnrView(std::shared_ptr<ZYRSNRView>& slot, const ui::Rect& frame) {
    if (slot) return;
    slot = std::make_shared<ZYRSNRView>(frame);
    // A dark backdrop keeps the bars readable over the picture and the instruments.
    slot->setBackgroundColor(ui::Color::black().withAlpha(osd_snr::kSnrBackdropAlpha));
    slot->setColumnWidth(osd_snr::kSnrColumnWidth);
    slot->setGridRows(osd_snr::kSnrGridRows, static_cast<int>(ZYRSNRView::kEntries));
}

bool ZYROsdSnrController::insertSnrView(const std::shared_ptr<ZYRSNRView>& chart) {
    if (!chart || chart->superview()) return false;
    auto super = place_->container();
    if (!super) return false;
    auto above = panelAbove_ ? panelAbove_() : nullptr;
    // A view can only be placed below a sibling, so the panel counts only when it is in the same
    // container; otherwise the chart goes on top.
    if (above && above->superview() == super) super->insertSubviewBelow(chart, above.get());
    else super->addSubview(chart);
    return true;
}

void ZYROsdSnrController::didInnerSettingViewShowGPSSnr(ZYRInnerSettingView& view, bool show) {
    (void)view;
    if (show) {
        makeSnrView(gpsSnrView_, osd_snr::kGpsSnrFrame);
        makeSnrView(glonassSnrView_, osd_snr::kGlonassSnrFrame);
        insertSnrView(gpsSnrView_);
        insertSnrView(glonassSnrView_);
        startUpdateGPSSnr();
        return;
    }
    if (gpsSnrView_) gpsSnrView_->removeFromSuperview();
    if (glonassSnrView_) glonassSnrView_->removeFromSuperview();
    stopUpdateGPSSnr();
}

void ZYROsdSnrController::didInnerSettingViewShowRCSnr(ZYRInnerSettingView& view, bool show) {
    (void)view;
    if (show) {
        makeSnrView(rcSnrView_, osd_snr::kRCSnrFrame);
        // A repeated show finds the chart in place, gets false and leaves the running timer alone.
        if (insertSnrView(rcSnrView_)) startRCSnrRequest();
        return;
    }
    if (rcSnrView_) rcSnrView_->removeFromSuperview();
    stopRCSnrRequest();
}

void ZYROsdSnrController::startUpdateGPSSnr() {
    auto pm = ZYRPackManager::sharedInstance();
    pm->sendPack(osd_snr::snrEnablePack(true), nullptr);
    // Held by this controller as target: a second switch adds a second listener, as given.
    std::weak_ptr<ZYROsdSnrController> weak = std::static_pointer_cast<ZYROsdSnrController>(shared_from_this());
    pm->addListenPackClass<ZYRMCPushSNRPack>(shared_from_this(), [weak](const std::shared_ptr<ZYRMCPushSNRPack>& p) {
        auto self = weak.lock();
        if (!self || !p) return;
        const MCSNRData data = p->bodyRecord<MCSNRData>();
        // Each chart gets its own part of the record with that part's size in bytes.
        if (self->gpsSnrView_) self->gpsSnrView_->updateSNRBytes(data.gps, sizeof data.gps);
        if (self->glonassSnrView_) self->glonassSnrView_->updateSNRBytes(data.glonass, sizeof data.glonass);
    });
}

void ZYROsdSnrController::stopUpdateGPSSnr() {
    auto pm = ZYRPackManager::sharedInstance();
    pm->sendPack(osd_snr::snrEnablePack(false), nullptr);
    // Must name the same class and target as the registration in startUpdateGPSSnr().
    pm->removeListenPackClass(ZYRMCPushSNRPack::staticPackClass(), shared_from_this().get());
}

void ZYROsdSnrController::startRCSnrRequest() {
    // One timer at a time; stopRCSnrRequest() clears the pointer so that a later start schedules a
    // new one.
    if (rcSnrTimer_) return;
    std::weak_ptr<ZYROsdSnrController> weak = std::static_pointer_cast<ZYROsdSnrController>(shared_from_this());
    rcSnrTimer_ = fnd::Timer::scheduled(kRCSnrPollInterval, true, [weak](fnd::Timer&) {
        if (auto self = weak.lock()) self->requestRCSnr();
    });
}

void ZYROsdSnrController::stopRCSnrRequest() {
    if (rcSnrTimer_) rcSnrTimer_->invalidate();
    rcSnrTimer_.reset();
}

void ZYROsdSnrController::requestRCSnr() {
    std::weak_ptr<ZYROsdSnrController> weak = std::static_pointer_cast<ZYROsdSnrController>(shared_from_this());
    ZYRPackManager::sharedInstance()->sendPack(ZYRBasePack::createRequest<ZYRRCRequestSNRPack>(),
                                               [weak](const ZYRPackPtr& reply, unsigned state) {
        auto self = weak.lock();
        // A request that got no answer leaves the last bars standing, and the next tick asks
        // again.
        if (!self || state != PackStateReplied || !reply || !self->rcSnrView_) return;
        const RCSNRData data = reply->bodyRecord<RCSNRData>();
        self->rcSnrView_->updateSNRBytes(data.values, sizeof data.values);
    });
}
