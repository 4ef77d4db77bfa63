#include "album/ZYRAlbumPreviewImageViewController.h"
#include "album/ZYRAlbumScrollPhotoView.h"
#include "album/ZYRPhotoInfoView.h"
#include "geo/MapView.h"
#include "ui/ClassRegistry.h"

void ZYRRegisterAlbumPreviewClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = ui::ClassRegistry::shared();
    r.registerClass<ZYRPhotoInfoView>("ZYRPhotoInfoView");
    r.registerClass<ZYRAlbumScrollPhotoView>("ZYRAlbumScrollPhotoView");
    // The panel's map; its tiles are set when the panel wakes.
    r.registerClass<geo::MapView>("MapView");
}
