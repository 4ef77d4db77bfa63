/*
 * Connects a table row to its laid-out views and writes one value to both its bar and its labels,
 * skipping a view that is gone.
 */
#include "remotepanels/ZYRCalibrateChannelCell.h"

#include <algorithm>

#include "fnd/Format.h"
#include "remotepanels/ZYRRCPageRules.h"

void ZYRCalibrateChannelCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("processView", processView_);
    r.outlet("leftImageView", leftImageView_);
    r.outlet("rightImageView", rightImageView_);
    r.outlet("leftProcessLabel", leftProcessLabel_);
    r.outlet("rightProcessLabel", rightProcessLabel_);
}

void ZYRCalibrateChannelCell::setProcess(float value, bool animated) {
    // Limited before the text is made, so that a reading of 1.2 gives label and bar the same 1.0.
    value = std::clamp(value, -1.0f, 1.0f);
    const std::string text = fnd::format("%d%%", zyrCalibratePercent(value));
    auto shown = value < 0 ? leftProcessLabel() : rightProcessLabel();
    auto zero = value < 0 ? rightProcessLabel() : leftProcessLabel();
    if (shown) shown->setText(text);
    if (zero) zero->setText("0%");
    if (auto bar = processView()) bar->setProcess(value, animated);
}
