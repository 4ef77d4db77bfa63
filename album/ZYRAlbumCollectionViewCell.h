#pragma once
// A reusable grid cell of the album: it shows one item view (which belongs
// to the grid, not the cell) and, for a video being uploaded to one of the
// two video sites, the site's upload overlay on top. Main thread.

#include <memory>

#include "ui/CollectionViewCell.h"

class ZYRAlbumStyleView;
class ZYRAlbumUploadOverlay;

class ZYRAlbumCollectionViewCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "zyrAlbumCollectionViewCell";

    ZYRAlbumCollectionViewCell();
    std::string className() const override { return "ZYRAlbumCollectionViewCell"; }

    // Empties the cell, then shows the item view (taken from its former
    // cell) filling the cell; none leaves the cell empty.
    void updateContent(const std::shared_ptr<ZYRAlbumStyleView>& styleView);
    std::shared_ptr<ZYRAlbumStyleView> findStyleView() const;
    // Attaches the upload overlay of the item's running (or finished) upload,
    // or takes a stale one off.
    void initAlbumUploadView();
    const std::shared_ptr<ZYRAlbumUploadOverlay>& albumUploadView() const { return albumUploadView_; }
    // The item view sits in the cell itself (no content view is put back
    // over it) and fills it.
    void layoutSubviews() override;

private:
    std::shared_ptr<ZYRAlbumUploadOverlay> albumUploadView_;
};
