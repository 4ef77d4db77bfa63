#pragma once
// The chart row of the image-transmission panel: the interference drawing
// in a scroll view (the whole range scrolls; the legal band fits), the
// value axis and its caption. Made from its layout (ZYRView::create).

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"
#include "remotepanels/ZYRRadioSnrDrawView.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"

class ZYRRadioSnrView : public ZYRView {
public:
    std::string className() const override { return "ZYRRadioSnrView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    // Only on a change: back to the start, the drawing switched, the
    // content sized to it.
    void setShowIllegalPoints(bool show);
    bool showIllegalPoints() const { return showIllegalPoints_; }

    const std::shared_ptr<ui::ScrollView>& scrollContainer() const { return scrollContainer_; }
    const std::vector<std::shared_ptr<ui::Label>>& scaleYLabels() const { return scaleYLabels_; }
    const std::shared_ptr<ZYRLabel>& introLabel() const { return introLabel_; }
    const std::shared_ptr<ZYRRadioSnrDrawView>& drawView() const { return drawView_; }

private:
    std::shared_ptr<ui::ScrollView> scrollContainer_;
    std::vector<std::shared_ptr<ui::Label>> scaleYLabels_;
    std::shared_ptr<ZYRLabel> introLabel_;
    std::shared_ptr<ZYRRadioSnrDrawView> drawView_;
    bool showIllegalPoints_ = true;
};
