#include "map/ZYRCacheMapViewController.h"

#include "dispatch/Dispatch.h"

void ZYRCacheMapViewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    startCache();
}

void ZYRCacheMapViewController::startCache() {
    if (cacheing_) return;
    cacheing_ = true;
    unsigned run = ++run_;
    std::weak_ptr<ZYRCacheMapViewController> weak =
        std::static_pointer_cast<ZYRCacheMapViewController>(self());
    // No tile source: the run fails, reported after the caller's turn.
    dispatch::asyncMain([weak, run] {
        auto me = weak.lock();
        if (!me || !me->cacheing_ || me->run_ != run) return;
        me->cacheing_ = false;
        if (auto d = me->delegate()) d->cacheMapViewControllerFailedCache(*me);
    });
}

void ZYRCacheMapViewController::stopCache() { cacheing_ = false; }
