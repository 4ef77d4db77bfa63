/*
 * Walks the photo library asynchronously and sorts its assets into a video list and a photo list.
 * execute empties the lists and starts the walk; each group reported goes through collectGroup,
 * and the null group that ends the walk sends both lists to the observers. An error goes to them
 * instead through notifyAlbumFailure.
 */
#include "VEKernel/Event/VEEventEnumerateAlbum.h"

VEEventEnumerateAlbum::VEEventEnumerateAlbum() : mObserverArray_(std::make_shared<VEObserverManager>()) {}

bool VEEventEnumerateAlbum::execute() {
    if (mVideoArray_) mVideoArray_->clear();
    if (mPhotoArray_) mPhotoArray_->clear();
    // The callback captures this copy, so the library stays alive for collectGroup even if
    // setAssetsLibrary swaps it during the run.
    const auto library = mAsetsLibrary_;
    if (!library) return true;
    const std::weak_ptr<VEEventEnumerateAlbum> weak = weak_from_this();
    library->enumerateGroups(
        photos::kGroupAll,
        [weak, library](const photos::Group* group, bool*) {
            const auto self = weak.lock();
            if (!self) return;
            if (group) self->collectGroup(*library, *group);
            else self->notifyAlbumItems(self->mVideoArray_, self->mPhotoArray_);
        },
        [weak](const fnd::Error& error) {
            if (const auto self = weak.lock()) self->notifyAlbumFailure(error);
        });
    return true;
}

void VEEventEnumerateAlbum::collectGroup(const photos::Library& library, const photos::Group& group) {
    library.enumerateAssets(group, 0, [this](const photos::Asset* asset, std::size_t, bool*) {
        if (!asset) return;
        if (asset->type == photos::AssetType::Video) {
            if (mVideoArray_) mVideoArray_->push_back(*asset);
        } else if (asset->type == photos::AssetType::Photo) {
            if (mPhotoArray_) mPhotoArray_->push_back(*asset);
        }
    });
}

// Observers get the event's own lists, not copies, so a later execute empties what they kept. True
// is returned even without an observer manager.
bool VEEventEnumerateAlbum::notifyAlbumItems(const std::shared_ptr<AssetList>& videos,
                                             const std::shared_ptr<AssetList>& photos) {
    if (mObserverArray_) {
        mObserverArray_->relay<IVEEnumerateAlbumObserver>(
            [&](IVEEnumerateAlbumObserver& o) { o.albumItemList(videos, photos); });
    }
    return true;
}

bool VEEventEnumerateAlbum::notifyAlbumFailure(const fnd::Error& error) {
    if (mObserverArray_) mObserverArray_->relay<IVEEnumerateAlbumObserver>([&](IVEEnumerateAlbumObserver& o) { o.albumFailure(error); });
    return true;
}
