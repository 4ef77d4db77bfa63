/*
 * Keeps one pool of raw frames as a ring inside a single file, with an info archive saying where
 * each frame lies. A batch enters through flushToFile, which makes room by dropping the oldest
 * frames, writes at the tail and then rewrites the archive, so the archive follows the file batch
 * by batch. Loading goes the other way: the archive is decoded, the file length is checked against
 * it, and frames are then read through a read-ahead cache. The head, tail and file size fields and
 * the frame list describe the same bytes and must change together.
 */
#include "video/VideoPoolWriterContext.h"

#include <algorithm>
#include <cerrno>

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/KeyedArchive.h"
#include "video/VideoPoolRecord.h"

std::string VideoPoolWriterContext::VideoCachePath() {
    return fnd::files::join(fnd::container::documentsPath(), "videoCache");
}

std::shared_ptr<VideoPoolWriterContext> VideoPoolWriterContext::initWithNewFile(const std::string& path,
                                                                               gl::ImagePtr thumbnail,
                                                                               std::uint32_t maxiumSize) {
    // The constructor is private, so make_shared cannot be used here.
    std::shared_ptr<VideoPoolWriterContext> ctx(new VideoPoolWriterContext());
    ctx->poolFilePath_ = path;
    ctx->thumbnail_ = std::move(thumbnail);
    ctx->maxiumFileSize_ = maxiumSize;
    return ctx;
}

// The division is done in integers, so the result is whole seconds: 100 frames at 30 fps give 3.0.
// A rate of 0 gives 0 instead of a division by zero.
double VideoPoolWriterContext::playbackDuration() const {
    if (playbackFps_ == 0) return 0;
    return double(std::int64_t(framelist_.size()) / playbackFps_);
}

// Drops the oldest frames until at least need bytes are free. Only the list changes; the bytes
// stay in the file until the tail runs over them.
bool VideoPoolWriterContext::freePoolHead(std::uint32_t need) {
    std::uint32_t freed = 0;
    while (!framelist_.empty()) {
        const _VideoPoolFrame f = framelist_.front();
        framelist_.pop_front();
        std::uint32_t counted = f.size;
        // The last frame before a wrap may reach past the maximum, and that part is no room the
        // ring can count on. With a maximum of 1000, a frame at 900 of size 150 counts as 100.
        if (std::uint64_t(f.offset) + f.size > maxiumFileSize_)
            counted = maxiumFileSize_ > f.offset ? maxiumFileSize_ - f.offset : 0;
        freed += counted;
        if (freed >= need) break;
    }
    if (!framelist_.empty()) {
        headOffset_ = framelist_.front().offset;
    } else {
        // With no frame left the ring starts over at offset 0, so no wrap or gap from the old
        // layout survives.
        headOffset_ = tailOffset_ = currentFileSize_ = 0;
    }
    return freed >= need;
}

// Makes sure len bytes fit at the tail without reaching the head. The comparisons are strict
// because a tail that met the head would look like a ring that has not wrapped.
bool VideoPoolWriterContext::allocPoolTail(std::uint32_t len) {
    const std::uint32_t head = headOffset_, tail = tailOffset_, max = maxiumFileSize_;
    if (head > tail) {
        const std::uint32_t gap = head - tail;
        if (gap > len) return true;
        // One byte more than the shortfall keeps the tail short of the head: a gap of 300 and a
        // len of 500 ask for 201 bytes.
        return freePoolHead(len + 1 - gap);
    }
    if (std::uint64_t(tail) + len < max) return true;
    // Not wrapped yet: the room is the rest of the file plus what lies before the head. With head
    // 300, tail 900 and maximum 1000 that is 400, so a len of 500 must free 101 bytes.
    const std::uint64_t available = std::uint64_t(head) + (max > tail ? max - tail : 0);
    if (available > len) return true;
    return freePoolHead(std::uint32_t(len + 1 - available));
}

// Reserves room for the whole batch first, then writes frame by frame. 0 also comes back when
// nothing was written: for missing arguments, a closed pool, a batch beyond 32 bits or one that
// finds no room.
int VideoPoolWriterContext::flushToFile(std::FILE* file, int count, const _VideoCacheFrame* frames) {
    if (!file || !frames || count <= 0 || fileClosed_) return 0;
    std::uint64_t need64 = 0;
    for (int i = 0; i < count; ++i)
        if (!frames[i].data.empty()) need64 += std::uint32_t(frames[i].size);
    if (need64 > 0xFFFFFFFFull) return 0;
    if (!allocPoolTail(std::uint32_t(need64))) return 0;
    // Falls back to EIO when the library left errno at 0, so a failure cannot be returned as
    // success.
    auto failure = [] { return errno != 0 ? errno : EIO; };
    // What the list said before this batch: a failed batch is taken back.
    const std::size_t listed = framelist_.size();
    // Taken after allocPoolTail, which may have moved or reset the offsets. The rollback returns
    // to this state and does not bring back frames dropped from the head.
    const std::uint32_t tail = tailOffset_, fileSize = currentFileSize_;
    errno = 0;
    if (std::fseek(file, long(tailOffset_), SEEK_SET) != 0) return failure();
    int error = 0;
    for (int i = 0; i < count && error == 0; ++i) {
        const _VideoCacheFrame& frame = frames[i];
        // The wrap is tested only between frames, so a frame is never split: one that starts at or
        // below the maximum is written whole, even past it, and the next one starts at 0.
        if (tailOffset_ > maxiumFileSize_) {
            tailOffset_ = 0;
            if (std::fseek(file, 0, SEEK_SET) != 0) error = failure();
        }
        if (error != 0 || frame.size == 0 || frame.data.empty()) continue;
        // Never reads beyond the frame's own buffer, even if its size field claims more.
        const std::uint32_t size = std::min<std::uint32_t>(std::uint32_t(frame.size), std::uint32_t(frame.data.size()));
        _VideoPoolFrame record{tailOffset_, size, frame.timeTag, 0};
        if (std::fwrite(frame.data.bytes(), 1, size, file) != size) {
            error = failure();
            continue;
        }
        framelist_.push_back(record);
        tailOffset_ += size;
        // A high-water mark, not the tail: after a wrap the tail is small again while the file
        // keeps its length. verifyContext compares this value with the real length.
        currentFileSize_ = std::max(currentFileSize_, tailOffset_);
    }
    // The stream buffers: a full disk may show only here.
    if (std::fflush(file) != 0 && error == 0) error = failure();
    if (error != 0) {
        framelist_.resize(std::min(framelist_.size(), listed));
        tailOffset_ = tail;
        currentFileSize_ = fileSize;
    }
    // Runs after a failed batch too, because allocPoolTail may have dropped frames whose bytes are
    // already overwritten, and the archive should stop listing them.
    flushFrameList();
    return error;
}

fnd::Dictionary VideoPoolWriterContext::encodeWithCoder() const {
    fnd::Dictionary d;
    d.set("work_mode", fnd::Value(std::int32_t(workmode_)));
    d.set("create_date", createDate_ ? *createDate_ : fnd::Date::now());
    // Values above the signed range turn negative here and are turned back on loading: 3000000000
    // is stored as -1294967296.
    d.set("maxium_file_size", fnd::Value(std::int32_t(maxiumFileSize_)));
    d.set("current_file_size", fnd::Value(std::int32_t(currentFileSize_)));
    d.set("head_offset", fnd::Value(std::int32_t(headOffset_)));
    d.set("tail_offset", fnd::Value(std::int32_t(tailOffset_)));
    d.set("playback_fps", fnd::Value(std::int32_t(playbackFps_)));
    d.set("resolution", fnd::Array{fnd::Value(frameResolution_.width), fnd::Value(frameResolution_.height)});
    if (thumbnail_) {
        fnd::Data png = gl::encodePNG(*thumbnail_);
        if (!png.empty()) d.set("thumbnail", std::move(png));
    }
    if (!framelist_.empty()) {
        // Fixed-size records packed in list order, oldest first, with no count: the reader derives
        // it from the length.
        fnd::Data list(framelist_.size() * _VideoPoolFrame::kWireSize);
        std::size_t at = 0;
        for (const auto& f : framelist_) {
            f.write(list.mutableBytes() + at);
            at += _VideoPoolFrame::kWireSize;
        }
        d.set("frame_list", std::move(list));
    }
    return d;
}

// Rebuilds the fields only. The path and the closed flag are not in the archive; LoadWithFile sets
// them.
std::shared_ptr<VideoPoolWriterContext> VideoPoolWriterContext::initWithCoder(const fnd::Dictionary& d) {
    std::shared_ptr<VideoPoolWriterContext> ctx(new VideoPoolWriterContext());
    // Unsigned fields travel as signed 32-bit numbers.
    auto u32 = [&](const char* key) { return std::uint32_t(std::int32_t(d[key].toInt())); };
    ctx->workmode_ = int(d["work_mode"].toInt());
    ctx->maxiumFileSize_ = u32("maxium_file_size");
    ctx->currentFileSize_ = u32("current_file_size");
    ctx->headOffset_ = u32("head_offset");
    ctx->tailOffset_ = u32("tail_offset");
    ctx->playbackFps_ = int(d["playback_fps"].toInt());
    const fnd::Value& list = d["frame_list"];
    if (list.isData() && list.data().size() >= _VideoPoolFrame::kWireSize) {
        const fnd::Data& bytes = list.data();
        // A trailing piece shorter than one record is ignored.
        const std::size_t n = bytes.size() / _VideoPoolFrame::kWireSize;
        for (std::size_t i = 0; i < n; ++i)
            ctx->framelist_.push_back(_VideoPoolFrame::read(bytes.bytes() + i * _VideoPoolFrame::kWireSize));
    }
    const fnd::Value& thumb = d["thumbnail"];
    if (thumb.isData()) {
        if (auto image = gl::decodePNG(thumb.data().view())) ctx->thumbnail_ = std::make_shared<gl::Image>(std::move(*image));
    }
    const fnd::Value& res = d["resolution"];
    VideoSize size{res[std::size_t(0)].toDouble(), res[std::size_t(1)].toDouble()};
    if (!res.isArray() || size.width == 0 || size.height == 0) size = {1280, 720};
    ctx->frameResolution_ = size;
    const fnd::Value& date = d["create_date"];
    if (date.isDate()) ctx->createDate_ = date.date();
    return ctx;
}

void VideoPoolWriterContext::flushFrameList() {
    const std::string folder = VideoCachePath();
    if (!fnd::files::isDirectory(folder)) fnd::files::createDirectories(folder);
    // With nothing to list, an archive already on disk stays as it is.
    if (framelist_.empty() || currentFileSize_ == 0) return;
    fnd::archive::writeFile(infoPath(), encodeWithCoder());
}

std::shared_ptr<VideoPoolWriterContext> VideoPoolWriterContext::LoadWithFile(const std::string& path) {
    const std::string info = path + ".info";
    if (!fnd::files::exists(info)) return nullptr;
    auto archive = fnd::archive::readFile(info);
    if (!archive) return nullptr;  // damaged or foreign: the pool does not load
    auto ctx = initWithCoder(*archive);
    ctx->poolFilePath_ = path;
    ctx->fileClosed_ = true;  // read only
    // An archive without a date takes it from the pool's file name, less folder and extension.
    if (!ctx->createDate_) {
        ctx->createDate_ =
            VideoPoolRecord::dateFromPoolName(fnd::files::deletingPathExtension(fnd::files::lastPathComponent(path)));
    }
    // Must come after the path is set, since the check opens the pool file.
    if (!ctx->verifyContext()) return nullptr;
    return ctx;
}

bool VideoPoolWriterContext::verifyContext() const {
    std::FILE* f = std::fopen(poolFilePath_.c_str(), "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(f) : -1;
    std::fclose(f);
    return length >= 0 && std::uint64_t(length) == currentFileSize_ && !framelist_.empty();
}

// Serves the frame from the cached stretch of the file and refills the cache on a miss. The second
// test is needed because feedFrameCache reports no failure: a file that does not open or a short
// read just leaves the frame outside the window.
const std::uint8_t* VideoPoolWriterContext::readFrameAt(std::uint32_t index, std::uint32_t* frameSize) {
    if (frameSize) *frameSize = 0;
    if (index >= framelist_.size()) return nullptr;
    const _VideoPoolFrame& f = framelist_[index];
    auto inside = [&] {
        return f.offset >= cachedOffsetInfile_ &&
               std::uint64_t(f.offset) + f.size <= std::uint64_t(cachedOffsetInfile_) + cachedSize_ &&
               !cachedFrameData_.empty();
    };
    if (!inside()) {
        feedFrameCache(index);
        if (!inside()) return nullptr;
    }
    if (frameSize) *frameSize = f.size;
    return cachedFrameData_.data() + (f.offset - cachedOffsetInfile_);
}

// Reads the wanted frame and as many following ones as fit, so that reading in order seldom opens
// the file. With a 262144-byte buffer and frames of 100000 bytes, one call loads two and the third
// starts the next fill. The index must be in range.
void VideoPoolWriterContext::feedFrameCache(std::uint32_t index) {
    const _VideoPoolFrame& first = framelist_[index];
    if (first.size > kMaxCachedFrame) return;
    std::FILE* file = std::fopen(poolFilePath_.c_str(), "rb");
    if (!file) return;
    if (cachedFrameData_.empty()) {
        cachedMenorySize_ = std::max(first.size, kMinReadCache);
        cachedFrameData_.assign(cachedMenorySize_, 0);
    } else if (first.size > cachedMenorySize_) {
        cachedMenorySize_ = first.size;
        cachedFrameData_.assign(cachedMenorySize_, 0);
    }
    // The window is emptied before anything is read, so after a failed seek or read the old bounds
    // cannot vouch for new or partial bytes.
    cachedSize_ = 0;
    cachedOffsetInfile_ = first.offset;
    if (std::fseek(file, long(first.offset), SEEK_SET) == 0) {
        for (std::uint32_t i = index; i < framelist_.size(); ++i) {
            const _VideoPoolFrame& f = framelist_[i];
            // Frames lie back to back until the ring wraps.
            if (f.offset < cachedOffsetInfile_ || f.offset != cachedOffsetInfile_ + cachedSize_) break;
            if (std::uint64_t(cachedSize_) + f.size > cachedMenorySize_) break;
            if (std::fread(cachedFrameData_.data() + cachedSize_, 1, f.size, file) != f.size) break;
            cachedSize_ += f.size;
        }
    }
    std::fclose(file);
}
