#pragma once
// Makes one thumbnail of a requested video per step into the row being
// collected; after the last caches the row and queues it for writing.

#include <cstdint>
#include <memory>
#include <string>

#include "VEKernel/Thumbnail/VEThumbState.h"
#include "VEKernel/Thumbnail/VEThumbnailParameters.h"

namespace av { class AssetImageGenerator; }

class VECopyVideoThumbnailState : public VEThumbState {
public:
    explicit VECopyVideoThumbnailState(const std::shared_ptr<VEThumbnailContext>& context);

    // The slot a row step works on, read under the mission lock; the work
    // itself (decode, file read) is done outside it.
    struct RowSlot {
        bool more = false;  // a slot is left to collect
        int index = 0, count = 0;
        double stepSeconds = 0;
        std::uint64_t generation = 0;
        std::shared_ptr<av::AssetImageGenerator> generator;
        std::string folder;
    };
    static RowSlot rowSlot(VEThumbnailContext& context);
    // Appends the slot's thumbnail to the row and reports the progress,
    // unless a mission came in while it was made (then it is dropped).
    static void keepInRow(VEThumbnailContext& context, const RowSlot& slot, VEThumbnailParametersPtr params);
    // Slot `index`'s file "<index>.jpeg" in `folder`; no data when it is missing.
    static VEThumbnailParametersPtr thumbnailFromFile(const std::string& folder, int index);

protected:
    void background(VEThumbnailContext& context) override;
};
