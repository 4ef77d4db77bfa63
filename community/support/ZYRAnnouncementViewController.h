#pragma once
// The announcement screen, made once by the app delegate: from creation on it
// stores each announcement the version check hands over
// ("kFetchAnnouncementNotification", object: {"guid", "zh", "en", "jp"})
// under "announcement_guid", "announcement_zh", "announcement_en",
// "announcement_jp", and shows a new one once, laid over the end of the key
// window's chain of presented screens. While that end is the flight screen
// the automatic showing waits, and happens once the chain ends elsewhere;
// showAnnouncement (the service panel's button) shows it at once. The
// handler runs on the posting thread, whichever it is; the rest on the main
// thread.

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRViewController.h"
#include "fnd/Observation.h"
#include "fnd/Value.h"

namespace fnd {
class Timer;
}
namespace ui {
class Label;
class ScrollView;
class View;
}  // namespace ui

inline constexpr const char* kFetchAnnouncementNotification = "kFetchAnnouncementNotification";
inline constexpr const char* kZYRAnnouncementGuidKey = "announcement_guid";
inline constexpr const char* kZYRAnnouncementZhKey = "announcement_zh";
inline constexpr const char* kZYRAnnouncementEnKey = "announcement_en";
inline constexpr const char* kZYRAnnouncementJpKey = "announcement_jp";
// The title of the screen and of the service panel's announcement row.
inline constexpr const char* kZYRAnnouncementTitleKey = "announcement_title";

class ZYRAnnouncementViewController : public ZYRViewController {
public:
    // How often a held-back announcement looks whether the flight screen has gone.
    static constexpr double kHeldBackCheckSeconds = 0.5;
    static constexpr double kMessageFontSize = 14;
    static constexpr double kContentCornerRadius = 5;

    ZYRAnnouncementViewController();
    ~ZYRAnnouncementViewController() override;
    std::string className() const override { return "ZYRAnnouncementViewController"; }

    // Over the end of the presented chain at once; nothing without a stored guid.
    void showAnnouncement();
    // Any thread: stores a new announcement and queues its showing.
    void fetchAnnouncementNotification(const fnd::Notification& note);
    void onDeleteButtonClicked();

    // Which screen holds the automatic showing back (the app delegate: the
    // flight screen); unset, none does.
    using ScreenCheck = std::function<bool(const ui::ViewController&)>;
    void setHoldsAnnouncementBack(ScreenCheck check) { holdsBack_ = std::move(check); }
    // An automatic showing waits for the flight screen to go.
    bool isHeldBack() const { return heldBack_ != nullptr; }

    // The defaults key of the text in the pilot's language: "AppleLanguages"[0]
    // exactly "zh-Hans" → zh, exactly "ja" → jp, anything else → en.
    static const char* textKeyForLanguage();

    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidLoad() override;

    std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::ScrollView> scrollView() const { return scrollView_.lock(); }
    std::shared_ptr<ui::View> contentView() const { return contentView_.lock(); }
    const std::shared_ptr<ui::Label>& messageLabel() const { return messageLabel_; }
    std::shared_ptr<ui::View> superView() const { return superView_.lock(); }

private:
    // The end of the key window's chain of presented screens, or null.
    static ui::ViewController* endOfPresentedChain();
    // The queued automatic showing: held back over the flight screen.
    void showAnnouncementWhenAllowed();

    std::weak_ptr<ui::Label> titleLabel_;
    std::weak_ptr<ui::ScrollView> scrollView_;
    std::weak_ptr<ui::View> contentView_;
    std::shared_ptr<ui::Label> messageLabel_;
    std::weak_ptr<ui::View> superView_;
    ScreenCheck holdsBack_;
    std::shared_ptr<fnd::Timer> heldBack_;
    fnd::Observation fetchToken_;
};
