/*
 * Exchanges settings with the camera in packets and turns its pushes into notifications and
 * resends. Construction creates the two device values, binds their read and write blocks, then
 * listens for status pushes, capture pushes and the loss of the link. A status push is compared
 * with the one kept before it. A capture push starts or stops the image-size loop, which repeats
 * its command until a later push shows the wanted proportion. Both paths share lastStatus_:
 * stopping a running loop empties it, so the next status push only sets a new baseline.
 */
#include "camera/logic/ZYRCameraLogic.h"

#include <algorithm>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRCameraCommands.h"
#include "remote/ZYRRCLogic.h"

namespace {

// Only the camera's own answer counts: a time-out, a cancel or a refusal is a failed exchange.
bool answered(const ZYRPackPtr& reply, unsigned state) {
    // The null test stands before result() because a completion can arrive without a reply.
    return state == PackStateReplied && reply && reply->result() == 0;
}

}  // namespace

std::shared_ptr<ZYRCameraLogic> ZYRCameraLogic::sharedInstance() { return fnd::singleton<ZYRCameraLogic>(); }

ZYRCameraLogic::ZYRCameraLogic() {
    members_.add("_quickViewTime", &quickViewTime_);
    members_.add("_areaNumber", &areaNumber_);
    // Both pointers are still null up to here, and the two bind calls below dereference them, so
    // the values must be created first.
    members_.initAllNilZYRData();
    bindAreaNumber();
    bindQuickViewTime();
    auto& packs = *ZYRPackManager::sharedInstance();
    captureListener_ = packs.listenPackClass<ZYRCameraPushCaptureParamPack>(
        [this](const std::shared_ptr<ZYRCameraPushCaptureParamPack>& pack) { handleCaptureParamPush(pack->requestRecord()); });
    statusListener_ = packs.listenPackClass<ZYRCameraPushStatusInfoPack>(
        [this](const std::shared_ptr<ZYRCameraPushStatusInfoPack>& pack) { handleStatusPush(pack->requestRecord()); });
    // The link's loss stops the loop and makes the next status push the first again.
    brokenObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        ZYRServiceNotificationBroken,
        [this](const fnd::Notification&) {
            stopSetCaptureFormat();
            // Needed besides the stop above, which returns before clearing the status when no loop
            // is running.
            forgetLastStatus();
        },
        fnd::Delivery::MainQueue);
}

ZYRCameraLogic::~ZYRCameraLogic() {
    // The tick calls through a bare this, so the repeating timer must not fire after the object is
    // gone.
    if (adjustCameraFormatTimer_) adjustCameraFormatTimer_->invalidate();
}

void ZYRCameraLogic::bindQuickViewTime() {
    quickViewTime_->setReadingBlock([](const std::shared_ptr<ZYRData>& data) {
        // The reply may come long after the request. The weak pointer lets the value die
        // meanwhile, and the completion then does nothing.
        std::weak_ptr<ZYRData> weak = data;
        ZYRPackManager::sharedInstance()->sendPack(
            ZYRBasePack::createRequest<ZYRCameraGetQuickViewPack>(), [weak](const ZYRPackPtr& reply, unsigned state) {
                auto d = weak.lock();
                if (!d) return;
                // The length is tested before the body is read as a record, so an empty body ends
                // the read with an error instead of a made-up duration.
                if (!answered(reply, state) || reply->bodyLength() < 1) {
                    d->completeReadingWithData({}, ZYRDataErrorExchangeFailed);
                    return;
                }
                // Bit 7 set: the duration in the low bits; clear: off.
                const std::int64_t seconds = reply->bodyRecord<CameraQuickView>().seconds();
                d->completeReadingWithData(fnd::Value(seconds), ZYRDataErrorNone);
            });
    });
    quickViewTime_->setWritingBlock([](const std::shared_ptr<ZYRData>& data) {
        // Limited, not wrapped: 200 s must not go out as 72 s, nor 128 s as "on, 0 s".
        const std::int64_t v = std::clamp<std::int64_t>(data->writingData().toInt(), 0, kCameraQuickViewMaxSeconds);
        // After the limit above, v fits the 7 duration bits and the narrowing cast loses nothing.
        const std::uint32_t body = CameraQuickView::forSeconds(static_cast<std::uint8_t>(v)).bits;
        std::weak_ptr<ZYRData> weak = data;
        ZYRPackManager::sharedInstance()->sendPack(ZYRCameraSetQuickViewPack::packWithType(body),
                                                   [weak](const ZYRPackPtr& reply, unsigned state) {
                                                       if (auto d = weak.lock()) {
                                                           d->completeWritingWithError(answered(reply, state)
                                                                                           ? ZYRDataErrorNone
                                                                                           : ZYRDataErrorExchangeFailed);
                                                       }
                                                   });
    });
}

void ZYRCameraLogic::bindAreaNumber() {
    areaNumber_->setReadingBlock([](const std::shared_ptr<ZYRData>& data) {
        std::weak_ptr<ZYRData> weak = data;
        ZYRPackManager::sharedInstance()->sendPack(
            ZYRBasePack::createRequest<ZYRCameraGetSpotMeteringAreaPack>(), [weak](const ZYRPackPtr& reply, unsigned state) {
                auto d = weak.lock();
                if (!d) return;
                constexpr int kAreaReplyLength = sizeof(CameraAreaReply);
                // A reply shorter than the record fails the read. A longer one is accepted, and
                // just its leading kAreaReplyLength bytes are handed on.
                if (!answered(reply, state) || reply->bodyLength() < kAreaReplyLength) {
                    d->completeReadingWithData({}, ZYRDataErrorExchangeFailed);
                    return;
                }
                d->completeReadingWithData(fnd::Value(fnd::Data(reply->body(), kAreaReplyLength)), ZYRDataErrorNone);
            });
    });
    areaNumber_->setWritingBlock([](const std::shared_ptr<ZYRData>& data) {
        const fnd::Value written = data->writingData();
        // An empty byte block, or a value that is neither bytes nor a number, is sent as area 0.
        std::uint32_t area = 0;
        if (written.isData() && written.data().size() > 0) area = written.data().bytes()[0];
        else if (written.isNumber()) area = static_cast<std::uint32_t>(written.toInt()) & 0xFF;
        std::weak_ptr<ZYRData> weak = data;
        // Option 1: an area still queued for the camera is dropped for the newer one.
        ZYRPackManager::sharedInstance()->sendPack(ZYRCameraSetSpotMeteringAreaPack::packWithType(area), 1,
                                                   [weak](const ZYRPackPtr&, unsigned state) {
                                                       if (auto d = weak.lock()) {
                                                           d->completeWritingWithError(state == PackStateReplied
                                                                                           ? ZYRDataErrorNone
                                                                                           : ZYRDataErrorExchangeFailed);
                                                       }
                                                   });
    });
}

void ZYRCameraLogic::setQuickViewTime(std::int64_t seconds) {
    ZYR_ASSERT_MAIN_THREAD();
    // The value is passed on unlimited. The writing block does the limiting, so a write made
    // directly through quickViewTime() gets the same range.
    quickViewTime_->writeData(fnd::Value(seconds), writeTarget_, nullptr);
}

void ZYRCameraLogic::setCameraCenterMeteringType() {
    ZYR_ASSERT_MAIN_THREAD();
    ZYRPackManager::sharedInstance()->sendPack(ZYRCameraSetMeteringPack::packWithType(0));
}

void ZYRCameraLogic::setCameraVideoCaption(bool on, ZYRPackCompletion completion) {
    ZYR_ASSERT_MAIN_THREAD();
    ZYRPackManager::sharedInstance()->sendPack(ZYRCameraSetVideoCaptionPack::packWithType(on ? 128 : 0),
                                               std::move(completion));
}

void ZYRCameraLogic::handleStatusPush(const ZYRCameraPushStatusInfoStruct& status) {
    ZYR_ASSERT_MAIN_THREAD();
    // Without an earlier push there is nothing to compare with: a recording already running when
    // the first push arrives posts no start.
    if (!lastStatus_) {
        lastStatus_ = status;
        return;
    }
    const ZYRCameraPushStatusInfoStruct previous = *lastStatus_;
    // The new status is stored before anything is posted, so an observer that calls back into this
    // object meets the current state, and a forgetLastStatus() made from there is not overwritten.
    lastStatus_ = status;
    auto& centre = fnd::NotificationCenter::defaultCenter();
    // Just the step away from 0 counts. Capture states 0, 1, 1, 0 in a row post one notification,
    // at the second push, and a change from 1 to 2 posts none.
    if (previous.captureState() == 0 && status.captureState() != 0) centre.post(kPhotoShootNotification);
    if (previous.isVideoRecording() == 0 && status.isVideoRecording() != 0) centre.post(kVideoStartNotification);
    if (previous.isVideoRecording() != 0 && status.isVideoRecording() == 0) centre.post(kVideoStopNotification);
}

void ZYRCameraLogic::handleCaptureParamPush(const CaptureParamInfo& param) {
    ZYR_ASSERT_MAIN_THREAD();
    // With another controller type the push neither starts nor stops the loop. One already running
    // is then ended by its own tick once the type is 1.
    if (ZYRRCLogic::sharedInstance()->rcType() != 0) return;
    // This closes the loop: the tick sends the command, and the proportion in a later push, not
    // the command's reply, decides that it worked.
    if (param.imageSize.proportion == wantedProportion()) stopSetCaptureFormat();
    else needSetCaptureFormat();
}

std::uint8_t ZYRCameraLogic::wantedProportion() {
    return UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad ? 0 : 1;
}

void ZYRCameraLogic::needSetCaptureFormat() {
    ZYR_ASSERT_MAIN_THREAD();
    // Capture pushes with the wrong proportion keep arriving while the loop runs. Without this
    // test each would add another timer and another immediate send.
    if (adjustCameraFormatTimer_) return;
    adjustCameraFormatTimer_ =
        fnd::Timer::scheduled(kCameraFormatInterval, true, [this](fnd::Timer&) { setCaptureFormatAction(); });
    // The first send does not wait for the interval. It must follow the assignment above, because
    // the action may stop the loop: with no timer stored yet, that stop would do nothing and the
    // loop would start regardless.
    setCaptureFormatAction();
}

void ZYRCameraLogic::setCaptureFormatAction() {
    ZYR_ASSERT_MAIN_THREAD();
    // The controller type can change while the loop runs, so it is asked again on each tick and
    // not just at the start.
    if (ZYRRCLogic::sharedInstance()->rcType() == 1) {
        stopSetCaptureFormat();
        return;
    }
    ZYRPackManager::sharedInstance()->sendPack(ZYRCameraSetImageSizePack::packWithProportionType(wantedProportion()));
}

void ZYRCameraLogic::stopSetCaptureFormat() {
    ZYR_ASSERT_MAIN_THREAD();
    // Only a running loop takes the kept status with it: every capture push with the right
    // proportion lands here, and emptying the memory on each would swallow every edge.
    if (!adjustCameraFormatTimer_) return;
    adjustCameraFormatTimer_->invalidate();
    // The empty pointer is what marks the loop as stopped, for isSettingCaptureFormat() and for
    // the next needSetCaptureFormat().
    adjustCameraFormatTimer_.reset();
    // The next status push becomes the baseline, so a change that falls between the last push and
    // that one posts nothing.
    forgetLastStatus();
}
