/*
 * Downloads one URL into one file with libcurl and can stop, continue from the partial file or
 * start over. A shared download object owns the state and callbacks; each start posts work to the
 * engine, which creates a transfer that opens the file, sends one GET and writes the body as it
 * arrives. The transfer reports back with the generation it was started under, and the download
 * object ignores reports whose generation is no longer current, apart from a body completed during
 * a pause. The download's state is guarded by a mutex, while the callbacks are touched only on the
 * main thread.
 */
#include "net/Download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>

#include "RequestTransfer.h"
#include "dispatch/Dispatch.h"
#include "fnd/UserDefaults.h"

namespace net {

namespace {

using detail::netError;

constexpr double kProgressStep = 0.001;  // smaller steps are not posted
constexpr std::int64_t kUnknownLengthStep = 64 << 10;  // bytes between steps when the length is unknown
constexpr double kLongestStall = 1e6;    // seconds; beyond it no stall limit

// "bytes A-B/T" or "bytes A-B/*": A, and T when known (-1 otherwise).
bool parseContentRange(std::string_view text, std::int64_t& first, std::int64_t& total) {
    if (text.rfind("bytes ", 0) != 0) return false;
    text.remove_prefix(6);
    const auto dash = text.find('-'), slash = text.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return false;
    const auto a = text.substr(0, dash);
    if (std::from_chars(a.data(), a.data() + a.size(), first).ec != std::errc() || first < 0) return false;
    const auto t = text.substr(slash + 1);
    total = -1;
    if (t != "*" && (std::from_chars(t.data(), t.data() + t.size(), total).ec != std::errc() || total < 0)) return false;
    return true;
}

// Gives -1 for a missing, unparsable, out-of-range or negative value, so callers can tell an
// unknown length from a real length of 0.
std::int64_t headerNumber(const Response& response, const char* name) {
    const std::string text = response.header(name);
    std::int64_t n = -1;
    if (text.empty() || std::from_chars(text.data(), text.data() + text.size(), n).ec != std::errc() || n < 0) return -1;
    return n;
}

class DownloadImpl;

// How one transfer of a download ended.
struct TransferEnd {
    std::optional<fnd::Error> error;
    bool restart = false;  // start again without a Range
    DownloadProgress last;  // where the reply ended
};

// Work posted to the engine or the main queue captures shared_from_this(), which keeps the
// download alive after the caller drops its handle.
class DownloadImpl final : public Download, public std::enable_shared_from_this<DownloadImpl> {
public:
    DownloadImpl(Request request, std::string path, DownloadCallbacks callbacks)
        : request_(std::move(request)), path_(std::move(path)),
          userAgent_(fnd::UserDefaults::standard().stringForKey(kUserAgentDefaultsKey)),
          authority_(detail::certificateAuthorityFile()), callbacks_(std::move(callbacks)) {
        request_.method = "GET";
        // A Range from the caller would clash with the one that the transfer derives from the size
        // of the partial file.
        std::erase_if(request_.headers, [](const auto& h) { return detail::sameName(h.first, "Range"); });
    }

    // Separate from the constructor because startLocked() calls shared_from_this(), which needs a
    // shared_ptr that already owns the object.
    void begin(bool resume) {
        std::lock_guard lock(mutex_);
        startLocked(resume);
    }

    void pause() override {
        std::lock_guard lock(mutex_);
        if (state_ != State::Executing) return;
        state_ = State::Paused;
        // Remembers the stopped transfer's generation before moving on. With generation_ at 2,
        // pausedGeneration_ becomes 2 and generation_ 3, so transferEnded(2) is stale yet still
        // recognisable as the transfer this pause stopped.
        pausedGeneration_ = generation_++;
        stopTransferLocked();
    }

    void resume() override {
        std::unique_lock lock(mutex_);
        if (state_ != State::Paused) return;
        // The whole body is already in the file, so another request would ask for a range starting
        // past its end. The success held back during the pause is delivered now instead.
        if (doneWhilePaused_) {  // the last bytes had arrived as pause() came
            endLocked(lock, std::nullopt, lastWhilePaused_);
            return;
        }
        state_ = State::Executing;
        startLocked(true);
    }

    // Works from the paused state too. Once the download has finished it does nothing, so
    // isCancelled() stays false for a download that ended otherwise.
    void cancel() override {
        std::unique_lock lock(mutex_);
        if (state_ == State::Finished) return;
        cancelled_ = true;
        ++generation_;
        stopTransferLocked();
        endLocked(lock, netError(kErrorCancelled, "cancelled"));
    }

    bool isExecuting() const override {
        std::lock_guard lock(mutex_);
        return state_ == State::Executing;
    }
    bool isFinished() const override {
        std::lock_guard lock(mutex_);
        return state_ == State::Finished;
    }
    bool isCancelled() const override {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }

    // Worker thread: a transfer of `generation` ended.
    void transferEnded(std::uint64_t generation, TransferEnd end) {
        std::unique_lock lock(mutex_);
        if (generation != generation_) {
            // Only a success is kept from the transfer that pause() stopped. An error or a wish to
            // restart is dropped, since resume() sends a new request that meets the condition
            // again if it persists.
            if (state_ == State::Paused && generation == pausedGeneration_ && !end.error && !end.restart) {
                doneWhilePaused_ = true;
                lastWhilePaused_ = end.last;
            }
            return;
        }
        if (state_ != State::Executing) return;
        // The state stays Executing across a restart, so the caller sees neither an end nor a
        // pause. The new start empties the file.
        if (end.restart) {
            startLocked(false);
            return;
        }
        endLocked(lock, std::move(end.error), end.last);
    }

    // Worker thread: the engine dropped the transfer (reset): no completion, callbacks released on main.
    void transferDropped(std::uint64_t generation) {
        std::unique_lock lock(mutex_);
        if (generation != generation_ || state_ != State::Executing) return;
        state_ = State::Finished;
        ++generation_;
        lock.unlock();
        // callbacks_ belongs to the main thread, so even letting go of it has to happen there.
        dispatch::asyncMain([self = shared_from_this()] { self->releaseCallbacks(); });
    }

    // Worker thread.
    void postProgress(const DownloadProgress& progress) {
        dispatch::asyncMain([self = shared_from_this(), progress] { self->deliverProgress(progress); });
    }

    const Request& request() const { return request_; }
    const std::string& path() const { return path_; }
    const std::string& userAgent() const { return userAgent_; }
    const std::string& authority() const { return authority_; }

private:
    // Executing and Paused alternate through pause() and resume(); either may pass to Finished,
    // which is final.
    enum class State { Executing, Paused, Finished };

    void startLocked(bool resume);

    // Needs mutex_ held. An id of 0 means the worker has not registered a transfer yet; there is
    // nothing to remove then, and the generation check in startLocked() stops the queued start.
    void stopTransferLocked() {
        if (transferId_ == 0) return;
        detail::Engine::shared().post([id = transferId_] { detail::Engine::shared().removeTransfer(id); });
        transferId_ = 0;
    }

    // Ends the download: 1 then the completion on main, once; the callbacks are released there.
    // Progress queued before it still arrives first; progress queued after it is dropped.
    void endLocked(std::unique_lock<std::mutex>& lock, std::optional<fnd::Error> error, DownloadProgress last = {}) {
        state_ = State::Finished;
        ++generation_;
        transferId_ = 0;
        lock.unlock();
        last.fraction = 1;
        dispatch::asyncMain([self = shared_from_this(), error = std::move(error), last] {
            // The callbacks are moved out before any of them runs, so they are destroyed when this
            // block ends, which also breaks a cycle if one of them captured the download's handle.
            auto callbacks = self->releaseCallbacks();
            if (!error && callbacks.progress && self->lastProgress_ < 1) callbacks.progress(1.0);
            if (!error && callbacks.bytesProgress) callbacks.bytesProgress(last);
            if (callbacks.completion) callbacks.completion(error);
        });
    }

    // Main thread.
    DownloadCallbacks releaseCallbacks() {
        ended_ = true;
        return std::exchange(callbacks_, DownloadCallbacks{});
    }

    // Main thread.
    void deliverProgress(const DownloadProgress& progress) {
        if (ended_) return;
        // lastProgress_ survives a restart, which keeps the plain fraction rising. If 0.4 was
        // reported before the restart, the new reply's steps stay silent here until they pass 0.4,
        // while bytesProgress receives them from the beginning.
        if (progress.fraction > lastProgress_) {
            lastProgress_ = progress.fraction;
            if (callbacks_.progress) callbacks_.progress(progress.fraction);
        }
        if (callbacks_.bytesProgress) callbacks_.bytesProgress(progress);
    }

    Request request_;
    const std::string path_;
    const std::string userAgent_, authority_;  // as at the start

    DownloadCallbacks callbacks_;  // main thread only (set before the first start)
    bool ended_ = false;           // main thread only: the completion ran or the callbacks went
    double lastProgress_ = 0;      // main thread only

    mutable std::mutex mutex_;  // guards what follows
    State state_ = State::Executing;
    bool cancelled_ = false;
    bool doneWhilePaused_ = false;
    DownloadProgress lastWhilePaused_;
    std::uint64_t generation_ = 1;  // bumped at every start, pause and end: older transfers are ignored
    std::uint64_t pausedGeneration_ = 0;
    std::uint64_t transferId_ = 0;  // the running transfer (0: none)
};

// One GET of the download: the body goes straight to the file.
class FileTransfer final : public detail::RequestTransfer {
public:
    FileTransfer(std::shared_ptr<DownloadImpl> owner, std::uint64_t generation)
        : RequestTransfer(owner->request()), owner_(std::move(owner)), generation_(generation) {
        // The default value itself is the mark for "no cap", so passing exactly 4u << 20 also
        // leaves the file uncapped.
        capped_ = request_.maxBodyBytes != kDefaultMaxBodyBytes;
    }

    ~FileTransfer() override {
        if (fd_ >= 0) ::close(fd_);
    }

    // Opens the file: continued from its end when resuming, else emptied.
    std::optional<fnd::Error> open(bool resume) {
        const std::string& path = owner_->path();
        struct stat st {};
        // Only an existing regular file is continued. A missing or empty one leaves start_ at 0,
        // so it is opened with O_TRUNC and no Range is sent.
        if (resume && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) start_ = st.st_size;
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (start_ > 0 ? 0 : O_TRUNC), 0644);
        if (fd_ < 0) return writeError(errno);
        // The file is not opened for appending, so writing starts at offset 0 unless moved;
        // without the seek the new bytes would overwrite the partial file's beginning.
        if (start_ > 0 && ::lseek(fd_, start_, SEEK_SET) != start_) return writeError(errno);
        if (start_ > 0) addHeader("Range: bytes=" + std::to_string(start_) + "-");
        return std::nullopt;
    }

    std::optional<fnd::Error> configureFile(const std::string& userAgent, std::string authority) {
        if (auto error = configure(userAgent, std::move(authority))) return error;
        CURL* e = easy();
        // Bytes are stored as sent: a compressed body would not match a range of it.
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, nullptr);
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(0));  // the cap is on the whole file
        // The time-out bounds a stall, not the whole file.
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, 0L);
        if (request_.timeout > 0 && request_.timeout < kLongestStall) {
            // Rounds to whole seconds, at least 1: 0.2 becomes 1 and 2.5 becomes 3. The low-speed
            // pair then ends a transfer that averages under 1 byte per second for that long.
            const long seconds = std::max(1L, static_cast<long>(request_.timeout + 0.5));
            curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, seconds);
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, seconds);
        }
        return std::nullopt;
    }

    // A refusal in onBody() reaches here as a libcurl write error, so the recorded reasons are
    // examined before the general transport error. The file is closed before the owner is told,
    // since that may start another transfer or queue the completion.
    void finished(CURLcode code) override {
        if (fd_ >= 0) {
            ::close(fd_);
            // Keeps the destructor from closing the number again, when it might already belong to
            // another file.
            fd_ = -1;
        }
        TransferEnd end;
        // For an empty body onBody() has not run, so this call makes the decision, including
        // emptying a stale file.
        if (code == CURLE_OK && decide()) {
            // A server may send less than the rest of the file. With start_ 1000, written_ 3000
            // and total_ 5000, the file holds 4000 bytes and the download fails.
            if (total_ >= 0 && start_ + written_ != total_)
                end.error = netError(kErrorFailed, "the download ended short of its length");
        } else if (restart_) {
            end.restart = true;
        } else if (decision_ == Decision::BadStatus) {
            end.error = netError(kErrorBadStatus, "HTTP status " + std::to_string(lastStatus_));
        } else if (writeFailed_) {
            end.error = writeError(writeErrno_);
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            end.error = netError(kErrorTimedOut, "The request timed out.");
        } else if (tooLarge_) {
            end.error = netError(kErrorTooLarge, "the file is larger than " + std::to_string(request_.maxBodyBytes) + " bytes");
        } else {
            // A refused reply can arrive with CURLE_OK; it must not be passed on as a success
            // code.
            end.error = transportError(code == CURLE_OK ? CURLE_WRITE_ERROR : code);
        }
        end.last = current();
        owner_->transferEnded(generation_, std::move(end));
    }

    void dropped() override { owner_->transferDropped(generation_); }

private:
    // Only Write lets bytes into the file. The other outcomes make onBody() return false, which
    // stops the transfer, and finished() turns them into an error or a restart.
    enum class Decision { Undecided, Write, BadStatus, Restart, TooLarge, WriteFailed };

    fnd::Error writeError(int err) {
        return netError(kErrorCannotWrite, "cannot write \"" + owner_->path() + "\": " + std::strerror(err));
    }

    // Once the final response's headers are in: continue, start over, or stop. True to keep the bytes.
    bool decide() {
        // Decided once per transfer, because decision() can empty the file and change start_;
        // later chunks and finished() reuse the answer.
        if (decision_ == Decision::Undecided) decision_ = decision();
        return decision_ == Decision::Write;
    }

    Decision decision() {
        const int status = lastStatus_;
        if (status == 416 && start_ > 0) return restartDecision();
        if (status < 200 || status > 299) return Decision::BadStatus;
        const std::int64_t length = headerNumber(response_, "Content-Length");
        if (status == 206) {
            std::int64_t first = 0, total = -1;
            if (!parseContentRange(response_.header("Content-Range"), first, total)) return restartOr(Decision::BadStatus);
            if (first != start_) return restartOr(Decision::BadStatus);
            // For a file of 1000 bytes, "bytes 1000-4999/5000" with Content-Length 4000 gives
            // total_ 5000 and expected_ 4000. With "*" as the total, 1000 + 4000 gives the same
            // 5000.
            total_ = total >= 0 ? total : (length >= 0 ? start_ + length : -1);
            expected_ = length >= 0 ? length : (total_ >= start_ ? total_ - start_ : 0);
        } else {
            // A whole body: whatever the file held goes.
            if (start_ > 0 && (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)) {
                noteWriteFailure(errno);
                return Decision::WriteFailed;
            }
            start_ = 0;
            total_ = length;
            expected_ = std::max<std::int64_t>(length, 0);
        }
        if (capped_ && total_ > static_cast<std::int64_t>(request_.maxBodyBytes)) {
            tooLarge_ = true;
            return Decision::TooLarge;
        }
        return Decision::Write;
    }

    // Restarting makes sense only if a Range was sent. The restarted transfer has start_ 0, so the
    // same bad reply then ends as an error instead of looping.
    Decision restartOr(Decision otherwise) { return start_ > 0 ? restartDecision() : otherwise; }
    Decision restartDecision() {
        restart_ = true;
        return Decision::Restart;
    }

    void noteWriteFailure(int err) {
        writeFailed_ = true;
        writeErrno_ = err;
        // finished() looks at restart_ before writeFailed_, so it is cleared to let the write
        // error be reported.
        restart_ = false;
    }

    bool onBody(const char* data, std::size_t n) override {
        if (!decide()) return false;
        const auto have = static_cast<std::uint64_t>(start_ + written_);
        // Covers replies whose length was not announced. The inner min keeps the unsigned
        // subtraction from wrapping: with a cap of 100 and 90 bytes held, a chunk of 20 exceeds
        // the remaining 10 and none of it is written.
        if (capped_ && n > request_.maxBodyBytes - std::min<std::uint64_t>(request_.maxBodyBytes, have)) {
            tooLarge_ = true;
            return false;
        }
        // write() may take only part of the chunk, so the loop goes on from where it stopped. A
        // result of 0 sets no errno and is reported as EIO.
        for (std::size_t done = 0; done < n;) {
            const ssize_t w = ::write(fd_, data + done, n - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                noteWriteFailure(w < 0 ? errno : EIO);
                return false;
            }
            done += static_cast<std::size_t>(w);
            written_ += w;
        }
        if (total_ > 0) {
            const double fraction = static_cast<double>(start_ + written_) / static_cast<double>(total_);
            // Steps under a thousandth of the file are skipped to spare the main queue. The value
            // 1 is left to endLocked(), as the transfer may still fail after its last byte.
            if (fraction >= posted_ + kProgressStep && fraction < 1) {
                posted_ = fraction;
                postedBytes_ = written_;
                owner_->postProgress(current());
            }
        } else if (written_ >= postedBytes_ + kUnknownLengthStep) {
            postedBytes_ = written_;
            owner_->postProgress(current());
        }
        return true;
    }

    DownloadProgress current() const {
        DownloadProgress p;
        p.received = static_cast<std::uint64_t>(written_);
        p.expected = static_cast<std::uint64_t>(expected_);
        p.offset = static_cast<std::uint64_t>(start_);
        // Counts the resumed part: 1000 bytes held, 2000 received and 4000 expected give 3000 /
        // 5000, or 0.6.
        if (expected_ > 0) p.fraction = static_cast<double>(start_ + written_) / static_cast<double>(start_ + expected_);
        return p;
    }

    std::shared_ptr<DownloadImpl> owner_;
    std::uint64_t generation_;
    int fd_ = -1;
    std::int64_t start_ = 0;    // where this transfer's bytes go in the file
    std::int64_t written_ = 0;  // bytes this transfer wrote
    std::int64_t total_ = -1;   // the whole file's length when known
    std::int64_t expected_ = 0;  // this reply's body length, 0 when unknown
    double posted_ = 0;
    std::int64_t postedBytes_ = 0;
    bool capped_ = false;
    bool restart_ = false;
    bool writeFailed_ = false;
    int writeErrno_ = 0;
    Decision decision_ = Decision::Undecided;
};

// Needs mutex_ held. The new generation makes reports from earlier transfers stale, and the file
// is opened on the worker, so the caller does not wait for disk access.
void DownloadImpl::startLocked(bool resume) {
    const std::uint64_t generation = ++generation_;
    transferId_ = 0;
    detail::Engine::shared().post([self = shared_from_this(), generation, resume] {
        auto transfer = std::make_unique<FileTransfer>(self, generation);
        {
            // The generation check and the publishing of the id share one lock, so a pause() or
            // cancel() either comes first and stops this start, or finds an id to remove. The lock
            // ends with this block because transferEnded() below takes the same mutex.
            std::lock_guard lock(self->mutex_);
            if (generation != self->generation_) return;  // paused or ended meanwhile
            self->transferId_ = transfer->id();
        }
        std::optional<fnd::Error> error = transfer->open(resume);
        if (!error) error = transfer->configureFile(self->userAgent(), self->authority());
        if (error) {
            self->transferEnded(generation, TransferEnd{std::move(error), false});
            return;
        }
        detail::Engine::shared().addTransfer(std::move(transfer));
    });
}

}  // namespace

// A file that cannot be opened is reported through the completion, not here, so the returned
// handle is never null.
std::shared_ptr<Download> download(Request request, std::string path, bool resume, DownloadCallbacks callbacks) {
    auto d = std::make_shared<DownloadImpl>(std::move(request), std::move(path), std::move(callbacks));
    d->begin(resume);
    return d;
}

}  // namespace net
