/*
 * Hands the shared photo library to the album content manager's access check and returns its
 * answer unchanged.
 */
#include "album/ZYRPlaybackAccessAlert.h"

#include "media/ZYRAlbumContentManager.h"
#include "photos/PhotoLibrary.h"

bool ZYRPlaybackCheckLibraryAccess() {
    return ZYRAlbumContentManager::libraryAccessCheck(photos::Library::shared().get());
}
