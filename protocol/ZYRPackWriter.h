#pragma once
// Where the pack manager writes encoded frames. The application writes to
// the service manager's active link; tests capture the bytes.

#include <memory>

#include "fnd/Data.h"

class ZYRPackWriter {
public:
    virtual ~ZYRPackWriter() = default;
    // Writes one frame. False when nothing was written (no connected link,
    // or the link refused the bytes).
    virtual bool writePackData(const fnd::Data& frame) = 0;
};

// Writes through ZYRServiceManager when it exists and is connected; null
// when the link layer is not part of the build.
std::shared_ptr<ZYRPackWriter> ZYRServicePackWriter();
