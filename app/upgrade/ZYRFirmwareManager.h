#pragma once
// The local firmware store: "FirmwareCache/" in Application Support. Lists
// its containers, downloads one (resumable, over verified https only: see
// ZYRUpgradeTransport.h), pauses, cancels and deletes; a download that ends
// with an error before its first byte leaves no file. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/upgrade/ZYRFirmwarePack.h"
#include "fnd/Error.h"

namespace net {
class Download;
}

class ZYRFirmwareManager;

// Download messages of the store; all optional; on the main queue.
class ZYRFirmwareManagerDelegate {
public:
    virtual ~ZYRFirmwareManagerDelegate() = default;
    virtual void firmwareManagerDidDownloadFirmwareStarted(ZYRFirmwareManager&, const std::shared_ptr<ZYRFirmwarePack>&) {}
    virtual void firmwareManagerDidDownloadFirmwareWithProgress(ZYRFirmwareManager&, float /*fraction*/) {}
    virtual void firmwareManagerDidDownloadFirmwareCompleted(ZYRFirmwareManager&, const std::shared_ptr<ZYRFirmwarePack>&) {}
    // The download ended with -999 (cancelled).
    virtual void firmwareManagerDidDownloadFirmwareCanceled(ZYRFirmwareManager&, const std::shared_ptr<ZYRFirmwarePack>&) {}
    virtual void firmwareManagerDidDownloadFirmwareWithError(ZYRFirmwareManager&, const fnd::Error&) {}
};

class ZYRFirmwareManager : public std::enable_shared_from_this<ZYRFirmwareManager> {
public:
    static constexpr const char* kFirmwareDirectoryName = "FirmwareCache";
    static constexpr const char* kFirmwareConfigFileName = "firmwareConfig.dat";
    static constexpr double kDownloadTimeout = 30;

    static std::shared_ptr<ZYRFirmwareManager> create();
    ~ZYRFirmwareManager();

    std::weak_ptr<ZYRFirmwareManagerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ZYRFirmwareManagerDelegate> delegate) { delegate_ = std::move(delegate); }
    // The pack last given to downloadFirmwarePack.
    const std::shared_ptr<ZYRFirmwarePack>& downloadingFirmwarePack() const { return downloadingFirmwarePack_; }
    // A download is executing.
    bool isDownloading() const;

    // Every file of the store: the configuration file as an empty pack
    // (state 0), every other regular file as a container (state 2).
    std::vector<std::shared_ptr<ZYRFirmwarePack>> getFirmwarePacks();
    // Deletes the pack's file when it is a regular file inside the store folder.
    void removeFirmwarePack(const std::shared_ptr<ZYRFirmwarePack>& pack);
    // NO when the pack is null, its name unsafe, or a download is executing.
    bool downloadFirmwarePack(const std::shared_ptr<ZYRFirmwarePack>& pack);
    bool pauseDownloadFirmwarePack();
    bool cancelDownloadFirmwarePack();
    // The configuration file's pack: empty (its content is not read).
    std::shared_ptr<ZYRFirmwarePack> firmwarePackFromConfig(const std::string& path);

    // The store folder joined with the pack's name; nullopt without a name or
    // with one that would leave the folder.
    static std::optional<std::string> firmwareFilePathOfPack(const ZYRFirmwarePack& pack);
    // The store folder, created when missing.
    static std::string firmwaresDirectory();
    static std::string applicationSupportPath();
    // A name that stays inside the store folder: not empty, no "/", "\", ".." or NUL.
    static bool isSafePackName(const std::string& name);

    // Kept for the model; they do nothing or answer nothing.
    bool checkLatestUpgradeWithError(fnd::Error* error) const;
    std::shared_ptr<ZYRFirmwarePack> getLatestUpgradeInfo() const { return nullptr; }
    static std::optional<std::string> tempDirectory() { return std::nullopt; }
    bool isFirmwareDownloaded() const { return false; }
    void downloadFirmwareWithURL(const std::string&) {}

private:
    ZYRFirmwareManager() = default;
    void downloadEnded(const std::optional<fnd::Error>& error);

    std::weak_ptr<ZYRFirmwareManagerDelegate> delegate_;
    std::shared_ptr<ZYRFirmwarePack> downloadingFirmwarePack_;
    std::shared_ptr<net::Download> mDownloadOperation;
    std::uint64_t downloadGeneration_ = 0;
};
