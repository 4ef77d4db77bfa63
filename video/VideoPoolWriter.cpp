/*
 * Stores recorded frames in pool files, one current pool at a time, and keeps the finished pools
 * within a total size. Beginning, filling and ending a pool do their main work on one queue, which
 * keeps them in order. Ending a pool that has frames adds a record and rewrites poolInfo;
 * synchronizedDiskFree deletes records from the front of the list to make room, and
 * convertVideoPoolFile replaces a pool with a movie in the album. lock_ guards the list, its index
 * by name, the size sum and the current context, and is recursive because methods holding it call
 * each other.
 */
#include "video/VideoPoolWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ZYRMidware/ZYRDispatch.h"
#include "dispatch/Dispatch.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Format.h"
#include "fnd/Files.h"
#include "fnd/KeyedArchive.h"
#include "fnd/Singleton.h"
#include "video/VideoPoolConverter.h"

namespace {
// The list file has no "cache" extension, so cleanPoolFolder passes it over.
const char* const kPoolInfoName = "poolInfo";
const char* const kPoolExtension = "cache";

std::string poolFolder() { return VideoPoolWriterContext::VideoCachePath(); }
void ensurePoolFolder() {
    if (!fnd::files::isDirectory(poolFolder())) fnd::files::createDirectories(poolFolder());
}

// A name from outside, fit for one console line: escaped, cut at 200 bytes.
std::string printablePoolName(const std::string& name) {
    // The cut is made before the escaping, so the printed text can be longer than 200 bytes.
    constexpr std::size_t kShown = 200;
    return fnd::printable(std::string_view(name).substr(0, kShown)) + (name.size() > kShown ? "..." : "");
}
}  // namespace

std::shared_ptr<VideoPoolWriter> VideoPoolWriter::instance() { return fnd::singleton<VideoPoolWriter>(); }

VideoPoolWriter::VideoPoolWriter()
    : queue_(ZYRDispatch::sharedInstance()->getDispatchQueueWithName(ZYRDispatch::queueNameForClass("VideoPoolWriter"))) {
    // The order matters: cleanPoolFolder deletes the pools that are not in the index, so the list
    // must be loaded first, and pruning needs the size sum that loading builds.
    loadPoolFileArray();
    cleanPoolFolder();
    synchronizedDiskFree();
}

dispatch::QueuePtr VideoPoolWriter::queue() const { return queue_; }

void VideoPoolWriter::loadPoolFileArray() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    ensurePoolFolder();
    poolFileArray_.clear();
    poolFileDic_.clear();
    totlePoolSize_ = 0;
    const std::string path = fnd::files::join(poolFolder(), kPoolInfoName);
    if (fnd::files::exists(path)) {
        // An unreadable list starts empty.
        if (auto root = fnd::archive::readFile(path)) {
            const fnd::Value& list = (*root)["root"];
            // A root that is not an array leaves the list empty, while a bad entry costs only
            // itself.
            if (list.isArray()) {
                for (const auto& item : list.array()) {
                    if (!item.isDictionary()) continue;
                    auto record = VideoPoolRecord::decode(item.dictionary());
                    // The list is a file anyone may write: a name that is not a
                    // plain file of the pool folder would make pruning delete
                    // something else.
                    if (!VideoPoolRecord::isPlainPoolName(record->poolFileName)) {
                        fnd::consoleLog("poolInfo: skipped the pool \"%@\": not a file name inside the pool folder",
                                        printablePoolName(record->poolFileName));
                        continue;
                    }
                    poolFileArray_.push_back(std::move(record));
                }
            }
        }
    }
    // Index and sum are derived from the array; whoever changes one of the three later must change
    // all of them, as addVideoPoolRecord and popVideoPoolRecordByName do.
    for (const auto& r : poolFileArray_) {
        poolFileDic_[fnd::files::lastPathComponent(r->poolFileName)] = r;
        totlePoolSize_ += r->fileSize;
    }
}

// Meant for the start, before a pool is begun: the current pool has no record until it ends, so
// its file would count as unlisted and be deleted.
void VideoPoolWriter::cleanPoolFolder() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    std::vector<std::string> deleted;
    for (const auto& name : fnd::files::list(poolFolder())) {
        if (fnd::files::pathExtension(name) != kPoolExtension) continue;
        if (poolFileDic_.count(name)) continue;
        fnd::files::remove(fnd::files::join(poolFolder(), name));
        fnd::files::remove(fnd::files::join(poolFolder(), name + ".info"));
        deleted.push_back(name);
    }
    if (deleted.empty()) return;
    // Recorded flights go: the user may want to know which, and why.
    const std::string list = fnd::files::join(poolFolder(), kPoolInfoName);
    // The list is looked at again because loadPoolFileArray ends with an empty list both for a
    // missing and for a damaged file.
    const char* why = !fnd::files::exists(list)           ? "poolInfo is missing"
                      : !fnd::archive::readFile(list)     ? "poolInfo is damaged"
                                                          : "poolInfo does not list them";
    std::string names;
    for (const auto& name : deleted) names += (names.empty() ? "" : ", ") + printablePoolName(name);
    fnd::consoleLog("VideoPoolWriter: deleted %@ pool(s) (%@): %@", std::to_string(deleted.size()), why, names);
}

void VideoPoolWriter::deletePoolFiles(const std::string& path) {
    fnd::files::remove(path);
    fnd::files::remove(path + ".info");
}

// Changes memory only; the caller holds lock_, deletes the files and saves the list. Returns false
// for an unknown name. A full path works too, since only its last component is looked up.
bool VideoPoolWriter::popVideoPoolRecordByName(const std::string& name) {
    const std::string key = fnd::files::lastPathComponent(name);
    auto it = poolFileDic_.find(key);
    if (it == poolFileDic_.end()) return false;
    // This copy keeps the record alive after the index entry is erased, for the array search and
    // the size below.
    const VideoPoolRecordPtr record = it->second;
    poolFileDic_.erase(it);
    poolFileArray_.erase(std::remove(poolFileArray_.begin(), poolFileArray_.end(), record), poolFileArray_.end());
    // The sum is unsigned, so it stops at 0 instead of wrapping: a sum of 100 less a record of 150
    // gives 0.
    totlePoolSize_ = record->fileSize > totlePoolSize_ ? 0 : totlePoolSize_ - record->fileSize;
    return true;
}

// The caller holds lock_ and saves the list afterwards.
void VideoPoolWriter::addVideoPoolRecord(const VideoPoolRecordPtr& record) {
    totlePoolSize_ += record->fileSize;
    poolFileArray_.push_back(record);
    poolFileDic_[fnd::files::lastPathComponent(record->poolFileName)] = record;
}

// Rewrites the whole list from the array. Callers hold lock_, so the file matches one state of it.
void VideoPoolWriter::savePoolFileArray() {
    ensurePoolFolder();
    fnd::Array list;
    for (const auto& r : poolFileArray_) list.push_back(r->encode());
    fnd::archive::writeFile(fnd::files::join(poolFolder(), kPoolInfoName), fnd::Dictionary{{"root", std::move(list)}});
}

// Deletes finished pools from the front of the list, where the earliest ended stand, until the sum
// with the current pool is below the limit. With a limit of 1000, records of 400, 300 and 200 and
// a current pool of 150, the total of 1050 drops the 400 and stops at 650. The current pool counts
// but has no record, so it is not deleted here.
void VideoPoolWriter::synchronizedDiskFree() {
    VideoPoolWriterContextPtr current = currentContext();
    const std::uint64_t cur = current ? current->currentFileSize() : 0;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (totlePoolSize_ + cur < poolFileMaxSize_) return;
    // The loop walks a copy because popVideoPoolRecordByName erases from the array itself.
    const auto copy = poolFileArray_;
    bool dropped = false;
    for (const auto& record : copy) {
        if (totlePoolSize_ + cur < poolFileMaxSize_) break;
        // A pool under conversion is still being read, so it stays, even if the total then remains
        // over the limit.
        if (record->onConvert) continue;
        deletePoolFiles(fnd::files::join(poolFolder(), record->poolFileName));
        // The call stands before the "||" so that it runs for each deleted pool; the other way
        // round it would be skipped after the first success.
        dropped = popVideoPoolRecordByName(record->poolFileName) || dropped;
    }
    // Keep the list file true to the folder.
    if (dropped) savePoolFileArray();
}

// The caller holds lock_. A second pool begun in the same second gets "_1" before the extension,
// the next one "_2".
std::string VideoPoolWriter::uniquePoolName(fnd::Date date) {
    const std::string stamp = VideoPoolRecord::stringFromDate(date);
    std::string name = stamp + "." + kPoolExtension;
    // Pools begun within one second get a counter so none overwrites another.
    for (int n = 1; reservedNames_.count(name) || poolFileDic_.count(name) ||
                    fnd::files::exists(fnd::files::join(poolFolder(), name));
         ++n)
        name = stamp + "_" + std::to_string(n) + "." + kPoolExtension;
    // The file appears only later, so the reservation keeps the name taken meanwhile.
    // endCurrentOnQueue gives it back.
    reservedNames_.insert(name);
    return name;
}

// The name is fixed at the call and the context is made later on the queue, after the end of the
// previous pool posted here. One date serves both name and context, so they agree.
void VideoPoolWriter::beginVideoPoolWithThumbnail(gl::ImagePtr thumbnail) {
    const fnd::Date date = fnd::Date::now();
    std::string path;
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        ensurePoolFolder();
        path = fnd::files::join(poolFolder(), uniquePoolName(date));
    }
    endVideoPool();
    std::weak_ptr<VideoPoolWriter> weakSelf = weak_from_this();
    queue_->async([weakSelf, path, thumbnail, date] {
        auto self = weakSelf.lock();
        if (!self) return;
        std::lock_guard<std::recursive_mutex> lock(self->lock_);
        // Size limit, rate and resolution are read when the queue gets here; later changes through
        // the setters apply to the next pool.
        auto ctx = VideoPoolWriterContext::initWithNewFile(path, thumbnail, self->singlePoolFileMaxSize_);
        ctx->setCreateDate(date);
        ctx->setPlaybackFps(self->playbackFps_);
        ctx->setFrameResolution(self->resolution_);
        self->currentCtx_ = ctx;
    });
}

void VideoPoolWriter::clipVideoPoolWithThumbnail(gl::ImagePtr thumbnail) {
    // Starts a new pool only when one is running; the running one is ended by the call below.
    if (!currentContext()) return;
    beginVideoPoolWithThumbnail(std::move(thumbnail));
}

// Runs on the queue, either posted by endVideoPool or called directly by a write that failed.
// Without a current pool it does nothing, so ending twice does no harm.
void VideoPoolWriter::endCurrentOnQueue() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!currentCtx_) return;
    currentCtx_->closeFile();
    const std::string name = fnd::files::lastPathComponent(currentCtx_->poolFilePath());
    if (currentCtx_->frameCount() == 0 || currentCtx_->currentFileSize() == 0) {
        // Nothing reached the disk (no frame, or every write failed): no
        // record of an empty pool that would never load.
        deletePoolFiles(currentCtx_->poolFilePath());
        reservedNames_.erase(name);
        currentCtx_.reset();
        return;
    }
    auto record = std::make_shared<VideoPoolRecord>();
    record->poolFileName = name;
    record->fileSize = currentCtx_->currentFileSize();
    // Taken from the name, the same way decode fills in a date that is not stored.
    record->createDate = VideoPoolRecord::dateFromPoolName(fnd::files::deletingPathExtension(name));
    addVideoPoolRecord(record);
    savePoolFileArray();
    // Released only after the record is in the index, so uniquePoolName finds the name in one
    // place or the other.
    reservedNames_.erase(name);
    currentCtx_.reset();
}

void VideoPoolWriter::endVideoPool() {
    // A pool begun but not yet created on the queue still ends in order,
    // because beginning and ending both run on the queue.
    std::weak_ptr<VideoPoolWriter> weakSelf = weak_from_this();
    queue_->async([weakSelf] {
        if (auto self = weakSelf.lock()) self->endCurrentOnQueue();
    });
}

// The checks run on the caller's thread and the writing on the queue. A batch is dropped when
// there is no pool, and also when a check below ends the pool.
void VideoPoolWriter::writeAsync(std::vector<_VideoCacheFrame>&& frames) {
    std::vector<_VideoCacheFrame> batch = std::move(frames);
    VideoPoolWriterContextPtr current = currentContext();
    if (!current || batch.empty()) return;
    if (getFreeDiskspace() <= kMinFreeDiskspace) {
        endVideoPool();
        return;
    }
    synchronizedDiskFree();
    // Still over the limit after pruning means that what is left cannot be deleted, being under
    // conversion or the current pool itself. A total exactly at the limit may go on.
    if (totlePoolSize() + current->currentFileSize() > poolFileMaxSize_) {
        endVideoPool();
        return;
    }
    // The "r+b" mode used on the queue opens only a file that exists, so an empty one is made
    // first.
    if (!fnd::files::exists(current->poolFilePath())) {
        std::FILE* f = std::fopen(current->poolFilePath().c_str(), "wb");
        if (!f) {
            fnd::consoleLog("VideoPoolWriter: cannot create the pool %@ (%@)",
                            fnd::files::lastPathComponent(current->poolFilePath()), std::string(std::strerror(errno)));
            endVideoPool();
            return;
        }
        std::fclose(f);
    }
    auto shared = std::make_shared<std::vector<_VideoCacheFrame>>(std::move(batch));
    std::weak_ptr<VideoPoolWriter> weakSelf = weak_from_this();
    queue_->async([weakSelf, shared] {
        auto self = weakSelf.lock();
        if (!self) return;
        // Asked again rather than captured: an earlier job may have ended or replaced the pool,
        // and the batch goes to whichever is current now.
        VideoPoolWriterContextPtr ctx = self->currentContext();
        if (!ctx) return;
        int error = 0;
        // Opening with "wb" here would empty the file and lose the frames of earlier batches.
        if (std::FILE* f = std::fopen(ctx->poolFilePath().c_str(), "r+b")) {
            error = ctx->flushToFile(f, int(shared->size()), shared->data());
            // fclose writes out buffered bytes, so a full disk may show only here. EIO stands in
            // when errno gives no reason.
            if (std::fclose(f) != 0 && error == 0) error = errno != 0 ? errno : EIO;
        } else {
            error = errno != 0 ? errno : EIO;
        }
        if (error == 0) return;
        // The file keeps only what the list describes, so the pool still loads.
        (void)::truncate(ctx->poolFilePath().c_str(), off_t(ctx->currentFileSize()));
        // One line per pool: the pool ends here, so later batches do not fail
        // again unseen.
        fnd::consoleLog("VideoPoolWriter: writing the pool %@ failed (%@); the pool ends there",
                        fnd::files::lastPathComponent(ctx->poolFilePath()), std::string(std::strerror(error)));
        // Called directly, as this already runs on the queue. Posting the end instead would let
        // batches already waiting write to the failed pool first.
        self->endCurrentOnQueue();
    });
}

std::vector<VideoPoolWriterContextPtr> VideoPoolWriter::getVideoPools() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    std::vector<VideoPoolWriterContextPtr> pools;
    // A pool that fails to load is left out of the result, but its record stays in the list.
    for (const auto& r : poolFileArray_)
        if (auto ctx = VideoPoolWriterContext::LoadWithFile(fnd::files::join(poolFolder(), r->poolFileName)))
            pools.push_back(ctx);
    return pools;
}

// Returns null for an unknown name or a pool that does not load. The writer keeps no reference to
// the converter, so the caller has to hold the returned one while it works.
std::shared_ptr<VideoPoolConverter> VideoPoolWriter::convertVideoPoolFile(const std::string& name, ProgressBlock block) {
    VideoPoolRecordPtr record;
    VideoPoolWriterContextPtr ctx;
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        auto it = poolFileDic_.find(fnd::files::lastPathComponent(name));
        if (it == poolFileDic_.end()) return nullptr;
        record = it->second;
        ctx = VideoPoolWriterContext::LoadWithFile(fnd::files::join(poolFolder(), record->poolFileName));
        if (!ctx) return nullptr;
        // Set under the same lock as the lookup, so pruning cannot delete the pool in between.
        record->onConvert = true;
    }
    auto converter = VideoPoolConverter::initWithPool(ctx);
    if (!converter) {
        record->onConvert = false;
        return nullptr;
    }
    std::weak_ptr<VideoPoolWriter> weakSelf = weak_from_this();
    const std::string poolName = record->poolFileName;
    converter->startWithBlock([weakSelf, record, poolName, block](std::int32_t state, float progress,
                                                                   const fnd::OptionalError& error,
                                                                   const std::string& result) {
        if (auto self = weakSelf.lock()) {
            // On completion the record goes away altogether, so only a failure has to clear
            // onConvert and make the pool prunable again.
            if (state == 2) {
                self->deletePoolFiles(fnd::files::join(poolFolder(), poolName));
                std::lock_guard<std::recursive_mutex> lock(self->lock_);
                self->popVideoPoolRecordByName(poolName);
                self->savePoolFileArray();
            } else if (state == 1) {
                std::lock_guard<std::recursive_mutex> lock(self->lock_);
                record->onConvert = false;
            }
        }
        // Runs after lock_ is released and the list is up to date, so the caller's block sees the
        // converted pool gone.
        if (block) block(state, progress, error, result);
    });
    return converter;
}

void VideoPoolWriter::removeVideoPoolFile(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    const std::string key = fnd::files::lastPathComponent(name);
    // Files are deleted only for a listed name; an unknown one touches nothing on disk.
    if (!popVideoPoolRecordByName(key)) return;
    const std::string path = fnd::files::join(poolFolder(), key);
    // An empty key would make the path the pool folder itself.
    if (!key.empty() && path != poolFolder()) deletePoolFiles(path);
    // The list file follows at once, so a restart does not list it again.
    savePoolFileArray();
}

std::uint64_t VideoPoolWriter::getFreeDiskspace() const {
    std::function<std::uint64_t()> provider;
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        provider = freeSpaceProvider_;
    }
    // The provider is called outside the lock, from a copy, so it may use the writer freely.
    if (provider) return provider();
    // Free space that cannot be read counts as 0, which makes writeAsync end the pool.
    return fnd::files::freeSpace(fnd::container::documentsPath()).value_or(0);
}

void VideoPoolWriter::setPlaybackFps(int fps) {
    // Rates outside 1 to 100 are ignored and the old one stays.
    if (fps < 1 || fps > 100) return;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    playbackFps_ = fps;
}

void VideoPoolWriter::setResolution(VideoSize size) {
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(size.width > 0 && size.height > 0)) return;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    resolution_ = size;
}

int VideoPoolWriter::playbackFps() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return playbackFps_;
}

VideoSize VideoPoolWriter::resolution() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return resolution_;
}

// Returns copies, so the caller can read them without lock_ while the list changes.
std::vector<VideoPoolRecord> VideoPoolWriter::records() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    std::vector<VideoPoolRecord> out;
    for (const auto& r : poolFileArray_) out.push_back(*r);
    return out;
}

std::uint64_t VideoPoolWriter::totlePoolSize() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return totlePoolSize_;
}

// The shared pointer keeps the context alive for the caller even if the queue ends the pool
// meanwhile.
VideoPoolWriterContextPtr VideoPoolWriter::currentContext() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return currentCtx_;
}

// Nothing is deleted here; the new limit counts from the next synchronizedDiskFree or writeAsync.
void VideoPoolWriter::setPoolFileMaxSize(std::uint64_t size) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    poolFileMaxSize_ = size;
}

// Handed to a context at its creation, so the running pool keeps its old limit.
void VideoPoolWriter::setSinglePoolFileMaxSize(std::uint32_t size) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    singlePoolFileMaxSize_ = size;
}

void VideoPoolWriter::setFreeDiskspaceProviderForTesting(std::function<std::uint64_t()> provider) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    freeSpaceProvider_ = std::move(provider);
}
