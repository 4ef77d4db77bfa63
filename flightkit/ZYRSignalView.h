#pragma once
// The five-bar signal indicator (GPS, remote-control link, video link): a
// level 0..5 shown as the image "osd_signal_icon_level<N>".

#include <memory>
#include <string>

#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRView.h"

class ZYRSignalView : public ZYRView {
public:
    ZYRSignalView();
    explicit ZYRSignalView(const ui::Rect& frame);
    std::string className() const override { return "ZYRSignalView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void viewDidInit() override;

    // Clamped to 5; an unchanged level leaves the image alone.
    void setSignalLevel(unsigned level);
    // 0 -> 0, 1..20 -> 1, 21..40 -> 2, 41..60 -> 3, 61..80 -> 4, above -> 5.
    void setSignalPercent(unsigned percent);
    unsigned signalLevel() const { return signalLevel_; }
    static unsigned levelForPercent(unsigned percent);

    std::shared_ptr<ZYRImageView> signImageView() const { return signImageView_.lock(); }

private:
    void initView();
    unsigned signalLevel_ = 0;
    std::weak_ptr<ZYRImageView> signImageView_;
    std::shared_ptr<ui::View> view_;
};
