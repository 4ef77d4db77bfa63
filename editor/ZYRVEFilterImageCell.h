#pragma once
// The cell of one look in the filter picker: its preview, its name and a
// selection frame that fades in and out. Built from its layout resource.
// Main thread only.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "editor/ZYRVEFilterObject.h"
#include "ui/Color.h"
#include "ui/Image.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class ZYRVEFilterImageCell : public ZYRView {
public:
    static constexpr float kFrameFadeSeconds = 0.3f;
    static constexpr double kFrameBorderWidth = 3;

    // initWithFilter: from the layout resource; null when it does not load.
    static std::shared_ptr<ZYRVEFilterImageCell> create(ZYRVEFilterObject filter);
    explicit ZYRVEFilterImageCell(ZYRVEFilterObject filter) : filter_(std::move(filter)) {}
    std::string className() const override { return "ZYRVEFilterImageCell"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    bool selected() const { return selected_; }
    // Selected: the frame shows and fades in, the name takes the highlight
    // colour; not: the name takes the normal colour, the frame fades out and
    // hides once the fade has finished and the cell is still not selected.
    void setSelected(bool selected);
    const std::shared_ptr<ui::Image>& thumbnailImage() const { return thumbnailImage_; }
    // Shown at once; null clears the preview.
    void setThumbnailImage(std::shared_ptr<ui::Image> image);
    const ZYRVEFilterObject& filter() const { return filter_; }
    ui::Color highlightColor() const { return highlightColor_; }
    ui::Color normalColor() const { return normalColor_; }

    std::shared_ptr<ui::View> selectBoundView() const { return selectBoundView_.lock(); }
    std::shared_ptr<ui::ImageView> thumbnailView() const { return thumbnailView_.lock(); }
    std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }

    // Shows the preview and the look's name.
    void updateUI();

private:
    bool selected_ = false;
    std::shared_ptr<ui::Image> thumbnailImage_;
    ZYRVEFilterObject filter_;
    std::weak_ptr<ui::View> selectBoundView_;
    std::weak_ptr<ui::ImageView> thumbnailView_;
    std::weak_ptr<ui::Label> titleLabel_;
    ui::Color highlightColor_;
    ui::Color normalColor_;
};
