// The share panel and the mail composer on the recording backends: what a
// post and a mail carry and who presents them, the results told to the photo
// page, the one retitled warning without accounts, the buttons that only log,
// and nothing shown (NO) without mail.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "community/feed/ZYRCreateZYRDetailViewController.h"
#include "community/feed/ZYRCreateZYRScrollPhotoImageView.h"
#include "community/feed/ZYRCreateZYRScrollPhotoView.h"
#include "community/feed/ZYRCreateZYRVideoViewController.h"
#include "community/feed/tests/ZYRWorkPagesTest.h"
#include "community/support/ZYRMailController.h"
#include "community/support/ZYRShareViewController.h"
#include "ui/AlertView.h"
#include "ui/Image.h"
#include "ui/MailCompose.h"
#include "ui/SocialCompose.h"
#include "ui/Window.h"

namespace share_mail_tests {

// Drives the share panel of a photo page against backends that record a post or a mail instead of
// showing a composer. SetUp only creates the two recorders; a test installs the one it needs with
// setBackend before it presses a button, and a test that installs none runs on the platform's own
// backend. openPhotoPage then builds the page and leaves its panel in the panel field. Backends
// and the visible alert are static state, so TearDown clears them before the base fixture goes
// down.
class SharePanel : public work_pages_testing::WorkPagesTest {
protected:
    void SetUp() override {
        WorkPagesTest::SetUp();
        mail = std::make_shared<ui::RecordingMailComposeBackend>();
        social = std::make_shared<ui::RecordingSocialComposeBackend>();
    }
    // The order matters: drain comes first, while page and recorders still exist, then the alert
    // and both backends are cleared, and the page is released before the base fixture it was shown
    // on.
    void TearDown() override {
        drain();
        if (auto alert = ui::AlertView::visibleAlert()) alert->dismiss();
        ui::MailComposeViewController::setBackend(nullptr);
        ui::SocialComposeViewController::setBackend(nullptr);
        photoPage.reset();
        WorkPagesTest::TearDown();
    }
    // The photo page at index 1 with its picture and the share panel open.
    void openPhotoPage() {
        photoPage = ZYRCreateZYRDetailViewController::instantiate();
        ASSERT_TRUE(photoPage);
        // Four models with index 1 chosen give the page a neighbour on either side. The data
        // source has to be handed over before the switch, because the page to switch to is named
        // by one of its models.
        auto photos = list<ZYRCreateZYRPhotoModel>(4);
        showOver(ui::ScreenType::IPhone6, *photoPage);
        photoPage->updateScrollViewDataSourceWithArray(photos);
        photoPage->switchToSpecificPagePhotoModel((*photos)[1]);
        // The picture is not there as soon as the page switches, and the tests compare posts and
        // attachments with it, so the panel is opened only once the image view has its image.
        ASSERT_TRUE(waitFor([&] { return photoPage->currentPhotoView()->checkIfImageViewHasImage(); }));
        photoPage->shareButtonAction();
        settle();
        panel = photoPage->shareViewController();
    }
    // The placeholder lets a comparison fail with readable text when no alert is up, where a null
    // alert would crash the test.
    std::string alertTitle() {
        auto alert = ui::AlertView::visibleAlert();
        return alert ? alert->title() : "(no alert)";
    }
    // Presses button 0 as the pilot would, while TearDown dismisses without pressing anything. It
    // does nothing but settle when no alert is up.
    void closeAlert() {
        if (auto alert = ui::AlertView::visibleAlert()) alert->clickButtonAtIndex(0);
        settle();
    }

    std::shared_ptr<ui::RecordingMailComposeBackend> mail;
    std::shared_ptr<ui::RecordingSocialComposeBackend> social;
    std::shared_ptr<ZYRCreateZYRDetailViewController> photoPage;
    std::shared_ptr<ZYRShareViewController> panel;
};

TEST_F(SharePanel, PostsCarryTheTextAndPictureAndTheirResultsReachThePhotoPage) {
    ui::SocialComposeViewController::setBackend(social);
    social->setAvailableServices({ui::kSocialServiceTypeTwitter, ui::kSocialServiceTypeFacebook});
    openPhotoPage();
    // The result is set before the button is pressed, because the recorder answers the post by
    // itself; the alert checked below comes from that answer.
    social->setAutomaticResult(ui::SocialComposeResult::Cancelled);
    panel->shareByTwitterButtonAction();
    settle();
    ASSERT_EQ(social->records().size(), 1u);
    // A reference into the recorder's list. It is read only before the second post is made, which
    // adds to the same list; later checks use back().
    const auto& post = social->records()[0];
    EXPECT_EQ(post.serviceType, ui::kSocialServiceTypeTwitter);
    EXPECT_EQ(post.text, "This photo is great!");
    ASSERT_EQ(post.images.size(), 1u);
    // This compares the image objects and not their pixels: the post has to carry the very image
    // the photo view shows.
    EXPECT_EQ(post.images[0], photoPage->currentPhotoView()->photoImageView()->image());
    // Both sides are turned into Responder pointers so that the same base address is compared. A
    // post is presented by the panel itself, whereas a photo mail is presented by the page.
    EXPECT_EQ(post.presenter.lock().get(), static_cast<const ui::Responder*>(panel.get()));
    EXPECT_TRUE(post.animated);
    EXPECT_EQ(alertTitle(), "Post Cancelled");
    EXPECT_EQ(ui::AlertView::visibleAlert()->message(), "");
    EXPECT_TRUE(panel->view()->isHidden());
    closeAlert();
    // The finished post has hidden the panel, so the page's share action has to open it again
    // before the second service is tried.
    photoPage->shareButtonAction();
    settle();
    social->setAutomaticResult(ui::SocialComposeResult::Done);
    panel->shareByFacebookButtonAction();
    settle();
    EXPECT_EQ(alertTitle(), "Post Successful");
    EXPECT_EQ(social->records().back().serviceType, ui::kSocialServiceTypeFacebook);
    closeAlert();
}

TEST_F(SharePanel, WithoutAccountsOneWarningIsRetitledAndTheLastFourOnlyLog) {
    openPhotoPage();  // the platform's own backend: no accounts here
    panel->shareByWeiboButtonAction();
    // Keeping the first alert alive allows the identity check further down: the Twitter warning
    // must be this same object with a new title, not a second alert.
    auto first = ui::AlertView::visibleAlert();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, panel->shareWarningAlertView());
    EXPECT_EQ(first->title(), "Please Setup SinaWeibo Account");
    EXPECT_EQ(first->buttonTitleAtIndex(0), "OK");
    closeAlert();
    panel->shareByTwitterButtonAction();
    EXPECT_EQ(ui::AlertView::visibleAlert(), first);
    EXPECT_EQ(alertTitle(), "Please Setup Twitter Account");
    closeAlert();
    panel->shareByFacebookButtonAction();
    EXPECT_EQ(alertTitle(), "Please Setup Facebook Account");
    closeAlert();

    // The count before the four presses is also the index of the first new event. With 5 events
    // before, the presses fill 5 to 8 and the size becomes 9.
    const auto before = sink.events().size();
    panel->shareByDropboxButtonAction();
    panel->shareByTumblrButtonAction();
    panel->shareByInstagramButtonAction();
    panel->shareByPinterestButtonAction();
    EXPECT_FALSE(ui::AlertView::visibleAlert());
    const auto events = eventNames();
    ASSERT_EQ(events.size(), before + 4);
    EXPECT_EQ(events.back(), "UserCenter_ZYRShareViewController_shareByPinterestButtonAction");
    EXPECT_EQ(events[before], "UserCenter_ZYRShareViewController_shareByDropboxButtonAction");
}

TEST_F(SharePanel, APhotoMailAttachesTheJpegAndThePagePresentsIt) {
    ui::MailComposeViewController::setBackend(mail);
    openPhotoPage();
    panel->shareByMailButtonAction();
    ASSERT_EQ(mail->records().size(), 1u);
    const auto& m = mail->records()[0];
    EXPECT_EQ(m.subject, "Share ZYR Photo");
    EXPECT_TRUE(m.recipients.empty());
    EXPECT_EQ(m.body, "");
    EXPECT_TRUE(m.bodyIsHTML);
    ASSERT_EQ(m.attachments.size(), 1u);
    EXPECT_EQ(m.attachments[0].fileName, "photo.jpg");
    EXPECT_EQ(m.attachments[0].mimeType, "image/jpeg");
    // Decoding the attachment proves that the bytes really are an image. Only the width is
    // compared, since JPEG is lossy and the pixel values may differ from the picture shown.
    auto decoded = ui::Image::fromData(m.attachments[0].data.data(), m.attachments[0].data.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), photoPage->currentPhotoView()->photoImageView()->image()->pixelWidth());
    EXPECT_EQ(m.presenterClass, "ZYRCreateZYRDetailViewController");
    EXPECT_EQ(m.presenter.lock().get(), static_cast<const ui::Responder*>(photoPage.get()));
    // The presentation keeps the composer; the pilot's end dismisses it.
    ASSERT_TRUE(mail->presented());
    // The recorder plays the pilot's part here. Ending the mail must dismiss the composer exactly
    // once, after which nothing is left presented.
    mail->finishPresented(ui::MailComposeResult::Sent);
    EXPECT_FALSE(mail->presented());
    EXPECT_EQ(mail->dismissCount(), 1);
    EXPECT_EQ(eventNames().back(), "UserCenter_ZYRShareViewController_shareByMailButtonAction");
}

TEST_F(SharePanel, WithoutMailOrPresenterNothingShowsAndTheOperationsAnswerNo) {
    // The platform's own backend: no mail account on this desktop.
    EXPECT_FALSE(ZYRMailController::canSendMail());
    const auto picture = ui::Image::solid(ui::Color::rgb(1, 0, 0), {8, 8});
    auto root = std::make_shared<ui::ViewController>();
    show(root);
    {
        // With a presenter set and a picture at hand, the missing mail account is the only reason
        // left for both operations to answer NO.
        auto m = std::make_shared<ZYRMailController>();
        m->setRootViewController(root);
        EXPECT_FALSE(m->sendMailWithTitle("Share ZYR Photo", picture));
        EXPECT_FALSE(m->sendMailTo("support@zyr.example", "Hello", "<p>Hi</p>"));
        EXPECT_FALSE(m->isPresented());
    }
    ui::MailComposeViewController::setBackend(mail);
    // The same refusal is now asked of the recorder, so the empty record list shows that the
    // controller gives up before it hands over a mail.
    mail->setCanSendMail(false);
    EXPECT_FALSE(std::make_shared<ZYRMailController>()->sendMailTo("support@zyr.example", "Hello", ""));
    EXPECT_TRUE(mail->records().empty());
    mail->setCanSendMail(true);
    // No presenter: NO, where YES would promise a composer nobody sees.
    EXPECT_FALSE(std::make_shared<ZYRMailController>()->sendMailWithTitle("Share ZYR Photo", picture));
    EXPECT_TRUE(mail->records().empty());
    // A support mail: one recipient, an HTML body, from the key window's root.
    auto support = std::make_shared<ZYRMailController>();
    EXPECT_TRUE(support->hidesBottomBarWhenPushed());
    // No root controller was set on this one, yet the mail goes out: sendMailTo falls back to the
    // key window's root, while sendMailWithTitle above refuses without a presenter.
    EXPECT_TRUE(support->sendMailTo("support@zyr.example", "Hello", "<p>Hi</p>"));
    ASSERT_EQ(mail->records().size(), 1u);
    EXPECT_EQ(mail->records()[0].recipients, (std::vector<std::string>{"support@zyr.example"}));
    EXPECT_EQ(mail->records()[0].body, "<p>Hi</p>");
    EXPECT_TRUE(mail->records()[0].bodyIsHTML);
    EXPECT_EQ(mail->records()[0].presenter.lock().get(), static_cast<const ui::Responder*>(root.get()));
    support.reset();  // the caller lets go; the presentation keeps it
    ASSERT_TRUE(mail->presented());
    mail->finishPresented(ui::MailComposeResult::Cancelled);
    EXPECT_FALSE(mail->presented());
}

TEST_F(SharePanel, OnTheVideoPageMailDoesNothingAndPostsCarryTheTextAlone) {
    ui::MailComposeViewController::setBackend(mail);
    ui::SocialComposeViewController::setBackend(social);
    social->setAvailableServices({ui::kSocialServiceTypeTwitter});
    auto videoPage = ZYRCreateZYRVideoViewController::instantiate();
    ASSERT_TRUE(videoPage);
    auto videos = list<ZYRCreateZYRVideoModel>(3);
    showOver(ui::ScreenType::IPhone6, *videoPage);
    videoPage->updateScrollViewDataSourceWithArray(videos);
    videoPage->switchToSpecificPagePhotoModel((*videos)[0]);
    videoPage->shareButtonAction();
    settle();
    // The video page has a panel of its own, so it stays in a local variable; the panel field
    // belongs to openPhotoPage, which this test never calls.
    auto videoPanel = videoPage->shareViewController();
    videoPanel->shareByMailButtonAction();
    // The recorder is installed and nothing has switched its mail off, so the empty list is due to
    // the video page and not to a missing account.
    EXPECT_TRUE(mail->records().empty());
    videoPanel->shareByTwitterButtonAction();
    ASSERT_EQ(social->records().size(), 1u);
    EXPECT_EQ(social->records()[0].text, "This photo is great!");
    EXPECT_TRUE(social->records()[0].images.empty());
    settle();
    EXPECT_FALSE(ui::AlertView::visibleAlert());  // told to nobody
    EXPECT_FALSE(videoPanel->view()->isHidden());
    // TearDown releases only photoPage, so this local page is closed here by its own back action.
    videoPage->backToPreviousViewAction();
    settle();
}

}  // namespace share_mail_tests
