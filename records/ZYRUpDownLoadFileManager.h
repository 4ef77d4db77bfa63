#pragma once
// Keeps the signed-in account's flight records in step with the record
// server, on a sync thread of its own: sends the delete list, uploads what
// the server lacks, pages through the server's list, downloads what the phone
// lacks and fetches the per-aircraft totals. The screen follows a run through
// progressPercent() and the notifications below (posted on the sync thread).
//
// Everything the server sends is checked before it is used: a reply outside
// 2xx, over its cap or malformed counts as no reply; only names of the form
// "ZYRFlightRecord_yyyy-MM-dd_[HH-mm-ss].txt" are fetched and saved; a record
// is marked uploaded only once the server accepted it. The token travels in
// the query over https (plain http only to this machine) and is never logged.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fnd/Data.h"

inline constexpr const char* kSyncSuccessNotification = "kSyncSuccessNotification";
inline constexpr const char* kSyncDeleteErrorNotification = "kSyncDeleteErrorNotification";
inline constexpr const char* kSyncUploadErrorNotification = "kSyncUploadErrorNotification";
inline constexpr const char* kSyncDownLoadErrorNotification = "kSyncDownLoadErrorNotification";
// The record server's base URL (a setting; default in ZYRConfig.plist).
inline constexpr const char* kZYRRecordServerURLKey = "ZYRRecordServerURL";
// The server's own totals file: listed, never downloaded.
inline constexpr const char* kFlightRecordOverviewFileName = "ZYRFlightRecordOverview.txt";

// The account the sync runs for: the session token and the profile's e-mail.
struct ZYRRecordSyncAccount {
    std::string token, email;
};

class ZYRUpDownLoadFileManager : public std::enable_shared_from_this<ZYRUpDownLoadFileManager> {
public:
    // Where the manager reads the account (the account manager installs it);
    // none while nobody is signed in. Called on the caller's thread of
    // sharedInstance and on the sync thread (the overview's current token).
    using AccountSource = std::function<std::optional<ZYRRecordSyncAccount>()>;
    static void setAccountSource(AccountSource source);

    static std::shared_ptr<ZYRUpDownLoadFileManager> sharedInstance();
    // Stops a running sync, forgets the file list and drops the manager; the
    // sync thread keeps it until its current request ends. Does not wait.
    static void resetSharedInstance();

    // Record file names ("ZYRFlightRecord_….txt") and the age limit in seconds
    // (-1: none). Ignored while a sync runs. The manager must be owned by a
    // std::shared_ptr (the sync thread holds it while it runs).
    void startUploadThread(const std::vector<std::string>& fileList, long timePeriod);
    // The running sync skips its remaining network steps; a start still
    // queued does not run.
    void stopThread();
    int progressPercent() const { return progressPercent_.load(); }
    bool isNetworking() const { return isNetworking_.load(); }
    // Waits until no sync runs, at most `realSeconds`; false when one still does.
    bool waitForSyncEnd(double realSeconds) const;

    // MD5 as 32 lower-case hex digits, or its bytes 4 to 11 as 16.
    static std::string getMd5(const void* bytes, std::size_t length, bool is16);
    static std::string flightRecordMd5(const std::string& email);
    // Seconds since 1970 of a "ZYRFlightRecord_yyyy-MM-dd_[HH-mm-ss]…" name (local time); -1 otherwise.
    static long getTimeStampFromFileName(const std::string& name);
    // Exactly "ZYRFlightRecord_" + "yyyy-MM-dd_[HH-mm-ss]" (digits) + ".txt".
    static bool isRecordFileName(const std::string& name);

    // What bounds one request. Tests lower them (a stall must not take 30 s).
    struct Limits {
        double timeout = 30;                      // seconds, whole request
        std::size_t maxReplyBytes = 1u << 20;     // success replies, list pages, totals
        std::size_t maxRecordBytes = 64u << 20;   // a record file, either way
    };
    // Applies from the next sync on.
    void setLimits(const Limits& limits);

    // The next list page (1 at creation; a later sync goes on from it).
    int getListPage() const { return getListPage_.load(); }
    const std::string& netAddr() const { return netAddr_; }

    // The account from the account source, the server from the setting.
    ZYRUpDownLoadFileManager();
    // None: a sync sends nothing and only ends.
    explicit ZYRUpDownLoadFileManager(std::optional<ZYRRecordSyncAccount> account);
    virtual ~ZYRUpDownLoadFileManager();
    ZYRUpDownLoadFileManager(const ZYRUpDownLoadFileManager&) = delete;
    ZYRUpDownLoadFileManager& operator=(const ZYRUpDownLoadFileManager&) = delete;

    // Stops the shared manager's sync and waits for its thread (test reset).
    static void stopSharedInstanceAndWait();

private:
    // What one sync works on: its own copies, whatever the main thread does meanwhile.
    struct SyncRun {
        std::vector<std::string> fileList;
        long timePeriod = -1;
        long nowTimeStamp = 0;
        Limits limits;
        int random = 0;
        std::set<std::string> failedUploads;  // the phone's copy wins: not downloaded
    };
    struct Reply;
    // An upload body and what it was made from.
    struct Prepared;

    void startSyncThreadIfIdle(std::uint64_t generation);
    void runSynThread(SyncRun run);
    void endSync();
    bool networking() const { return isNetworking_.load() && account_.has_value(); }

    void deleteFileOnSever(SyncRun& run);
    void uploadFiles(SyncRun& run);
    std::optional<Prepared> createBuffer(const std::string& fileName, std::size_t maxRecordBytes);
    void markUploaded(const Prepared& prepared);
    void fetchServerList(SyncRun& run);
    // False when paging ends.
    bool fetchListPage(SyncRun& run, std::set<std::string>& taken);
    void downloadListFile(SyncRun& run, const std::string& fileName);
    bool saveDownloadFile(const fnd::Data& bytes, const std::string& fileName);
    void fetchOverviewList(SyncRun& run);

    Reply post(const SyncRun& run, const std::string& path, const std::vector<std::pair<std::string, std::string>>& query,
               fnd::Data body, std::size_t maxBytes);
    static bool replySucceeded(const Reply& reply);
    void setProgress(int percent) { progressPercent_.store(percent); }

    const std::optional<ZYRRecordSyncAccount> account_;
    const std::string netAddr_;
    const std::string emailMD5_;  // names the delete list

    std::atomic<bool> isNetworking_{false};
    std::atomic<int> progressPercent_{0};
    std::atomic<int> getListPage_{1};

    // Only the sync thread touches these while a sync runs.
    std::map<std::string, std::string> existedMd5Pair_;
    std::vector<std::string> finalFetchedList_;

    mutable std::mutex mutex_;
    mutable std::condition_variable syncEnded_;
    std::vector<std::string> fileList_;  // as given; the sync works on its copy
    long timePeriod_ = -1;
    long nowTimeStamp_ = 0;
    Limits limits_;
    std::uint64_t generation_ = 0;  // a stop cancels the starts queued before it
    bool syncRunning_ = false;
    std::thread uploadThread_;
};
