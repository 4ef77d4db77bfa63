/*
 * Carries a film to the site as a chain of blocking requests on the caller's queue, with the main
 * thread holding only the right to report. upload() packs what the work needs into a Job, and
 * run() goes through create, slices and commit, leaving at the first failure or cancellation.
 * exchange() turns each answer into a reply, a failure or a cancellation, so run() has one pattern
 * to follow after each step. The Job is shared by both threads: its flag tells the work to stop,
 * and its identity with current_ decides on the main thread whether a report still counts.
 */
#include "community/sharing/YoukuUploader.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "crypto/Md5.h"
#include "fnd/Console.h"
#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "fnd/ThreadCheck.h"
#include "fnd/UserDefaults.h"
#include "net/Http.h"
#include "ui/Strings.h"

namespace youkuUploader {

// Joined to a base address that upload() makes end in a slash, so these two paths have none in
// front; kSlicePath has one because it follows the server address as create returned it.
constexpr const char* kCreatePath = "v2/uploads/create.json";
constexpr const char* kCommitPath = "v2/uploads/commit.json";
constexpr const char* kSlicePath = "/upload/slice";
constexpr const char* kSliceType = "application/octet-stream";
// 65536 bytes; the replies read here are small JSON objects.
constexpr std::size_t kMaxReplyBytes = 64u << 10;
constexpr double kFormTimeout = 30;
constexpr double kSliceTimeout = 120;

// Texts for the pilot of the failures found here.
constexpr const char* kFileUnreadableKey = "youku_upload_error_file";
constexpr const char* kNotReachedKey = "youku_upload_error_network";
constexpr const char* kBadReplyKey = "youku_upload_error_reply";

// A failure to report: the site's code and description, or a code of ours
// with the key of its text (looked up on the main thread, where the string
// table lives).
struct Failure {
    int code = 0;
    std::string desc;
    // When set, it wins over desc and the text comes from the string table.
    const char* textKey = nullptr;

    fnd::Dictionary dictionary() const {
        return {{"code", code}, {"desc", textKey ? ui::localizedString(textKey) : desc}};
    }
};

// One request's end: the site's JSON object, or the failure to report.
struct Exchange {
    // Filled only when there is neither a failure nor a cancellation, so callers test those two
    // first.
    fnd::Dictionary reply;
    std::optional<Failure> failure;
    // Kept apart from failure because a cancelled upload ends without a report.
    bool cancelled = false;
};

// Sends and reads the answer. The site's own error object comes with a
// status of 400 or 500 and wins over the status. Log lines name the step,
// never the request (its form and the slice's query carry tokens).
Exchange exchange(net::Request request, const char* step) {
    request.secureOnly = true;
    request.maxBodyBytes = kMaxReplyBytes;
    auto [response, error] = net::sendBlocking(std::move(request));
    Exchange out;
    // Tested before the body is looked at: a cancelled request must not turn into a failure text.
    if (error && error->code == net::kErrorCancelled) {
        out.cancelled = true;
        return out;
    }
    // The body is parsed even when an error came with it, since an error status can carry the
    // site's own explanation.
    const auto parsed = fnd::json::parse(
        std::string_view(reinterpret_cast<const char*>(response.body.bytes()), response.body.size()));
    if (parsed && parsed->isDictionary() && (*parsed)["error"].isDictionary()) {
        const fnd::Value& siteError = (*parsed)["error"];
        const int code = static_cast<int>(siteError["code"].toInt(YoukuUploader::kErrorBadReply));
        const std::string desc =
            siteError["description"].isString() ? siteError["description"].string() : std::string();
        fnd::consoleLog("youku: %@ refused (%@): %@", step, code, desc);
        // The site's code is kept even without a description; only the text then falls back to
        // ours. Code 1009 must survive here, as run() turns it into onNeedLoginAgain.
        out.failure = Failure{code, desc, desc.empty() ? kBadReplyKey : nullptr};
        return out;
    }
    // A bad status means the site was reached, so it passes on to the next check and is reported
    // as a bad reply, not as a network failure.
    if (error && error->code != net::kErrorBadStatus) {
        fnd::consoleLog("youku: %@ failed: %@", step, error->message);
        out.failure = Failure{YoukuUploader::kErrorNotReached, {}, kNotReachedKey};
        return out;
    }
    if (error || !parsed || !parsed->isDictionary()) {
        fnd::consoleLog("youku: %@ answered status %@ without a JSON object", step, response.status);
        out.failure = Failure{YoukuUploader::kErrorBadReply, {}, kBadReplyKey};
        return out;
    }
    out.reply = parsed->dictionary();
    return out;
}

net::Request formPost(const std::string& url, net::Pairs form) {
    net::Request r;
    r.method = "POST";
    r.url = url;
    r.form = std::move(form);
    r.timeout = kFormTimeout;
    return r;
}

// A value of another type counts as empty, so callers need a single test for a missing or
// malformed field.
std::string nonEmptyString(const fnd::Dictionary& reply, const char* key) {
    const fnd::Value& v = reply[key];
    return v.isString() ? v.string() : std::string();
}

}  // namespace youkuUploader


// Apart from the atomic flag, the fields are written before the job is queued and only read
// afterwards, which is why they need no lock.
struct YoukuUploader::Job {
    std::atomic<bool> cancelled{false};
    std::string baseURL, clientID;
    fnd::Dictionary params, info;
};

std::shared_ptr<YoukuUploader> YoukuUploader::sharedInstance() { return fnd::singleton<YoukuUploader>(); }

YoukuUploader::~YoukuUploader() {
    // run() is static and holds the uploader weakly, so the work can outlive it; the flag makes it
    // stop at its next check.
    if (current_) current_->cancelled = true;
}

void YoukuUploader::upload(const fnd::Dictionary& params, const fnd::Dictionary& info, dispatch::QueuePtr queue) {
    ZYR_ASSERT_MAIN_THREAD();
    // Without a queue nothing changes: an upload already running goes on.
    if (!queue) return;
    cancel();
    auto job = std::make_shared<Job>();
    job->baseURL = fnd::UserDefaults::standard().stringForKey(kAPIBaseURLKey);
    if (job->baseURL.empty()) job->baseURL = kDefaultAPIBaseURL;
    // An address ending in "/api" becomes "/api/", so that the create path can simply be appended.
    if (job->baseURL.back() != '/') job->baseURL += '/';
    job->clientID = clientID_;
    job->params = params;
    job->info = info;
    current_ = job;
    std::weak_ptr<YoukuUploader> weak = weak_from_this();
    // The work holds its queue: the last reference goes inside it, never on
    // the main thread, which would wait for the upload.
    queue->async([weak, job, queue] { run(weak, job); });
}

void YoukuUploader::cancel() {
    ZYR_ASSERT_MAIN_THREAD();
    if (!current_) return;
    // The flag is read between steps and does not itself interrupt a request under way; forgetting
    // the job makes isUploading() false at once.
    current_->cancelled = true;
    current_.reset();
}

void YoukuUploader::post(const std::weak_ptr<YoukuUploader>& weak, const std::shared_ptr<Job>& job, bool ends,
                         std::function<void(YoukuUploader&)> report) {
    // Merely saves a trip to the main queue. The test that decides is the one below, on the thread
    // where cancel() runs.
    if (job->cancelled) return;
    dispatch::asyncMain([weak, job, ends, report = std::move(report)] {
        auto self = weak.lock();
        if (!self || job->cancelled || self->current_ != job) return;
        // Cleared before the report, so a delegate that asks isUploading() or starts the next
        // upload from its callback finds the uploader free.
        if (ends) self->current_.reset();
        report(*self);
    });
}

void YoukuUploader::postProgress(const std::weak_ptr<YoukuUploader>& weak, const std::shared_ptr<Job>& job,
                                 int percent) {
    post(weak, job, false, [percent](YoukuUploader& self) {
        // The block may start another upload or cancel this one: each reads the state afresh.
        if (self.progressBlock_) {
            // Called through a copy, because the block may replace progressBlock_ while it is
            // running.
            const ProgressBlock block = self.progressBlock_;
            block(percent);
        }
        if (auto delegate = self.delegate_.lock()) delegate->onProgressUpdate(percent);
    });
}

void YoukuUploader::run(const std::weak_ptr<YoukuUploader>& weak, const std::shared_ptr<Job>& job) {
    const auto fail = [&](const youkuUploader::Failure& failure) {
        post(weak, job, true, [failure](YoukuUploader& self) {
            auto delegate = self.delegate_.lock();
            if (!delegate) return;
            if (failure.code == kErrorTokenRefused) delegate->onNeedLoginAgain();
            else delegate->onFailure(failure.dictionary());
        });
    };
    post(weak, job, false, [](YoukuUploader& self) {
        if (auto delegate = self.delegate_.lock()) delegate->onStart();
    });
    postProgress(weak, job, 0);

    const std::string path = job->info["file_name"].toString();
    const auto size = fnd::files::size(path);
    // The digest is part of the create form, so the whole film is read before anything is sent;
    // cancellation is checked again after that.
    const auto digest = size ? crypto::md5OfFile(path) : std::nullopt;
    if (!size || !digest) {
        fnd::consoleLog("youku: the film to upload cannot be read");
        fail({kErrorFileUnreadable, {}, youkuUploader::kFileUnreadableKey});
        return;
    }
    if (job->cancelled) return;

    const std::string accessToken = job->params["access_token"].toString();
    net::Pairs form{{"client_id", job->clientID},
                    {"access_token", accessToken},
                    {"title", job->info["title"].toString()},
                    {"tags", job->info["tags"].toString()},
                    {"description", job->info["description"].toString()},
                    {"file_name", fnd::files::lastPathComponent(path)},
                    {"file_size", std::to_string(*size)},
                    {"file_md5", crypto::toHex(*digest)}};
    // Sent only when the caller gave it, leaving the choice to the site otherwise.
    if (job->info.contains("public_type")) form.emplace_back("public_type", job->info["public_type"].toString());
    youkuUploader::Exchange created = youkuUploader::exchange(
        youkuUploader::formPost(job->baseURL + youkuUploader::kCreatePath, std::move(form)), "create");
    if (created.cancelled || job->cancelled) return;
    if (created.failure) return fail(*created.failure);
    const std::string uploadToken = youkuUploader::nonEmptyString(created.reply, "upload_token");
    const std::string server = youkuUploader::nonEmptyString(created.reply, "upload_server_uri");
    if (uploadToken.empty() || server.empty()) {
        fnd::consoleLog("youku: create answered without an upload token or server");
        return fail({kErrorBadReply, {}, youkuUploader::kBadReplyKey});
    }

    // Whole percentages below 100 while the slices go: 100 waits for the commit.
    int reported = 0;
    const auto progressTo = [&](std::uint64_t done) {
        // For a film of 3 MiB the slices end at 33, 66 and 99, the last one capped from 100. An
        // empty film skips the loop, so this division by its size is not reached.
        const int percent = static_cast<int>(std::min<std::uint64_t>(99, done * 100 / *size));
        // Drops repeats and steps backwards, so the reported percentage only rises; it starts from
        // the 0 already posted above.
        if (percent <= reported) return;
        reported = percent;
        postProgress(weak, job, percent);
    };
    std::uint64_t offset = 0;
    while (offset < *size) {
        if (job->cancelled) return;
        const std::uint64_t length = std::min<std::uint64_t>(kSliceBytes, *size - offset);
        net::Request slice;
        slice.method = "POST";
        slice.url = server + youkuUploader::kSlicePath;
        slice.query = {{"upload_token", uploadToken}, {"offset", std::to_string(offset)}};
        slice.bodyFile = path;
        slice.bodyFileOffset = offset;
        slice.bodyFileLength = length;
        slice.contentType = youkuUploader::kSliceType;
        slice.timeout = youkuUploader::kSliceTimeout;
        // offset is copied because the loop changes it later; sent counts within this slice and is
        // added to the slice's start.
        slice.uploadProgress = [&, offset](std::uint64_t sent, std::uint64_t) { progressTo(offset + sent); };
        youkuUploader::Exchange sent = youkuUploader::exchange(std::move(slice), "slice");
        if (sent.cancelled || job->cancelled) return;
        if (sent.failure) return fail(*sent.failure);
        // The site says where the upload stands: anything but the slice's end is a failure.
        const fnd::Value& at = sent.reply["offset"];
        // The slice starting at 1048576 in a film of 3 MiB must be answered with 2097152. Going on
        // from another position would leave the site with a film that does not match its digest.
        if (!at.isInteger() || at.toUInt() != offset + length) {
            fnd::consoleLog("youku: a slice was answered with another offset");
            return fail({kErrorBadReply, {}, youkuUploader::kBadReplyKey});
        }
        offset += length;
        progressTo(offset);
    }

    net::Pairs commitForm{{"client_id", job->clientID}, {"access_token", accessToken}, {"upload_token", uploadToken}};
    youkuUploader::Exchange committed = youkuUploader::exchange(
        youkuUploader::formPost(job->baseURL + youkuUploader::kCommitPath, std::move(commitForm)), "commit");
    if (committed.cancelled || job->cancelled) return;
    if (committed.failure) return fail(*committed.failure);
    const std::string videoId = youkuUploader::nonEmptyString(committed.reply, "video_id");
    if (videoId.empty()) {
        fnd::consoleLog("youku: commit answered without a video id");
        return fail({kErrorBadReply, {}, youkuUploader::kBadReplyKey});
    }
    postProgress(weak, job, 100);
    // Must follow the 100: this report closes the job on the main queue, and reports arriving
    // after it are dropped.
    post(weak, job, true, [videoId](YoukuUploader& self) {
        if (auto delegate = self.delegate_.lock()) delegate->onSuccess(fnd::Dictionary{{"video_id", videoId}});
    });
}
