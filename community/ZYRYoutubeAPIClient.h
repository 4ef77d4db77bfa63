#pragma once
// The first video site's upload client (one app-wide instance).

#include <memory>

#include "community/ZYRVideoUploadClient.h"
#include "fnd/Singleton.h"

class ZYRYoutubeAPIClient final : public ZYRVideoUploadClient {
public:
    static std::shared_ptr<ZYRYoutubeAPIClient> sharedClient();
    // Marks the cancel the copy job will read; there is no job or ticket yet.
    void cancelUpload() override;
    bool bCancelUpload() const { return bCancelUpload_; }

private:
    friend class fnd::SingletonRegistry;
    ZYRYoutubeAPIClient() = default;
    bool bCancelUpload_ = false;
};
