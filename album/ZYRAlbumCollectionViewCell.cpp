#include "album/ZYRAlbumCollectionViewCell.h"

#include "album/ZYRAlbumStyleView.h"
#include "fnd/ThreadCheck.h"
#include "media/ZYRAlbumSharing.h"

ZYRAlbumCollectionViewCell::ZYRAlbumCollectionViewCell() {
    setAutoresizesSubviews(true);
    setBackgroundColor(ui::Color::clear());
}

void ZYRAlbumCollectionViewCell::updateContent(const std::shared_ptr<ZYRAlbumStyleView>& styleView) {
    ZYR_ASSERT_MAIN_THREAD();
    while (!subviews().empty()) subviews().front()->removeFromSuperview();
    if (!styleView) return;
    styleView->removeFromSuperview();
    addSubview(styleView);
    // A cell not placed yet has no size: squeezing the view to nothing would distort its layout.
    if (!bounds().isEmpty()) styleView->setFrame(bounds());
}

void ZYRAlbumCollectionViewCell::layoutSubviews() {
    ui::View::layoutSubviews();
    if (auto style = findStyleView(); style && !bounds().isEmpty()) style->setFrame(bounds());
}

std::shared_ptr<ZYRAlbumStyleView> ZYRAlbumCollectionViewCell::findStyleView() const {
    for (const auto& v : subviews())
        if (auto style = std::dynamic_pointer_cast<ZYRAlbumStyleView>(v)) return style;
    return nullptr;
}

void ZYRAlbumCollectionViewCell::initAlbumUploadView() {
    ZYR_ASSERT_MAIN_THREAD();
    auto provider = ZYRAlbumSharing::provider();
    if (!provider) return;
    auto style = findStyleView();
    const std::string url = style && style->contentModel() ? style->contentModel()->contentUrl() : std::string();
    auto youku = provider->uploadClient(ZYRVideoSite::Youku);
    auto youtube = provider->uploadClient(ZYRVideoSite::YouTube);
    // A client shows its overlay on the item it uploads only while its upload is started.
    auto uploads = [&url](const std::shared_ptr<ZYRAlbumUploadClient>& client) {
        auto item = client && client->startUpload() ? client->currentAlbumModel() : nullptr;
        return item && !url.empty() && item->contentUrl() == url;
    };
    std::shared_ptr<ZYRAlbumUploadClient> client;
    if (uploads(youku)) client = youku;
    else if (uploads(youtube)) client = youtube;

    if (!client) {
        if (!albumUploadView_) return;
        auto overlay = albumUploadView_->view();
        // An overlay that has moved on to the item's new cell is that cell's to keep; on
        // this cell, whose item no started upload is for (a reused cell, a finished or
        // forgotten upload), it would tell of another film.
        if (overlay && overlay->superviewPtr() == this) overlay->removeFromSuperview();
        return;
    }
    if (auto own = client->videoUploadView()) {
        albumUploadView_ = own;
    } else if ((albumUploadView_ = provider->makeUploadOverlay())) {
        client->setVideoUploadView(albumUploadView_);
    }
    if (!albumUploadView_) return;
    std::weak_ptr<ZYRAlbumUploadClient> weakClient = client;
    const bool isYouku = client == youku;
    albumUploadView_->setCancelUploadProgress([weakClient, isYouku] {
        auto c = weakClient.lock();
        if (!c || !c->startUpload()) return;
        // The Youku upload stops its site's uploader before forgetting; YouTube forgets, then cancels.
        if (isYouku) {
            c->cancelUpload();
            c->resetUploadData();
        } else {
            c->resetUploadData();
            c->cancelUpload();
        }
    });
    if (auto overlay = albumUploadView_->view()) {
        overlay->removeFromSuperview();
        overlay->setFrame(bounds());
        overlay->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        addSubview(overlay);
    }
}
