#pragma once
// Observer of the timeline thumbnails. Only `didDisplayForUUID` is
// required; the messenger makes each other call only when
// `respondsToCall` says the observer takes it.

#include <memory>
#include <string>

#include "VEKernel/Messenger/IVEObserver.h"
#include "av/Time.h"
#include "ui/Geometry.h"

namespace ui { class Image; }

enum class VEThumbnailCall {
    displayWhenSmoothToLeftForImage,
    displayWhenSmoothToRightForImage,
    layoutImagesWhenSmoothToRightWithTime,
    layoutImagesWhenSmoothToLeftWithTime,
    didRemoveImageForKey,
};

class IVEThumbnailObserver : public virtual IVEObserver {
public:
    using ImagePtr = std::shared_ptr<ui::Image>;

    virtual bool respondsToCall(VEThumbnailCall) const { return true; }

    virtual void displayWhenSmoothToLeftForImage(const ImagePtr&, const ui::Size&, const std::string&) {}
    virtual void displayWhenSmoothToRightForImage(const ImagePtr&, const ui::Size&, const std::string&) {}
    virtual void didDisplayForUUID(const std::string& UUID) = 0;
    virtual void layoutImagesWhenSmoothToRightWithTime(const av::Time&, const std::string&) {}
    virtual void layoutImagesWhenSmoothToLeftWithTime(const av::Time&, const std::string&) {}
    virtual void didRemoveImageForKey(const std::string&, const std::string&) {}
};
