/*
 * Keeps a folder of container files and runs at most one executing download into it. Listing puts
 * each file's local path in the pack's URL field, and removal acts on that path; a download reads
 * the same field as a remote address and takes its target from the pack name. Each start raises a
 * generation number that its callbacks capture, so late messages from an earlier download are
 * dropped. The delegate is held weakly and may be gone when a message is due.
 */
#include "app/upgrade/ZYRFirmwareManager.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "app/upgrade/ZYRUpgradeTransport.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/ThreadCheck.h"
#include "net/Download.h"
#include "net/Http.h"

namespace fs = std::filesystem;

// The constructor is private, which rules out make_shared. Shared ownership is needed because
// downloadFirmwarePack calls weak_from_this.
std::shared_ptr<ZYRFirmwareManager> ZYRFirmwareManager::create() {
    return std::shared_ptr<ZYRFirmwareManager>(new ZYRFirmwareManager());
}

ZYRFirmwareManager::~ZYRFirmwareManager() = default;

std::string ZYRFirmwareManager::applicationSupportPath() { return fnd::container::applicationSupportPath(); }

std::string ZYRFirmwareManager::firmwaresDirectory() {
    const std::string folder = fnd::files::join(applicationSupportPath(), kFirmwareDirectoryName);
    if (!fnd::files::isDirectory(folder)) fnd::files::createDirectories(folder);
    return folder;
}

bool ZYRFirmwareManager::isSafePackName(const std::string& name) {
    return fnd::files::isPlainFileName(name) && name.find('\\') == std::string::npos;
}

std::optional<std::string> ZYRFirmwareManager::firmwareFilePathOfPack(const ZYRFirmwarePack& pack) {
    // Tested before the join, so the download target and the file that downloadEnded may delete
    // are both direct children of the store folder.
    if (!isSafePackName(pack.firmwarePackName())) return std::nullopt;
    return fnd::files::join(firmwaresDirectory(), pack.firmwarePackName());
}

bool ZYRFirmwareManager::isDownloading() const { return mDownloadOperation && mDownloadOperation->isExecuting(); }

std::shared_ptr<ZYRFirmwarePack> ZYRFirmwareManager::firmwarePackFromConfig(const std::string&) {
    // The configuration's elements are all ignored, so the file is not read.
    return std::make_shared<ZYRFirmwarePack>();
}

std::vector<std::shared_ptr<ZYRFirmwarePack>> ZYRFirmwareManager::getFirmwarePacks() {
    std::vector<std::shared_ptr<ZYRFirmwarePack>> packs;
    const std::string folder = firmwaresDirectory();
    for (const auto& name : fnd::files::list(folder)) {
        const std::string path = fnd::files::join(folder, name);
        if (name == kFirmwareConfigFileName) {
            auto pack = firmwarePackFromConfig(path);
            // This pack keeps an empty name and URL, so removeFirmwarePack returns early on it and
            // getSplitedFirmwareList gives nullopt.
            pack->setPackState(ZYRFirmwarePack::kPackStateFromConfig);
            packs.push_back(std::move(pack));
            continue;
        }
        std::error_code ec;
        // symlink_status does not follow links, so a link to a regular file is skipped just like a
        // folder.
        if (!fs::is_regular_file(fs::symlink_status(path, ec))) continue;
        auto pack = std::make_shared<ZYRFirmwarePack>();
        pack->setFirmwarePackName(name);
        pack->setFirmwarePackURL(path);
        pack->setPackState(ZYRFirmwarePack::kPackStateStored);
        // A file that cannot be measured is still listed, with size 0. A size too large for 32
        // bits is capped, not wrapped: 5 GiB would otherwise show as 1 GiB.
        const std::uint64_t size = fnd::files::size(path).value_or(0);
        pack->setFirmwarePackSize(static_cast<std::uint32_t>(
            std::min<std::uint64_t>(size, std::numeric_limits<std::uint32_t>::max())));
        packs.push_back(std::move(pack));
    }
    return packs;
}

void ZYRFirmwareManager::removeFirmwarePack(const std::shared_ptr<ZYRFirmwarePack>& pack) {
    if (!pack || pack->firmwarePackURL().empty()) return;
    // Only a regular file (not a link) whose folder is the store folder itself.
    std::error_code ec;
    const fs::path path(pack->firmwarePackURL());
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) return;
    // Both folders are made canonical, so different spellings of the same place compare equal.
    // Only the parent is resolved, since resolving the whole path would follow a link in the
    // file's place. A bare file name has an empty parent, which stands for the current folder.
    const fs::path folder = fs::canonical(path.parent_path().empty() ? fs::path(".") : path.parent_path(), ec);
    if (ec) return;
    const fs::path store = fs::canonical(firmwaresDirectory(), ec);
    if (ec || folder != store) return;
    fs::remove(path, ec);
}

bool ZYRFirmwareManager::downloadFirmwarePack(const std::shared_ptr<ZYRFirmwarePack>& pack) {
    ZYR_ASSERT_MAIN_THREAD();
    // The refusals come before any state changes, so a rejected call leaves the current download,
    // its pack and its generation as they were.
    if (!pack || isDownloading()) return false;
    const auto path = firmwareFilePathOfPack(*pack);
    if (!path) return false;
    net::Request request;
    request.url = pack->firmwarePackURL();
    request.timeout = kDownloadTimeout;
    ZYRApplyUpgradeTransport(request);
    request.maxBodyBytes = std::numeric_limits<std::uint32_t>::max();
    // Weak, because this manager holds the download that receives these callbacks; a strong
    // pointer in them could keep both alive.
    std::weak_ptr<ZYRFirmwareManager> weak = weak_from_this();
    // A paused download left behind reports nothing once another has started.
    const std::uint64_t generation = ++downloadGeneration_;
    net::DownloadCallbacks callbacks;
    callbacks.progress = [weak, generation](double fraction) {
        auto self = weak.lock();
        if (!self || self->downloadGeneration_ != generation) return;
        if (auto delegate = self->delegate_.lock())
            delegate->firmwareManagerDidDownloadFirmwareWithProgress(*self, static_cast<float>(fraction));
    };
    callbacks.completion = [weak, generation](const std::optional<fnd::Error>& error) {
        auto self = weak.lock();
        if (self && self->downloadGeneration_ == generation) self->downloadEnded(error);
    };
    // The generation has already moved on, so a completion caused by this cancel is dropped and
    // not taken for the end of the new download.
    if (mDownloadOperation) mDownloadOperation->cancel();
    // Set before the start, because downloadEnded finds its pack here.
    downloadingFirmwarePack_ = pack;
    mDownloadOperation = net::download(std::move(request), *path, /*resume*/ true, std::move(callbacks));
    // Sent once the new operation is stored, so a delegate that pauses or cancels from inside this
    // message reaches the right download.
    if (auto delegate = delegate_.lock()) delegate->firmwareManagerDidDownloadFirmwareStarted(*this, pack);
    return true;
}

// Derives the path again from the pack's name, so that name must not change while the download
// runs.
void ZYRFirmwareManager::downloadEnded(const std::optional<fnd::Error>& error) {
    // The file is made when the download starts: one that got no byte (a
    // refused address, a failed handshake) is no container and is not kept.
    const auto path = downloadingFirmwarePack_ ? firmwareFilePathOfPack(*downloadingFirmwarePack_) : std::nullopt;
    // Runs before the delegate is looked up, so the cleanup happens without one too. A missing
    // file has no size and does not match 0; a partial file with bytes in it stays for a later
    // resume.
    if (error && path && fnd::files::size(*path) == std::uint64_t{0}) fnd::files::remove(*path);
    auto delegate = delegate_.lock();
    if (!delegate) return;
    if (!error)
        delegate->firmwareManagerDidDownloadFirmwareCompleted(*this, downloadingFirmwarePack_);
    else if (error->code == net::kErrorCancelled)
        delegate->firmwareManagerDidDownloadFirmwareCanceled(*this, downloadingFirmwarePack_);
    else
        delegate->firmwareManagerDidDownloadFirmwareWithError(*this, *error);
}

bool ZYRFirmwareManager::pauseDownloadFirmwarePack() {
    if (!isDownloading()) return false;
    mDownloadOperation->pause();
    return true;
}

bool ZYRFirmwareManager::cancelDownloadFirmwarePack() {
    // Wider than the test for pausing: a download that is not executing can still be cancelled if
    // it has neither finished nor been cancelled. The delegate hears of it through the completion
    // callback, not from this call.
    if (!mDownloadOperation || mDownloadOperation->isFinished() || mDownloadOperation->isCancelled()) return false;
    mDownloadOperation->cancel();
    return true;
}

bool ZYRFirmwareManager::checkLatestUpgradeWithError(fnd::Error*) const { return false; }
