#pragma once
// The mail composer: subject, recipients, an HTML or plain body and
// attachments (bytes, MIME type, file name), presented from a controller;
// when the pilot ends, the (weak) delegate hears sent, saved, cancelled or
// failed. A backend decides whether mail can be sent and shows the composer.
// The default backend has no mail account (this desktop): canSendMail() is
// false and nothing is shown. The recording backend (tests) can send, keeps
// what each composer was given and which controller presented it, holds the
// presented composer alive and ends it with a chosen result. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Error.h"

namespace ui {

class Responder;
class ViewController;
class MailComposeViewController;

enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

struct MailAttachment {
    std::vector<std::uint8_t> data;
    std::string mimeType;
    std::string fileName;
};

class MailComposeDelegate {
public:
    virtual ~MailComposeDelegate() = default;
    virtual void mailComposeControllerDidFinish(MailComposeViewController& controller, MailComposeResult result,
                                                const std::optional<fnd::Error>& error) = 0;
};

// What a presented composer held.
struct MailRecord {
    std::string subject;
    std::vector<std::string> recipients;
    std::string body;
    bool bodyIsHTML = false;
    std::vector<MailAttachment> attachments;
    std::string presenterClass;                  // the presenting controller's class name
    std::weak_ptr<const Responder> presenter;  // the presenting controller
    bool animated = false;
};

class MailComposeBackend {
public:
    virtual ~MailComposeBackend() = default;
    virtual bool canSendMail() const = 0;
    // Shows the composer; the pilot's end comes through controller.finish().
    virtual void present(MailComposeViewController& controller, const MailRecord& record) = 0;
    virtual void dismiss(MailComposeViewController& controller, bool animated) = 0;
};

// No mail account: nothing can be sent, nothing is shown.
class UnavailableMailComposeBackend : public MailComposeBackend {
public:
    bool canSendMail() const override { return false; }
    void present(MailComposeViewController&, const MailRecord&) override {}
    void dismiss(MailComposeViewController&, bool) override {}
};

class RecordingMailComposeBackend : public MailComposeBackend {
public:
    static constexpr std::size_t kKeptRecords = 16;  // older records are dropped
    bool canSendMail() const override { return canSend_; }
    void setCanSendMail(bool canSend) { canSend_ = canSend; }
    // The result each presented composer ends with at once; none: it stays
    // presented until finishPresented().
    void setAutomaticResult(std::optional<MailComposeResult> result) { automatic_ = result; }
    void present(MailComposeViewController& controller, const MailRecord& record) override;
    void dismiss(MailComposeViewController& controller, bool animated) override;
    // Ends the composer on show (if any) as the pilot would.
    void finishPresented(MailComposeResult result);
    const std::vector<MailRecord>& records() const { return records_; }
    // The composer on show, none when it was dismissed.
    std::shared_ptr<MailComposeViewController> presented() const { return presented_; }
    int dismissCount() const { return dismissals_; }

private:
    bool canSend_ = true;
    std::optional<MailComposeResult> automatic_;
    std::vector<MailRecord> records_;
    std::shared_ptr<MailComposeViewController> presented_;
    int dismissals_ = 0;
};

class MailComposeViewController : public std::enable_shared_from_this<MailComposeViewController> {
public:
    MailComposeViewController() = default;
    virtual ~MailComposeViewController() = default;
    virtual std::string className() const { return "MailComposeViewController"; }

    // Whether the backend has a mail account.
    static bool canSendMail();

    void setMailComposeDelegate(MailComposeDelegate* delegate) { delegate_ = delegate; }
    void setSubject(std::string subject) { record_.subject = std::move(subject); }
    void setToRecipients(std::vector<std::string> recipients) { record_.recipients = std::move(recipients); }
    void setMessageBody(std::string body, bool isHTML) {
        record_.body = std::move(body);
        record_.bodyIsHTML = isHTML;
    }
    void addAttachmentData(std::vector<std::uint8_t> data, std::string mimeType, std::string fileName) {
        record_.attachments.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
    }
    const MailRecord& record() const { return record_; }

    // Through the backend; nothing when mail cannot be sent.
    void present(const ViewController& from, bool animated);
    void dismiss(bool animated);
    bool isPresented() const { return presented_; }
    // The pilot's end (the backend calls it): the delegate hears the result once per presentation.
    void finish(MailComposeResult result, const std::optional<fnd::Error>& error = std::nullopt);

    // The backend of every composer (the unavailable one unless set); null restores it.
    static void setBackend(std::shared_ptr<MailComposeBackend> backend);
    static std::shared_ptr<MailComposeBackend> backend();

private:
    MailComposeDelegate* delegate_ = nullptr;
    MailRecord record_;
    bool presented_ = false;
    bool answered_ = false;
};

}  // namespace ui
