#pragma once
// Observer of the timeline thumbnails. Only `didDisplayForUUID` is
// required; the messenger makes each other call only when
// `respondsToCall` says the observer takes it. A thumbnail comes as the
// cached record (its slot and JPEG bytes) with its size in points.

#include <string>

#include "VEKernel/Messenger/IVEObserver.h"
#include "VEKernel/Thumbnail/VEThumbnailParameters.h"
#include "av/Time.h"
#include "ui/Geometry.h"

enum class VEThumbnailCall {
    displayWhenSmoothToLeftForImage,
    displayWhenSmoothToRightForImage,
    layoutImagesWhenSmoothToRightWithTime,
    layoutImagesWhenSmoothToLeftWithTime,
    didRemoveImageForKey,
};

class IVEThumbnailObserver : public virtual IVEObserver {
public:
    virtual bool respondsToCall(VEThumbnailCall) const { return true; }

    virtual void displayWhenSmoothToLeftForImage(const VEThumbnailParametersPtr&, const ui::Size&,
                                                 const std::string&) {}
    virtual void displayWhenSmoothToRightForImage(const VEThumbnailParametersPtr&, const ui::Size&,
                                                  const std::string&) {}
    virtual void didDisplayForUUID(const std::string& UUID) = 0;
    virtual void layoutImagesWhenSmoothToRightWithTime(const av::Time&, const std::string&) {}
    virtual void layoutImagesWhenSmoothToLeftWithTime(const av::Time&, const std::string&) {}
    virtual void didRemoveImageForKey(const std::string&, const std::string&) {}
};
