#include "VEKernel/Store/VEEnvironment.h"

VEEnvironment::VEEnvironment()
    : mAssetsLibrary_(photos::Library::shared()),
      mObservers_{{kAlbumObserversKey, std::make_shared<VEObserverManager>()}},
      mVideoArray_(std::make_shared<AssetList>()),
      mPhotoArray_(std::make_shared<AssetList>()) {}
