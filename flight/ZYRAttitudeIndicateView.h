#pragma once
// One iPad speed gauge: a sector, a head text, the value and, for the
// vertical speed, the climb and sink icons. Built in code.

#include <memory>
#include <string>

#include "flight/ZYRIndicateSectorView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"

class ZYRAttitudeIndicateView : public ui::View {
public:
    explicit ZYRAttitudeIndicateView(const ui::Rect& frame);
    std::string className() const override { return "ZYRAttitudeIndicateView"; }

    // 0 vertical speed (icons shown), 1 horizontal speed (icons hidden).
    void configureIndicateSectorViewType(int type);
    int indicateSectorViewType() const { return indicateSectorViewType_; }
    // m/s, signed.
    void updateAttitudeViewWithSpeed(float speed);
    void reset();
    void showPositiveAndNegativeIcon(bool show);
    void set_v_speed_text(float speed);
    void set_h_speed_text(float speed);

    const std::shared_ptr<ZYRIndicateSectorView>& sectorView() const { return sectorView_; }
    const std::shared_ptr<ui::Label>& headTipLabel() const { return headTipLabel_; }
    const std::shared_ptr<ui::Label>& numberLabel() const { return numberLabel_; }
    const std::shared_ptr<ui::ImageView>& positiveIcon() const { return positiveIcon_; }
    const std::shared_ptr<ui::ImageView>& negativeIcon() const { return negativeIcon_; }

private:
    std::shared_ptr<ZYRIndicateSectorView> sectorView_;
    int indicateSectorViewType_ = 0;
    std::shared_ptr<ui::ImageView> positiveIcon_;
    std::shared_ptr<ui::ImageView> negativeIcon_;
    std::shared_ptr<ui::Label> headTipLabel_;
    std::shared_ptr<ui::Label> numberLabel_;
};
