#pragma once
// A table row pairing a calibration bar with the percentage at each end:
// a negative value shows in the left label, any other in the right one, the
// other label reads "0%". Laid out by "ZYRCalibrateChannelCell".

#include <memory>
#include <string>

#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRTableViewCell.h"
#include "remotepanels/ZYRRCCalibrateProcessView.h"

class ZYRCalibrateChannelCell : public ZYRTableViewCell {
public:
    using ZYRTableViewCell::ZYRTableViewCell;
    std::string className() const override { return "ZYRCalibrateChannelCell"; }
    void registerOutlets(ui::OutletRegistry& r) override;

    void setProcess(float value, bool animated);

    std::shared_ptr<ZYRRCCalibrateProcessView> processView() const { return processView_.lock(); }
    std::shared_ptr<ZYRLabel> leftProcessLabel() const { return leftProcessLabel_.lock(); }
    std::shared_ptr<ZYRLabel> rightProcessLabel() const { return rightProcessLabel_.lock(); }

private:
    std::weak_ptr<ZYRRCCalibrateProcessView> processView_;
    std::weak_ptr<ZYRImageView> leftImageView_, rightImageView_;
    std::weak_ptr<ZYRLabel> leftProcessLabel_, rightProcessLabel_;
};
