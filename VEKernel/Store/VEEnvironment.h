#pragma once
// The engine's environment: the photo library, the video and photo lists
// the album enumeration fills, and the observer lists by name.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VEKernel/Messenger/VEObserverManager.h"
#include "photos/PhotoLibrary.h"

class VEEnvironment {
public:
    using AssetList = std::vector<photos::Asset>;
    using ObserverLists = std::map<std::string, std::shared_ptr<VEObserverManager>>;

    // The album enumeration's observer list.
    static constexpr const char* kAlbumObserversKey = "album";

    // The application's photo library, an empty "album" list and two empty
    // asset lists.
    VEEnvironment();

    const std::shared_ptr<photos::Library>& assetsLibrary() const { return mAssetsLibrary_; }
    void setAssetsLibrary(std::shared_ptr<photos::Library> v) { mAssetsLibrary_ = std::move(v); }
    const ObserverLists& observers() const { return mObservers_; }
    void setObservers(ObserverLists v) { mObservers_ = std::move(v); }
    const std::shared_ptr<AssetList>& videoArray() const { return mVideoArray_; }
    void setVideoArray(std::shared_ptr<AssetList> v) { mVideoArray_ = std::move(v); }
    const std::shared_ptr<AssetList>& photoArray() const { return mPhotoArray_; }
    void setPhotoArray(std::shared_ptr<AssetList> v) { mPhotoArray_ = std::move(v); }

private:
    std::shared_ptr<photos::Library> mAssetsLibrary_;
    ObserverLists mObservers_;
    std::shared_ptr<AssetList> mVideoArray_;
    std::shared_ptr<AssetList> mPhotoArray_;
};
