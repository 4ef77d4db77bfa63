#pragma once
// The upload information panel of an album film for the second video site:
// its picture, title, description, tags and privacy, each entry written into
// the client's upload record as soon as its editing ends. Made from its
// layout resource; the table moves the row being edited above the keyboard
// and back. Its Done and Cancel go to a (weak) delegate. No screen shows it
// yet. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRView.h"
#include "community/sharing/ZYRPhotoInfoTableViewCells.h"
#include "fnd/Observation.h"
#include "media/ZYRAlbumModel.h"
#include "ui/TableView.h"

namespace ui {
class ImageView;
}

class ZYRAlbumSyncPhotoInfoView;

class ZYRAlbumSyncPhotoInfoViewDelegate {
public:
    virtual ~ZYRAlbumSyncPhotoInfoViewDelegate() = default;
    virtual void cancelButtonActionInZYRAlbumSyncPhotoInfoView(ZYRAlbumSyncPhotoInfoView& view) = 0;
    virtual void doneButtonActionInZYRAlbumSyncPhotoInfoView(ZYRAlbumSyncPhotoInfoView& view) = 0;
};

class ZYRAlbumSyncPhotoInfoView final : public ZYRView,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate,
                                        public ZYRPhotoInfoTableViewCellDelegate,
                                        public ZYRPhotoInfoDescriptionTableViewCellDelegate,
                                        public ZYRPhotoInfoPrivacySelectTableViewCellDelegate {
public:
    // The rows' reuse identifiers, as the cells are registered.
    static constexpr const char* kImageCellIdentifier = "SyncPhotoTableViewCell";
    static constexpr const char* kFieldCellIdentifier = "PhotoInfoTableViewCell";
    static constexpr const char* kDescriptionCellIdentifier = "DescriptionTabelViewCell";
    static constexpr const char* kPrivacyCellIdentifier = "PrivacySelectTableViewCell";
    static constexpr double kHeaderImageHeight = 242;

    std::string className() const override { return "ZYRAlbumSyncPhotoInfoView"; }
    void registerOutlets(ui::OutletRegistry& registry) override;
    // Made from the layout (awakeFromNib).
    void viewDidInit() override;

    void setDelegate(std::weak_ptr<ZYRAlbumSyncPhotoInfoViewDelegate> d) { delegate_ = std::move(d); }
    // The film's picture, and its address into the record.
    void updateContentWithAlbumModel(const ZYRAlbumModelPtr& model);
    void cancelButtonAction();
    void doneButtonAction();
    // Ends the current cell's editing when it is the first responder.
    void dismissKeyboard();

    std::shared_ptr<ui::View> contentView() const { return contentView_.lock(); }
    std::shared_ptr<ui::View> topBarView() const { return topBarView_.lock(); }
    std::shared_ptr<ui::TableView> photoInfoTableView() const { return photoInfoTableView_.lock(); }
    const std::shared_ptr<ui::ImageView>& headerImageView() const { return headerImageView_; }
    const std::shared_ptr<ui::TableViewCell>& currentTableViewCell() const { return currentTableViewCell_; }
    ui::Point previousContentOffset() const { return previousContentOffset_; }

    // Table.
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 5; }
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    // Cells.
    void contentTextFieldBeginEditInTableViewCell(ZYRPhotoInfoTableViewCell& cell) override;
    void contentTextFieldFinishEditInTableViewCell(ZYRPhotoInfoTableViewCell& cell, const std::string& text,
                                                  unsigned contentType) override;
    void contentTextViewBeginEditInTableViewCell(ZYRPhotoInfoDescriptionTableViewCell& cell) override;
    void contentTextViewFinishEditInTableViewCell(ZYRPhotoInfoDescriptionTableViewCell& cell, const std::string& text) override;
    void buttonSelectStateInTableViewCell(unsigned state, ZYRPhotoInfoPrivacySelectTableViewCell& cell) override;

private:
    std::shared_ptr<ZYRAlbumSyncPhotoInfoView> me() {
        return std::static_pointer_cast<ZYRAlbumSyncPhotoInfoView>(shared_from_this());
    }
    void beganEditing(ui::TableViewCell& cell);
    // Remembers the offset and moves the current row above the keyboard.
    void adjustForKeyboard();

    std::weak_ptr<ui::View> contentView_, topBarView_;
    std::weak_ptr<ui::TableView> photoInfoTableView_;
    std::weak_ptr<ZYRAlbumSyncPhotoInfoViewDelegate> delegate_;
    std::shared_ptr<ui::ImageView> headerImageView_;
    std::shared_ptr<ui::TableViewCell> currentTableViewCell_;
    ui::Point previousContentOffset_;
    std::vector<fnd::Observation> keyboardObservations_;
};
