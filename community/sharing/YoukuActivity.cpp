/*
 * Takes a chosen film from the share sheet to the share form. performActivity marks the shared
 * client as started, looks the film up in the library and returns to the main thread, where
 * presentForm shows the form with the film's url and size. When the film, the library or the
 * presenting screen is missing, the mark is cleared again.
 */
#include "community/sharing/YoukuActivity.h"

#include "album/ZYRAlbumViewController.h"
#include "analytics/Analytics.h"
#include "community/sharing/YoukuShareViewController.h"
#include "community/sharing/ZYRYoukuAPIClient.h"
#include "dispatch/Dispatch.h"
#include "fnd/ThreadCheck.h"
#include "photos/PhotoLibrary.h"
#include "ui/NavigationController.h"

ui::ImagePtr YoukuActivity::activityImage() const { return ui::Image::named(kImageName); }

void YoukuActivity::performActivity() {
    ZYR_ASSERT_MAIN_THREAD();
    if (!mayStartShare()) return;
    auto client = ZYRYoukuAPIClient::sharedClient();
    // Marked only once both checks passed: a refused share leaves the client free.
    client->setStartUpload(true);
    analytics::logEvent(kShareEvent);
    if (!assetModel_ || !library_) {
        client->setStartUpload(false);
        return;
    }
    // The lookup may answer later, so its block holds the activity weakly and carries its own copy
    // of the url.
    std::weak_ptr<YoukuActivity> weak = std::static_pointer_cast<YoukuActivity>(shared_from_this());
    const std::string url = assetModel_->contentUrl();
    library_->assetForURL(url, [weak, url](const std::optional<photos::Asset>& asset, const fnd::OptionalError&) {
        // -1 stands for a film that was not found, so a film of 0 bytes still goes on to the form.
        const double size = asset ? static_cast<double>(asset->size) : -1;
        dispatch::asyncMain([weak, url, size] {
            auto self = weak.lock();
            if (!self) return;
            // A film missing from the library ends the share silently, the client free again.
            if (size < 0) {
                ZYRYoukuAPIClient::sharedClient()->setStartUpload(false);
                return;
            }
            self->presentForm(url, size);
        });
    });
}

void YoukuActivity::presentForm(const std::string& contentUrl, double fileSize) {
    auto presenter = presentViewController();
    if (!presenter) {
        ZYRYoukuAPIClient::sharedClient()->setStartUpload(false);
        return;
    }
    auto form = std::make_shared<YoukuShareViewController>();
    form->setContentUrl(contentUrl);
    form->setFileSize(fileSize);
    ZYRYoukuAPIClient::sharedClient()->setCurrentAlbumModel(assetModel_);
    presenter->present(ui::NavigationController::withRoot(form), true);
    // Only an album screen has a selection to leave; for another kind of presenter the cast gives
    // null and nothing more happens.
    if (auto album = std::dynamic_pointer_cast<ZYRAlbumViewController>(presenter)) album->cancelSelectItemsAction();
}
