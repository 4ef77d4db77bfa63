#pragma once
// One row of the flight-record list: when, what, where, how far, how long,
// how high, photos and video, the favourite star, the new dot, the uploaded
// icon and four moment thumbnails. The favourite button and the thumbnails
// call back into the list screen.

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRTableViewCell.h"
#include "recordscreens/ZYRFlightRecordListModel.h"
#include "ui/Image.h"

namespace ui {
class Button;
class ImageView;
class Label;
class ScrollingLabel;
}  // namespace ui

inline constexpr const char* kFlightHistoryCellIdentifier = "flightHistoryCell";

class ZYRFlightHistoryTableViewCell : public ZYRTableViewCell {
public:
    using ZYRTableViewCell::ZYRTableViewCell;
    std::string className() const override { return "ZYRFlightHistoryTableViewCell"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;

    // Fills the row from the record and its texts (no file is read here).
    void fill(const ZYRFlightHistoryModel& record, const ZYRFlightRecordListModel::CellTexts& texts,
              const ui::ImagePtr& nullMoment, bool pad);

    void clickFavourite();
    void clickMoment(int index);
    std::function<void()> clickFavouriteBlock;
    std::function<void(int)> clickMomentBlock;

    std::shared_ptr<ui::Label> todayTime() const { return todayTime_.lock(); }
    std::shared_ptr<ui::Label> productNameLabel() const { return productNameLabel_.lock(); }
    std::shared_ptr<ui::ScrollingLabel> flightLocationLabel() const { return flightLocationLabel_.lock(); }
    std::shared_ptr<ui::Label> flightDistanceLabel() const { return flightDistanceLabel_.lock(); }
    std::shared_ptr<ui::Label> flightTimeLabel() const { return flightTimeLabel_.lock(); }
    std::shared_ptr<ui::Label> maxHeightLabel() const { return maxHeightLabel_.lock(); }
    std::shared_ptr<ui::Label> captureNum() const { return captureNum_.lock(); }
    std::shared_ptr<ui::Label> videoTime() const { return videoTime_.lock(); }
    std::shared_ptr<ui::Button> isFavourite() const { return isFavourite_.lock(); }
    std::shared_ptr<ui::ImageView> starOn() const { return starOn_.lock(); }
    std::shared_ptr<ui::ImageView> starDown() const { return starDown_.lock(); }
    std::shared_ptr<ui::View> isNewPoint() const { return isNewPoint_.lock(); }
    std::shared_ptr<ui::ImageView> isUploadIcon() const { return isUploadIcon_.lock(); }
    std::shared_ptr<ui::ImageView> momentPic(int i) const { return momentPic_[std::size_t(i)].lock(); }
    std::shared_ptr<ui::Button> clickMomentButton(int i) const { return clickMomentButton_[std::size_t(i)].lock(); }

private:
    std::weak_ptr<ui::Label> todayTime_, dateLabel_, timeLabel_, productNameLabel_, flightDistanceLabel_,
        flightTimeLabel_, maxHeightLabel_, captureNum_, videoTime_;
    std::weak_ptr<ui::ScrollingLabel> flightLocationLabel_;
    std::weak_ptr<ui::Button> isFavourite_;
    std::weak_ptr<ui::ImageView> starOn_, starDown_, isUploadIcon_;
    std::weak_ptr<ui::View> isNewPoint_, seperatorView_;
    std::weak_ptr<ui::ImageView> momentPic_[4];
    std::weak_ptr<ui::Button> clickMomentButton_[4];
};
