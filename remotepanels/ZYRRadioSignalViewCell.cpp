/*
 * Feeds the chart row from three sources and passes everything on to the draw view inside snrView.
 * A power push replaces the bars and asks for a redraw, a channel value only moves the mark, and a
 * broken link empties the chart. The outlets are weak, so each callback looks its view up again
 * and does nothing once it is gone.
 */
#include "remotepanels/ZYRRadioSignalViewCell.h"

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "fnd/NotificationCenter.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/Strings.h"

void ZYRRadioSignalViewCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("snrView", snrView_);
    r.outlet("stableQualityLabel", stableQualityLabel_);
    r.outlet("unStableQualityLabel", unStableQualityLabel_);
    r.outlet("currentQualityLabel", currentQualityLabel_);
}

void ZYRRadioSignalViewCell::awakeFromNib() {
    ZYRTableViewCell::awakeFromNib();
    if (auto l = stableQualityLabel()) l->setText(ui::localizedString("radio_stableQualityLabel"));
    if (auto l = unStableQualityLabel()) l->setText(ui::localizedString("radio_unStableQualityLabel"));
    if (auto l = currentQualityLabel()) l->setText(ui::localizedString("radio_currentQualityLabel"));
    // Drops the handles of an earlier wake, so that waking twice does not pile up a second set in
    // the list.
    observations_.clear();
    // The link posts on its own thread while the chart draws on the main one.
    observations_.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
        ZYRServiceNotificationBroken, [this](const fnd::Notification&) { resetAllData(); }, fnd::Delivery::MainQueue));
    observations_.push_back(ZYRPackManager::sharedInstance()->listenPackClass<ZYROFDMPushFrequencyPowerPack>(
        [this](const std::shared_ptr<ZYROFDMPushFrequencyPowerPack>& pack) {
            // A copy of the body: the chart keeps nothing of the packet.
            const FrequencyPowerRecord powers = pack->requestRecord();
            if (auto chart = snrView())
                if (auto draw = chart->drawView()) draw->updatePoints(powers.power, ZYRRadioSnrDrawView::kChannelCount);
        }));
    observations_.push_back(ZYRDataManager::autoRefreshByName(
        kParam_OFDM_Channel, [this](const std::shared_ptr<ZYRParamValue>& v, ParamState) {
            // A value not yet initialised leaves the earlier mark in place.
            if (!v || !v->isInit()) return;
            // The number is used as a 0-based index, so 12 marks the bar labelled 13. No redraw is
            // requested here; the mark moves when the next push repaints the chart.
            if (auto chart = snrView())
                if (auto draw = chart->drawView()) draw->setCurrentPoint(static_cast<std::uint8_t>(v->numberValue().toUInt()));
        }));
}

void ZYRRadioSignalViewCell::resetAllData() {
    if (auto chart = snrView())
        if (auto draw = chart->drawView()) {
            // clearPoints only zeroes the data, so without the redraw request the old bars would
            // stay on screen.
            draw->clearPoints();
            draw->setNeedsDisplay();
        }
}
