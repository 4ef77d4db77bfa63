#pragma once
// One media download session: switches the camera into its download mode,
// routes the link's video channel to the packet engine, answers the
// camera's file announcements, runs one file transfer per announced file,
// asks for the next file after each, counts them and returns the camera to
// playback at the end. Every state change reaches the delegate on the main
// queue, in the order the changes were made. Main thread, except the file
// transfers' reports (moved onto the main queue).

#include <cstdint>
#include <memory>

class ZYRPlayBackDownloader;
class ZYRPlayBackDownloadFileSession;
class ZYRPlayBackFileMetaData;
class ZYRCommonRequestFileReceivePack;

// The downloader's states; there is no 6.
enum PlayBackDownloaderState : std::uint32_t {
    PlayBackDownloaderStateIdle = 0,            // the only state a session starts from
    PlayBackDownloaderStateWaitingMode = 1,     // waiting for the camera's download mode
    PlayBackDownloaderStateAskingNext = 2,      // a file is finished; asking for the next
    PlayBackDownloaderStateReceiving = 3,       // a file is being received
    PlayBackDownloaderStateModeTimeout = 4,     // no download mode within 10 s (ended)
    PlayBackDownloaderStateFailed = 5,          // failed or disconnected (ended)
    PlayBackDownloaderStateFinished = 7,        // all files done (ended)
};

class ZYRPlayBackDownloaderDelegate {
public:
    virtual ~ZYRPlayBackDownloaderDelegate() = default;
    virtual void downloaderChangeState(ZYRPlayBackDownloader& downloader) = 0;
};

class ZYRPlayBackDownloader : public std::enable_shared_from_this<ZYRPlayBackDownloader> {
public:
    static constexpr double kWaitDownloadModeSeconds = 10.0;
    static constexpr double kNextFileSeconds = 1.0;

    // Observes the link's end ("ZYRServiceNotificationBroken").
    static std::shared_ptr<ZYRPlayBackDownloader> create();
    ~ZYRPlayBackDownloader();  // stops the current transfer

    // Does nothing unless the state is 0. Set the delegate and
    // needDownloadCount first.
    void startDownloadSession();
    // Ends the session in any state (also when the pilot closes the progress view).
    void endDownloadSession();

    // Overall progress, 0..1.
    float downloadPercent() const;

    std::uint32_t state() const;
    std::uint32_t preState() const;
    // The screen sets 0 to reuse a downloader that ended in 5 or 7.
    void setState(std::uint32_t state);

    int needDownloadCount() const;
    void setNeedDownloadCount(int count);
    int hasDownloadCount() const;
    // Files whose saving to the library failed in this session.
    int saveFailedCount() const;

    std::shared_ptr<ZYRPlayBackDownloadFileSession> currentDownloadFileSession() const;

    void setDelegate(std::weak_ptr<ZYRPlayBackDownloaderDelegate> delegate);
    std::shared_ptr<ZYRPlayBackDownloaderDelegate> delegate() const;

    // The existence check of an announced file: no for every file.
    bool fileExist(const ZYRPlayBackFileMetaData& meta) const;
    // A report of a file transfer, on the main queue (the transfers' own
    // reports are moved there in the order they were made); reports of any
    // transfer but the current one are ignored.
    void downloadSessionChangeState(ZYRPlayBackDownloadFileSession& session, std::uint32_t state);

    // The camera's 35 (the announcement listener's body).
    void handleAnnouncement(const ZYRCommonRequestFileReceivePack& pack);
    // The camera's work mode from its status push (the listener's body).
    void handleCameraStatus(std::uint8_t workMode);
    // "ZYRServiceNotificationBroken", on the main queue.
    void handleDisConnected();

private:
    ZYRPlayBackDownloader();
    void waitDownloadModeTimeout();
    void answer(std::uint8_t code, std::uint16_t seqNum);
    void startSendReceiveNextFilePackTimer();
    void handleSendReceiveNextFilePackTimer();
    // State 7, or 5 when a file of the session could not be saved.
    void finish();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
