/*
 * Passes thumbnail display, layout and removal events to IVEThumbnailObserver observers. Most go
 * through relayWhenTaken, which asks each observer respondsToCall before making the call, so an
 * observer can leave out events it does not handle.
 */
#include "VEKernel/Messenger/VEThumbnailMessenger.h"

void VEThumbnailMessenger::displayWhenSmoothToLeftForImage(const VEThumbnailParametersPtr& image,
                                                           const ui::Size& imageSize, const std::string& UUID) {
    // The enumerator and the lambda must name the same observer call: respondsToCall is asked
    // about the first, and the second is what runs. A mismatch would compile and filter by the
    // wrong answer.
    relayWhenTaken(VEThumbnailCall::displayWhenSmoothToLeftForImage,
                   [&](IVEThumbnailObserver& o) { o.displayWhenSmoothToLeftForImage(image, imageSize, UUID); });
}

void VEThumbnailMessenger::displayWhenSmoothToRightForImage(const VEThumbnailParametersPtr& image,
                                                            const ui::Size& imageSize, const std::string& UUID) {
    relayWhenTaken(VEThumbnailCall::displayWhenSmoothToRightForImage,
                   [&](IVEThumbnailObserver& o) { o.displayWhenSmoothToRightForImage(image, imageSize, UUID); });
}

// Goes through relay directly, without asking respondsToCall, so an observer cannot opt out of
// this one.
void VEThumbnailMessenger::didDisplayForUUID(const std::string& UUID) {
    relay<IVEThumbnailObserver>([&](IVEThumbnailObserver& o) { o.didDisplayForUUID(UUID); });
}

void VEThumbnailMessenger::layoutImagesWhenSmoothToRightWithTime(const av::Time& time, const std::string& UUID) {
    relayWhenTaken(VEThumbnailCall::layoutImagesWhenSmoothToRightWithTime,
                   [&](IVEThumbnailObserver& o) { o.layoutImagesWhenSmoothToRightWithTime(time, UUID); });
}

void VEThumbnailMessenger::layoutImagesWhenSmoothToLeftWithTime(const av::Time& time, const std::string& UUID) {
    relayWhenTaken(VEThumbnailCall::layoutImagesWhenSmoothToLeftWithTime,
                   [&](IVEThumbnailObserver& o) { o.layoutImagesWhenSmoothToLeftWithTime(time, UUID); });
}

void VEThumbnailMessenger::removeImageForKey(const std::string& key, const std::string& UUID) {
    relayWhenTaken(VEThumbnailCall::didRemoveImageForKey,
                   [&](IVEThumbnailObserver& o) { o.didRemoveImageForKey(key, UUID); });
}
