#include "album/ZYRAlbumClasses.h"

#include "ZYRWidget/ZYRWidgetClasses.h"
#include "album/ZYRAlbumCollectionView.h"
#include "album/ZYRAlbumStyleView.h"
#include "album/ZYRAlbumViewController.h"
#include "ui/ClassRegistry.h"

void ZYRRegisterAlbumClasses() {
    registerZYRWidgetClasses();
    auto& r = ui::ClassRegistry::shared();
    r.registerClass<ZYRAlbumCollectionView>("ZYRAlbumCollectionView");
    r.registerClass<ZYRAlbumStyleView>("ZYRAlbumStyleView");
    r.registerControllerClass<ZYRAlbumViewController>("ZYRAlbumViewController");
}

namespace {
// The user centre's storyboards name the album's controller: it is there
// before any of them loads in a program that links the album.
[[maybe_unused]] const bool kAlbumClassesRegistered = (ZYRRegisterAlbumClasses(), true);
}  // namespace
