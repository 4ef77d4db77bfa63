#pragma once
// The engine's environment: the photo library, the video and photo lists
// the album enumeration fills, the observer lists by name, and the one
// context of the project store "Model.sqlite" in Documents/. The store is
// opened when the environment is made. A file that cannot be opened is
// logged once and left untouched; the engine then works on an in-memory
// store of the same model for the run (nothing of the file is listed).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VEKernel/Messenger/VEObserverManager.h"
#include "persistence/ZYRManagedObjectContext.h"
#include "photos/PhotoLibrary.h"

class VEEnvironment {
public:
    using AssetList = std::vector<photos::Asset>;
    using ObserverLists = std::map<std::string, std::shared_ptr<VEObserverManager>>;
    using ContextPtr = std::shared_ptr<ZYRManagedObjectContext>;

    // The album enumeration's observer list.
    static constexpr const char* kAlbumObserversKey = "album";
    static constexpr const char* kStoreFileName = "Model.sqlite";

    // The application's photo library, an empty "album" list, two empty
    // asset lists, and the store context.
    VEEnvironment();

    const std::shared_ptr<photos::Library>& assetsLibrary() const { return mAssetsLibrary_; }
    void setAssetsLibrary(std::shared_ptr<photos::Library> v) { mAssetsLibrary_ = std::move(v); }
    const ObserverLists& observers() const { return mObservers_; }
    void setObservers(ObserverLists v) { mObservers_ = std::move(v); }
    const std::shared_ptr<AssetList>& videoArray() const { return mVideoArray_; }
    void setVideoArray(std::shared_ptr<AssetList> v) { mVideoArray_ = std::move(v); }
    const std::shared_ptr<AssetList>& photoArray() const { return mPhotoArray_; }
    void setPhotoArray(std::shared_ptr<AssetList> v) { mPhotoArray_ = std::move(v); }

    // The model (VEStoreModel's entities), made on first use.
    const std::vector<ZYREntityDescription>& objectModel();
    // The store context (file or, failing that, memory), made on first use;
    // never null. Our object store has no separate coordinator: the context
    // is also what `coordinator` gives.
    const ContextPtr& objectContext();
    const ContextPtr& coordinator() { return objectContext(); }
    // Whether the file could not be opened and the context lives in memory.
    bool isInMemory() const { return inMemory_; }

    // The documents directory (a path).
    static std::string applicationDocumentsDirectory();
    // The store file's path in it.
    static std::string storePath();

    // Saves when there are changes; a failed save logs "Unresolved error %@,
    // %@" and keeps the changes. The save's success (YES without changes).
    bool saveContext();

private:
    std::shared_ptr<photos::Library> mAssetsLibrary_;
    ObserverLists mObservers_;
    std::shared_ptr<AssetList> mVideoArray_;
    std::shared_ptr<AssetList> mPhotoArray_;
    std::vector<ZYREntityDescription> mModel_;
    ContextPtr mContext_;
    bool inMemory_ = false;
};
