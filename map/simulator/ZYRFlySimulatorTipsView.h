#pragma once
// The simulator's paged tips: eight pages of a picture and a text, then the
// remote controller's page, with page dots.

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRView.h"
#include "ui/PageControl.h"
#include "ui/ScrollView.h"

class ZYRFlySimulatorTipsView : public ZYRView, public ui::ScrollViewDelegate {
public:
    static constexpr int kTotalNum = 8;

    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRFlySimulatorTipsView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;
    void awakeFromNib() override;

    int totalNum() const { return totalNum_; }
    std::shared_ptr<ui::ScrollView> tipsScrollView() const { return tipsScrollView_.lock(); }
    std::shared_ptr<ui::PageControl> pageControl() const { return pageControl_.lock(); }
    // Builds the nine pages (again) for the scroll view's size.
    void loadPages();
    // Hides a shown view and takes its pages away.
    void existMoment();
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    const std::vector<std::shared_ptr<ui::View>>& pages() const { return pages_; }

private:
    void setUp();
    void removePages();
    int totalNum_ = 0;
    std::vector<std::shared_ptr<ui::View>> pages_;
    bool setUpDone_ = false;
    std::weak_ptr<ui::ScrollView> tipsScrollView_;
    std::weak_ptr<ui::PageControl> pageControl_;
};
