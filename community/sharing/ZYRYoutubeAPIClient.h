#pragma once
// The first video site's upload client, one app-wide instance. The share
// activity gives it the film and becomes its progress delegate; the share
// form gives it the signed-in service and the metadata, then publishes. The
// job, on a serial operation queue (one at a time), checks the free space
// where the copy is written, copies the film out of the photo library into
// a temporary file of its own in 128 KiB chunks through one buffer (the
// first fifth of the progress, each report waiting for the main queue),
// then inserts the entry through the data-API client (the rest: at most
// 0.99 while sending, 1.0 only when the site has taken the film) and
// removes its file at the end. Everything but the copy runs on the main
// thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "community/sharing/UpdateProgressBarDelegate.h"
#include "community/sharing/ZYRVideoUploadClient.h"
#include "community/sharing/ZYRYoutubeService.h"
#include "fnd/Singleton.h"
#include "photos/PhotoLibrary.h"

namespace dispatch {
class OperationQueue;
}

// accessControl values.
enum ZYRYoutubeAccessControl : int {
    ZYRYoutubeAccessControlPublic = 0,
    ZYRYoutubeAccessControlUnlisted = 1,
    ZYRYoutubeAccessControlPrivate = 2,
};

class ZYRYoutubeAPIClient final : public ZYRVideoUploadClient,
                                  public std::enable_shared_from_this<ZYRYoutubeAPIClient> {
public:
    static constexpr std::size_t kCopyChunkBytes = 131072;
    static constexpr double kCopyShare = 0.2;
    static constexpr double kSendShare = 0.8;
    // Sending never reports more: only the site's answer is success.
    static constexpr float kMostSendingProgress = 0.99f;
    // Free bytes where the copy is written; none when the query failed.
    using FreeSpaceProvider = std::function<std::optional<std::uint64_t>(const std::string& folder)>;

    static std::shared_ptr<ZYRYoutubeAPIClient> sharedClient();
    ~ZYRYoutubeAPIClient() override;

    // Starts an upload of uploadAsset with the metadata; ignored while uploading.
    void publishVideo();
    // Stops the copy after its chunk or the sending at once, forgets the
    // ticket and removes the temporary file; nothing more is reported.
    void cancelUpload() override;
    // The running job's temporary file, when there.
    void removeTmpFile();
    // Free bytes where the copy is written; -1 when the query failed.
    long long freeSpace() const;

    void uploadVideoALAsset(const photos::Asset& asset) { setUploadAsset(asset); }
    const std::optional<photos::Asset>& uploadAsset() const { return uploadAsset_; }
    void setUploadAsset(std::optional<photos::Asset> asset);

    bool bCancelUpload() const { return flags_->bCancelUpload.load(); }
    void setBCancelUpload(bool cancel) { flags_->bCancelUpload = cancel; }
    std::shared_ptr<UpdateProgressBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UpdateProgressBarDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<ZYRYoutubeService>& youtubeService() const { return youtubeService_; }
    void setYoutubeService(std::shared_ptr<ZYRYoutubeService> service) { youtubeService_ = std::move(service); }
    const ZYRYoutubeService::TicketPtr& ticket() const { return ticket_; }

    const std::string& titleStr() const { return titleStr_; }
    void setTitleStr(std::string s) { titleStr_ = std::move(s); }
    const std::string& descStr() const { return descStr_; }
    void setDescStr(std::string s) { descStr_ = std::move(s); }
    const std::string& keywordsStr() const { return keywordsStr_; }
    void setKeywordsStr(std::string s) { keywordsStr_ = std::move(s); }
    const std::string& categoryStr() const { return categoryStr_; }
    void setCategoryStr(std::string s) { categoryStr_ = std::move(s); }
    int accessControl() const { return accessControl_; }
    void setAccessControl(int access) { accessControl_ = access; }

    // "video/quicktime" for a name ending ".mov" in any case, else "video/mp4".
    static std::string mimeTypeForFileName(const std::string& fileName);
    // The running (or last) job's temporary file; empty before the first.
    std::string temporaryFilePath() const;
    // Where copies are written: the container's tmp/.
    static std::string temporaryFolder();
    // Jobs waiting or running (tests).
    std::size_t queuedJobCount() const;
    // Tests measure the free space their own way; none restores the file system's.
    void setFreeSpaceProvider(FreeSpaceProvider provider);

    // The data-API client's callbacks (main thread).
    void ticketHasDeliveredByteCount(const ZYRYoutubeService::TicketPtr& ticket, std::uint64_t delivered,
                                     std::uint64_t total);
    void uploadTicketFinishedWithEntry(const ZYRYoutubeService::TicketPtr& ticket, const fnd::OptionalError& error);

private:
    friend class fnd::SingletonRegistry;
    struct Job;
    // What the jobs share with the client and may read from their thread.
    struct Flags {
        std::atomic<bool> bCancelUpload{false};
        // A job waits on `changed` for each report on the main queue.
        std::mutex mutex;
        std::condition_variable changed;
        bool abandoned = false;  // the client is gone: every job ends at its next step
        void abandon();
        bool isAbandoned();
    };
    ZYRYoutubeAPIClient();

    // The copy-and-send job (the queue's thread).
    static void uploadVideo(const std::shared_ptr<Job>& job, std::weak_ptr<ZYRYoutubeAPIClient> client);
    // Main thread, from the job.
    bool isCurrent(const std::shared_ptr<Job>& job) const;
    void reportProgress(const std::shared_ptr<Job>& job, float value);
    void failJob(const std::shared_ptr<Job>& job, const char* alertTitleKey, const char* buttonKey);
    void sendJob(const std::shared_ptr<Job>& job);
    void report(float value);

    std::unique_ptr<dispatch::OperationQueue> uploadQueue_;
    std::shared_ptr<Flags> flags_ = std::make_shared<Flags>();
    std::shared_ptr<Job> job_;  // the running (or last) one: only its reports are heard
    ZYRYoutubeService::TicketPtr ticket_;
    std::optional<photos::Asset> uploadAsset_;
    std::weak_ptr<UpdateProgressBarDelegate> delegate_;
    std::shared_ptr<ZYRYoutubeService> youtubeService_;
    std::string titleStr_, descStr_, keywordsStr_, categoryStr_;
    int accessControl_ = ZYRYoutubeAccessControlPublic;
    FreeSpaceProvider freeSpaceProvider_;
};
