#include "tools/emulator/protocol/EmulatorPlayback.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "crypto/Md5.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "protocol/commands/ZYRCommonRecords.h"
#include "protocol/frame/PackFrame.h"
#include "tools/emulator/protocol/EmulatorCamera.h"
#include "tools/emulator/src/EmulatorDevice.h"

namespace emulator {

const char* const kPlaybackHelp =
    "  download-mode-delay S|never  how long the camera takes to report download mode (default 0.5 s)\n"
    "  dl-drop N           the next N file pieces are not sent; dl-repeat N  the next N are sent twice\n"
    "  dl-reorder          the next two pieces swap; dl-stall S  no pieces for S seconds\n"
    "  dl-corrupt          the next file's bytes with one byte changed (its MD5 the true one)\n"
    "  dl-zero-md5 [on|off]  announce all-zero MD5s; dl-reannounce  announce the current file again\n"
    "  dl-rate KBPS|off    pieces at KBPS kilobytes a second, or as fast as the link takes (default)\n"
    "  playback-busy S     the playback push's busy byte for S seconds\n";

namespace {

constexpr std::uint8_t kPbCameraType = 1;
constexpr std::uint8_t kPbAppType = 2;
constexpr std::uint8_t kPbCommonSet = 0, kPbCameraSet = 2;
constexpr std::uint8_t kPbFileSend = 34, kPbFileAnnounce = 35, kPbFileData = 36, kPbFileResend = 37;
constexpr std::uint8_t kPbVirtualButton = 5, kPbPlaybackPush = 130;
constexpr std::uint8_t kPbButtonDownload = 18;

constexpr std::uint32_t kPbWordNext = 1u << 21, kPbWordPrevious = 1u << 22;
constexpr std::uint32_t kPbWordZoomIn = 1u << 26, kPbWordZoomOut = 1u << 25;
constexpr std::uint32_t kPbWordScale = 1u << 30, kPbWordCentre = 1u << 31;
constexpr std::uint32_t kPbWordGrid = 1u << 27, kPbWordPageUp = 1u << 20, kPbWordPageDown = 1u << 19;
constexpr std::uint32_t kPbWordEditOrDelete = 1u << 18, kPbWordBack = 1u << 16;
constexpr std::uint32_t kPbWordSelect = 1u << 29, kPbWordOpen = 1u << 28;
constexpr std::uint32_t kPbWordPlayOrDelete = 1u << 17, kPbWordSeek = 1u << 13, kPbWordLeaveVideo = 1u << 24;
constexpr std::uint16_t kPbSelectNone = 252, kPbSelectAll = 253, kPbSelectPageNone = 254, kPbSelectPage = 255;

constexpr std::uint8_t kPbModeSingle = 0, kPbModeZoomed = 1, kPbModePlaying = 2, kPbModePaused = 3, kPbModeSelecting = 4,
                       kPbModeGrid = 5;
constexpr std::uint16_t kPbZoomMin = 100, kPbZoomMax = 300, kPbZoomStep = 100;
constexpr std::uint16_t kPbVideoFileType = 2;
constexpr std::uint8_t kPbBusy = 2;
constexpr std::uint32_t kPbCentreUnit = 20;

fnd::Micros playbackAfter(fnd::Micros t, double seconds) { return t + fnd::secondsToMicros(seconds); }

// The centre kept so that the 16:9 window at `zoom` stays inside the photo.
std::pair<std::uint32_t, std::uint32_t> playbackKeptCentre(int width, int height, std::uint16_t zoom, double x, double y) {
    if (width <= 0 || height <= 0) return {0, 0};
    const double w = width, h = height, s = zoom * 0.01;
    const double halfH = (h / s) * 0.5;
    y = std::min(std::max(y, halfH), h - halfH);
    const double aspect = (w / h) * 0.5625;
    if (1 / aspect >= s) {
        x = w * 0.5;
    } else {
        const double halfW = ((w / s) * 0.5) / aspect;
        x = std::min(std::max(x, halfW), w - halfW);
    }
    return {static_cast<std::uint32_t>(std::max(0.0, x)), static_cast<std::uint32_t>(std::max(0.0, y))};
}

std::uint16_t playbackU16(std::size_t n) { return static_cast<std::uint16_t>(std::min<std::size_t>(n, 0xFFFF)); }

}  // namespace

std::shared_ptr<EmulatorPlayback> EmulatorPlayback::install(EmulatorProtocolDevice& device, EmulatorCamera& camera,
                                                            std::shared_ptr<EmulatorCard> card, VideoSink sink) {
    std::shared_ptr<EmulatorPlayback> p(new EmulatorPlayback(device, camera, std::move(card), std::move(sink)));
    std::weak_ptr<EmulatorPlayback> weak = p;
    camera.setCard(p->card_);
    EmulatorCamera::PlaybackHooks hooks;
    hooks.word = [weak](std::uint32_t word, std::uint16_t data) {
        if (auto self = weak.lock()) self->takeWord(word, data);
    };
    hooks.workModeChanged = [weak](std::uint8_t from, std::uint8_t to) {
        if (auto self = weak.lock()) self->workModeChanged(from, to);
    };
    camera.setPlaybackHooks(std::move(hooks));
    device.addRequestHandler([weak](const EmulatorProtocolDevice::Request& request, EmulatorProtocolDevice& d) {
        auto self = weak.lock();
        return self && self->takeRequest(request, d);
    });
    device.addResponseListener([weak](const PackExtHeader& ext, fnd::ByteView body) {
        if (auto self = weak.lock()) self->heardAnswer(ext, body);
    });
    p->pushTimer_ = device.every(kPushSeconds, [weak] {
        if (auto self = weak.lock()) self->pushTick();
    });
    return p;
}

std::shared_ptr<EmulatorPlayback> EmulatorPlayback::install(EmulatorProtocolDevice& device, EmulatorCamera& camera,
                                                            std::shared_ptr<EmulatorCard> card, EmulatorLink& link) {
    return install(device, camera, std::move(card), [&link](fnd::ByteView bytes) {
        if (link.isLinkUp()) link.sendVideoBytes(bytes);
    });
}

EmulatorPlayback::EmulatorPlayback(EmulatorProtocolDevice& device, EmulatorCamera& camera,
                                   std::shared_ptr<EmulatorCard> card, VideoSink sink)
    : device_(device), camera_(camera), card_(std::move(card)), sink_(std::move(sink)), workMode_(camera.workMode()) {
    resetView(files());
}

EmulatorPlayback::~EmulatorPlayback() {
    if (pushTimer_) pushTimer_->invalidate();
    if (downloadTimer_) downloadTimer_->invalidate();
}

void EmulatorPlayback::setStreamControl(StreamControl control) {
    std::lock_guard lock(mutex_);
    stream_ = std::move(control);
}

// ---- playback -----------------------------------------------------------------

std::vector<CardFile> EmulatorPlayback::files() const { return card_ ? card_->files() : std::vector<CardFile>{}; }

std::pair<int, int> EmulatorPlayback::photoSize(const CardFile& file) {
    if ((file.width > 0 && file.height > 0) || file.kind == CardFile::Kind::Video || !card_) return {file.width, file.height};
    auto known = sizes_.find(file.cameraPath);
    if (known != sizes_.end()) return known->second;
    // The card knows the picture only once decoded: once a file.
    std::pair<int, int> size{0, 0};
    const auto all = files();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].cameraPath == file.cameraPath) {
            if (auto picture = card_->picture(i)) size = {picture->width, picture->height};
            break;
        }
    sizes_[file.cameraPath] = size;
    return size;
}

double EmulatorPlayback::clipSeconds(const CardFile& file) const {
    return file.duration > 0 ? file.duration : kUnknownClipSeconds;
}

double EmulatorPlayback::videoPosition(fnd::Micros now, const CardFile& file) const {
    if (mode_ != kPbModePlaying) return videoFrom_;
    return std::min(clipSeconds(file), videoFrom_ + fnd::microsToSeconds(now - playingSince_));
}

void EmulatorPlayback::resetView(const std::vector<CardFile>& all) {
    mode_ = kPbModeSingle;
    if (current_ >= all.size()) current_ = all.empty() ? 0 : all.size() - 1;
    zoom_ = zoomTarget_ = kPbZoomMin;
    settleAt_ = 0;
    videoFrom_ = 0;
    selected_.clear();
    const auto size = all.empty() ? std::pair<int, int>{0, 0} : photoSize(all[current_]);
    std::tie(centreX_, centreY_) = playbackKeptCentre(size.first, size.second, kPbZoomMin, size.first * 0.5, size.second * 0.5);
    targetX_ = centreX_;
    targetY_ = centreY_;
}

void EmulatorPlayback::settleTo(fnd::Micros now, std::uint16_t zoom, std::uint32_t x, std::uint32_t y,
                                const CardFile& file) {
    const auto size = photoSize(file);
    zoomTarget_ = std::clamp(zoom, kPbZoomMin, kPbZoomMax);
    std::tie(targetX_, targetY_) = playbackKeptCentre(size.first, size.second, zoomTarget_, x, y);
    settleAt_ = playbackAfter(now, kSettleSeconds);
    mode_ = zoomTarget_ > kPbZoomMin ? kPbModeZoomed : kPbModeSingle;
}

void EmulatorPlayback::advance(fnd::Micros now) {
    if (settleAt_ != 0 && now >= settleAt_) {
        zoom_ = zoomTarget_;
        centreX_ = targetX_;
        centreY_ = targetY_;
        settleAt_ = 0;
    }
    if (mode_ == kPbModePlaying) {
        const auto all = files();
        if (current_ >= all.size()) {
            mode_ = kPbModeSingle;
            videoFrom_ = 0;
        } else if (videoPosition(now, all[current_]) >= clipSeconds(all[current_])) {
            mode_ = kPbModeSingle;  // the clip has ended
            videoFrom_ = 0;
        }
    }
}

void EmulatorPlayback::deleteFiles(fnd::Micros now, std::vector<std::size_t> indices) {
    std::sort(indices.rbegin(), indices.rend());
    for (std::size_t i : indices) card_->remove(i);
    busyUntil_ = playbackAfter(now, kDeleteBusySeconds);
    const std::uint8_t mode = mode_;
    resetView(files());
    if (mode == kPbModeSelecting && !files().empty()) mode_ = kPbModeSelecting;
}

void EmulatorPlayback::takeWord(std::uint32_t word, std::uint16_t data) {
    std::lock_guard lock(mutex_);
    const fnd::Micros now = fnd::Clock::monotonicNow();
    advance(now);
    if (workMode_ != EmulatorCamera::kWorkModePlayback || now < busyUntil_) return;
    const auto all = files();
    const std::size_t n = all.size();
    if (n == 0) return;
    if (current_ >= n) current_ = n - 1;
    const CardFile cur = all[current_];
    const bool photo = cur.kind != CardFile::Kind::Video;
    const std::size_t page = current_ / kFilesPerPage;
    const std::size_t pageFirst = page * kFilesPerPage;
    const std::size_t pageEnd = std::min(n, pageFirst + kFilesPerPage);
    const bool single = mode_ == kPbModeSingle || mode_ == kPbModeZoomed;
    const bool grid = mode_ == kPbModeSelecting || mode_ == kPbModeGrid;
    const bool video = mode_ == kPbModePlaying || mode_ == kPbModePaused;
    const auto openFile = [&](std::size_t index) {
        current_ = index;
        resetView(all);
    };

    if (single && (word == kPbWordNext || word == kPbWordPrevious)) {
        openFile(word == kPbWordNext ? (current_ + 1) % n : (current_ + n - 1) % n);
    } else if (single && photo && (word == kPbWordZoomIn || word == kPbWordZoomOut)) {
        const int step = word == kPbWordZoomIn ? kPbZoomStep : -static_cast<int>(kPbZoomStep);
        // To the next whole step: 150 in is 200, 150 out is 100.
        int zoom = (zoomTarget_ / kPbZoomStep) * kPbZoomStep;
        if (word == kPbWordZoomIn || zoom == zoomTarget_) zoom += step;
        settleTo(now, static_cast<std::uint16_t>(std::clamp<int>(zoom, kPbZoomMin, kPbZoomMax)), targetX_, targetY_, cur);
    } else if (single && photo && word == kPbWordScale) {
        settleTo(now, std::clamp(data, kPbZoomMin, kPbZoomMax), targetX_, targetY_, cur);
    } else if (single && photo && word == kPbWordCentre) {
        settleTo(now, zoomTarget_, (data & 0xFFu) * kPbCentreUnit, (data >> 8) * kPbCentreUnit, cur);
    } else if (single && word == kPbWordGrid) {
        const std::size_t index = current_;
        resetView(all);
        current_ = index;
        mode_ = kPbModeGrid;
    } else if (grid && (word == kPbWordPageUp || word == kPbWordPageDown)) {
        if (word == kPbWordPageUp && page > 0) current_ = pageFirst - kFilesPerPage;
        if (word == kPbWordPageDown && pageEnd < n) current_ = pageEnd;
    } else if (word == kPbWordEditOrDelete && mode_ == kPbModeGrid) {
        selected_.clear();
        mode_ = kPbModeSelecting;
    } else if (word == kPbWordEditOrDelete && single) {
        deleteFiles(now, {current_});
    } else if (word == kPbWordBack && mode_ == kPbModeSelecting) {
        selected_.clear();
        mode_ = kPbModeGrid;
    } else if (word == kPbWordBack && mode_ == kPbModeGrid) {
        mode_ = kPbModeSingle;
    } else if (word == kPbWordSelect && mode_ == kPbModeSelecting) {
        if (data < kFilesPerPage) {
            const std::size_t index = pageFirst + data;
            if (index < n && !selected_.erase(index)) selected_.insert(index);
        } else if (data == kPbSelectAll) {
            for (std::size_t i = 0; i < n; ++i) selected_.insert(i);
        } else if (data == kPbSelectNone) {
            selected_.clear();
        } else if (data == kPbSelectPage || data == kPbSelectPageNone) {
            for (std::size_t i = pageFirst; i < pageEnd; ++i)
                if (data == kPbSelectPage) selected_.insert(i);
                else selected_.erase(i);
        }
    } else if (word == kPbWordOpen && grid) {
        if (pageFirst + data < pageEnd) openFile(pageFirst + data);
    } else if (word == kPbWordPlayOrDelete && mode_ == kPbModeSelecting) {
        if (!selected_.empty()) deleteFiles(now, {selected_.begin(), selected_.end()});
    } else if (word == kPbWordPlayOrDelete && mode_ == kPbModeSingle && !photo) {
        mode_ = kPbModePlaying;
        videoFrom_ = 0;
        playingSince_ = now;
    } else if (word == kPbWordPlayOrDelete && video) {
        if (mode_ == kPbModePlaying) {
            videoFrom_ = videoPosition(now, cur);
            mode_ = kPbModePaused;
        } else {
            mode_ = kPbModePlaying;
            playingSince_ = now;
        }
    } else if (word == kPbWordSeek && video) {
        videoFrom_ = clipSeconds(cur) * std::min<std::uint16_t>(data, 100) / 100.0;
        playingSince_ = now;
        advance(now);  // a seek to the end ends the clip
    } else if (word == kPbWordLeaveVideo && video) {
        mode_ = kPbModeSingle;
        videoFrom_ = 0;
    }
}

void EmulatorPlayback::workModeChanged(std::uint8_t from, std::uint8_t to) {
    {
        std::lock_guard lock(mutex_);
        workMode_ = to;
        // Into playback from capture: the first view; back from download: as it was.
        if (to == EmulatorCamera::kWorkModePlayback && from != EmulatorCamera::kWorkModeDownload) resetView(files());
    }
    if (from == EmulatorCamera::kWorkModeDownload) endDownload();
}

PlaybackParamInfo EmulatorPlayback::recordLocked(fnd::Micros now) {
    advance(now);
    PlaybackParamInfo r;
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    const auto all = files();
    const std::size_t n = all.size();
    r.modeType = mode_;
    r.totalFileNum = playbackU16(n);
    r.selectedNum = playbackU16(selected_.size());
    r.zoomRatio = zoom_;
    r.currentPositionX = centreX_;
    r.currentPositionY = centreY_;
    r.isSelectAll = n > 0 && selected_.size() == n ? 1 : 0;
    r.busyState = now < busyUntil_ ? kPbBusy : 0;
    std::size_t photos = 0, videos = 0;
    for (const auto& f : all) ++(f.kind == CardFile::Kind::Video ? videos : photos);
    r.photoNum = playbackU16(photos);
    r.videoNum = playbackU16(videos);
    if (n == 0) return r;
    const std::size_t index = std::min(current_, n - 1);
    const CardFile& cur = all[index];
    const std::size_t pageFirst = index / kFilesPerPage * kFilesPerPage;
    r.filesOnPage = static_cast<std::uint8_t>(std::min(kFilesPerPage, n - pageFirst));
    r.currentFileIndex = playbackU16(index + 1);
    if (cur.kind == CardFile::Kind::Video) {
        const double length = clipSeconds(cur);
        const double position = videoPosition(now, cur);
        r.fileType = kPbVideoFileType;
        r.totalLifeTime = playbackU16(static_cast<std::size_t>(std::lround(length)));
        r.currentTime = playbackU16(static_cast<std::size_t>(position));
        r.progress = static_cast<std::uint8_t>(std::clamp(position / length * 100, 0.0, 100.0));
    }
    const auto size = photoSize(cur);
    r.currentSizeWidth = static_cast<std::uint32_t>(std::max(0, size.first));
    r.currentSizeHeight = static_cast<std::uint32_t>(std::max(0, size.second));
    r.downloadedMark = downloaded_.count(cur.cameraPath) ? 1 : 0;
    return r;
}

PlaybackParamInfo EmulatorPlayback::pushRecord() const {
    std::lock_guard lock(mutex_);
    return const_cast<EmulatorPlayback*>(this)->recordLocked(fnd::Clock::monotonicNow());
}

void EmulatorPlayback::pushTick() {
    if (!device_.isPushing()) return;
    PlaybackParamInfo r;
    {
        std::lock_guard lock(mutex_);
        if (workMode_ != EmulatorCamera::kWorkModePlayback && workMode_ != EmulatorCamera::kWorkModeDownload) return;
        r = recordLocked(fnd::Clock::monotonicNow());
    }
    device_.sendFrame(kPbCameraType, kPbCameraSet, kPbPlaybackPush,
                      fnd::ByteView(reinterpret_cast<const std::uint8_t*>(&r), sizeof r));
}

std::optional<PlaybackScreenState> EmulatorPlayback::screenState() const {
    std::lock_guard lock(mutex_);
    if (workMode_ != EmulatorCamera::kWorkModePlayback && workMode_ != EmulatorCamera::kWorkModeDownload)
        return std::nullopt;
    auto* self = const_cast<EmulatorPlayback*>(this);
    const fnd::Micros now = fnd::Clock::monotonicNow();
    self->advance(now);
    const auto all = files();
    PlaybackScreenState s;
    s.mode = mode_;
    s.currentFile = all.empty() ? 0 : std::min(current_, all.size() - 1);
    s.zoom = zoom_;
    s.centreX = centreX_;
    s.centreY = centreY_;
    s.gridPage = s.currentFile / kFilesPerPage;
    s.selected.assign(all.size(), false);
    for (std::size_t i : selected_)
        if (i < all.size()) s.selected[i] = true;
    s.videoSeconds = all.empty() ? 0 : videoPosition(now, all[s.currentFile]);
    return s;
}

// ---- download -----------------------------------------------------------------

bool EmulatorPlayback::takeRequest(const EmulatorProtocolDevice::Request& request, EmulatorProtocolDevice& device) {
    if (request.ext.receiverType() != kPbCameraType) return false;
    const fnd::Data& body = request.body;
    if (request.ext.cmdSet == kPbCameraSet && request.ext.cmdID == kPbVirtualButton) {
        bool download;
        {
            std::lock_guard lock(mutex_);
            download = !body.empty() && body[0] == kPbButtonDownload && workMode_ == EmulatorCamera::kWorkModeDownload;
        }
        if (download) startDownload();
        return false;  // answered as any request
    }
    if (request.ext.cmdSet != kPbCommonSet) return false;
    if (request.ext.cmdID == kPbFileSend) {
        {
            std::lock_guard send(sendMutex_);
            std::vector<fnd::Data> out;
            {
                std::lock_guard lock(mutex_);
                // The next file once this one's pieces are all out (or none was left).
                if (transfer_ && transfer_->answered && (!transfer_->file || transfer_->complete))
                    announceNext(fnd::Clock::monotonicNow(), out);
            }
            emit(out);
        }
        if (request.ext.isNeedRes() != 0) device.answerWith(request, 0, fnd::Data(sizeof(FileSendReply)));
        return true;
    }
    if (request.ext.cmdID == kPbFileResend) {
        if (body.size() < 4) return true;
        std::uint32_t number;
        std::memcpy(&number, body.bytes(), sizeof number);
        std::lock_guard lock(mutex_);
        resends_.push_back(number);
        if (resends_.size() > kLogKept) resends_.pop_front();
        ++resendCount_;
        if (transfer_ && transfer_->file && transfer_->accepted && number < transfer_->pieceCount) {
            transfer_->nextPiece = number;
            transfer_->complete = false;
        }
        return true;  // resend requests want no reply
    }
    return false;
}

void EmulatorPlayback::heardAnswer(const PackExtHeader& ext, fnd::ByteView body) {
    if (ext.cmdSet != kPbCommonSet || ext.cmdID != kPbFileAnnounce || body.empty()) return;
    // The result byte, then the code; a reply without a result byte is the code alone.
    const std::uint8_t code = body.size() >= 2 ? body[1] : body[0];
    const std::uint16_t seq = ext.seqNum();
    std::lock_guard send(sendMutex_);
    std::vector<fnd::Data> out;
    {
        std::lock_guard lock(mutex_);
        const bool ours = transfer_ && std::find(transfer_->seqs.begin(), transfer_->seqs.end(), seq) != transfer_->seqs.end();
        answers_.push_back({code, seq, ours && transfer_->file ? transfer_->file->cameraPath : std::string()});
        if (answers_.size() > kLogKept) answers_.pop_front();
        if (!ours) return;
        Transfer& t = *transfer_;
        t.answered = true;
        if (!t.file) {
            finished_ = true;
        } else if (code == kCodeAccept) {
            if (!t.accepted) {
                t.accepted = true;
                t.nextPiece = 0;
                lastTick_ = fnd::Clock::monotonicNow();
                credit_ = 0;
            }
        } else if (!t.accepted) {
            announceNext(fnd::Clock::monotonicNow(), out);
        }
    }
    emit(out);
}

void EmulatorPlayback::startDownload() {
    StreamControl stream;
    {
        std::lock_guard send(sendMutex_);
        std::vector<fnd::Data> out;
        {
            std::lock_guard lock(mutex_);
            // One download at a time; once all is sent, button 18 starts another.
            if (transfer_ && !finished_) return;
            const fnd::Micros now = fnd::Clock::monotonicNow();
            advance(now);
            const auto all = files();
            Transfer t;
            if (mode_ == kPbModeSelecting) {
                for (std::size_t i : selected_)
                    if (i < all.size()) t.queue.push_back(all[i]);
            } else if (!all.empty()) {
                t.queue.push_back(all[std::min(current_, all.size() - 1)]);
            }
            transfer_ = std::move(t);
            finished_ = false;
            streamPaused_ = true;
            stream = stream_;
            // The H.264 stream stops before the camera speaks on the video link.
            if (stream) stream(true);
            announceNext(now, out);
        }
        emit(out);
    }
    std::weak_ptr<EmulatorPlayback> weak = weak_from_this();
    auto timer = device_.every(kTickSeconds, [weak] {
        if (auto self = weak.lock()) self->downloadTick();
    });
    std::lock_guard lock(mutex_);
    if (downloadTimer_) downloadTimer_->invalidate();
    downloadTimer_ = transfer_ ? timer : nullptr;
    if (!transfer_) timer->invalidate();
}

void EmulatorPlayback::endDownload() {
    StreamControl stream;
    std::shared_ptr<fnd::Timer> timer;
    {
        std::lock_guard lock(mutex_);
        transfer_.reset();
        timer = std::move(downloadTimer_);
        if (streamPaused_) stream = stream_;
        streamPaused_ = false;
    }
    if (timer) timer->invalidate();
    if (stream) stream(false);
}

void EmulatorPlayback::downloadTick() {
    if (!device_.isModuleOn(kPbCameraType)) return;
    std::lock_guard send(sendMutex_);
    std::vector<fnd::Data> out;
    {
        std::lock_guard lock(mutex_);
        if (!transfer_) return;
        const fnd::Micros now = fnd::Clock::monotonicNow();
        if (!transfer_->answered && now - transfer_->announcedAt >= fnd::secondsToMicros(kReannounceSeconds))
            announce(now, out);
        sendPieces(now, out);
    }
    emit(out);
}

void EmulatorPlayback::announceNext(fnd::Micros now, std::vector<fnd::Data>& out) {
    Transfer& t = *transfer_;
    t.file.reset();
    t.bytes.clear();
    t.seqs.clear();
    t.accepted = t.complete = false;
    t.nextPiece = t.pieceCount = t.piecesSent = 0;
    t.bytesSent = 0;
    while (t.next < t.queue.size()) {
        const CardFile f = t.queue[t.next++];
        auto bytes = fnd::files::readAll(f.localPath);
        if (!bytes || bytes->empty()) continue;  // gone, or nothing to send: a length 0 would mean none left
        t.file = f;
        t.bytes = std::move(*bytes);
        if (corruptNext_) {
            corruptNext_ = false;
            t.bytes.mutableBytes()[t.bytes.size() / 2] ^= 0x5A;
        }
        t.pieceCount = static_cast<std::uint32_t>((t.bytes.size() + kPieceBytes - 1) / kPieceBytes);
        break;
    }
    announce(now, out);
}

void EmulatorPlayback::announce(fnd::Micros now, std::vector<fnd::Data>& out) {
    Transfer& t = *transfer_;
    FileReceiveRequestHead head;
    std::memset(static_cast<void*>(&head), 0, sizeof head);
    head.fileLength = t.file ? t.bytes.size() : 0;
    if (t.file && !zeroMd5_) std::memcpy(head.md5, t.file->md5.data(), sizeof head.md5);
    fnd::Data body(&head, sizeof head);
    if (t.file) body.append(fnd::ByteView(reinterpret_cast<const std::uint8_t*>(t.file->cameraPath.data()),
                                          t.file->cameraPath.size()));
    body.append(std::uint8_t{0});
    t.seqs.push_back(seq_);
    if (t.seqs.size() > kLogKept) t.seqs.erase(t.seqs.begin());
    out.push_back(frame(kPbFileAnnounce, body.view(), true));
    t.announcedAt = now;
    t.answered = false;
    ++announcements_;
}

void EmulatorPlayback::sendPieces(fnd::Micros now, std::vector<fnd::Data>& out) {
    Transfer& t = *transfer_;
    const double elapsed = fnd::microsToSeconds(std::max<fnd::Micros>(0, now - lastTick_));
    lastTick_ = now;
    if (!t.file || !t.accepted || t.nextPiece >= t.pieceCount) return;
    if (now < stallUntil_) return;
    credit_ = rate_ ? std::min<double>(credit_ + *rate_ * 1000 * elapsed, kTurnBytes) : kTurnBytes;
    const auto lengthOf = [&](std::uint32_t k) {
        return std::min<std::size_t>(kPieceBytes, t.bytes.size() - static_cast<std::size_t>(k) * kPieceBytes);
    };
    const auto piece = [&](std::uint32_t k) {
        fnd::Data body(4 + lengthOf(k));
        std::memcpy(body.mutableBytes(), &k, 4);
        std::memcpy(body.mutableBytes() + 4, t.bytes.bytes() + static_cast<std::size_t>(k) * kPieceBytes, lengthOf(k));
        out.push_back(frame(kPbFileData, body.view(), false));
        t.bytesSent += lengthOf(k);
        ++t.piecesSent;
    };
    while (t.nextPiece < t.pieceCount && credit_ >= static_cast<double>(lengthOf(t.nextPiece))) {
        const std::uint32_t k = t.nextPiece;
        credit_ -= static_cast<double>(lengthOf(k));
        ++t.nextPiece;
        if (drop_ > 0) {
            --drop_;
            continue;
        }
        if (reorder_ && k + 1 < t.pieceCount) {
            reorder_ = false;
            credit_ -= static_cast<double>(lengthOf(k + 1));
            ++t.nextPiece;
            piece(k + 1);
            piece(k);
            continue;
        }
        piece(k);
        if (repeat_ > 0) {
            --repeat_;
            piece(k);
        }
    }
    if (t.nextPiece >= t.pieceCount) {
        t.complete = true;
        downloaded_.insert(t.file->cameraPath);
    }
}

fnd::Data EmulatorPlayback::frame(std::uint8_t cmdID, fnd::ByteView body, bool needsReply) {
    PackExtHeader ext;
    ext.sender = PackDevice::make(kPbCameraType, 0);
    ext.receiver = PackDevice::make(kPbAppType, 0);
    ext.setSeqNum(seq_++);
    ext.setIsNeedRes(needsReply ? 2 : 0);
    ext.cmdSet = kPbCommonSet;
    ext.cmdID = cmdID;
    return EmulatorProtocolDevice::encodeFrame(ext, nullptr, body);
}

void EmulatorPlayback::emit(const std::vector<fnd::Data>& frames) {
    if (frames.empty() || !sink_ || !device_.isModuleOn(kPbCameraType)) return;
    for (const auto& f : frames) sink_(f.view());
}

// ---- reading --------------------------------------------------------------------

std::uint8_t EmulatorPlayback::playbackMode() const {
    std::lock_guard lock(mutex_);
    const_cast<EmulatorPlayback*>(this)->advance(fnd::Clock::monotonicNow());
    return mode_;
}

std::size_t EmulatorPlayback::currentIndex() const {
    std::lock_guard lock(mutex_);
    return current_;
}

std::vector<std::size_t> EmulatorPlayback::selection() const {
    std::lock_guard lock(mutex_);
    return {selected_.begin(), selected_.end()};
}

EmulatorPlayback::Progress EmulatorPlayback::progress() const {
    std::lock_guard lock(mutex_);
    Progress p;
    p.finished = finished_;
    p.announcements = announcements_;
    if (!transfer_) return p;
    const Transfer& t = *transfer_;
    p.active = true;
    p.path = t.file ? t.file->cameraPath : std::string();
    p.length = t.file ? t.bytes.size() : 0;
    p.accepted = t.accepted;
    p.complete = t.complete;
    p.nextPiece = t.nextPiece;
    p.pieceCount = t.pieceCount;
    p.bytesSent = t.bytesSent;
    p.piecesSent = t.piecesSent;
    return p;
}

std::vector<EmulatorPlayback::Answer> EmulatorPlayback::answers() const {
    std::lock_guard lock(mutex_);
    return {answers_.begin(), answers_.end()};
}

std::vector<std::uint32_t> EmulatorPlayback::resends() const {
    std::lock_guard lock(mutex_);
    return {resends_.begin(), resends_.end()};
}

std::vector<std::string> EmulatorPlayback::downloaded() const {
    std::lock_guard lock(mutex_);
    return {downloaded_.begin(), downloaded_.end()};
}

// ---- commands -------------------------------------------------------------------

std::optional<std::string> EmulatorPlayback::perform(std::string_view command) {
    const auto w = commandWords(command);
    if (w.empty()) return std::nullopt;
    const std::string_view what = w[0];
    const auto count = [&]() -> std::optional<long long> {
        if (w.size() != 2) return std::nullopt;
        return commandInteger(w[1], 0, 1000000);
    };
    const auto seconds = [&]() -> std::optional<double> {
        if (w.size() != 2) return std::nullopt;
        auto s = commandDecimal(w[1]);
        if (!s || *s < 0 || *s > 3600) return std::nullopt;
        return s;
    };
    const fnd::Micros now = fnd::Clock::monotonicNow();
    if (what == "download-mode-delay") {
        if (w.size() == 2 && w[1] == "never") {
            camera_.setDownloadModeDelay(std::nullopt);
            return std::string("emulator: the camera never reports download mode");
        }
        const auto s = seconds();
        if (!s) return std::string("emulator: download-mode-delay needs SECONDS (0-3600) or never");
        camera_.setDownloadModeDelay(*s);
        return fnd::format("emulator: download mode reported %g s after it is asked for", *s);
    }
    if (what == "dl-drop" || what == "dl-repeat") {
        const auto n = count();
        if (!n) return fnd::format("emulator: %@ needs N (0-1000000)", std::string(what));
        std::lock_guard lock(mutex_);
        (what == "dl-drop" ? drop_ : repeat_) = static_cast<unsigned>(*n);
        return fnd::format(what == "dl-drop" ? "emulator: the next %lld pieces are not sent"
                                             : "emulator: the next %lld pieces are sent twice",
                           *n);
    }
    if (what == "dl-reorder" || what == "dl-corrupt" || what == "dl-reannounce") {
        if (w.size() != 1) return fnd::format("emulator: %@ takes no arguments", std::string(what));
        if (what == "dl-reannounce") {
            std::lock_guard send(sendMutex_);
            std::vector<fnd::Data> out;
            {
                std::lock_guard lock(mutex_);
                if (!transfer_) return std::string("emulator: no download is running");
                announce(now, out);
            }
            emit(out);
            return std::string("emulator: the current file announced again");
        }
        std::lock_guard lock(mutex_);
        (what == "dl-reorder" ? reorder_ : corruptNext_) = true;
        return std::string(what == "dl-reorder" ? "emulator: the next two pieces swap"
                                                : "emulator: the next file is sent with one byte changed");
    }
    if (what == "dl-stall" || what == "playback-busy") {
        const auto s = seconds();
        if (!s) return fnd::format("emulator: %@ needs SECONDS (0-3600)", std::string(what));
        std::lock_guard lock(mutex_);
        (what == "dl-stall" ? stallUntil_ : busyUntil_) = playbackAfter(now, *s);
        return fnd::format(what == "dl-stall" ? "emulator: no pieces for %g s" : "emulator: playback busy for %g s", *s);
    }
    if (what == "dl-zero-md5") {
        if (w.size() > 2 || (w.size() == 2 && w[1] != "on" && w[1] != "off"))
            return std::string("emulator: dl-zero-md5 needs on, off or nothing");
        std::lock_guard lock(mutex_);
        zeroMd5_ = w.size() == 1 || w[1] == "on";
        return fnd::format("emulator: announced MD5s %@", zeroMd5_ ? "all zero" : "true");
    }
    if (what == "dl-rate") {
        if (w.size() == 2 && w[1] == "off") {
            std::lock_guard lock(mutex_);
            rate_.reset();
            return std::string("emulator: pieces as fast as the link takes");
        }
        const auto kbps = w.size() == 2 ? commandDecimal(w[1]) : std::nullopt;
        if (!kbps || *kbps <= 0 || *kbps > 1e6) return std::string("emulator: dl-rate needs KBPS (above 0) or off");
        std::lock_guard lock(mutex_);
        rate_ = *kbps;
        credit_ = 0;
        return fnd::format("emulator: pieces at %g KB/s", *kbps);
    }
    return std::nullopt;
}

void EmulatorPlayback::addState(fnd::Dictionary& state) const {
    const std::optional<double> delay = camera_.downloadModeDelay();
    const auto all = files();
    std::lock_guard lock(mutex_);
    const fnd::Micros now = fnd::Clock::monotonicNow();
    const_cast<EmulatorPlayback*>(this)->advance(now);
    fnd::Array selection, resends, answers, downloaded, cardFiles;
    for (std::size_t i : selected_) selection.emplace_back(static_cast<long long>(i + 1));
    for (auto n : resends_) resends.emplace_back(static_cast<long long>(n));
    for (const auto& a : answers_)
        answers.emplace_back(fnd::Dictionary{{"code", static_cast<int>(a.code)}, {"seq", static_cast<int>(a.seq)}, {"file", a.path}});
    for (const auto& path : downloaded_) downloaded.emplace_back(path);
    for (const auto& f : all)
        cardFiles.emplace_back(fnd::Dictionary{{"path", f.cameraPath},
                                               {"length", static_cast<unsigned long long>(f.length)},
                                               {"md5", crypto::toHex(f.md5)}});
    const bool any = !all.empty() && current_ < all.size();
    fnd::Value transfer;
    if (transfer_) {
        const Transfer& t = *transfer_;
        transfer = fnd::Dictionary{{"file", t.file ? fnd::Value(t.file->cameraPath) : fnd::Value()},
                                   {"files", static_cast<long long>(t.queue.size())},
                                   {"length", static_cast<unsigned long long>(t.file ? t.bytes.size() : 0)},
                                   {"accepted", t.accepted},
                                   {"complete", t.complete},
                                   {"bytesSent", static_cast<unsigned long long>(t.bytesSent)},
                                   {"pieces", static_cast<long long>(t.piecesSent)},
                                   {"nextPiece", static_cast<long long>(t.nextPiece)},
                                   {"pieceCount", static_cast<long long>(t.pieceCount)}};
    }
    state.set("playback",
              fnd::Dictionary{{"workMode", static_cast<int>(workMode_)},
                              {"mode", static_cast<int>(mode_)},
                              {"current", any ? static_cast<long long>(current_ + 1) : 0LL},
                              {"file", any ? fnd::Value(all[current_].cameraPath) : fnd::Value()},
                              {"zoom", static_cast<int>(zoom_)},
                              {"centre", fnd::Dictionary{{"x", static_cast<long long>(centreX_)}, {"y", static_cast<long long>(centreY_)}}},
                              {"selection", std::move(selection)},
                              {"busy", now < busyUntil_},
                              {"downloadModeDelay", delay ? fnd::Value(*delay) : fnd::Value("never")},
                              {"rate", rate_ ? fnd::Value(*rate_) : fnd::Value("link")},
                              {"transfer", std::move(transfer)},
                              {"finished", finished_},
                              {"announcements", static_cast<long long>(announcements_)},
                              {"resends", std::move(resends)},
                              {"resendCount", static_cast<long long>(resendCount_)},
                              {"answers", std::move(answers)},
                              {"downloaded", std::move(downloaded)}});
    state.set("cardFiles", std::move(cardFiles));
}

std::string EmulatorPlayback::help() const { return kPlaybackHelp; }

}  // namespace emulator
