#pragma once
// Timeline thumbnail events, sent while the timeline scrolls, on the
// caller's thread. Every call but `didDisplayForUUID` reaches only the
// observers that take it.

#include <string>

#include "VEKernel/Messenger/IVEThumbnailObserver.h"
#include "VEKernel/Messenger/VEObserverManager.h"

class VEThumbnailMessenger : public VEObserverManager {
public:
    void displayWhenSmoothToLeftForImage(const VEThumbnailParametersPtr& image, const ui::Size& imageSize,
                                         const std::string& UUID);
    void displayWhenSmoothToRightForImage(const VEThumbnailParametersPtr& image, const ui::Size& imageSize,
                                          const std::string& UUID);
    void didDisplayForUUID(const std::string& UUID);
    void layoutImagesWhenSmoothToRightWithTime(const av::Time& time, const std::string& UUID);
    void layoutImagesWhenSmoothToLeftWithTime(const av::Time& time, const std::string& UUID);
    // Relayed as `didRemoveImageForKey`.
    void removeImageForKey(const std::string& key, const std::string& UUID);

private:
    template <class Call>
    void relayWhenTaken(VEThumbnailCall which, Call&& call) const {
        relay<IVEThumbnailObserver>([&](IVEThumbnailObserver& o) {
            if (o.respondsToCall(which)) call(o);
        });
    }
};
