#pragma once
// What the album screens use of the community: the two video sites' share
// activities and upload clients, the upload overlay of an album cell and the
// comments panel. The community provides them; the album screens lie below
// it and reach them only through this interface, which the app delegate
// fills at start-up (ZYRAlbumSharing::setProvider). Main thread.

#include <functional>
#include <memory>
#include <string>

#include "fnd/Value.h"
#include "media/ZYRAlbumModel.h"
#include "ui/ShareSheet.h"

namespace ui {
class View;
class ViewController;
}

// The two sites, in the order the share sheets offer them.
enum class ZYRVideoSite { Youku = 0, YouTube = 1 };

// A video site's share activity: offered for a single film.
class ZYRAlbumSiteActivity : public ui::ShareActivity {
public:
    virtual void setAssetModel(ZYRAlbumModelPtr model) = 0;
    virtual ZYRAlbumModelPtr assetModel() const = 0;
    // The controller that presents its forms.
    virtual void setPresentingController(std::weak_ptr<ui::ViewController> controller) = 0;
    virtual void setupUI() = 0;
};

// The upload overlay on an album cell ("ZYRAlbumUploadView").
class ZYRAlbumUploadOverlay {
public:
    virtual ~ZYRAlbumUploadOverlay() = default;
    virtual std::shared_ptr<ui::View> view() = 0;
    virtual void setCancelUploadProgress(std::function<void()> action) = 0;
    // 0 done, 1 uploading, 2 failed.
    virtual void setUploadState(int state) = 0;
    // The upload's percentage (0-100); an overlay without a bar ignores it.
    virtual void updateProgressViewValue(float /*percent*/) {}
};

// A video site's upload client: one upload at a time.
class ZYRAlbumUploadClient {
public:
    virtual ~ZYRAlbumUploadClient() = default;
    // The item being (or last) uploaded; none when the client has forgotten it.
    virtual ZYRAlbumModelPtr currentAlbumModel() const = 0;
    // An upload was started from the album (its form is open, it runs, or it
    // has finished and is not yet forgotten); cleared only by resetUploadData.
    virtual bool startUpload() const = 0;
    virtual std::shared_ptr<ZYRAlbumUploadOverlay> videoUploadView() const = 0;
    virtual void setVideoUploadView(std::shared_ptr<ZYRAlbumUploadOverlay> overlay) = 0;
    virtual void cancelUpload() = 0;
    virtual void resetUploadData() = 0;
    // (the site's failure dictionary, its "desc" text for the pilot)
    virtual void setFailureBlock(std::function<void(const fnd::Dictionary& failure)> block) = 0;
};

class ZYRAlbumSharingProvider {
public:
    virtual ~ZYRAlbumSharingProvider() = default;
    virtual std::shared_ptr<ZYRAlbumSiteActivity> makeActivity(ZYRVideoSite site) = 0;
    // The site's one client (shared by every screen).
    virtual std::shared_ptr<ZYRAlbumUploadClient> uploadClient(ZYRVideoSite site) = 0;
    // A new overlay from its layout resource.
    virtual std::shared_ptr<ZYRAlbumUploadOverlay> makeUploadOverlay() = 0;
    // The comments panel ("ZYRCommentViewController").
    virtual std::shared_ptr<ui::ViewController> makeCommentViewController() = 0;
};

namespace ZYRAlbumSharing {
// None until the app delegate sets it; the screens then leave the community parts out.
std::shared_ptr<ZYRAlbumSharingProvider> provider();
void setProvider(std::shared_ptr<ZYRAlbumSharingProvider> provider);
}  // namespace ZYRAlbumSharing
