#pragma once
// Lists the photo library's videos and photos, group by group, into the
// lists it shares with the engine's environment, and tells its observers.
// Make it with std::make_shared: a run holds it weakly and ends quietly
// when it is gone.

#include <memory>
#include <vector>

#include "VEKernel/Event/IVEEnumerateAlbumObserver.h"
#include "VEKernel/Event/IVEEvent.h"
#include "VEKernel/Messenger/VEObserverManager.h"
#include "photos/PhotoLibrary.h"

class VEEventEnumerateAlbum : public IVEEvent, public std::enable_shared_from_this<VEEventEnumerateAlbum> {
public:
    using AssetList = IVEEnumerateAlbumObserver::AssetList;

    VEEventEnumerateAlbum();

    // Empties both lists, asks the library for the groups of all types and
    // answers YES at once; the groups come on the main queue.
    bool execute() override;
    bool notifyAlbumItems(const std::shared_ptr<AssetList>& videos, const std::shared_ptr<AssetList>& photos);
    bool notifyAlbumFailure(const fnd::Error& error);

    const std::shared_ptr<photos::Library>& assetsLibrary() const { return mAsetsLibrary_; }
    void setAssetsLibrary(std::shared_ptr<photos::Library> v) { mAsetsLibrary_ = std::move(v); }
    const std::shared_ptr<AssetList>& videoArray() const { return mVideoArray_; }
    void setVideoArray(std::shared_ptr<AssetList> v) { mVideoArray_ = std::move(v); }
    const std::shared_ptr<AssetList>& photoArray() const { return mPhotoArray_; }
    void setPhotoArray(std::shared_ptr<AssetList> v) { mPhotoArray_ = std::move(v); }
    const std::shared_ptr<VEObserverManager>& observers() const { return mObserverArray_; }
    void setObservers(std::shared_ptr<VEObserverManager> v) { mObserverArray_ = std::move(v); }

private:
    void collectGroup(const photos::Library& library, const photos::Group& group);

    std::shared_ptr<photos::Library> mAsetsLibrary_;
    std::shared_ptr<AssetList> mVideoArray_ = std::make_shared<AssetList>();
    std::shared_ptr<AssetList> mPhotoArray_ = std::make_shared<AssetList>();
    std::shared_ptr<VEObserverManager> mObserverArray_;
};
