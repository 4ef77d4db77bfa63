/*
 * Opens the project store and holds the objects shared around it: the photo library, asset lists
 * and observer lists. The constructor calls objectContext, which builds the model, tries the file
 * and falls back to memory; saveContext later goes through the same context.
 */
#include "VEKernel/Store/VEEnvironment.h"

#include "VEKernel/Store/VEStoreModel.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "fnd/Container.h"

VEEnvironment::VEEnvironment()
    : mAssetsLibrary_(photos::Library::shared()),
      mObservers_{{kAlbumObserversKey, std::make_shared<VEObserverManager>()}},
      mVideoArray_(std::make_shared<AssetList>()),
      mPhotoArray_(std::make_shared<AssetList>()) {
    objectContext();
}

const std::vector<ZYREntityDescription>& VEEnvironment::objectModel() {
    // An empty vector marks the model as not yet built.
    if (mModel_.empty()) mModel_ = VEStoreModel::entities();
    return mModel_;
}

const VEEnvironment::ContextPtr& VEEnvironment::objectContext() {
    // Once set, the context is kept for the life of the object, so after a fallback to memory the
    // file is not tried again.
    if (mContext_) return mContext_;
    const std::string path = storePath();
    mContext_ = ZYRManagedObjectContext::open(path, objectModel(), ZYRStoreOptions{.migratesAutomatically = true, .writeAheadLog = true});
    if (!mContext_ || !mContext_->isUsable()) {
        ZYRLog("Unresolved error %@, %@", mContext_ ? mContext_->lastError() : std::string("no store"),
               "{path = " + path + "}");
        // The edits of this run live in memory; the file stays as it is.
        mContext_ = ZYRManagedObjectContext::openInMemory(objectModel());
        inMemory_ = true;
    }
    return mContext_;
}

std::string VEEnvironment::applicationDocumentsDirectory() { return fnd::container::documentsPath(); }

std::string VEEnvironment::storePath() { return applicationDocumentsDirectory() + "/" + kStoreFileName; }

bool VEEnvironment::saveContext() {
    const auto& context = objectContext();
    // Skips the save when nothing is pending and reports success.
    if (!context->hasChanges()) return true;
    if (context->save()) return true;
    ZYRLog("Unresolved error %@, %@", context->lastError(), "{path = " + context->path() + "}");
    return false;
}
