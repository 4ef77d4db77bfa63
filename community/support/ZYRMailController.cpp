/*
 * Fills in the platform's mail composer and presents it, once for a text mail and once for a photo
 * mail. Both paths check for mail support and a presenter before they touch any field, then set
 * the fields, present and report whether that worked. The composer calls back into this same
 * object when it ends, and that callback closes it.
 */
#include "community/support/ZYRMailController.h"

#include "fnd/Console.h"
#include "fnd/ThreadCheck.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

ZYRMailController::ZYRMailController() { setMailComposeDelegate(this); }

bool ZYRMailController::sendMailTo(const std::string& recipient, const std::string& title,
                                   const std::string& messageBody) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!canSendMail()) return false;
    ui::Window* window = ui::Window::keyWindow();
    const auto root = window ? window->rootViewController() : nullptr;
    if (!root) {
        fnd::consoleLog("mail: no window to present the composer from");
        return false;
    }
    setSubject(title);
    setToRecipients({recipient});
    setMessageBody(messageBody, true);
    present(*root, true);
    // Tells only that the composer is up; whether the mail is then sent or cancelled never reaches
    // the caller.
    return isPresented();
}

bool ZYRMailController::sendMailWithTitle(const std::string& title, const ui::ImagePtr& photo) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!canSendMail()) return false;
    // Without a presenter nothing would show: say so instead of YES.
    if (!rootViewController_ || !photo) return false;
    setSubject(title);
    setToRecipients({});
    setMessageBody("", true);
    addAttachmentData(photo->jpegData(kZYRMailPhotoJpegQuality), kZYRMailPhotoMimeType, kZYRMailPhotoFileName);
    present(*rootViewController_, true);
    return isPresented();
}

void ZYRMailController::mailComposeControllerDidFinish(ui::MailComposeViewController&, ui::MailComposeResult,
                                                       const std::optional<fnd::Error>&) {
    dismiss(true);
}
