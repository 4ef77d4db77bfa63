#pragma once
// One announced file of a media download: opens the local file, collects the
// camera's numbered data packets (command 36) from the main queue in a
// bounded queue, writes them in order on a data thread of its own, asks for
// a resend from the expected packet when one is missing (command 37), gives
// up after 10 s without in-order data, checks the announced MD5, and when
// the whole length has arrived hands the file to the album writer and
// records it in the download metadata store. A transfer that ends before
// the whole file is written leaves no local file behind.
//
// Threads: prepare, stop and the watchdog on the main thread (stop from any
// thread); writing, resends and the states 3, 4 and 7 (write errors) on the
// data thread; 5 and 8 on the photo library's queue. Every state change
// reaches the delegate on the thread that made it, in the order made.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class ZYRPlayBackDownloadFileSession;
class ZYRPlayBackFileMetaData;

enum DownloadFileSessionState : std::uint32_t {
    DownloadFileSessionStateIdle = 0,
    DownloadFileSessionStatePreparing = 1,
    DownloadFileSessionStateStarted = 2,       // waiting for data
    DownloadFileSessionStateReceiving = 3,     // set after every written packet
    DownloadFileSessionStateDownloaded = 4,    // whole; being saved
    DownloadFileSessionStateSaved = 5,         // saved, or already in the metadata store
    DownloadFileSessionStatePrepareFailed = 6, // no usable path, or the local file cannot be opened
    DownloadFileSessionStateFailed = 7,        // timed out, not writable, or not matching its MD5
    DownloadFileSessionStateSaveFailed = 8,    // the photo library refused it
};

class ZYRPlayBackDownloadFileSessionDelegate {
public:
    virtual ~ZYRPlayBackDownloadFileSessionDelegate() = default;
    // After every state change, on the thread that made it; `state` is the
    // state entered (the session may have moved on by the time it is read).
    virtual void downloadSessionChangeState(ZYRPlayBackDownloadFileSession& session, std::uint32_t state) = 0;
};

class ZYRPlayBackDownloadFileSession : public std::enable_shared_from_this<ZYRPlayBackDownloadFileSession> {
public:
    static constexpr int kQueueSlots = 1000;
    static constexpr double kWatchdogInterval = 1.0;
    static constexpr double kTimeoutSeconds = 10.0;         // without in-order data
    static constexpr double kResendSeconds = 2.0;           // from the data thread
    static constexpr double kWatchdogResendSeconds = 1.0;   // repeated by the watchdog
    static constexpr std::size_t kMaxNameBytes = 255;
    static constexpr std::uint8_t kCameraType = 1;

    // initWithFileMetaData: state 0.
    static std::shared_ptr<ZYRPlayBackDownloadFileSession> create(std::shared_ptr<ZYRPlayBackFileMetaData> meta);
    ~ZYRPlayBackDownloadFileSession();

    // Main thread. Chooses and opens the local file and starts the transfer;
    // false leaves the state at 6 (the announcement is then skipped).
    bool prepareToDownload();
    // Stops listening, the watchdog and the data thread, closes the file and,
    // unless the whole file was written, deletes it. Any thread; from the
    // data thread it does not wait for that thread. Safe more than once.
    void stopDownload();

    float downloadPercent() const;
    std::uint32_t state() const { return state_.load(); }
    std::uint32_t preState() const { return preState_.load(); }
    const std::shared_ptr<ZYRPlayBackFileMetaData>& fileMeta() const { return fileMeta_; }
    // Where the file is written ("video"/<name> in the documents folder for
    // a video, tmp/<name> otherwise); empty before preparing.
    std::string downloadFilePath() const;
    std::uint32_t requiredSeqNum() const { return requiredSeqNum_.load(); }
    std::uint64_t downloadedFileSize() const { return downloadedFileSize_.load(); }

    void setDelegate(std::weak_ptr<ZYRPlayBackDownloadFileSessionDelegate> delegate);
    std::shared_ptr<ZYRPlayBackDownloadFileSessionDelegate> delegate() const;

    // The camera's path reduced to the local file's name: its last
    // component, or "" when that is empty, "." or "..", longer than 255
    // bytes or holds a control character.
    static std::string localFileName(const std::string& cameraPath);

    // For the download benchmark: told the nanoseconds each data piece took
    // in the listener on the main thread (its copy and queue push). None by
    // default; any thread may set it, the listener reads it once a piece.
    using PieceTimer = void (*)(std::int64_t nanoseconds);
    static void setPieceTimer(PieceTimer timer);

private:
    explicit ZYRPlayBackDownloadFileSession(std::shared_ptr<ZYRPlayBackFileMetaData> meta);
    struct Impl;

    bool openTempFileStream();
    void startDownload();
    void handleData();
    void writeToFileBuffer(const std::uint8_t* bytes, std::size_t length);
    void sendResend(std::uint32_t seqNum);
    void handleWathDoorTimer();
    void saveFileToAlbumn();
    void finishedSaveToAlbumnWithError(bool failed);
    // Enters the state; false when the transfer has already ended in a way
    // that excludes it. 4 and 7 stop the transfer first (7 deletes the file).
    bool changeState(std::uint32_t state);
    void stop(bool keepFile);
    // Closes the file; unless kept or whole, deletes it.
    void closeFile(bool keepFile);
    void deleteLocalFile();

    std::shared_ptr<ZYRPlayBackFileMetaData> fileMeta_;
    std::atomic<std::uint32_t> state_{DownloadFileSessionStateIdle};
    std::atomic<std::uint32_t> preState_{DownloadFileSessionStateIdle};
    std::atomic<std::uint32_t> requiredSeqNum_{0};
    std::atomic<std::uint64_t> downloadedFileSize_{0};
    std::atomic<double> lastDataTimeInterval_{0};
    std::atomic<double> lastResentTimeInterval_{0};
    std::atomic<std::uint32_t> lastResentSeqNum_{0};
    std::atomic<bool> dataThreadStopFlag_{false};
    std::atomic<bool> complete_{false};  // the whole length was written
    std::unique_ptr<Impl> impl_;
};
