/*
 * Passes three project moments, an update, the start of a composition and its result, on to
 * IVEProjectObserver observers with their arguments unchanged; the start carries no data, so its
 * lambda captures nothing.
 */
#include "VEKernel/Messenger/VEProjectMessenger.h"

void VEProjectMessenger::didUpdate(const std::shared_ptr<VEFilmProject>& project) {
    relay<IVEProjectObserver>([&](IVEProjectObserver& o) { o.filmProjectDidUpdate(project); });
}

void VEProjectMessenger::willCompose() {
    relay<IVEProjectObserver>([](IVEProjectObserver& o) { o.filmWillComposition(); });
}

void VEProjectMessenger::didcompose(const std::shared_ptr<av::PlayerItem>& playerItem,
                                    const std::shared_ptr<ui::Layer>& layer, const std::string& UUID) {
    relay<IVEProjectObserver>([&](IVEProjectObserver& o) { o.filmDidCompositionWithAVPlayer(playerItem, layer, UUID); });
}
