#pragma once
// One cell of the clip strip, from its layout: the clip's first thumbnail
// and its length as minutes and seconds, a highlight border while selected.
// Main thread only.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "editor/ZYRVEClipModel.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class ZYRVEClipCollectionCellView : public ZYRView {
public:
    static constexpr double kSelectedBorderWidth = 2;

    // initWithClipModel: the cell from its layout showing the clip; none when the layout is missing.
    static std::shared_ptr<ZYRVEClipCollectionCellView> initWithClipModel(std::shared_ptr<ZYRVEClipModel> clip);
    std::string className() const override { return "ZYRVEClipCollectionCellView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;

    // Takes the clip and shows its length and first thumbnail (the picture
    // stays when it brings none).
    void updateWithClip(std::shared_ptr<ZYRVEClipModel> clip);
    bool selected() const { return selected_; }
    void setSelected(bool selected);

    const std::shared_ptr<ZYRVEClipModel>& clip() const { return clip_; }
    std::shared_ptr<ui::ImageView> thumbnailView() const { return thumbnailView_.lock(); }
    std::shared_ptr<ui::Label> durationLabel() const { return durationLabel_.lock(); }

    // "mm:ss" of a length in seconds, rounded to whole seconds first ("%d:%02d" from 100 minutes).
    static std::string durationText(double seconds);

private:
    bool selected_ = false;
    std::shared_ptr<ZYRVEClipModel> clip_;
    std::weak_ptr<ui::ImageView> thumbnailView_;
    std::weak_ptr<ui::Label> durationLabel_;
};
