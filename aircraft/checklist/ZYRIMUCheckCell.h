#pragma once
// The IMU check's working row: a turning circle (1.5 s a turn, under
// "view_rotate") and a light that blinks every 1.4 s (under "view_alpha").
// Started on load; `start` again adds nothing that runs; `stop` ends both.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRTableViewCell.h"
#include "fnd/RunLoop.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

inline constexpr const char kZYRIMUCheckCell[] = "ZYRIMUCheckCell";

class ZYRIMUCheckCell : public ZYRTableViewCell {
public:
    using ZYRTableViewCell::ZYRTableViewCell;
    ~ZYRIMUCheckCell() override;
    std::string className() const override { return kZYRIMUCheckCell; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void awakeFromNib() override;

    void start();
    void stop();
    void flash();

    const std::shared_ptr<fnd::Timer>& timer() const { return timer_; }
    std::shared_ptr<ui::Label> contentLable() const { return contentLable_.lock(); }
    std::shared_ptr<ui::ImageView> brightLightImageView() const { return brightLightImageView_.lock(); }
    std::shared_ptr<ui::ImageView> darkLightImageView() const { return darkLightImageView_.lock(); }
    std::shared_ptr<ui::ImageView> circleImageView() const { return circleImageView_.lock(); }
    std::shared_ptr<ui::ImageView> circleCenterImageView() const { return circleCenterImageView_.lock(); }

private:
    std::weak_ptr<ui::Label> contentLable_;
    std::weak_ptr<ui::ImageView> brightLightImageView_, darkLightImageView_, circleImageView_, circleCenterImageView_;
    std::shared_ptr<fnd::Timer> timer_;
};
