/*
 * Uploads a film in two stages: a job on a background queue copies it into a temporary file, then
 * the main thread hands that file to the upload service. publishVideo creates the job, uploadVideo
 * copies chunk by chunk and waits for the main queue after each, and sendJob starts the service's
 * ticket. The delegate gets one progress value across both stages, 1.0 for success and -1.0 for
 * failure. Late reports are dropped by comparing their job or ticket with job_ and ticket_. Job
 * threads reach the client only through blocks on the main queue, and share the cancel and abandon
 * flags with it.
 */
#include "community/sharing/ZYRYoutubeAPIClient.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "dispatch/Dispatch.h"
#include "dispatch/OperationQueue.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/ThreadCheck.h"
#include "fnd/UserDefaults.h"
#include "ui/AlertView.h"
#include "ui/Strings.h"

namespace {

constexpr const char* kDiskIsFullKey = "disk_is_full";
constexpr const char* kUploadFailedKey = "youtube_uploadFailed";

// Temporary files of this process's jobs are numbered on, so no job ever
// writes or removes another's, even across a reset of the singletons.
std::atomic<std::uint64_t> gJobNumber{0};

// The alert gets an empty message and no delegate, so nothing here hears which button closed it.
void showAlert(const char* titleKey, const char* buttonKey) {
    auto alert = std::make_shared<ui::AlertView>(ui::localizedString(titleKey), std::string(),
                                                 std::weak_ptr<ui::AlertViewDelegate>(), ui::localizedString(buttonKey));
    alert->show();
}

// Exactly `length` bytes at `offset`; false when a read fails or the file ends first.
bool readChunk(int fd, std::uint8_t* buffer, std::size_t length, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < length) {
        // One call may deliver less than asked: with 100 bytes wanted and 60 read, the next round
        // asks for 40 at offset + 60. pread takes its position from the argument, so the
        // descriptor's own position plays no part.
        const ssize_t n = ::pread(fd, buffer + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the end of the file, which is a failure here because the caller has asked for
        // bytes the film should still have.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Repeats until the whole chunk is written, since write may accept only part of it. A result of
// zero counts as failure, so the loop cannot spin without progress.
bool writeChunk(int fd, const std::uint8_t* buffer, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, buffer + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Owns one descriptor and closes it on every way out of the copy. Copying is forbidden because two
// owners would close the same number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    // False when the last writes could not be finished.
    bool close() {
        if (fd_ < 0) return true;
        const bool ok = ::close(fd_) == 0;
        // Cleared even when the close failed: the number may already belong to another open file,
        // and the destructor calls close again.
        fd_ = -1;
        return ok;
    }

private:
    int fd_;
};

}  // namespace

// What one upload needs away from the main thread, taken when it is published, so a later change
// of the asset or the free-space provider does not reach a copy under way. The queue's block, the
// main-queue blocks and the ticket's completion share it, and it lives until the last of them is
// gone.
struct ZYRYoutubeAPIClient::Job {
    std::uint64_t number = 0;
    std::string tmpPath;
    std::optional<photos::Asset> asset;
    std::shared_ptr<photos::Library> library;
    FreeSpaceProvider freeSpace;
    std::shared_ptr<Flags> flags;
    // Set by a cancel of this job: a later bCancelUpload NO does not bring it back.
    std::atomic<bool> cancelled{false};
    // The library's name of the film, found by the copy (read on main after it).
    std::string fileName;

    // Three things end a job: its own cancel, the client's cancel flag and the client's
    // destruction. isAbandoned takes the flags' mutex, so this must not be called with that mutex
    // held.
    bool stopped() const { return cancelled || flags->bCancelUpload || flags->isAbandoned(); }
    // Several ends of a job may each call this; a file already gone is passed over.
    void removeFile() const {
        if (fnd::files::exists(tmpPath)) fnd::files::remove(tmpPath);
    }
};

// The jobs wait for each report on the main queue; the client's end frees them.
void ZYRYoutubeAPIClient::Flags::abandon() {
    {
        // Changed under the mutex the waiting job uses, so the job cannot test the flag, miss the
        // wake-up and then sleep on.
        std::lock_guard lock(mutex);
        abandoned = true;
    }
    changed.notify_all();
}

bool ZYRYoutubeAPIClient::Flags::isAbandoned() {
    std::lock_guard lock(mutex);
    return abandoned;
}

std::shared_ptr<ZYRYoutubeAPIClient> ZYRYoutubeAPIClient::sharedClient() {
    return fnd::singleton<ZYRYoutubeAPIClient>();
}

ZYRYoutubeAPIClient::ZYRYoutubeAPIClient()
    : uploadQueue_(std::make_unique<dispatch::OperationQueue>("com.zyr.youtubeUploadQueue")) {}

ZYRYoutubeAPIClient::~ZYRYoutubeAPIClient() {
    // Must come before the queue is reset. A job may be waiting for a report on the main queue; if
    // the client is destroyed on the main thread, that report cannot run there, and the join would
    // wait for ever.
    flags_->abandon();
    if (ticket_) ticket_->cancel();
    // The queue goes next and joins a running job, which ends at its next step.
    uploadQueue_.reset();
}

std::string ZYRYoutubeAPIClient::temporaryFolder() { return fnd::container::tmpPath(); }

std::size_t ZYRYoutubeAPIClient::queuedJobCount() const { return uploadQueue_->operationCount(); }

std::string ZYRYoutubeAPIClient::temporaryFilePath() const { return job_ ? job_->tmpPath : std::string(); }

// Only the last four characters count, without regard to case: "FILM.MOV" gives video/quicktime,
// while "clip.m4v" and names shorter than four characters give video/mp4.
std::string ZYRYoutubeAPIClient::mimeTypeForFileName(const std::string& fileName) {
    std::string tail = fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : std::string();
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char may hold in a non-ASCII name.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".mov" ? "video/quicktime" : "video/mp4";
}

void ZYRYoutubeAPIClient::setUploadAsset(std::optional<photos::Asset> asset) {
    ZYR_ASSERT_MAIN_THREAD();
    uploadAsset_ = std::move(asset);
}

void ZYRYoutubeAPIClient::setFreeSpaceProvider(FreeSpaceProvider provider) {
    ZYR_ASSERT_MAIN_THREAD();
    freeSpaceProvider_ = std::move(provider);
}

long long ZYRYoutubeAPIClient::freeSpace() const {
    const auto bytes = freeSpaceProvider_ ? freeSpaceProvider_(temporaryFolder()) : fnd::files::freeSpace(temporaryFolder());
    // An unknown amount gives -1, and a count above INT64_MAX is cut to it, so the cast cannot
    // turn a huge amount negative.
    return bytes ? static_cast<long long>(std::min<std::uint64_t>(*bytes, INT64_MAX)) : -1;
}

void ZYRYoutubeAPIClient::removeTmpFile() {
    ZYR_ASSERT_MAIN_THREAD();
    if (job_) job_->removeFile();
}

void ZYRYoutubeAPIClient::report(float value) {
    if (auto d = delegate_.lock()) d->updateProgressValue(value);
}

void ZYRYoutubeAPIClient::publishVideo() {
    ZYR_ASSERT_MAIN_THREAD();
    if (isUploading()) return;
    setIsUploading(true);
    report(0);

    auto job = std::make_shared<Job>();
    job->number = ++gJobNumber;
    // The first job of a process writes tmp-1.mp4. The ending is fixed whatever the film is, so
    // the MIME type is later taken from the library's file name and not from this path.
    job->tmpPath = fnd::files::join(temporaryFolder(), "tmp-" + std::to_string(job->number) + ".mp4");
    job->asset = uploadAsset_;
    job->library = photos::Library::shared();
    // The provider is copied here on the main thread, so the job never reads the client's member
    // from the queue.
    job->freeSpace = freeSpaceProvider_ ? freeSpaceProvider_ : FreeSpaceProvider(fnd::files::freeSpace);
    job->flags = flags_;
    // The next upload: whatever the last ticket still reports is no longer heard.
    ticket_.reset();
    // From here an earlier job fails isCurrent, so its remaining reports are dropped.
    job_ = job;
    // A strong reference in the queued block could make the queue's thread the last owner, and the
    // destructor would then join the very job it runs in.
    std::weak_ptr<ZYRYoutubeAPIClient> weak = weak_from_this();
    uploadQueue_->addOperation([job, weak] { uploadVideo(job, weak); });
}

bool ZYRYoutubeAPIClient::isCurrent(const std::shared_ptr<Job>& job) const {
    return job == job_ && !job->stopped();
}

// Runs on the upload queue. The order is: find the film, check the space, copy with a report after
// each chunk, close, then pass the job to sendJob on the main thread. Each early end before that
// removes what was written or comes before the file exists.
void ZYRYoutubeAPIClient::uploadVideo(const std::shared_ptr<Job>& job, std::weak_ptr<ZYRYoutubeAPIClient> client) {
    // Ends the job with an alert and -1.0 (when it is still the client's).
    const auto fail = [&](const char* titleKey, const char* buttonKey) {
        job->removeFile();
        // The keys travel as bare pointers, so callers must pass text that outlives this block, as
        // the constants and literals here do.
        dispatch::asyncMain([client, job, titleKey, buttonKey] {
            if (auto c = client.lock()) c->failJob(job, titleKey, buttonKey);
        });
    };
    // The report after a chunk, waited for; false when the job is no longer wanted.
    const auto reportAndWait = [&](float value) {
        // Shared between this thread and the main-queue block, because the block may still run
        // after an abandoned job has stopped waiting. done and wanted are guarded by the flags'
        // mutex; answered serves only the short polling.
        struct Ack {
            bool done = false;
            bool wanted = false;
            std::atomic<bool> answered{false};
        };
        auto ack = std::make_shared<Ack>();
        auto flags = job->flags;
        // Waiting for the answer keeps at most one report of a job pending, and lets a cancel on
        // the main thread stop the copy at the next chunk.
        dispatch::asyncMain([client, job, value, ack, flags] {
            bool wanted = false;
            if (auto c = client.lock()) {
                wanted = c->isCurrent(job);
                if (wanted) c->reportProgress(job, value);
            }
            {
                std::lock_guard lock(flags->mutex);
                ack->done = true;
                ack->wanted = wanted;
            }
            ack->answered.store(true, std::memory_order_release);
            flags->changed.notify_all();
        });
        // The main queue usually answers within microseconds: polled a moment
        // before this thread sleeps, so its own wake-up is not paid each chunk.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
        while (!ack->answered.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        std::unique_lock lock(flags->mutex);
        // The predicate reads abandoned directly because the mutex is already held. Without that
        // test a job whose client has gone could wait for an answer that never comes.
        flags->changed.wait(lock, [&] { return ack->done || flags->abandoned; });
        return ack->done && ack->wanted;
    };

    // Cancelled while it waited: nothing was made, nothing is said.
    if (job->stopped()) return;
    const auto representation =
        job->asset && job->library ? job->library->defaultRepresentation(*job->asset) : std::nullopt;
    if (!representation) return fail(kUploadFailedKey, "OK");
    job->fileName = representation->fileName;
    const std::uint64_t size = representation->size;
    // Numbers begin again at 1 in each process, so an earlier run may have left a file of this
    // name.
    job->removeFile();

    const auto free = job->freeSpace ? job->freeSpace(temporaryFolder()) : std::nullopt;
    // Unknown free space is treated as a full disk. A film of 500 bytes passes with 500 free and
    // fails with 499.
    if (!free || size > *free) return fail(kDiskIsFullKey, "Cancel");

    fnd::files::createDirectories(temporaryFolder());
    FileDescriptor in(::open(job->asset->path.c_str(), O_RDONLY | O_CLOEXEC));
    // Mode 0600 lets only the file's owner read or write the copy, and O_TRUNC drops any content
    // still there.
    FileDescriptor out(::open(job->tmpPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!in.isOpen() || !out.isOpen()) return fail(kUploadFailedKey, "OK");
    // One buffer for the whole copy; memory stays flat for a film of any size.
    std::vector<std::uint8_t> buffer(kCopyChunkBytes);
    std::uint64_t offset = 0;
    std::uint64_t remainder = size;
    // An empty film skips the loop, so the division by size below never meets zero.
    while (remainder > 0) {
        // The last chunk is whatever remains; asking for a full one would make readChunk report
        // the end of the file as a failure.
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(remainder, kCopyChunkBytes));
        // A read that fails or comes short is a damaged film, never a shorter upload.
        if (!readChunk(in.get(), buffer.data(), chunk, offset) || !writeChunk(out.get(), buffer.data(), chunk)) {
            fnd::consoleLog("youtube: the copy of the film stopped at byte %@ of %@", static_cast<long long>(offset),
                            static_cast<long long>(size));
            out.close();
            return fail(kUploadFailedKey, "OK");
        }
        remainder -= chunk;
        offset += chunk;
        // The copy fills the first kCopyShare of the scale: after 50 of 200 bytes the value is a
        // quarter of kCopyShare. The stop test comes first, so a cancelled job does not queue
        // another report.
        if (job->stopped() || !reportAndWait(static_cast<float>(kCopyShare * static_cast<double>(offset) / static_cast<double>(size)))) {
            out.close();
            job->removeFile();
            return;
        }
    }
    in.close();
    // A close can bring up a write error that no earlier call returned, so its failure counts as a
    // failed copy.
    if (!out.close()) return fail(kUploadFailedKey, "OK");
    // Titles, service and ticket belong to the main thread, so the sending starts there. If the
    // client has gone in the meantime, the job removes its own file.
    dispatch::asyncMain([client, job] {
        if (auto c = client.lock()) c->sendJob(job);
        else job->removeFile();
    });
}

void ZYRYoutubeAPIClient::reportProgress(const std::shared_ptr<Job>& job, float value) {
    ZYR_ASSERT_MAIN_THREAD();
    if (isCurrent(job)) report(value);
}

// A cancelled or replaced job fails silently: neither the alert nor -1.0 may disturb the upload
// that followed it.
void ZYRYoutubeAPIClient::failJob(const std::shared_ptr<Job>& job, const char* alertTitleKey, const char* buttonKey) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!isCurrent(job)) return;
    showAlert(alertTitleKey, buttonKey);
    report(-1.0f);
}

void ZYRYoutubeAPIClient::sendJob(const std::shared_ptr<Job>& job) {
    ZYR_ASSERT_MAIN_THREAD();
    // The job may have been cancelled or replaced between the end of the copy and this block, and
    // its finished file would otherwise stay behind.
    if (!isCurrent(job)) return job->removeFile();
    auto service = youtubeService_;
    if (!service) {
        job->removeFile();
        return failJob(job, kUploadFailedKey, "OK");
    }
    // Read for each upload, so a changed setting holds from the next one sent.
    service->setDeveloperKey(fnd::UserDefaults::standard().stringForKey(kZYRYouTubeDeveloperKeyKey));

    ZYRYoutubeUploadEntry entry;
    // The texts and the access choice are read now and not at publishVideo, so changes made during
    // the copy still go into the entry.
    entry.mediaGroup.title = titleStr_;
    entry.mediaGroup.description = descStr_;
    entry.mediaGroup.categoryTerm = categoryStr_;
    entry.mediaGroup.categoryScheme = ZYRYoutubeService::categorySchemeURL();
    entry.mediaGroup.keywords = keywordsStr_;
    // Private and unlisted are separate marks; any other access value leaves both false.
    entry.mediaGroup.isPrivate = accessControl_ == ZYRYoutubeAccessControlPrivate;
    entry.unlisted = accessControl_ == ZYRYoutubeAccessControlUnlisted;
    entry.filePath = job->tmpPath;
    entry.mimeType = mimeTypeForFileName(job->fileName);
    entry.slug = job->fileName;

    std::weak_ptr<ZYRYoutubeAPIClient> weak = weak_from_this();
    // The handler is kept by a service this client holds, so a strong capture would keep both
    // alive.
    service->setUploadProgressHandler([weak](const ZYRYoutubeService::TicketPtr& ticket, std::uint64_t delivered,
                                             std::uint64_t total) {
        if (auto c = weak.lock()) c->ticketHasDeliveredByteCount(ticket, delivered, total);
    });
    // The checks on tickets compare with ticket_, which is set only when insertEntry returns; a
    // report made inside that call would not match it.
    ticket_ = service->insertEntry(entry, ZYRYoutubeService::uploadFeedURL(kZYRYouTubeDefaultUserId),
                                   [weak, job](const ZYRYoutubeService::TicketPtr& ticket, const fnd::OptionalError& error) {
                                       if (auto c = weak.lock()) c->uploadTicketFinishedWithEntry(ticket, error);
                                       // Each job removes its own file, whatever became of its upload.
                                       job->removeFile();
                                   });
}

void ZYRYoutubeAPIClient::ticketHasDeliveredByteCount(const ZYRYoutubeService::TicketPtr& ticket,
                                                      std::uint64_t delivered, std::uint64_t total) {
    ZYR_ASSERT_MAIN_THREAD();
    // A total of zero is refused because the next line divides by it.
    if (!ticket || ticket != ticket_ || ticket->isCancelled() || total == 0) return;
    // Sending continues where the copy ended: with half the bytes delivered the value is
    // kCopyShare plus half of kSendShare. The cap below holds it to kMostSendingProgress even if
    // the count runs past the total.
    const double value = kCopyShare + kSendShare * static_cast<double>(delivered) / static_cast<double>(total);
    report(std::min(static_cast<float>(value), kMostSendingProgress));
}

void ZYRYoutubeAPIClient::uploadTicketFinishedWithEntry(const ZYRYoutubeService::TicketPtr& ticket,
                                                        const fnd::OptionalError& error) {
    ZYR_ASSERT_MAIN_THREAD();
    // A cancelled or superseded upload has nobody left to tell.
    if (!ticket || ticket != ticket_ || ticket->isCancelled()) return;
    if (error) {
        fnd::consoleLog("youtube: the upload failed (%@ %@)", error->domain, static_cast<long long>(error->code));
        showAlert(kUploadFailedKey, "OK");
        report(-1.0f);
    } else {
        report(1.0f);
    }
    removeTmpFile();
}

// Works in both stages: the flags stop a job that waits or copies, and the ticket's cancel stops
// the sending. It sends no progress value to the delegate.
void ZYRYoutubeAPIClient::cancelUpload() {
    ZYR_ASSERT_MAIN_THREAD();
    flags_->bCancelUpload = true;
    if (job_) job_->cancelled = true;
    if (ticket_) ticket_->cancel();
    // With ticket_ empty, whatever the cancelled ticket still reports no longer matches and is
    // ignored.
    ticket_.reset();
    // A copy still running may have the file open or create it after this; the job then removes it
    // itself at its next stop test or in sendJob.
    removeTmpFile();
}
