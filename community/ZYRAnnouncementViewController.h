#pragma once
// The announcement screen: from creation on it stores the texts of each
// announcement the version check hands over ("kFetchAnnouncementNotification",
// user info: one text per language under "en", "zh", "ja"), and
// showAnnouncement lays the stored one over the frontmost screen.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRViewController.h"
#include "fnd/Observation.h"
#include "fnd/Value.h"

namespace ui {
class Label;
}

inline constexpr const char* kFetchAnnouncementNotification = "kFetchAnnouncementNotification";

class ZYRAnnouncementViewController : public ZYRViewController {
public:
    ZYRAnnouncementViewController();
    std::string className() const override { return "ZYRAnnouncementViewController"; }

    // Over the key window's frontmost screen; nothing when none is stored.
    void showAnnouncement();
    void fetchAnnouncementNotification(const fnd::Notification& note);
    void onDeleteButtonClicked();
    // The stored text in the pilot's language (English for now); empty: none.
    std::string announcementText() const;

    void registerOutlets(ui::OutletRegistry& registry) override;

private:
    fnd::Dictionary texts_;
    std::weak_ptr<ui::Label> contentLabel_;
    fnd::Observation fetchToken_;
};
