#pragma once
// The second video site's upload client (one app-wide instance).

#include <memory>

#include "community/sharing/ZYRVideoUploadClient.h"
#include "fnd/Singleton.h"

class ZYRYoukuAPIClient final : public ZYRVideoUploadClient {
public:
    static std::shared_ptr<ZYRYoukuAPIClient> sharedClient();
    // Would stop the site's uploader; there is none to stop yet.
    void cancelUpload() override {}
    // The album screen's failure block, kept for the uploader's failure report.
    void setUploadYoukuFailed(FailureBlock block) { setFailureBlock(std::move(block)); }
    const FailureBlock& uploadYoukuFailed() const { return failureBlock(); }

private:
    friend class fnd::SingletonRegistry;
    ZYRYoukuAPIClient() = default;
};
