#pragma once
// Map pre-caching, as far as the app shell relies on it: made from the
// layout "ZYRCacheMapViewController", it starts once its view is loaded and
// reports to its delegate. There is no map tile source on this platform yet,
// so a run reports failed at once (on the next turn of the main queue,
// unless stopped first).

#include <memory>

#include "ZYRWidget/ZYRViewController.h"

class ZYRCacheMapViewController;

inline constexpr const char* kZYRCacheLastUpdateInfoKey = "ZYRCacheLastUpdateInfo";

class ZYRCacheMapViewControllerDelegate {
public:
    virtual ~ZYRCacheMapViewControllerDelegate() = default;
    virtual void cacheMapViewControllerFinishedCache(ZYRCacheMapViewController& controller) = 0;
    virtual void cacheMapViewControllerFailedCache(ZYRCacheMapViewController& controller) = 0;
};

class ZYRCacheMapViewController : public ZYRViewController {
public:
    std::string className() const override { return "ZYRCacheMapViewController"; }
    std::shared_ptr<ZYRCacheMapViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRCacheMapViewControllerDelegate> d) { delegate_ = std::move(d); }

    void viewDidLoad() override;
    // Begins a run (nothing while one is active).
    virtual void startCache();
    // Ends a run: no report follows.
    void stopCache();
    bool isCacheing() const { return cacheing_; }

protected:
    void setCacheing(bool c) { cacheing_ = c; }

private:
    std::weak_ptr<ZYRCacheMapViewControllerDelegate> delegate_;
    bool cacheing_ = false;
    unsigned run_ = 0;  // a report belongs to the run that scheduled it
};
