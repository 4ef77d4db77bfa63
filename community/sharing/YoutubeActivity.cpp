/*
 * Starts a share from the album and later translates the client's progress into the overlay's
 * states. performActivity() marks the client, looks the film up in the photo library and, back on
 * the main thread, loads the client with film and delegate before presenting the form.
 * updateProgressValue() is the return path, called with the client's values and also by the form
 * when the pilot cancels.
 */
#include "community/sharing/YoutubeActivity.h"

#include "album/ZYRAlbumViewController.h"
#include "analytics/Analytics.h"
#include "community/sharing/YoutubeShareViewController.h"
#include "community/sharing/ZYRYoutubeAPIClient.h"
#include "dispatch/Dispatch.h"
#include "fnd/Console.h"
#include "fnd/ThreadCheck.h"
#include "photos/PhotoLibrary.h"
#include "ui/NavigationController.h"

namespace {
constexpr const char* kShareEvent = "UserCenter_AlbumView_ShareView_Button_ShareVideoToYoutube";
}

ui::ImagePtr YoutubeActivity::activityImage() const { return ui::Image::named(kImageName); }

void YoutubeActivity::performActivity() {
    ZYR_ASSERT_MAIN_THREAD();
    // Marked only once both checks pass: a refused share leaves no client
    // marked for a film it never took.
    if (!mayStartShare()) return;
    auto client = ZYRYoutubeAPIClient::sharedClient();
    client->setStartUpload(true);
    client->setBCancelUpload(false);
    analytics::logEvent(kShareEvent);
    if (!library_) setupUI();
    if (!assetModel_) return;
    std::weak_ptr<YoutubeActivity> weak = std::static_pointer_cast<YoutubeActivity>(shared_from_this());
    // Copied so that the callback works on the film chosen now, even if assetModel_ changes before
    // the library answers.
    const ZYRAlbumModelPtr model = assetModel_;
    // The library answers on its own queue; the rest is the main thread's.
    library_->assetForURL(model->contentUrl(), [weak, model](const std::optional<photos::Asset>& found,
                                                             const fnd::OptionalError& lookupError) {
        dispatch::asyncMain([weak, model, asset = found, error = lookupError] {
            auto self = weak.lock();
            if (!self) return;
            if (!asset) {
                // The film is gone from the library: nothing happens (the client keeps no mark either).
                if (error) fnd::consoleLog("youtube: the film is not in the library: %@", error->message);
                ZYRYoutubeAPIClient::sharedClient()->setStartUpload(false);
                return;
            }
            auto form = std::make_shared<YoutubeShareViewController>();
            auto youtube = ZYRYoutubeAPIClient::sharedClient();
            youtube->setDelegate(std::static_pointer_cast<UpdateProgressBarDelegate>(self));
            // Owning the form here keeps it reachable through cancelUploadDelegate() after it has
            // been dismissed.
            self->cancelUploadDelegate_ = form;
            // Set before the form is presented, because the form reads the film's size from the
            // client while its view loads.
            youtube->setUploadAsset(*asset);
            youtube->setCurrentAlbumModel(model);
            auto presenter = self->presentViewController();
            if (!presenter) return;
            auto nav = ui::NavigationController::withRoot(form);
            nav->setNavigationBarHidden(false, false);
            presenter->present(nav, true);
            // Other presenters have no selection to end, hence the cast.
            if (auto* album = dynamic_cast<ZYRAlbumViewController*>(presenter.get())) album->cancelSelectItemsAction();
        });
    });
}

void YoutubeActivity::updateProgressValue(float value) {
    ZYR_ASSERT_MAIN_THREAD();
    auto client = ZYRYoutubeAPIClient::sharedClient();
    auto overlay = client->videoUploadView();
    // Exact comparison works because -1 and 1 are markers that a float holds exactly, not computed
    // fractions.
    if (value == -1.0f) {
        client->setIsUploading(false);
        // isUploading is cleared even without an overlay; state 2 stands for failed, 0 for done
        // and 1 for running.
        if (overlay) overlay->setUploadState(2);
    } else if (value == 1.0f) {
        client->setIsUploading(false);
        if (overlay) overlay->setUploadState(0);
    } else if (overlay) {
        overlay->setUploadState(1);
        // The overlay takes percentages: 0.25 becomes 25.
        overlay->updateProgressViewValue(value * 100);
    }
}
