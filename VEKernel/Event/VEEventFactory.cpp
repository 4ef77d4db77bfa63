/*
 * Builds an enumeration event and wires it to the environment's library, lists and observers, so
 * that what a run collects lands in the shared lists.
 */
#include "VEKernel/Event/VEEventFactory.h"

#include "VEKernel/Event/VEEventEnumerateAlbum.h"
#include "VEKernel/Store/VEEnvironment.h"

std::shared_ptr<VEEventEnumerateAlbum> VEEventFactory::enumerateAlbum() {
    auto event = std::make_shared<VEEventEnumerateAlbum>();
    if (!environment_) return event;
    event->setAssetsLibrary(environment_->assetsLibrary());
    event->setVideoArray(environment_->videoArray());
    event->setPhotoArray(environment_->photoArray());
    const auto& lists = environment_->observers();
    // Without this key the event keeps the manager its constructor made.
    if (const auto album = lists.find(VEEnvironment::kAlbumObserversKey); album != lists.end()) {
        event->setObservers(album->second);
    }
    return event;
}
