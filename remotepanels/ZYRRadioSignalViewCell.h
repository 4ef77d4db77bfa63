#pragma once
// The image-transmission panel's chart row: the per-channel interference
// chart fed by the ground radio's power pushes, the channel in use marked,
// and the legend. The chart clears when the link breaks. Laid out by
// "ZYRRadioSignalViewCell". Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRTableViewCell.h"
#include "fnd/Observation.h"
#include "remotepanels/ZYRRadioSnrView.h"

inline constexpr const char kZYRRadioSignalViewCell[] = "ZYRRadioSignalViewCell";

class ZYRRadioSignalViewCell : public ZYRTableViewCell {
public:
    using ZYRTableViewCell::ZYRTableViewCell;
    std::string className() const override { return kZYRRadioSignalViewCell; }
    void registerOutlets(ui::OutletRegistry& r) override;
    // Legend texts, the link-broken observer, the power listener and the channel subscription.
    void awakeFromNib() override;

    // The link broke: what the chart showed is gone.
    void resetAllData();

    std::shared_ptr<ZYRRadioSnrView> snrView() const { return snrView_.lock(); }
    std::shared_ptr<ZYRLabel> stableQualityLabel() const { return stableQualityLabel_.lock(); }
    std::shared_ptr<ZYRLabel> unStableQualityLabel() const { return unStableQualityLabel_.lock(); }
    std::shared_ptr<ZYRLabel> currentQualityLabel() const { return currentQualityLabel_.lock(); }

private:
    std::weak_ptr<ZYRRadioSnrView> snrView_;
    std::weak_ptr<ZYRLabel> stableQualityLabel_, unStableQualityLabel_, currentQualityLabel_;
    std::vector<fnd::Observation> observations_;
};
