// The mail and social composers: nothing available on the platform's own
// backends, and on the recording ones what a composer held, who presented
// it, the presentation keeping it alive, and one answer per presentation.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/Image.h"
#include "ui/MailCompose.h"
#include "ui/SocialCompose.h"
#include "ui/ViewController.h"
#include "ui/testing/ScreenTest.h"

namespace compose_tests {

// Notes the result first and then takes the composer down itself; the mail test expects the
// backend to count one dismissal for it.
class Delegate : public ui::MailComposeDelegate {
public:
    void mailComposeControllerDidFinish(ui::MailComposeViewController& controller, ui::MailComposeResult result,
                                        const std::optional<fnd::Error>&) override {
        results.push_back(result);
        controller.dismiss(true);
    }
    std::vector<ui::MailComposeResult> results;
};

class Compose : public ui::testing::ScreenTest {
protected:
    void TearDown() override {
        // Backends are set through static calls and outlive a single test, so a recording one left
        // here would reach the next test. The desktop test sets none and relies on this reset.
        ui::MailComposeViewController::setBackend(nullptr);
        ui::SocialComposeViewController::setBackend(nullptr);
        ScreenTest::TearDown();
    }
};

TEST_F(Compose, ThisDesktopHasNoMailAndNoSocialAccounts) {
    auto from = std::make_shared<ui::ViewController>();
    EXPECT_FALSE(ui::MailComposeViewController::canSendMail());
    auto mail = std::make_shared<ui::MailComposeViewController>();
    // With no mail to send from, present() leaves the composer unpresented instead of showing an
    // empty one.
    mail->present(*from, true);
    EXPECT_FALSE(mail->isPresented());
    for (const char* type : {ui::kSocialServiceTypeFacebook, ui::kSocialServiceTypeSinaWeibo, ui::kSocialServiceTypeTwitter}) {
        EXPECT_FALSE(ui::SocialComposeViewController::isAvailableForServiceType(type)) << type;
        // For a service that is not available the factory gives back a null pointer, so callers
        // have to check it before use.
        EXPECT_FALSE(ui::SocialComposeViewController::composeViewControllerForServiceType(type)) << type;
    }
}

TEST_F(Compose, TheRecordingMailBackendKeepsWhatWasShownAndEndsWithTheChosenResult) {
    auto backend = std::make_shared<ui::RecordingMailComposeBackend>();
    ui::MailComposeViewController::setBackend(backend);
    auto from = std::make_shared<ui::ViewController>();
    // Handed over by address, so it is declared outside the inner block and lives longer than the
    // composer that calls it.
    Delegate delegate;
    std::weak_ptr<ui::MailComposeViewController> weak;
    {
        // The test's only strong reference ends with this block. The weak pointer then shows
        // whether something else keeps the composer alive.
        auto mail = std::make_shared<ui::MailComposeViewController>();
        weak = mail;
        mail->setMailComposeDelegate(&delegate);
        mail->setSubject("Subject");
        mail->setToRecipients({"a@zyr.example"});
        mail->setMessageBody("<b>hi</b>", true);
        mail->addAttachmentData({1, 2, 3}, "image/jpeg", "photo.jpg");
        mail->present(*from, true);
        EXPECT_TRUE(mail->isPresented());
        // A second call while the composer is on show must add nothing; the check for one record
        // below would otherwise find two.
        mail->present(*from, true);  // once per presentation
    }
    ASSERT_FALSE(weak.expired());  // the presentation holds it
    ASSERT_EQ(backend->records().size(), 1u);
    const auto& r = backend->records()[0];
    EXPECT_EQ(r.subject, "Subject");
    EXPECT_EQ(r.recipients, std::vector<std::string>{"a@zyr.example"});
    EXPECT_TRUE(r.bodyIsHTML);
    ASSERT_EQ(r.attachments.size(), 1u);
    EXPECT_EQ(r.attachments[0].fileName, "photo.jpg");
    EXPECT_EQ(r.presenterClass, "ViewController");
    // The record holds its presenter weakly and as a Responder, so the controller is cast to that
    // base before the addresses are compared.
    EXPECT_EQ(r.presenter.lock().get(), static_cast<const ui::Responder*>(from.get()));
    // Saved reaches the delegate, which dismisses the composer and so ends the presentation. Sent
    // then finds no composer, and the delegate's list keeps its single entry.
    backend->finishPresented(ui::MailComposeResult::Saved);
    backend->finishPresented(ui::MailComposeResult::Sent);  // nothing on show any more
    EXPECT_EQ(delegate.results, std::vector<ui::MailComposeResult>{ui::MailComposeResult::Saved});
    EXPECT_EQ(backend->dismissCount(), 1);
    // Once dismissed, the presentation lets go of its reference, and with no other owner the
    // composer is destroyed.
    EXPECT_TRUE(weak.expired());
    // A backend that cannot send shows nothing.
    backend->setCanSendMail(false);
    auto refused = std::make_shared<ui::MailComposeViewController>();
    refused->present(*from, false);
    EXPECT_FALSE(refused->isPresented());
    // Still the one record from the first composer: the refused one left no trace in the backend.
    EXPECT_EQ(backend->records().size(), 1u);
}

TEST_F(Compose, TheRecordingSocialBackendOffersItsServicesAndAnswersOnce) {
    auto backend = std::make_shared<ui::RecordingSocialComposeBackend>();
    ui::SocialComposeViewController::setBackend(backend);
    // Only this one service is on offer, so the factory refuses Facebook and returns a sheet for
    // Twitter.
    backend->setAvailableServices({ui::kSocialServiceTypeTwitter});
    EXPECT_FALSE(ui::SocialComposeViewController::composeViewControllerForServiceType(ui::kSocialServiceTypeFacebook));
    auto sheet = ui::SocialComposeViewController::composeViewControllerForServiceType(ui::kSocialServiceTypeTwitter);
    ASSERT_TRUE(sheet);
    std::vector<ui::SocialComposeResult> results;
    sheet->setCompletionHandler([&](ui::SocialComposeResult r) { results.push_back(r); });
    sheet->setInitialText("text");
    sheet->addImage(nullptr);  // no picture: nothing added
    sheet->addImage(ui::Image::solid(ui::Color::white(), {4, 4}));
    // With no automatic result the sheet stays on show after present(), which the isPresented()
    // check needs, until finishPresented() answers it.
    backend->setAutomaticResult(std::nullopt);
    auto from = std::make_shared<ui::ViewController>();
    sheet->present(*from, true);
    EXPECT_TRUE(sheet->isPresented());
    ASSERT_EQ(backend->records().size(), 1u);
    EXPECT_EQ(backend->records()[0].text, "text");
    // One image from two addImage() calls, since the null one was skipped.
    EXPECT_EQ(backend->records()[0].images.size(), 1u);
    backend->finishPresented(ui::SocialComposeResult::Cancelled);
    backend->finishPresented(ui::SocialComposeResult::Done);
    // The answer is also tried on the sheet itself, past the backend. The handler has already had
    // Cancelled, so neither this Done nor the backend's one reaches it.
    sheet->finish(ui::SocialComposeResult::Done);
    EXPECT_EQ(results, std::vector<ui::SocialComposeResult>{ui::SocialComposeResult::Cancelled});
    EXPECT_FALSE(sheet->isPresented());
}

}  // namespace compose_tests
