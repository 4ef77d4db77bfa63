#pragma once
// The header of the flight-record list: the pilot (name, picture, level) and
// the totals of the shown page (time, distance, flights, last flight and
// place). It styles itself and forwards its refresh button; the list screen
// fills the values.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"

namespace ui {
class ImageView;
class Label;
class ScrollingLabel;
}  // namespace ui
class ZYRMyFlightMainView;
class ZYRProgressView;

class ZYRMyFlightMainViewDelegate {
public:
    virtual ~ZYRMyFlightMainViewDelegate() = default;
    // Optional: a delegate that does not answer it is not called.
    virtual void refreshButtonPressedInZYRMyFlightMainView(ZYRMyFlightMainView&) {}
};

inline constexpr const char* kMyFlightMainViewRefreshEvent = "UserCenter_ZYRMyFlightMainView_refreshButtonAction";

class ZYRMyFlightMainView : public ZYRView {
public:
    std::string className() const override { return "ZYRMyFlightMainView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    void customUISetting();
    void hidePilotLevel();
    void showPilotLevel();
    void refreshButtonAction();
    // The kit's label shadow: black, opacity 0.2, offset (0, 1), radius 1.
    static void setShadowLabel(ui::Label& label);

    void setDelegate(std::weak_ptr<ZYRMyFlightMainViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ZYRMyFlightMainViewDelegate> delegate() const { return delegate_.lock(); }

    const std::shared_ptr<ui::View>& view() const { return view_; }
    std::shared_ptr<ui::View> aircraftBg() const { return aircraftBg_.lock(); }
    std::shared_ptr<ui::ScrollingLabel> aircraftTitle() const { return aircraftTitle_.lock(); }
    std::shared_ptr<ui::ImageView> userAvatarIcon() const { return userAvatar_icon_.lock(); }
    std::shared_ptr<ui::Label> userLevelLabel() const { return userLevelLabel_.lock(); }
    std::shared_ptr<ui::Label> totalTimeLabel() const { return totalTimeLabel_.lock(); }
    std::shared_ptr<ui::Label> totalDistanceLabel() const { return totalDistanceLabel_.lock(); }
    std::shared_ptr<ui::Label> lastFlightLabel() const { return lastFlightLabel_.lock(); }
    std::shared_ptr<ui::Label> lastLocationLabel() const { return lastLocationLabel_.lock(); }
    std::shared_ptr<ui::Label> flightTimesLabel() const { return flightTimesLabel_.lock(); }
    std::shared_ptr<ui::Label> aircraftAge() const { return aircraftAge_.lock(); }
    std::shared_ptr<ui::Label> pilotLevelNote() const { return pilotLevelNote_.lock(); }
    std::shared_ptr<ZYRProgressView> levelProgressView() const { return levelProgressView_.lock(); }

private:
    std::shared_ptr<ui::View> view_;
    std::weak_ptr<ui::View> aircraftBg_;
    std::weak_ptr<ui::ScrollingLabel> aircraftTitle_;
    std::weak_ptr<ui::ImageView> userAvatar_icon_;
    std::weak_ptr<ui::Label> userLevelLabel_, totalTimeLabel_, totalDistanceLabel_, lastFlightLabel_,
        lastLocationLabel_, flightTimesLabel_, aircraftAge_;
    std::weak_ptr<ui::Label> totalTimeNote_, totalDistanceNote_, pilotLevelNote_, lastFlightNote_, lastLocationNote_,
        flightTimesNote_;
    std::weak_ptr<ZYRProgressView> levelProgressView_;
    std::weak_ptr<ZYRMyFlightMainViewDelegate> delegate_;
};
