/*
 * Builds the real set of functions behind the playback environment, each forwarding to the service
 * manager, product manager, data manager or video previewer. Callers fetch the set through
 * shared() and call its members, so replacing a member changes the behaviour for every later
 * caller. Missing managers, devices or values turn into plain answers such as false or -1.
 */
#include "album/ZYRPlaybackEnvironment.h"

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/params/ZYRParamValue.h"
#include "protocol/product/ZYRProductManager.h"
#include "protocol/product/ZYRRC.h"
#include "video/VideoPreviewer.h"

namespace {

ZYRPlaybackEnvironment realEnvironment() {
    ZYRPlaybackEnvironment e;
    e.commandLinkConnected = [] {
        // Looks up the manager on every call and keeps no pointer, so one that appears later is
        // noticed; with none, the link counts as disconnected.
        auto manager = ZYRServiceManager::existingInstance();
        return manager && manager->hasStatus(ZYRServiceStatusBit::isConnected);
    };
    e.remoteConnected = [] {
        auto rc = ZYRProductManager::deviceByName(ZYRRC::typeName());
        return rc && rc->isConnected();
    };
    e.snapshot = [](bool thumbnail, ZYRPlaybackEnvironment::SnapshotAnswer answer) {
        auto block = [answer = std::move(answer)](const gl::ImagePtr& image) {
            // A missing or empty picture is still answered, with null, so a caller waiting for the
            // snapshot is not left hanging.
            if (!image || image->empty()) {
                answer(nullptr);
                return;
            }
            answer(ui::Image::fromRGBA(image->rgba.data(), image->width, image->height, 0, image->scale));
        };
        auto previewer = VideoPreviewer::instance();
        if (thumbnail) previewer->snapshotThumnnail(std::move(block));
        else previewer->snapshotPreview(std::move(block));
    };
    e.writeCameraMode = [](std::uint8_t mode) {
        ZYRDataManager::writeByName(kParam_Camera_Mode, &mode, 1, nullptr, nullptr);
    };
    e.cameraMode = [] {
        auto value = ZYRDataManager::paramValueByName(kParam_Camera_Mode);
        // Modes are written as one byte, 0 to 255, so -1 can't be confused with a real mode.
        if (!value) return -1;
        return static_cast<int>(value->numberValue().toInt(-1));
    };
    e.setIsDownload = [](bool isDownload) {
        if (auto manager = ZYRServiceManager::existingInstance()) manager->setIsDownload(isDownload);
    };
    return e;
}

}  // namespace

ZYRPlaybackEnvironment& ZYRPlaybackEnvironment::shared() {
    // Built on the first call and then shared; the reference returned lets callers replace single
    // functions in place.
    static ZYRPlaybackEnvironment environment = realEnvironment();
    return environment;
}

// Assigns over the same object, so references taken earlier from shared() stay valid and see the
// real functions again.
void ZYRPlaybackEnvironment::reset() { shared() = realEnvironment(); }
