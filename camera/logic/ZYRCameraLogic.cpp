#include "camera/logic/ZYRCameraLogic.h"

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRCameraCommands.h"

std::shared_ptr<ZYRCameraLogic> ZYRCameraLogic::sharedInstance() { return fnd::singleton<ZYRCameraLogic>(); }

ZYRCameraLogic::ZYRCameraLogic() : quickViewTime_(ZYRData::create()), areaNumber_(ZYRData::create()) {
    bindAreaNumber();
    bindQuickViewTime();
    statusListener_ = ZYRPackManager::sharedInstance()->listenPackClass<ZYRCameraPushStatusInfoPack>(
        [this](const std::shared_ptr<ZYRCameraPushStatusInfoPack>& pack) { handleStatusPush(pack->requestRecord()); });
    // The link's loss makes the next status push the first again.
    brokenObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        ZYRServiceNotificationBroken, [this](const fnd::Notification&) { forgetLastStatus(); },
        fnd::Delivery::MainQueue);
}

ZYRCameraLogic::~ZYRCameraLogic() = default;

void ZYRCameraLogic::bindQuickViewTime() {
    quickViewTime_->setReadingBlock([](const std::shared_ptr<ZYRData>& data) {
        std::weak_ptr<ZYRData> weak = data;
        ZYRPackManager::sharedInstance()->sendPack(
            ZYRBasePack::createRequest<ZYRCameraGetQuickViewPack>(), [weak](const ZYRPackPtr& reply, unsigned state) {
                auto d = weak.lock();
                if (!d) return;
                if (state == PackStateTimeout) {
                    d->completeReadingWithData({}, ZYRDataErrorExchangeFailed);
                    return;
                }
                std::int64_t seconds = 0;
                // Bit 7 set: the duration in the low bits; clear: off. No reply (cancelled) reads as off.
                if (reply && reply->bodyLength() >= 1) seconds = reply->bodyRecord<CameraQuickView>().seconds();
                d->completeReadingWithData(fnd::Value(seconds), ZYRDataErrorNone);
            });
    });
    quickViewTime_->setWritingBlock([](const std::shared_ptr<ZYRData>& data) {
        const std::int64_t v = data->writingData().toInt();
        const std::uint32_t body = v != 0 ? ((static_cast<std::uint32_t>(v) & 0x7F) | 0x80) : 0;
        std::weak_ptr<ZYRData> weak = data;
        ZYRPackManager::sharedInstance()->sendPack(ZYRCameraSetQuickViewPack::packWithType(body),
                                                   [weak](const ZYRPackPtr&, unsigned state) {
                                                       if (auto d = weak.lock()) {
                                                           d->completeWritingWithError(state == PackStateTimeout
                                                                                           ? ZYRDataErrorExchangeFailed
                                                                                           : ZYRDataErrorNone);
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
                if (state == PackStateTimeout || !reply) {
                    d->completeReadingWithData({}, ZYRDataErrorExchangeFailed);
                    return;
                }
                d->completeReadingWithData(fnd::Value(fnd::Data(reply->body(), static_cast<std::size_t>(reply->bodyLength()))), ZYRDataErrorNone);
            });
    });
    areaNumber_->setWritingBlock([](const std::shared_ptr<ZYRData>& data) {
        const fnd::Value written = data->writingData();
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
    if (!lastStatus_) {
        lastStatus_ = status;
        return;
    }
    const ZYRCameraPushStatusInfoStruct previous = *lastStatus_;
    lastStatus_ = status;
    auto& centre = fnd::NotificationCenter::defaultCenter();
    if (previous.captureState() == 0 && status.captureState() != 0) centre.post(kPhotoShootNotification);
    if (previous.isVideoRecording() == 0 && status.isVideoRecording() != 0) centre.post(kVideoStartNotification);
    if (previous.isVideoRecording() != 0 && status.isVideoRecording() == 0) centre.post(kVideoStopNotification);
}
