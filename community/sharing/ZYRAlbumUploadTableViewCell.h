#pragma once
// One row of an upload list, from its layout resource: the film's picture,
// a progress bar, the percentage text, the finished mark and a cancel button
// that tells the delegate. No screen builds such a list yet. Main thread.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRTableViewCell.h"
#include "community/sharing/ZYRAlbumUploadTableViewCellModel.h"

namespace ui {
class Button;
class ImageView;
class Label;
class ProgressView;
}

class ZYRAlbumUploadTableViewCell;

class ZYRAlbumUploadTableViewCellDelegate {
public:
    virtual ~ZYRAlbumUploadTableViewCellDelegate() = default;
    // Optional.
    virtual void cancelUploadButtonActionInUploadTableViewCell(ZYRAlbumUploadTableViewCell& cell) { (void)cell; }
};

class ZYRAlbumUploadTableViewCell final : public ZYRTableViewCell {
public:
    static constexpr const char* kLayoutName = "ZYRAlbumUploadTableViewCell";
    using ZYRTableViewCell::ZYRTableViewCell;
    std::string className() const override { return "ZYRAlbumUploadTableViewCell"; }
    // Registers the class for its layout (once).
    static void registerClass();
    // A cell from its layout; none when the layout cannot be loaded.
    static std::shared_ptr<ZYRAlbumUploadTableViewCell> load();
    void registerOutlets(ui::OutletRegistry& registry) override;

    // Tells the delegate, when there is one.
    void cancelUploadButtonAction();

    std::shared_ptr<ZYRAlbumUploadTableViewCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRAlbumUploadTableViewCellDelegate> d) { delegate_ = std::move(d); }
    const ZYRAlbumUploadTableViewCellModelPtr& cellModel() const { return cellModel_; }
    void setCellModel(ZYRAlbumUploadTableViewCellModelPtr model) { cellModel_ = std::move(model); }

    std::shared_ptr<ui::ImageView> uploadImageView() const { return uploadImageView_.lock(); }
    std::shared_ptr<ui::ProgressView> uploadProgressView() const { return uploadProgressView_.lock(); }
    std::shared_ptr<ui::Label> uploadProgressLabel() const { return uploadProgressLabel_.lock(); }
    std::shared_ptr<ui::ImageView> uploadFinishImageView() const { return uploadFinishImageView_.lock(); }
    std::shared_ptr<ui::Button> cancelUploadButton() const { return cancelUploadButton_.lock(); }

private:
    std::weak_ptr<ui::ImageView> uploadImageView_;
    std::weak_ptr<ui::ProgressView> uploadProgressView_;
    std::weak_ptr<ui::Label> uploadProgressLabel_;
    std::weak_ptr<ui::ImageView> uploadFinishImageView_;
    std::weak_ptr<ui::Button> cancelUploadButton_;
    std::weak_ptr<ZYRAlbumUploadTableViewCellDelegate> delegate_;
    ZYRAlbumUploadTableViewCellModelPtr cellModel_;
};
