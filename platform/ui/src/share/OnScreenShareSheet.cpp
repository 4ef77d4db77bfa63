// The application's share sheet: the offer's custom activities as an action
// sheet over the key window; a tap answers the sheet.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Console.h"
#include "fnd/ThreadCheck.h"
#include "ui/ActionSheet.h"
#include "ui/Button.h"
#include "ui/ShareSheet.h"
#include "ui/Strings.h"
#include "ui/Window.h"

namespace ui {

// One offer on screen: the action sheet and the sheet it answers. The sheet
// is held until the answer; the action sheet holds this delegate weakly.
class OnScreenShareSheetBackend::Panel final : public ActionSheetDelegate,
                                              public std::enable_shared_from_this<Panel> {
public:
    Panel(std::shared_ptr<ShareSheet> sheet, std::vector<std::string> types)
        : sheet_(std::move(sheet)), types_(std::move(types)) {}

    void show(Window& window) {
        std::vector<std::string> titles;
        std::vector<ImagePtr> images;
        for (const auto& type : types_) {
            auto activity = sheet_->activityOfType(type);
            titles.push_back(activity ? activity->activityTitle() : type);
            images.push_back(activity ? activity->activityImage() : nullptr);
        }
        actionSheet_ = std::make_shared<ActionSheet>("", weak_from_this(), localizedString("Cancel"), "", titles);
        const auto& buttons = actionSheet_->buttons();
        for (std::size_t i = 0; i < titles.size() && i < buttons.size(); ++i) {
            buttons[i]->setAccessibilityIdentifier(titles[i]);
            if (images[i]) buttons[i]->setImage(images[i]);
        }
        if (!buttons.empty()) buttons.back()->setAccessibilityIdentifier("Cancel");
        actionSheet_->showInView(*window.overlayView());
    }

    // Takes the panel away and answers none (a newer offer, the backend's end).
    void close() {
        if (actionSheet_) actionSheet_->dismiss();
        answer(std::nullopt);
    }

    const std::shared_ptr<ActionSheet>& actionSheet() const { return actionSheet_; }

    void actionSheetClickedButtonAtIndex(ActionSheet&, int index) override {
        if (index >= 0 && static_cast<std::size_t>(index) < types_.size()) answer(types_[index]);
        else answer(std::nullopt);
    }
    void actionSheetCancel(ActionSheet&) override { answer(std::nullopt); }

private:
    void answer(const std::optional<std::string>& type) {
        auto sheet = std::move(sheet_);  // once
        if (sheet) sheet->finish(type);
    }
    std::shared_ptr<ShareSheet> sheet_;
    std::vector<std::string> types_;
    std::shared_ptr<ActionSheet> actionSheet_;
};

OnScreenShareSheetBackend::OnScreenShareSheetBackend() = default;

OnScreenShareSheetBackend::~OnScreenShareSheetBackend() = default;

void OnScreenShareSheetBackend::present(ShareSheet& sheet, const ShareOffer& offer) {
    ZYR_ASSERT_MAIN_THREAD();
    record(offer);
    if (auto previous = std::move(shown_)) previous->close();
    Window* window = Window::keyWindow();
    if (!window) {
        fnd::consoleLog("share: no window to show the offer in");
        sheet.finish(std::nullopt);
        return;
    }
    shown_ = std::make_shared<Panel>(sheet.shared_from_this(), offer.activityTypes);
    shown_->show(*window);
}

std::shared_ptr<View> OnScreenShareSheetBackend::shownPanel() const {
    if (!shown_ || !shown_->actionSheet()->isVisible()) return nullptr;
    return shown_->actionSheet();
}

}  // namespace ui
