/*
 * Maps a video site to its concrete activity or upload client and builds the overlay and comments
 * panel. Activities and panels are new on each call, while the clients are shared, so upload state
 * kept in a client is seen by every caller.
 */
#include "community/ZYRCommunityAlbumSharing.h"

#include "community/feed/ZYRCommentViewController.h"
#include "community/sharing/YoukuActivity.h"
#include "community/sharing/YoutubeActivity.h"
#include "community/sharing/ZYRAlbumUploadView.h"
#include "community/sharing/ZYRYoukuAPIClient.h"
#include "community/sharing/ZYRYoutubeAPIClient.h"

std::shared_ptr<ZYRAlbumSiteActivity> ZYRCommunityAlbumSharing::makeActivity(ZYRVideoSite site) {
    if (site == ZYRVideoSite::Youku) return std::make_shared<YoukuActivity>();
    // Any site other than Youku ends up here.
    return std::make_shared<YoutubeActivity>();
}

std::shared_ptr<ZYRAlbumUploadClient> ZYRCommunityAlbumSharing::uploadClient(ZYRVideoSite site) {
    if (site == ZYRVideoSite::Youku) return ZYRYoukuAPIClient::sharedClient();
    return ZYRYoutubeAPIClient::sharedClient();
}

std::shared_ptr<ZYRAlbumUploadOverlay> ZYRCommunityAlbumSharing::makeUploadOverlay() {
    return ZYRView::create<ZYRAlbumUploadView>();
}

std::shared_ptr<ui::ViewController> ZYRCommunityAlbumSharing::makeCommentViewController() {
    return std::make_shared<ZYRCommentViewController>();
}
