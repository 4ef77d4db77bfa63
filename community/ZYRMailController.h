#pragma once
// The application's one way of writing an e-mail. This platform has no mail
// composer and no mail account, so every operation answers NO and shows
// nothing; callers make a fresh controller per mail and ignore the answer.
// Main thread.

#include <memory>
#include <string>

namespace ui {
class ViewController;
}

class ZYRMailController {
public:
    ZYRMailController() = default;
    virtual ~ZYRMailController() = default;

    // Whether the device can send mail (never here).
    static bool canSendMail() { return false; }

    // Recipient, subject and HTML body; YES when a composer was presented.
    virtual bool sendMailTo(const std::string& recipient, const std::string& title, const std::string& messageBody);

    void setRootViewController(std::shared_ptr<ui::ViewController> controller) { rootViewController_ = std::move(controller); }
    const std::shared_ptr<ui::ViewController>& rootViewController() const { return rootViewController_; }

private:
    std::shared_ptr<ui::ViewController> rootViewController_;
};
