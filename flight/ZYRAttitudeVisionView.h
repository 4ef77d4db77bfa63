#pragma once
// The vision-positioning panel: the height the downward sensors measure.
// Laid out by "ZYRAttitudeVisionView".

#include <memory>
#include <string>

#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"

class ZYRAttitudeVisionView : public ZYRView {
public:
    ZYRAttitudeVisionView();
    explicit ZYRAttitudeVisionView(const ui::Rect& frame);
    std::string className() const override { return "ZYRAttitudeVisionView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void viewDidInit() override { initUI(); }

    // Metres, shown in the user's unit.
    void setVisionHeight(float metres);
    float visionHeight() const { return visionHeight_; }
    std::shared_ptr<ZYRLabel> heightLabel() const { return heightLabel_.lock(); }

private:
    void initUI();
    std::weak_ptr<ZYRLabel> heightLabel_;
    float visionHeight_ = 0;
};
