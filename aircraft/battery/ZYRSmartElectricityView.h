#pragma once
// The smart battery bar of the top status bar: one bar for the whole charge
// in three segments (the charge to land, the further charge to fly home, the
// charge left for flying), a mark where the go-home reserve ends, marks at the
// low and critical warning levels, and a box with the remaining flight time
// that follows the end of the charge. Hidden until a charge is reported.

#include <cstdint>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"

class ZYRSmartElectricityView : public ZYRView {
public:
    ZYRSmartElectricityView();
    explicit ZYRSmartElectricityView(const ui::Rect& frame);
    std::string className() const override { return "ZYRSmartElectricityView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void viewDidInit() override;

    // Time in seconds, the three charges as fractions, the two warning levels in percent.
    void updateElectricityWithTotalTime(std::uint32_t totalTime, float landPercent, float goHomePercent,
                                        float totalPowerPercent, std::int32_t firstWarningPercent,
                                        std::int32_t secondWarningPercent);
    void updateElectricityWithTotalTime(std::uint32_t totalTime, float landPercent, float goHomePercent,
                                        float totalPowerPercent);
    void updatePositionOfFirstWarningMark(std::int32_t first, std::int32_t second);

    // The time box's text: "%02d:%02d" of minutes and seconds, "--/--" for 0.
    static std::string timeText(std::uint32_t seconds);

    std::uint32_t totalTime() const { return totalTime_; }
    float landPercent() const { return landPercent_; }
    float goHomePercent() const { return goHomePercent_; }
    float powerPercent() const { return powerPercent_; }
    std::int32_t firstBatteryWarning() const { return firstBatteryWarning_; }
    std::int32_t secondBatteryWarning() const { return secondBatteryWarning_; }

    std::shared_ptr<ui::View> landBarView() const { return landBarView_.lock(); }
    std::shared_ptr<ui::View> gohomeBarView() const { return gohomeBarView_.lock(); }
    std::shared_ptr<ui::View> flyElectricityBarView() const { return flyElectricityBarView_.lock(); }
    std::shared_ptr<ZYRImageView> ghomeCircleView() const { return ghomeCircleView_.lock(); }
    std::shared_ptr<ZYRImageView> batteryWarningCircleView() const { return batteryWarningCircleView_.lock(); }
    std::shared_ptr<ZYRImageView> seriousCircleView() const { return seriousCircleView_.lock(); }
    std::shared_ptr<ui::View> timeLabelSeperator() const { return timeLabelSeperator_.lock(); }
    std::shared_ptr<ui::View> timeView() const { return timeView_.lock(); }
    std::shared_ptr<ZYRImageView> timeBackgroundImageView() const { return timeBackgroundImageView_.lock(); }
    std::shared_ptr<ZYRLabel> timeLabel() const { return timeLabel_.lock(); }

private:
    void commonInit();
    std::weak_ptr<ui::View> landBarView_, gohomeBarView_, flyElectricityBarView_;
    std::weak_ptr<ZYRImageView> ghomeCircleView_, batteryWarningCircleView_, seriousCircleView_;
    std::weak_ptr<ui::View> timeLabelSeperator_, timeView_;
    std::weak_ptr<ZYRImageView> timeBackgroundImageView_;
    std::weak_ptr<ZYRLabel> timeLabel_;
    std::shared_ptr<ui::View> view_;

    std::uint32_t totalTime_ = 0;
    float landPercent_ = 0, goHomePercent_ = 0, powerPercent_ = 0;
    std::int32_t firstBatteryWarning_ = 0, secondBatteryWarning_ = 0;
};
