/*
 * Keeps the list of camera files already saved to the photo library and mirrors it in a property
 * list on disk. A file enters through updateFileMetaSaved or addFileMeta, and the whole file is
 * rewritten under the same lock that guards the list. A reload reads the file back, then asks the
 * library about the entries that have an asset URL and drops those it no longer has. Reloads start
 * on first use, when the application becomes active and when the library reports a change; the
 * updating flag keeps them from overlapping.
 */
#include "media/ZYRPlaybackFileMetaManager.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <mutex>

#include "dispatch/Dispatch.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/PropertyList.h"
#include "fnd/Singleton.h"
#include "photos/PhotoLibrary.h"

namespace {

constexpr std::size_t kMD5Length = 16;

std::string lowercasedExtension(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// ---- one file ---------------------------------------------------------------------------------

ZYRPlayBackFileMetaData::ZYRPlayBackFileMetaData(std::string filePath, std::uint64_t fileLength, const fnd::Data& md5)
    : filePath_(std::move(filePath)), fileLength_(fileLength), mediaType_(mediaTypeOfPath(filePath_)) {
    // A longer digest is cut to its first 16 bytes; a shorter one is ignored and md5_ keeps its
    // default 16 bytes.
    if (md5.size() >= kMD5Length) md5_ = md5.subdata(0, kMD5Length);
}

std::shared_ptr<ZYRPlayBackFileMetaData> ZYRPlayBackFileMetaData::metaDataWithFilePath(const std::string& filePath,
                                                                                    std::uint64_t fileLength,
                                                                                    const fnd::Data& md5) {
    return std::make_shared<ZYRPlayBackFileMetaData>(filePath, fileLength, md5);
}

bool ZYRPlayBackFileMetaData::hasMD5() const {
    return std::any_of(md5_.bytes(), md5_.bytes() + md5_.size(), [](std::uint8_t b) { return b != 0; });
}

// Only the last path component is examined, so a dot in a folder name does not count. "A/B.MOV"
// gives "mov" and so video; an unknown or absent extension counts as a photo.
std::uint32_t ZYRPlayBackFileMetaData::mediaTypeOfPath(const std::string& path) {
    const std::string ext = lowercasedExtension(fnd::files::pathExtension(fnd::files::lastPathComponent(path)));
    if (ext == "jpeg" || ext == "jpg") return MediaTypePhoto;
    if (ext == "mp4" || ext == "mov") return MediaTypeVideo;
    if (ext == "dng") return MediaTypeDNG;
    return MediaTypePhoto;
}

std::optional<ZYRPlayBackFileMetaData> ZYRPlayBackFileMetaData::initWithDictionary(const fnd::Dictionary& dictionary) {
    const std::string path = dictionary["filePath"].string();
    if (path.empty()) return std::nullopt;
    ZYRPlayBackFileMetaData meta;
    meta.filePath_ = path;
    meta.fileLength_ = dictionary["fileSize"].toUInt();
    const fnd::Value& md5 = dictionary["md5"];
    // Only a digest of exactly 16 bytes is taken over; anything else leaves the default, so the
    // size stays fixed.
    if (md5.isData() && md5.data().size() == kMD5Length) meta.md5_ = md5.data();
    meta.assetURL_ = dictionary["assetURL"].string();
    return meta;  // the media type stays 0, as the file does not keep it
}

// Writes the keys that initWithDictionary reads, so both must change together. The media type and
// file state are not stored, and an empty asset URL gets no key.
fnd::Dictionary ZYRPlayBackFileMetaData::toDictionary() const {
    fnd::Dictionary d;
    d.set("filePath", fnd::Value(filePath_));
    d.set("fileSize", fnd::Value(static_cast<unsigned long long>(fileLength_)));
    d.set("md5", fnd::Value(md5_));
    if (!assetURL_.empty()) d.set("assetURL", fnd::Value(assetURL_));
    return d;
}

void ZYRPlayBackFileMetaData::updateSaved() { ZYRPlaybackFileMetaManager::defaultManager()->updateFileMetaSaved(*this); }

std::string ZYRPlayBackFileMetaData::description() const {
    std::string hex = "<";
    char two[3];
    for (std::size_t i = 0; i < md5_.size(); ++i) {
        if (i && i % 4 == 0) hex += ' ';
        std::snprintf(two, sizeof two, "%02x", md5_[i]);
        hex += two;
    }
    hex += '>';
    return fnd::format("filePath:%@; fileLength: %llu; md5: %@; assetURL: %@;", filePath_,
                       static_cast<unsigned long long>(fileLength_), hex, assetURL_.empty() ? "(null)" : assetURL_);
}

// ---- the store --------------------------------------------------------------------------------

struct ZYRPlaybackFileMetaManager::Impl {
    // One lock for the list and the file.
    mutable std::mutex mutex;
    std::vector<ZYRPlayBackFileMetaData> metas;
    std::string path;
    // Set from the start of a reload until its album check has ended, not just while the file is
    // read.
    std::atomic<bool> updating{false};
    std::atomic<std::uint64_t> reloads{0};
    fnd::Observation activeToken, libraryToken;
};

std::shared_ptr<ZYRPlaybackFileMetaManager> ZYRPlaybackFileMetaManager::defaultManager() {
    return fnd::SingletonRegistry::instance().getWith<ZYRPlaybackFileMetaManager>([] {
        // The constructor is private, so std::make_shared cannot be used. Observing and loading
        // wait until the shared_ptr exists, because both call weak_from_this, which yields an
        // empty pointer inside the constructor.
        std::shared_ptr<ZYRPlaybackFileMetaManager> manager(new ZYRPlaybackFileMetaManager());
        manager->startObserving();
        manager->updateFileMetas();
        return manager;
    });
}

ZYRPlaybackFileMetaManager::ZYRPlaybackFileMetaManager() : impl_(std::make_unique<Impl>()) {
    impl_->path = fnd::files::join(fnd::container::documentsPath(), kFileName);
}

ZYRPlaybackFileMetaManager::~ZYRPlaybackFileMetaManager() = default;

void ZYRPlaybackFileMetaManager::startObserving() {
    // The handlers hold a weak pointer, so the observers stored in the manager do not keep it
    // alive.
    std::weak_ptr<ZYRPlaybackFileMetaManager> weak = weak_from_this();
    auto& center = fnd::NotificationCenter::defaultCenter();
    impl_->activeToken = center.addObserver(
        fnd::kApplicationDidBecomeActiveNotification,
        [weak](const fnd::Notification&) {
            if (auto self = weak.lock()) self->updateFileMetas();
        },
        fnd::Delivery::MainQueue);
    impl_->libraryToken = center.addObserver(
        photos::kLibraryChangedNotification,
        [weak](const fnd::Notification& note) {
            if (note.userInfo.empty()) return;
            if (auto self = weak.lock()) self->updateFileMetas();
        },
        fnd::Delivery::MainQueue);
}

bool ZYRPlaybackFileMetaManager::isFileExist(const ZYRPlayBackFileMetaData& meta) const {
    std::lock_guard lock(impl_->mutex);
    return std::find(impl_->metas.begin(), impl_->metas.end(), meta) != impl_->metas.end();
}

void ZYRPlaybackFileMetaManager::addFileMeta(const ZYRPlayBackFileMetaData& meta) {
    std::lock_guard lock(impl_->mutex);
    // The search and the insertion share one lock, so two threads cannot both add the same file.
    // When an equal entry exists, the new one's MD5 and asset URL are discarded.
    if (std::find(impl_->metas.begin(), impl_->metas.end(), meta) != impl_->metas.end()) return;
    impl_->metas.push_back(meta);
    saveFileMetasLocked();
}

void ZYRPlaybackFileMetaManager::updateFileMetaSaved(ZYRPlayBackFileMetaData& meta) {
    // An entry without a path would be written but dropped by initWithDictionary on the next load.
    if (meta.filePath().empty()) return;
    addFileMeta(meta);
    meta.setFileState(1);
}

void ZYRPlaybackFileMetaManager::updateFileMetas() {
    // exchange sets the flag and returns its old value in one step, so of two simultaneous callers
    // just one goes on.
    if (impl_->updating.exchange(true)) return;
    std::vector<ZYRPlayBackFileMetaData> copy;
    {
        std::lock_guard lock(impl_->mutex);
        std::vector<ZYRPlayBackFileMetaData> read;
        // A file that yields no array leaves read empty, and the list in memory is replaced by it
        // all the same.
        if (auto root = fnd::plist::readFile(impl_->path); root && root->isArray()) {
            for (const auto& entry : root->array()) {
                if (!entry.isDictionary()) continue;
                if (auto meta = ZYRPlayBackFileMetaData::initWithDictionary(entry.dictionary())) read.push_back(*meta);
            }
        }
        impl_->metas = std::move(read);
        copy = impl_->metas;
    }
    const bool anyAsset = std::any_of(copy.begin(), copy.end(), [](const auto& m) { return !m.assetURL().empty(); });
    // With no asset URL there is nothing to look up, so the reload ends here and must clear the
    // flag itself.
    if (!anyAsset) {
        impl_->reloads++;
        impl_->updating = false;
        return;
    }
    std::weak_ptr<ZYRPlaybackFileMetaManager> weak = weak_from_this();
    dispatch::globalQueue()->async([weak, library = photos::Library::shared(), copy = std::move(copy)]() mutable {
        if (auto self = weak.lock()) self->checkAlbum(library, std::move(copy));
    });
}

void ZYRPlaybackFileMetaManager::checkAlbum(const std::shared_ptr<photos::Library>& library,
                                            std::vector<ZYRPlayBackFileMetaData> metas) {
    // Shared with the completions, which may run after this function has returned and possibly on
    // several threads, hence its own mutex.
    struct Check {
        std::mutex mutex;
        std::vector<ZYRPlayBackFileMetaData> gone;
    };
    auto check = std::make_shared<Check>();
    dispatch::Group group;
    for (const auto& meta : metas) {
        if (meta.assetURL().empty()) continue;
        // Each enter is paired with the leave in the completion; the notify block below runs once
        // all lookups have answered.
        group.enter();
        library->assetForURL(meta.assetURL(), [check, meta, group](const std::optional<photos::Asset>& asset,
                                                                   const fnd::OptionalError& error) mutable {
            // A failed lookup keeps the entry; only an answer without an asset drops it.
            if (!asset && !error) {
                std::lock_guard lock(check->mutex);
                check->gone.push_back(meta);
            }
            group.leave();
        });
    }
    std::weak_ptr<ZYRPlaybackFileMetaManager> weak = weak_from_this();
    group.notify(dispatch::globalQueue(), [weak, check] {
        auto self = weak.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->impl_->mutex);
            std::lock_guard goneLock(check->mutex);
            // Erases from the current list instead of putting back the checked copy, so files
            // added during the lookups survive. With A, B and C checked, B gone and D added
            // meanwhile, A, C and D remain.
            std::erase_if(self->impl_->metas, [&](const ZYRPlayBackFileMetaData& m) {
                return std::find(check->gone.begin(), check->gone.end(), m) != check->gone.end();
            });
            self->saveFileMetasLocked();
        }
        // The count rises before the flag drops, so whoever sees isUpdating turn false already
        // finds this reload counted.
        self->impl_->reloads++;
        self->impl_->updating = false;
    });
}

// The caller must hold the mutex; it is not recursive, so locking it here again would deadlock. A
// failed write is only logged, and the list in memory stays as it is.
void ZYRPlaybackFileMetaManager::saveFileMetasLocked() const {
    fnd::Array entries;
    entries.reserve(impl_->metas.size());
    for (const auto& meta : impl_->metas) entries.emplace_back(meta.toDictionary());
    if (!fnd::plist::writeFile(impl_->path, fnd::Value(std::move(entries)))) {
        fnd::consoleLog("media download: writing %@ failed", impl_->path);
    }
}

std::vector<ZYRPlayBackFileMetaData> ZYRPlaybackFileMetaManager::downloadFileMetas() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->metas;
}

bool ZYRPlaybackFileMetaManager::isUpdating() const { return impl_->updating; }
std::string ZYRPlaybackFileMetaManager::filePath() const { return impl_->path; }
std::uint64_t ZYRPlaybackFileMetaManager::reloadCount() const { return impl_->reloads; }
