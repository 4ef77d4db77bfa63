/*
 * Makes the row from its layout and passes its cancel button on to the delegate.
 */
#include "community/sharing/ZYRAlbumUploadTableViewCell.h"

#include "ui/Button.h"
#include "ui/ClassRegistry.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutResource.h"
#include "ui/ProgressView.h"

void ZYRAlbumUploadTableViewCell::registerClass() {
    auto& r = ui::ClassRegistry::shared();
    if (!r.contains("ZYRAlbumUploadTableViewCell"))
        r.registerClass<ZYRAlbumUploadTableViewCell>("ZYRAlbumUploadTableViewCell");
}

std::shared_ptr<ZYRAlbumUploadTableViewCell> ZYRAlbumUploadTableViewCell::load() {
    // Registration comes before loading, so that the layout can find the class by its name.
    registerClass();
    auto loaded = ui::LayoutResource::loadForCell(kLayoutName);
    // Null also when the layout's view is of another class, so callers must check the result.
    return std::dynamic_pointer_cast<ZYRAlbumUploadTableViewCell>(loaded.contentView());
}

void ZYRAlbumUploadTableViewCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("uploadImageView", uploadImageView_);
    r.outlet("uploadProgressView", uploadProgressView_);
    r.outlet("uploadProgressLabel", uploadProgressLabel_);
    r.outlet("uploadFinishImageView", uploadFinishImageView_);
    r.outlet("cancelUploadButton", cancelUploadButton_);
    // The handler holds a bare this and must not run once the cell is gone.
    r.action("cancelUploadButtonAction:", [this](ui::Control&, const ui::Event*) { cancelUploadButtonAction(); });
}

void ZYRAlbumUploadTableViewCell::cancelUploadButtonAction() {
    // The lock keeps the delegate alive during the call.
    if (auto d = delegate_.lock()) d->cancelUploadButtonActionInUploadTableViewCell(*this);
}
