#pragma once
// The social-network post sheet for one service type: initial text and
// images, presented from a controller, its completion told done or
// cancelled once. A backend answers which services have an account and shows
// the sheet. The default backend has no accounts (this desktop): no service
// is available and no sheet is made. The recording backend (tests) offers
// the services it is given, keeps what each sheet held and which controller
// presented it, and ends each with a chosen result. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui/Image.h"

namespace ui {

class Responder;
class ViewController;
class SocialComposeViewController;

inline constexpr const char* kSocialServiceTypeFacebook = "social.facebook";
inline constexpr const char* kSocialServiceTypeSinaWeibo = "social.sinaweibo";
inline constexpr const char* kSocialServiceTypeTwitter = "social.twitter";

enum class SocialComposeResult { Cancelled = 0, Done = 1 };

struct SocialPostRecord {
    std::string serviceType;
    std::string text;
    std::vector<ImagePtr> images;
    std::string presenterClass;
    std::weak_ptr<const Responder> presenter;  // the presenting controller
    bool animated = false;
};

class SocialComposeBackend {
public:
    virtual ~SocialComposeBackend() = default;
    virtual bool isAvailableForServiceType(const std::string& serviceType) const = 0;
    // Shows the sheet; the pilot's end comes through sheet.finish().
    virtual void present(SocialComposeViewController& sheet, const SocialPostRecord& record) = 0;
};

class UnavailableSocialComposeBackend : public SocialComposeBackend {
public:
    bool isAvailableForServiceType(const std::string&) const override { return false; }
    void present(SocialComposeViewController&, const SocialPostRecord&) override {}
};

class RecordingSocialComposeBackend : public SocialComposeBackend {
public:
    static constexpr std::size_t kKeptRecords = 16;
    void setAvailableServices(std::set<std::string> services) { services_ = std::move(services); }
    bool isAvailableForServiceType(const std::string& serviceType) const override {
        return services_.count(serviceType) != 0;
    }
    // Every presented sheet ends with this at once; none: it waits for finishPresented().
    void setAutomaticResult(std::optional<SocialComposeResult> result) { automatic_ = result; }
    void present(SocialComposeViewController& sheet, const SocialPostRecord& record) override;
    void finishPresented(SocialComposeResult result);
    const std::vector<SocialPostRecord>& records() const { return records_; }

private:
    std::set<std::string> services_;
    std::optional<SocialComposeResult> automatic_ = SocialComposeResult::Done;
    std::vector<SocialPostRecord> records_;
    std::shared_ptr<SocialComposeViewController> presented_;
};

class SocialComposeViewController : public std::enable_shared_from_this<SocialComposeViewController> {
public:
    using Completion = std::function<void(SocialComposeResult result)>;

    static bool isAvailableForServiceType(const std::string& serviceType);
    // None when the service has no account.
    static std::shared_ptr<SocialComposeViewController> composeViewControllerForServiceType(
        const std::string& serviceType);
    explicit SocialComposeViewController(std::string serviceType) { record_.serviceType = std::move(serviceType); }

    void setInitialText(std::string text) { record_.text = std::move(text); }
    void addImage(ImagePtr image) {
        if (image) record_.images.push_back(std::move(image));
    }
    void setCompletionHandler(Completion completion) { completion_ = std::move(completion); }
    const SocialPostRecord& record() const { return record_; }

    void present(const ViewController& from, bool animated);
    bool isPresented() const { return presented_; }
    // The pilot's end: the completion runs once per presentation.
    void finish(SocialComposeResult result);

    static void setBackend(std::shared_ptr<SocialComposeBackend> backend);
    static std::shared_ptr<SocialComposeBackend> backend();

private:
    SocialPostRecord record_;
    Completion completion_;
    bool presented_ = false;
};

}  // namespace ui
