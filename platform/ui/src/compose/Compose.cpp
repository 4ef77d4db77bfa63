/*
 * Puts mail and social compose sheets in front of a replaceable backend, one of each kind for the
 * process. A controller's present checks availability, adds the presenter's details to a copy of
 * its record and hands that to the backend. The answer comes back through finish, which tells the
 * delegate or the completion. A mail sheet stays presented until dismiss, while a social sheet is
 * over as soon as it finishes.
 */
#include <mutex>

#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "ui/MailCompose.h"
#include "ui/SocialCompose.h"
#include "ui/ViewController.h"

namespace ui {

namespace {

// One backend of each kind for the process; a singleton reset (tests) drops them.
template <class Backend>
std::shared_ptr<Backend>& slot() {
    static std::shared_ptr<Backend> s;
    static std::once_flag hook;
    std::call_once(hook, [] { fnd::SingletonRegistry::instance().addResetHook([] { s.reset(); }); });
    return s;
}

// Drops the oldest record when the limit is passed: with a limit of 3, a fourth record pushes out
// the first. One erase is enough because each call adds one.
template <class Record>
void keep(std::vector<Record>& records, Record record, std::size_t limit) {
    records.push_back(std::move(record));
    if (records.size() > limit) records.erase(records.begin());
}

}  // namespace

// ---------------------------------------------------------------- mail

void MailComposeViewController::setBackend(std::shared_ptr<MailComposeBackend> backend) {
    slot<MailComposeBackend>() = std::move(backend);
}

std::shared_ptr<MailComposeBackend> MailComposeViewController::backend() {
    auto& s = slot<MailComposeBackend>();
    // Covers a slot that was not filled, was reset or was set to null, so callers get a backend
    // they can use without a check.
    if (!s) s = std::make_shared<UnavailableMailComposeBackend>();
    return s;
}

bool MailComposeViewController::canSendMail() { return backend()->canSendMail(); }

void MailComposeViewController::present(const ViewController& from, bool animated) {
    ZYR_ASSERT_MAIN_THREAD();
    auto b = backend();
    if (presented_ || !b->canSendMail()) return;
    // Set before the backend is called: an automatic recording backend finishes from inside
    // present, and finish ignores a controller that is not presented.
    presented_ = true;
    answered_ = false;
    MailRecord shown = record_;
    shown.presenterClass = from.className();
    shown.presenter = from.weak_from_this();
    shown.animated = animated;
    b->present(*this, shown);
}

void MailComposeViewController::dismiss(bool animated) {
    if (!presented_) return;
    // Cleared before the backend hears of it, so a nested or second dismiss does nothing.
    presented_ = false;
    backend()->dismiss(*this, animated);
}

void MailComposeViewController::finish(MailComposeResult result, const std::optional<fnd::Error>& error) {
    // One answer per presentation. presented_ stays true here; the delegate or another caller
    // still has to dismiss.
    if (!presented_ || answered_) return;
    answered_ = true;
    auto keepAlive = weak_from_this().lock();  // the delegate may dismiss, dropping the backend's hold
    if (delegate_) delegate_->mailComposeControllerDidFinish(*this, result, error);
}

void RecordingMailComposeBackend::present(MailComposeViewController& controller, const MailRecord& record) {
    keep(records_, record, kKeptRecords);
    // Null if no shared_ptr owns the controller, and finishPresented then does nothing.
    presented_ = controller.weak_from_this().lock();
    if (automatic_) finishPresented(*automatic_);
}

void RecordingMailComposeBackend::dismiss(MailComposeViewController& controller, bool) {
    ++dismissals_;
    if (presented_.get() == &controller) presented_.reset();
}

void RecordingMailComposeBackend::finishPresented(MailComposeResult result) {
    // The local pointer keeps the controller alive while its delegate dismisses it, which empties
    // presented_.
    if (auto shown = presented_) shown->finish(result);
}

// ---------------------------------------------------------------- social

void SocialComposeViewController::setBackend(std::shared_ptr<SocialComposeBackend> backend) {
    slot<SocialComposeBackend>() = std::move(backend);
}

std::shared_ptr<SocialComposeBackend> SocialComposeViewController::backend() {
    auto& s = slot<SocialComposeBackend>();
    if (!s) s = std::make_shared<UnavailableSocialComposeBackend>();
    return s;
}

bool SocialComposeViewController::isAvailableForServiceType(const std::string& serviceType) {
    return backend()->isAvailableForServiceType(serviceType);
}

std::shared_ptr<SocialComposeViewController> SocialComposeViewController::composeViewControllerForServiceType(
    const std::string& serviceType) {
    // Callers must expect null for a service that the current backend does not offer.
    if (!isAvailableForServiceType(serviceType)) return nullptr;
    return std::make_shared<SocialComposeViewController>(serviceType);
}

void SocialComposeViewController::present(const ViewController& from, bool animated) {
    ZYR_ASSERT_MAIN_THREAD();
    auto b = backend();
    if (presented_ || !b->isAvailableForServiceType(record_.serviceType)) return;
    presented_ = true;
    SocialPostRecord shown = record_;
    shown.presenterClass = from.className();
    shown.presenter = from.weak_from_this();
    shown.animated = animated;
    b->present(*this, shown);
}

void SocialComposeViewController::finish(SocialComposeResult result) {
    if (!presented_) return;
    // Cleared before the completion runs, so the completion may present this sheet again and a
    // second finish is ignored.
    presented_ = false;
    auto keepAlive = weak_from_this().lock();
    // Runs a copy, so the completion may replace completion_ while it is being called.
    if (auto completion = completion_) completion(result);
}

void RecordingSocialComposeBackend::present(SocialComposeViewController& sheet, const SocialPostRecord& record) {
    keep(records_, record, kKeptRecords);
    presented_ = sheet.weak_from_this().lock();
    if (automatic_) finishPresented(*automatic_);
}

void RecordingSocialComposeBackend::finishPresented(SocialComposeResult result) {
    // The backend lets go before finishing. If the completion presents another sheet, that one is
    // stored in presented_ and is not wiped afterwards.
    auto shown = std::move(presented_);
    if (shown) shown->finish(result);
}

}  // namespace ui
