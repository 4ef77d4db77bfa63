/*
 * Moves an announcement from a posted notification into the user defaults, and from there onto a
 * screen laid over the topmost one. The handler only stores and queues; the main-thread half reads
 * the defaults again, so the two share no other data. The stored guid plays two parts: an equal
 * guid arriving again is ignored, and without one nothing is shown. A showing may be put off by a
 * repeating timer, which showAnnouncement stops.
 */
#include "community/support/ZYRAnnouncementViewController.h"

#include <algorithm>

#include "ZYRWidget/ZYRUIKit.h"
#include "dispatch/Dispatch.h"
#include "fnd/Console.h"
#include "fnd/Format.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/ThreadCheck.h"
#include "fnd/UserDefaults.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/LayoutResource.h"
#include "ui/ScrollView.h"
#include "ui/Strings.h"
#include "ui/Window.h"

namespace {

// The announcement of a notification's object (a dictionary, or a value
// holding one); null when there is none.
const fnd::Dictionary* announcementOf(const fnd::Notification& note) {
    // Both shapes give a pointer into the notification's own object, so use it only while the
    // notification lives.
    if (const auto* dictionary = note.objectAs<fnd::Dictionary>()) return dictionary;
    if (const auto* value = note.objectAs<fnd::Value>(); value && value->isDictionary()) return &value->dictionary();
    return nullptr;
}

std::string textOf(const fnd::Dictionary& announcement, const char* key) {
    const fnd::Value* v = announcement.find(key);
    // A missing member and one of another type both give the empty string, so the caller has one
    // case to test.
    return v && v->isString() ? v->string() : std::string();
}

}  // namespace

ZYRAnnouncementViewController::ZYRAnnouncementViewController() {
    // On the posting thread: the version check's, whichever it is.
    fetchToken_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kFetchAnnouncementNotification, [this](const fnd::Notification& n) { fetchAnnouncementNotification(n); },
        fnd::Delivery::PostingThread);
}

ZYRAnnouncementViewController::~ZYRAnnouncementViewController() {
    // The repeating timer's callback returns early once this object is gone but does not stop the
    // timer, so it is stopped here.
    if (heldBack_) heldBack_->invalidate();
}

void ZYRAnnouncementViewController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("titleLabel", titleLabel_);
    r.outlet("scrollView", scrollView_);
    r.outlet("contentView", contentView_);
    r.action("onDeleteButtonClicked:", [this](ui::Control&, const ui::Event*) { onDeleteButtonClicked(); });
}

void ZYRAnnouncementViewController::fetchAnnouncementNotification(const fnd::Notification& note) {
    const fnd::Dictionary* announcement = announcementOf(note);
    // An empty dictionary leaves the stored announcement as it is, unlike one without a guid,
    // which withdraws it below.
    if (!announcement || announcement->empty()) return;
    auto& defaults = fnd::UserDefaults::standard();
    const std::string guid = textOf(*announcement, "guid");
    // Removing the guid is enough to withdraw the announcement: the texts stay, but
    // showAnnouncement refuses to run without a guid. The same guid arriving later then counts as
    // new.
    if (guid.empty()) {
        defaults.removeObject(kZYRAnnouncementGuidKey);
        return;
    }
    // The guid comes from the network: cut and made printable for the console.
    const std::string named = fnd::printable(guid.substr(0, 64));
    // Only the latest guid is remembered. After A and then B, a second A differs from the stored B
    // and is stored and queued again.
    if (defaults.stringForKey(kZYRAnnouncementGuidKey) == guid) {
        fnd::consoleLog("announcement: %@ was shown before", named);
        return;
    }
    const std::pair<const char*, const char*> texts[] = {
        {"zh", kZYRAnnouncementZhKey}, {"en", kZYRAnnouncementEnKey}, {"jp", kZYRAnnouncementJpKey}};
    // A language missing from this announcement loses its old text too, or the previous
    // announcement's words would stand under the new guid.
    for (const auto& [member, key] : texts) {
        const fnd::Value* text = announcement->find(member);
        if (text && text->isString()) defaults.setString(key, text->string());
        else defaults.removeObject(key);
    }
    // Stored after the texts, so that the new guid is not in place while the old texts still are.
    defaults.setString(kZYRAnnouncementGuidKey, guid);
    defaults.synchronize();
    fnd::consoleLog("announcement: %@ stored", named);
    // The screen lives for the run; a weak link all the same, for the tests' resets.
    std::weak_ptr<ui::Responder> weak = weak_from_this();
    // The handler may be on any thread, while the showing asserts the main one.
    dispatch::asyncMain([weak] {
        if (auto me = std::static_pointer_cast<ZYRAnnouncementViewController>(weak.lock()))
            me->showAnnouncementWhenAllowed();
    });
}

const char* ZYRAnnouncementViewController::textKeyForLanguage() {
    const fnd::Array languages = fnd::UserDefaults::standard().arrayForKey("AppleLanguages");
    // A missing or empty language list, or a first entry that is no string, leaves this empty and
    // so ends at English.
    const std::string first = !languages.empty() && languages[0].isString() ? languages[0].string() : std::string();
    if (first == "zh-Hans") return kZYRAnnouncementZhKey;
    if (first == "ja") return kZYRAnnouncementJpKey;
    return kZYRAnnouncementEnKey;
}

ui::ViewController* ZYRAnnouncementViewController::endOfPresentedChain() {
    ui::Window* window = ui::Window::keyWindow();
    ui::ViewController* end = window ? window->rootViewController().get() : nullptr;
    while (end && end->presentedViewController()) end = end->presentedViewController().get();
    return end;
}

void ZYRAnnouncementViewController::showAnnouncementWhenAllowed() {
    ZYR_ASSERT_MAIN_THREAD();
    ui::ViewController* end = endOfPresentedChain();
    // With no screen at all or no check set, this falls through to showAnnouncement, which does
    // its own tests.
    if (end && holdsBack_ && holdsBack_(*end)) {
        // Over the live view during a flight it would hide the picture: later.
        if (heldBack_) return;
        std::weak_ptr<ui::Responder> weak = weak_from_this();
        heldBack_ = fnd::Timer::scheduled(kHeldBackCheckSeconds, true, [weak](fnd::Timer&) {
            auto me = std::static_pointer_cast<ZYRAnnouncementViewController>(weak.lock());
            if (!me) return;
            // Looked up afresh at each tick, because screens come and go while the announcement
            // waits.
            ui::ViewController* now = endOfPresentedChain();
            if (now && me->holdsBack_ && me->holdsBack_(*now)) return;
            me->showAnnouncement();
        });
        return;
    }
    showAnnouncement();
}

void ZYRAnnouncementViewController::showAnnouncement() {
    ZYR_ASSERT_MAIN_THREAD();
    // Done before the early returns, so the wait ends even if nothing can be shown. A direct call
    // during a wait also cancels it, or the timer would show the announcement a second time.
    if (heldBack_) {
        heldBack_->invalidate();
        heldBack_.reset();
    }
    // The guid can have been removed between the queueing and this call, for instance by a later
    // announcement without one.
    if (!fnd::UserDefaults::standard().objectForKey(kZYRAnnouncementGuidKey).isString()) return;
    ui::ViewController* end = endOfPresentedChain();
    if (!end) return;
    const auto& host = end->view();
    if (!host) return;
    superView_ = host;
    const auto& v = view();  // the first load reads superView_
    host->addSubview(v);
    host->bringSubviewToFront(v.get());
}

void ZYRAnnouncementViewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    auto& v = view();
    if (auto host = superView()) {
        ui::Size size = host->frame().size;
        // Before version 8 the system keeps portrait sides for a window in landscape, so the
        // longer side is made the width: 320 by 480 becomes 480 by 320.
        if (UIDeviceZYRUIKit::isLandscape() && UIDeviceZYRUIKit::currentVersion() < 8) {
            size = {std::max(size.width, size.height), std::min(size.width, size.height)};
        }
        v->setFrame({{0, 0}, size});
    }
    if (auto content = contentView()) {
        content->layer()->setCornerRadius(kContentCornerRadius);
        content->setClipsToBounds(true);
        // Needs the frame set above: with bounds of 480 by 320 the centre is 240, 160.
        content->setCenter({v->bounds().size.width / 2, v->bounds().size.height / 2});
    }
    if (auto title = titleLabel()) title->setText(ui::localizedString(kZYRAnnouncementTitleKey));
    const std::string text = fnd::UserDefaults::standard().stringForKey(textKeyForLanguage());
    auto scroll = scrollView();
    if (!scroll) return;
    const ui::Font font = ui::Font::systemFont(kMessageFontSize);
    // A throwaway label finds the text's height: it starts at the scroll view's size, may use
    // unlimited lines, and is fitted to the text. The result sizes both the scrolled content and
    // the real label, so font and line count must be the same in both, or the text could be cut
    // off.
    auto measure = std::make_shared<ui::Label>(ui::Rect{{0, 0}, scroll->bounds().size});
    measure->setFont(font);
    measure->setNumberOfLines(0);
    measure->setText(text);
    measure->sizeToFit();
    const ui::Size size = measure->frame().size;
    scroll->setContentSize(size);
    scroll->setBackgroundColor(ui::Color::clear());
    messageLabel_ = std::make_shared<ui::Label>(ui::Rect{{0, 0}, size});
    messageLabel_->setBackgroundColor(ui::Color::clear());
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setFont(font);
    messageLabel_->setTextColor(ui::Color::black());
    messageLabel_->setText(text);
    scroll->addSubview(messageLabel_);
}

void ZYRAnnouncementViewController::onDeleteButtonClicked() {
    // The test keeps view() from loading the screen just to remove it. Guid and texts stay stored,
    // so showAnnouncement can bring it back.
    if (isViewLoaded()) view()->removeFromSuperview();
}
