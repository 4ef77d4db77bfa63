#pragma once
// The full-size viewer of a record's moment pictures: one page per picture,
// paged sideways, with the position over the total ("%d/%d").

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRView.h"
#include "ui/Image.h"
#include "ui/ScrollView.h"

namespace ui {
class Label;
}

class ZYRFlightRecordLargeMoment : public ZYRView, public ui::ScrollViewDelegate {
public:
    std::string className() const override { return "ZYRFlightRecordLargeMoment"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;
    void awakeFromNib() override { customInit(); }

    // Adds one page per picture (what is there stays) and shows picture `index`.
    void loadData(const std::vector<ui::ImagePtr>& pictures, int index);
    // The close control: hides a shown viewer and empties it.
    void existMoment();
    void clearScrollData();
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    int totalPicNum() const { return totalPicNum_; }
    std::shared_ptr<ui::View> momentPicFrame() const { return momentPicFrame_.lock(); }
    std::shared_ptr<ui::ScrollView> momentPicScrollView() const { return momentPicScrollView_.lock(); }
    std::shared_ptr<ui::Label> momentCount() const { return momentCount_.lock(); }

private:
    void customInit();

    int totalPicNum_ = 0;
    std::shared_ptr<ui::View> view_;
    std::weak_ptr<ui::View> momentPicFrame_;
    std::weak_ptr<ui::ScrollView> momentPicScrollView_;
    std::weak_ptr<ui::Label> momentCount_;
};
