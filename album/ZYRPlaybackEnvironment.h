#pragma once
// What the playback screen and its views ask of the world around them: the
// command link's state, the remote controller's connection, snapshots of the
// live picture, the camera's work mode and the link's download routing. The
// real ones by default; tests put fakes in (and `reset` puts the real ones
// back). Main thread only, except that a snapshot may answer on any thread.

#include <cstdint>
#include <functional>

#include "ui/Image.h"

struct ZYRPlaybackEnvironment {
    using SnapshotAnswer = std::function<void(ui::ImagePtr image)>;

    // The service manager's connected bit (value 2).
    std::function<bool()> commandLinkConnected;
    // The remote controller's device of the current product.
    std::function<bool()> remoteConnected;
    // A picture of the next drawn frame of the live video (a thumbnail when
    // asked), or none; the answer may come on the drawing thread.
    std::function<void(bool thumbnail, SnapshotAnswer answer)> snapshot;
    // "Camera_Mode" written with one byte, no completion.
    std::function<void(std::uint8_t mode)> writeCameraMode;
    // The current value of "Camera_Mode", -1 when unknown.
    std::function<int()> cameraMode;
    // The service manager's download routing.
    std::function<void(bool isDownload)> setIsDownload;

    static ZYRPlaybackEnvironment& shared();
    static void reset();
};
