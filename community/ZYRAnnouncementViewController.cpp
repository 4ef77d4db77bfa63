/*
 * Turns each announcement notification into stored texts and shows them at once. Delivery is on
 * the main queue, because the handler touches views. Closing only removes the view, so the texts
 * stay and showAnnouncement can bring them back.
 */
#include "community/ZYRAnnouncementViewController.h"

#include "fnd/NotificationCenter.h"
#include "ui/Label.h"
#include "ui/LayoutResource.h"
#include "ui/Window.h"

ZYRAnnouncementViewController::ZYRAnnouncementViewController() {
    fetchToken_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kFetchAnnouncementNotification, [this](const fnd::Notification& n) { fetchAnnouncementNotification(n); },
        fnd::Delivery::MainQueue);
}

void ZYRAnnouncementViewController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("contentLabel", contentLabel_);
    r.action("onDeleteButtonClicked:", [this](ui::Control&, const ui::Event*) { onDeleteButtonClicked(); });
}

void ZYRAnnouncementViewController::fetchAnnouncementNotification(const fnd::Notification& note) {
    fnd::Dictionary texts;
    // Keeps only non-empty strings: with "en" empty and "ja" filled, just "ja" is stored. If
    // nothing is left, the previous announcement remains; otherwise the new set replaces it whole.
    for (const char* lang : {"en", "zh", "ja"})
        if (note.userInfo[lang].isString() && !note.userInfo[lang].string().empty()) texts.set(lang, note.userInfo[lang]);
    if (texts.empty()) return;
    texts_ = std::move(texts);
    showAnnouncement();
}

std::string ZYRAnnouncementViewController::announcementText() const {
    if (texts_["en"].isString()) return texts_["en"].string();
    // Without English, the first entry in the dictionary's own order is used.
    for (const auto& [lang, text] : texts_) return text.toString();
    return {};
}

void ZYRAnnouncementViewController::showAnnouncement() {
    std::string text = announcementText();
    ui::Window* w = ui::Window::keyWindow();
    if (text.empty() || !w) return;
    auto* top = w->topPresentedController();
    if (!top) return;
    auto& v = view();
    if (auto l = contentLabel_.lock()) l->setText(text);
    // The view becomes a child of the top screen's view, so it takes that view's bounds, not its
    // frame.
    v->setFrame(top->view()->bounds());
    top->view()->addSubview(v);
}

void ZYRAnnouncementViewController::onDeleteButtonClicked() {
    if (isViewLoaded()) view()->removeFromSuperview();
}
