#pragma once
// The live chat screen: the shared chat web view below a bar with back, new
// chat, backward and forward. Back dismisses it, animated; the conversation
// stays in the shared web view for the next opening. Main thread.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRViewController.h"

namespace ui {
class Button;
class View;
}  // namespace ui

class ZYRLive800ViewController : public ZYRViewController {
public:
    std::string className() const override { return "ZYRLive800ViewController"; }

    void backButtonAction();
    void startNewChatButtonAction();
    void goBackwardButtonAction();
    void goForwardButtonAction();

    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidLoad() override;

    std::shared_ptr<ui::View> topBarView() const { return topBarView_.lock(); }
    std::shared_ptr<ui::Button> startNewChatButton() const { return startNewChatButton_.lock(); }
    std::shared_ptr<ui::Button> backwardButton() const { return backwardButton_.lock(); }
    std::shared_ptr<ui::Button> forwardButton() const { return forwardButton_.lock(); }

private:
    std::weak_ptr<ui::View> topBarView_;
    std::weak_ptr<ui::Button> startNewChatButton_, backwardButton_, forwardButton_;
};
