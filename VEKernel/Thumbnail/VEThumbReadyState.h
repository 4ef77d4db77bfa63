#pragma once
// The preparation: waits for library access, makes the sample and photo
// folders, lists every library video newest first, makes the strips of the
// ten newest, and sends `didInitial`. Always followed by the sample
// enumeration; `stop` only logs.

#include <memory>

#include "VEKernel/Thumbnail/VEALAssetParameters.h"
#include "VEKernel/Thumbnail/VEThumbState.h"

class VEThumbReadyState : public VEThumbState {
public:
    // The strips made during the preparation (the rest come one frame per step).
    static constexpr int kPreparedStrips = 10;
    // Seconds between two looks at a library whose access is not decided yet.
    static constexpr double kAuthorizationPollSeconds = 0.5;

    explicit VEThumbReadyState(const std::shared_ptr<VEThumbnailContext>& context);
    void stop() override;
    IVEThumbStatePtr next() override;

    // One video's strip, made at once into "videos_sample_thumbnail"/<UUID>".jpeg"
    // (nothing when the file exists). From the step only.
    static void composeMultiThumbnailsWithProperty(VEThumbnailContext& context, const VEALAssetParameters& property);

protected:
    void background(VEThumbnailContext& context) override;

private:
    // False when the library will not give access (restricted or denied).
    static bool waitForAuthorization(VEThumbnailContext& context);
    static void collectVideos(VEThumbnailContext& context);
};
