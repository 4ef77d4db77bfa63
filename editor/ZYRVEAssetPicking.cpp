/*
 * Compares video lengths in whole steps of 1/600 s and raises the alert, which has no delegate to
 * report to.
 */
#include "editor/ZYRVEAssetPicking.h"

#include <cmath>

#include "ui/AlertView.h"

namespace {
constexpr double kTimescale = 600;
}

bool ZYRVEVideoLastsAtLeast(double duration, double required) {
    if (!std::isfinite(duration) || !std::isfinite(required)) return false;
    // 2.9999 s gives 1799.94, rounded to 1800, and meets 3 s; 2.999 s gives 1799.4, rounded to
    // 1799, and does not.
    return std::round(duration * kTimescale) >= std::round(required * kTimescale);
}

std::shared_ptr<ui::AlertView> ZYRVEShowAssetNotDownloadedAlert() {
    auto alert = std::make_shared<ui::AlertView>(kZYRVEAssetPickerAlertTitle, kZYRVEAssetPickerAlertMessage,
                                                 std::weak_ptr<ui::AlertViewDelegate>(), kZYRVEAssetPickerAlertButton);
    alert->show();
    return alert;
}
