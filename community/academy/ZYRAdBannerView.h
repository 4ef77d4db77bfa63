#pragma once
// The advert banner at the top of the academy page. No advert is ever
// loaded into it: it shows its default title and subtitle.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "ui/Label.h"
#include "ui/PageControl.h"
#include "ui/ScrollView.h"

class ZYRAdBannerView : public ZYRView {
public:
    std::string className() const override { return "ZYRAdBannerView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    std::shared_ptr<ui::View> contentView() const { return contentView_.lock(); }
    std::shared_ptr<ui::ScrollView> adScroller() const { return adScroller_.lock(); }
    std::shared_ptr<ui::PageControl> pageControl() const { return pageControl_.lock(); }
    std::shared_ptr<ui::Label> defaultTitleLabel() const { return defaultTitleLabel_.lock(); }
    std::shared_ptr<ui::Label> defaultSubTitleLabel() const { return defaultSubTitleLabel_.lock(); }

private:
    std::weak_ptr<ui::View> contentView_;
    std::weak_ptr<ui::ScrollView> adScroller_;
    std::weak_ptr<ui::PageControl> pageControl_;
    std::weak_ptr<ui::Label> defaultTitleLabel_;
    std::weak_ptr<ui::Label> defaultSubTitleLabel_;
};
