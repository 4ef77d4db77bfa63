#pragma once
// The academy page inside the academy screen's scroller: the advert
// banner, the manuals row, the videos row and the simulator area.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "community/academy/ZYRAdBannerView.h"
#include "community/academy/ZYRCollegeCollectionView.h"
#include "ui/Label.h"

// Registers the academy's view classes for their layouts (once).
void ZYRRegisterCollegeViewClasses();

class ZYRCollegeContentView : public ZYRView {
public:
    ZYRCollegeContentView() { ZYRRegisterCollegeViewClasses(); }
    std::string className() const override { return "ZYRCollegeContentView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    std::shared_ptr<ZYRAdBannerView> adBannerView() const { return adBannerView_.lock(); }
    std::shared_ptr<ZYRCollegeCollectionView> docmentView() const { return docmentView_.lock(); }
    std::shared_ptr<ZYRCollegeCollectionView> videoView() const { return videoView_.lock(); }
    std::shared_ptr<ui::Label> flightSimLabel() const { return flightSimLabel_.lock(); }
    std::shared_ptr<ui::View> flightSimContentView() const { return flightSimContentView_.lock(); }
    std::shared_ptr<ui::View> contentView() const { return contentView_; }

private:
    std::weak_ptr<ZYRAdBannerView> adBannerView_;
    std::weak_ptr<ZYRCollegeCollectionView> docmentView_;
    std::weak_ptr<ZYRCollegeCollectionView> videoView_;
    std::weak_ptr<ui::Label> flightSimLabel_;
    std::weak_ptr<ui::View> flightSimContentView_;
    std::shared_ptr<ui::View> contentView_;
};
