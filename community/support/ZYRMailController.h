#pragma once
// The application's one way of writing an e-mail: the platform's mail
// composer, its own delegate, filled with one recipient, a subject and an
// HTML body, or with a photo attached, presented and dismissed by itself
// when the pilot ends. Without a mail account (this desktop) both operations
// answer NO and show nothing; the photo mail answers NO as well without a
// controller to present it. Callers make a fresh controller per mail and
// need not keep it: the presentation does. Main thread.

#include <memory>
#include <string>

#include "ui/Image.h"
#include "ui/MailCompose.h"

namespace ui {
class ViewController;
}

inline constexpr const char* kZYRMailPhotoMimeType = "image/jpeg";
inline constexpr const char* kZYRMailPhotoFileName = "photo.jpg";
inline constexpr double kZYRMailPhotoJpegQuality = 0.5;

class ZYRMailController : public ui::MailComposeViewController, public ui::MailComposeDelegate {
public:
    // Its own delegate; asks for the bottom bar to be hidden when pushed.
    ZYRMailController();
    std::string className() const override { return "ZYRMailController"; }

    // Whether mail can be sent at all.
    static bool canSendMail() { return ui::MailComposeViewController::canSendMail(); }

    // Recipient, subject and HTML body, presented from the key window's root;
    // YES when the composer was presented.
    virtual bool sendMailTo(const std::string& recipient, const std::string& title, const std::string& messageBody);
    // No recipient, an empty HTML body and the picture as "photo.jpg"
    // ("image/jpeg", JPEG at 0.5), presented from rootViewController; NO
    // without mail, picture or rootViewController.
    virtual bool sendMailWithTitle(const std::string& title, const ui::ImagePtr& photo);

    void setRootViewController(std::shared_ptr<ui::ViewController> controller) {
        rootViewController_ = std::move(controller);
    }
    const std::shared_ptr<ui::ViewController>& rootViewController() const { return rootViewController_; }
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }

    // Dismisses itself, whatever the result; nobody is told.
    void mailComposeControllerDidFinish(ui::MailComposeViewController& controller, ui::MailComposeResult result,
                                        const std::optional<fnd::Error>& error) override;

private:
    std::shared_ptr<ui::ViewController> rootViewController_;
    bool hidesBottomBarWhenPushed_ = true;
};
