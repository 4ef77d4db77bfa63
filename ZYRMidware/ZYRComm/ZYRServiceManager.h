#pragma once
// The owner of the seven link services: chooses the active transport,
// writes command bytes to it, routes received bytes and reports the
// connection to its listeners and through the notification centre.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ZYRMidware/ZYRComm/MFI/ZYRMFIService.h"
#include "ZYRMidware/ZYRComm/USB/ZYRUsbService.h"
#include "ZYRMidware/ZYRComm/WiFi/ZYRTcpService.h"
#include "ZYRMidware/ZYRComm/WiFi/ZYRUdtService.h"
#include "ZYRMidware/ZYRComm/ZYRBaseService.h"
#include "ZYRMidware/ZYRComm/ZYRCommStatusListener.h"
#include "ZYRMidware/ZYRComm/ZYRCommandDelegate.h"
#include "ZYRMidware/ZYRComm/ZYRFileManagerDelegate.h"
#include "ZYRMidware/ZYRComm/ZYRServiceDelegate.h"
#include "ZYRMidware/ZYRComm/ZYRVideoSink.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Observation.h"

inline constexpr const char* ZYRServiceNotificationSuccess = "ZYRServiceNotificationSuccess";
inline constexpr const char* ZYRServiceNotificationFailed = "ZYRServiceNotificationFailed";
inline constexpr const char* ZYRServiceNotificationBroken = "ZYRServiceNotificationBroken";

// User-defaults key of the aircraft's address on its own Wi-Fi network.
inline constexpr const char* ZYRAircraftWiFiAddressKey = "ZYRAircraftWiFiAddress";
inline constexpr const char* ZYRAircraftWiFiAddressDefault = "192.168.1.1";

class ZYRServiceManager : public ZYRBaseService, public ZYRServiceDelegate, public ZYRFileManagerDelegate {
public:
    struct Configuration {
        int usbPort = 22345;
        int usbVideoPort = 22346;
        std::string videoProtocol = "com.zyr.video";
        std::string controlProtocol = "com.zyr.protocol";
        int tcpPort = 2001;
        float tcpTimeout = 2.0f;
        int udtLiveVideoPort = 9000;
        int udtCameraCommandPort = 9001;
        // Empty: the user default ZYRAircraftWiFiAddressKey, else its default.
        std::string wifiHost;
    };

    // The replay stream's record marker and video type.
    static constexpr std::uint8_t kReplayMarker[2] = {0x55, 0xCC};
    static constexpr std::uint16_t kReplayVideoType = 17;
    static constexpr std::uint32_t kReplayMaxWaitSize = 4096;

    static std::shared_ptr<ZYRServiceManager> sharedInstance();
    // The manager when it was created, else null: until then nothing is sent.
    static std::shared_ptr<ZYRServiceManager> existingInstance();
    // What the next sharedInstance() is built with (tests, command-line options).
    static void setDefaultConfiguration(const Configuration& configuration);
    static Configuration defaultConfiguration();

    explicit ZYRServiceManager(const Configuration& configuration = defaultConfiguration());
    ~ZYRServiceManager() override;

    void setServiceType(unsigned type);
    unsigned serviceType() const { return serviceType_.load(); }
    unsigned forcedServiceType() const { return setServiceType_.load(); }

    void startListen();
    void stopListen();

    bool writeData(const fnd::Data& data) override;
    bool start() override;
    bool pause() override;
    bool resume() override;
    bool close() override;
    std::string description() const override;

    // True only when the active link took the bytes.
    bool sendCommandData(const fnd::Data& data);

    // Connection reports, on the main thread (queued there from a link
    // thread), for as long as the returned observation lasts: `connected`
    // true on success, false when broken.
    [[nodiscard]] fnd::Observation observeCommStatus(std::function<void(bool connected)> block);
    // A listener, held weakly (and kept alive through its call).
    [[nodiscard]] fnd::Observation observeCommStatus(const std::shared_ptr<ZYRCommStatusListener>& listener);
    // Ends every observation of the reports.
    void removeAllListener();

    void setCommandsDelegate(std::weak_ptr<ZYRCommandDelegate> delegate);
    std::shared_ptr<ZYRCommandDelegate> commandsDelegate() const;

    void setIsDownload(bool isDownload);
    bool isDownload() const { return isDownload_.load(); }

    void setVideoSink(std::weak_ptr<ZYRVideoSink> sink);
    std::shared_ptr<ZYRVideoSink> videoSink() const;

    void serviceDidReceiveEvent(ZYRBaseService& service, unsigned event) override;
    void serviceDidReadBuffer(ZYRBaseService& service, const std::uint8_t* buffer, int length,
                              const void* info) override;
    void serviceDidUpdateStatus(ZYRBaseService& service) override;
    void receiveFileData(const std::uint8_t* bytes, int length) override;

    void postConnectionSuccessedNotification();
    void postConnectionBrokenNotification();

    const std::shared_ptr<ZYRUdtService>& udtLiveVideoService() const { return udtLiveVideoService_; }
    const std::shared_ptr<ZYRUdtService>& udtCameraCommandService() const { return udtCameraCommandService_; }
    const std::shared_ptr<ZYRUsbService>& usbService() const { return usbService_; }
    const std::shared_ptr<ZYRUsbService>& usbVideoService() const { return usbVideoService_; }
    const std::shared_ptr<ZYRTcpService>& tcpService() const { return tcpService_; }
    const std::shared_ptr<ZYRMFIService>& mfiVideoService() const { return mfiVideoService_; }
    const std::shared_ptr<ZYRMFIService>& mfiControlService() const { return mfiControlService_; }

private:
    void setUp();
    ZYRBaseService* activeCommandLink() const;
    void videoSideServiceEvent();
    void videoSideConnected(ZYRBaseService& link);
    void videoSideLost();
    void routeVideo(const std::uint8_t* buffer, int length, bool downloadable);
    struct ReplayRecord {
        bool video;
        fnd::Data payload;
    };
    void parseReplay(std::vector<ReplayRecord>& records);

    void notifyCommStatus(bool connected);
    // Tells the commands delegate, before the loss is reported.
    void commandLinkClosed();

    // Serialises USB command bytes and the replay buffer; no listener is called under it.
    std::mutex mutex_;
    fnd::ObserverList<bool> mCommStatusListeners_;
    std::atomic<unsigned> setServiceType_{0};
    std::atomic<unsigned> serviceType_{0};
    std::atomic<bool> isDownload_{false};
    fnd::Data usbBuffer_;
    std::size_t readPosition_ = 0;

    std::shared_ptr<ZYRUdtService> udtLiveVideoService_;
    std::shared_ptr<ZYRUdtService> udtCameraCommandService_;
    std::shared_ptr<ZYRUsbService> usbService_;
    std::shared_ptr<ZYRUsbService> usbVideoService_;
    std::shared_ptr<ZYRTcpService> tcpService_;
    std::shared_ptr<ZYRMFIService> mfiVideoService_;
    std::shared_ptr<ZYRMFIService> mfiControlService_;

    mutable std::mutex delegateMutex_;
    std::weak_ptr<ZYRCommandDelegate> commandsDelegate_;
    std::weak_ptr<ZYRVideoSink> videoSink_;
    fnd::Observation backgroundToken_, foregroundToken_;
};
