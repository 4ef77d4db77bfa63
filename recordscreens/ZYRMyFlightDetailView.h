#pragma once
// The summary panel at the top of the replay screen: the figures of one
// flight (time, distance, date, time of day, place, maximum height) and the
// pilot's picture and level bar. The view only styles itself and forwards its
// refresh action; the replay screen fills the labels. It takes no touches
// (its hit test answers no view), so touches reach the map behind it.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"

namespace ui {
class ImageView;
class Label;
class ScrollingLabel;
}  // namespace ui
class ZYRMyFlightDetailView;
class ZYRProgressView;

class ZYRMyFlightDetailViewDelegate {
public:
    virtual ~ZYRMyFlightDetailViewDelegate() = default;
    virtual void refreshButtonPressedInZYRMyFlightDetailView(ZYRMyFlightDetailView& view) = 0;
};

class ZYRMyFlightDetailView : public ZYRView {
public:
    static constexpr const char* kRefreshEvent = "UserCenter_ZYRMyFlightDetailView_refreshButtonAction";

    std::string className() const override { return "ZYRMyFlightDetailView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;
    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override;

    std::shared_ptr<ui::ImageView> productImageView() const { return productImageView_.lock(); }
    std::shared_ptr<ui::Label> flightTimeLabel() const { return flightTimeLabel_.lock(); }
    std::shared_ptr<ui::Label> flightDistanceLabel() const { return flightDistanceLabel_.lock(); }
    std::shared_ptr<ui::Label> dateLabel() const { return dateLabel_.lock(); }
    std::shared_ptr<ui::Label> timeLabel() const { return timeLabel_.lock(); }
    std::shared_ptr<ui::ScrollingLabel> locationLabel() const { return locationLabel_.lock(); }
    std::shared_ptr<ui::Label> maxHeightLabel() const { return maxHeightLabel_.lock(); }
    std::shared_ptr<ZYRProgressView> levelProgressView() const { return levelProgressView_.lock(); }
    const std::shared_ptr<ui::Label>& levelLabel() const { return levelLabel_; }

    std::shared_ptr<ZYRMyFlightDetailViewDelegate> customDelegate() const { return customDelegate_.lock(); }
    void setCustomDelegate(std::weak_ptr<ZYRMyFlightDetailViewDelegate> d) { customDelegate_ = std::move(d); }

    // The level bar and its label together.
    void hidePilotLevel();
    void showPilotLevel();
    void refreshButtonAction();

    // The bar's size on a screen type; none where the layout's size stays.
    static std::optional<ui::Size> levelBarSize(ui::ScreenType type);

private:
    std::weak_ptr<ui::ImageView> productImageView_;
    std::weak_ptr<ui::Label> flightTimeLabel_, flightDistanceLabel_, dateLabel_, timeLabel_, maxHeightLabel_;
    std::weak_ptr<ui::ScrollingLabel> locationLabel_;
    std::weak_ptr<ZYRProgressView> levelProgressView_;
    std::shared_ptr<ui::Label> levelLabel_;
    std::weak_ptr<ZYRMyFlightDetailViewDelegate> customDelegate_;
};
