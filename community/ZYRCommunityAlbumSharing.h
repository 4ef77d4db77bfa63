#pragma once
// What the community gives the album screens below it: the two video sites'
// share activities and upload clients, the upload overlay and the comments
// panel. The app delegate installs it with ZYRAlbumSharing::setProvider.
// It holds nothing itself: the clients are the app-wide singletons.

#include <memory>

#include "media/ZYRAlbumSharing.h"

class ZYRCommunityAlbumSharing final : public ZYRAlbumSharingProvider {
public:
    std::shared_ptr<ZYRAlbumSiteActivity> makeActivity(ZYRVideoSite site) override;
    std::shared_ptr<ZYRAlbumUploadClient> uploadClient(ZYRVideoSite site) override;
    // None when the layout resource cannot be loaded.
    std::shared_ptr<ZYRAlbumUploadOverlay> makeUploadOverlay() override;
    std::shared_ptr<ui::ViewController> makeCommentViewController() override;
};
