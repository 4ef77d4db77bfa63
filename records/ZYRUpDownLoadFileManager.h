#pragma once
// Keeps the signed-in account's flight records in step with the record
// server, on a sync thread of its own: sends the delete list, uploads what
// the server lacks, pages through the server's list, downloads what the phone
// lacks and fetches the per-aircraft totals. The screen follows a run through
// progressPercent() and the notifications below (posted on the sync thread).

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kSyncSuccessNotification = "kSyncSuccessNotification";
inline constexpr const char* kSyncDeleteErrorNotification = "kSyncDeleteErrorNotification";
inline constexpr const char* kSyncUploadErrorNotification = "kSyncUploadErrorNotification";
inline constexpr const char* kSyncDownLoadErrorNotification = "kSyncDownLoadErrorNotification";
// The record server's base URL (a setting; default in ZYRConfig.plist).
inline constexpr const char* kZYRRecordServerURLKey = "ZYRRecordServerURL";

// The account the sync runs for: the session token and the profile's e-mail.
struct ZYRRecordSyncAccount {
    std::string token, email;
};

class ZYRUpDownLoadFileManager {
public:
    // Where the manager reads the account (the account manager installs it);
    // none while nobody is signed in.
    using AccountSource = std::function<std::optional<ZYRRecordSyncAccount>()>;
    static void setAccountSource(AccountSource source);

    static std::shared_ptr<ZYRUpDownLoadFileManager> sharedInstance();
    // Stops a running sync, forgets the file list and drops the manager.
    static void resetSharedInstance();

    // Record file names ("ZYRFlightRecord_….txt") and the age limit in seconds
    // (-1: none). Ignored while a sync runs.
    void startUploadThread(const std::vector<std::string>& fileList, long timePeriod);
    void stopThread();
    int progressPercent() const { return progressPercent_.load(); }
    bool isNetworking() const { return isNetworking_.load(); }

    // MD5 as 32 lower-case hex digits, or its bytes 4 to 11 as 16.
    static std::string getMd5(const void* bytes, std::size_t length, bool is16);
    static std::string flightRecordMd5(const std::string& email);
    // Seconds since 1970 of a "ZYRFlightRecord_yyyy-MM-dd_[HH-mm-ss]…" name (local time); -1 otherwise.
    static long getTimeStampFromFileName(const std::string& name);

    ZYRUpDownLoadFileManager() = default;
    virtual ~ZYRUpDownLoadFileManager() = default;

private:
    std::atomic<bool> isNetworking_{false};
    std::atomic<int> progressPercent_{0};
};
