// The movie player: a decoding thread (libavformat/libavcodec, pictures to
// BGRA through libswscale into a few slots allocated once, sound to the
// audio layer's stream through libswresample) and the main thread, which
// takes each picture when fnd::Clock reaches its time and runs the reports.
// A player item's decoding thread is in PlayerItemDecoder.cpp.
#include "av/Player.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "FFmpegHandles.h"
#include "PlayerShared.h"
#include "audio/Audio.h"
#include "av/Asset.h"
#include "av/MovieWriter.h"
#include "dispatch/Dispatch.h"
#include "fnd/Clock.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/ThreadCheck.h"
#include "ui/Image.h"
#include "ui/PlayerView.h"

namespace av {

namespace {

// Packets read for a first picture (or sound) before the file counts as undecodable.
constexpr int kPrimePackets = 2000;
// Packets read ahead of their decoder, per stream and in all: a file whose
// sound lies far from its pictures plays both.
constexpr std::size_t kQueuedPackets = 512;
// 32 MiB for both queues together. canRead() tests it before a read, so the last packet may carry
// the total somewhat past it.
constexpr std::size_t kMaxQueuedBytes = std::size_t(32) << 20;
// Read errors in a row taken as the end of the data.
constexpr int kMaxReadErrors = 32;
// AV_TIME_BASE_Q without its C compound literal.
constexpr AVRational kMicrosBase{1, AV_TIME_BASE};

// Keeps error messages to the last part of the path: "/a/b.mov" gives "b.mov", and a path without
// a slash comes back whole.
std::string fileNameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string avText(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

// libavformat polls this while it blocks on input, and a nonzero answer makes the call give up.
// The flag is Shared::interrupt, which stopDecoding() sets so that its join does not wait for a
// slow read.
int interrupted(void* flag) { return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0; }

// Packets of one stream in the order read, in packets from a pool that
// grows to its largest once.
class PacketQueue {
public:
    // The ring keeps this size for good. A packet is allocated only when the pool is empty and the
    // ring has room, so there are at most `capacity` of them and the reserved pool does not
    // reallocate.
    explicit PacketQueue(std::size_t capacity) : ring_(capacity, nullptr) { pool_.reserve(capacity); }
    // Queued packets go back to the pool first, so that freeing the pool frees them all.
    ~PacketQueue() {
        clear();
        for (AVPacket* p : pool_) av_packet_free(&p);
    }
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;

    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == ring_.size(); }
    std::size_t bytes() const { return bytes_; }
    // Takes the packet's data (`from` is left empty).
    void push(AVPacket* from) {
        // A full queue leaves the packet with the caller. The decoder asks canRead() before it
        // reads, so its pushes find room.
        if (full()) return;
        AVPacket* p = nullptr;
        if (pool_.empty()) {
            if (!(p = av_packet_alloc())) return;
        } else {
            p = pool_.back();
            pool_.pop_back();
        }
        // Moves the reference without copying the data. The ring index wraps: with 512 places,
        // head 510 and 3 queued, the packet goes to (510 + 3) % 512 = 1.
        av_packet_move_ref(p, from);
        ring_[(head_ + count_) % ring_.size()] = p;
        ++count_;
        bytes_ += std::size_t(std::max(p->size, 0));
    }
    // Ask only when the queue is not empty. The packet stays the queue's own and is good until
    // pop() or clear().
    AVPacket* front() const { return ring_[head_]; }
    void pop() {
        AVPacket* p = ring_[head_];
        // Must come before the unref, which resets the size to 0 and would leave bytes_ too high.
        bytes_ -= std::size_t(std::max(p->size, 0));
        av_packet_unref(p);
        pool_.push_back(p);
        head_ = (head_ + 1) % ring_.size();
        --count_;
    }
    void clear() {
        while (!empty()) pop();
    }

private:
    std::vector<AVPacket*> ring_;
    std::vector<AVPacket*> pool_;
    std::size_t head_ = 0, count_ = 0, bytes_ = 0;
};

}  // namespace

// The player's state for the main thread: the decoding thread's handle, the timers and the
// observers. It sits behind a shared_ptr so that an Observation can hold it weakly and may be
// dropped after the player is gone.
struct Player::MainState {
    std::thread thread;
    std::shared_ptr<audio::PcmStream> sound;
    std::shared_ptr<fnd::Timer> frameTimer, endTimer;
    struct Periodic {
        std::uint64_t id;
        double interval;
        std::function<void(Time)> block;
        std::shared_ptr<fnd::Timer> timer;
    };
    std::vector<Periodic> periodic;
    std::vector<std::pair<std::uint64_t, std::function<void(PlayerStatus)>>> statusBlocks;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> endBlocks;
    // One counter serves all three lists, so an id names a single observer and is not given out
    // twice.
    std::uint64_t nextId = 1;

    // Calls each block of the list that is still in it when its turn comes
    // (a block may end another's observation).
    template <class List, class... Args>
    static void callEach(List& list, Args... args) {
        // The ids are copied first because a block may add or remove entries while the list is
        // being walked. Blocks added during the round wait for the next one.
        std::vector<std::uint64_t> ids;
        for (auto& e : list) ids.push_back(e.first);
        for (auto id : ids)
            for (auto& e : list)
                if (e.first == id) {
                    // A copy, since the block may erase its own entry and would otherwise destroy
                    // the function that is running. The break after the call matters too: the list
                    // may have changed, so its iterators are no longer good.
                    auto block = e.second;
                    block(args...);
                    break;
                }
    }

    // The periodic entries themselves stay; only their timers go, so scheduleTimers() can start
    // them again.
    void stopTimers() {
        if (frameTimer) frameTimer->invalidate();
        if (endTimer) endTimer->invalidate();
        frameTimer.reset();
        endTimer.reset();
        for (auto& p : periodic)
            if (p.timer) {
                p.timer->invalidate();
                p.timer.reset();
            }
    }
};

// ---- The decoding thread

struct Player::Decoder {
    // Built and run inside the decoding thread, so its own fields need no lock; what it shares
    // with the main thread lies in shared_. The serial tells which item it works for.
    Decoder(std::shared_ptr<Shared> shared, std::weak_ptr<Player> owner, std::string path, std::uint64_t serial)
        : shared_(std::move(shared)), owner_(std::move(owner)), path_(std::move(path)), serial_(serial) {}

    void run() {
        pthread_setname_np(pthread_self(), "av.player");
        OpenResult result = open();
        if (result.ok) prime(result);
        // While priming nothing else is posted, so didOpen is the first report the player gets
        // from this decoder, and the later ones find the status settled.
        post([result](Player& p) { p.didOpen(result); });
        if (result.ok) loop();
    }

private:
    template <class F>
    void post(F fn) {
        // The player is looked up on the main thread, when the block runs. If it is gone, or has
        // moved on to another item and so to another serial, the report is dropped.
        dispatch::asyncMain([owner = owner_, serial = serial_, fn = std::move(fn)] {
            if (auto p = owner.lock(); p && p->itemSerial_ == serial) fn(*p);
        });
    }

    OpenResult failure(int code, std::string message) {
        OpenResult r;
        r.error = fnd::Error{kErrorDomain, code, std::move(message)};
        return r;
    }

    OpenResult open() {
        const std::string name = fileNameOf(path_);
        // Checked ahead of libavformat so that a missing file gets its own error code. A folder or
        // a pipe is turned down here as well.
        struct stat st {};
        if (path_.empty() || ::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return failure(kPlayerErrorFileNotFound, "no such movie file: " + name);
        AVFormatContext* raw = avformat_alloc_context();
        if (!raw) return failure(kPlayerErrorDecodeFailed, "out of memory opening " + name);
        // Has to be in place before the open, which itself reads from the file; that is why the
        // context is allocated by hand.
        raw->interrupt_callback = {&interrupted, &shared_->interrupt};
        // On failure libavformat frees the context and clears `raw`, so format_ takes ownership
        // only after success.
        int err = avformat_open_input(&raw, path_.c_str(), nullptr, nullptr);
        if (err < 0) return failure(kPlayerErrorFormatNotRecognized, name + " is not a movie (" + avText(err) + ")");
        format_.reset(raw);
        if ((err = avformat_find_stream_info(raw, nullptr)) < 0)
            return failure(kPlayerErrorFormatNotRecognized, name + " has no readable streams (" + avText(err) + ")");

        const AVCodec* codec = nullptr;
        int v = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        // Cover art in a sound file shows up as a video stream. Passing it over leaves videoIndex_
        // at -1, and the file plays as sound alone.
        if (v >= 0 && !(raw->streams[v]->disposition & AV_DISPOSITION_ATTACHED_PIC) && codec) {
            const AVCodecParameters* par = raw->streams[v]->codecpar;
            // Tested before a decoder is opened or slots are allocated. The product is taken in 64
            // bits so that two large sides cannot overflow it.
            if (par->width <= 0 || par->height <= 0 || par->width > kMaxPictureSide || par->height > kMaxPictureSide ||
                std::int64_t(par->width) * par->height > kMaxPicturePixels)
                return failure(kPlayerErrorDecodeFailed, name + ": pictures of " + std::to_string(par->width) + "x" +
                                                             std::to_string(par->height) + " are not played");
            video_ = openCodec(raw->streams[v], codec);
            if (!video_) return failure(kPlayerErrorDecodeFailed, name + ": the picture decoder refuses it");
            videoIndex_ = v;
            width_ = par->width;
            height_ = par->height;
            const AVRational fps = raw->streams[v]->avg_frame_rate;
            // The length of one picture: 25 per second gives 40000 microseconds. A rate outside 1
            // to 1000 is not believed, and the default stays.
            if (fps.num > 0 && fps.den > 0 && av_q2d(fps) > 1 && av_q2d(fps) < 1000) frameMicros_ = std::int64_t(1e6 / av_q2d(fps));
        }
        codec = nullptr;
        // Naming the video stream as the related one prefers sound from the same programme. A
        // sound decoder that does not open is no failure as long as there are pictures.
        int a = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, v >= 0 ? v : -1, &codec, 0);
        if (a >= 0 && codec) {
            sound_ = openCodec(raw->streams[a], codec);
            if (sound_) audioIndex_ = a;
        }
        // No stream of either kind means this is not a movie; a stream that is there but has no
        // working decoder counts as a decoding failure.
        if (videoIndex_ < 0 && audioIndex_ < 0)
            return failure(v < 0 && a < 0 ? kPlayerErrorFormatNotRecognized : kPlayerErrorDecodeFailed,
                           name + " has no picture or sound that can be played");

        // Taken off each timestamp in micros(), so media time starts at 0: in a file that starts
        // at 1.4 s, the picture stamped 1400000 is at 0.
        startMicros_ = raw->start_time != AV_NOPTS_VALUE ? raw->start_time : 0;
        OpenResult r;
        r.ok = true;
        // The container's duration is already in microseconds. The video stream's, used when the
        // container gives none, is rescaled from its own time base.
        if (raw->duration > 0) r.duration = raw->duration;
        else if (videoIndex_ >= 0 && raw->streams[videoIndex_]->duration > 0)
            r.duration = av_rescale_q(raw->streams[videoIndex_]->duration, raw->streams[videoIndex_]->time_base, kMicrosBase);
        r.width = width_;
        r.height = height_;
        r.audio = audioIndex_ >= 0;

        packet_.reset(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        held_.reset(av_frame_alloc());
        if (!packet_ || !frame_ || !held_) return failure(kPlayerErrorDecodeFailed, "out of memory opening " + name);
        // The main thread may already be seeking in this Shared, since a seek is accepted before
        // the file is open.
        std::lock_guard lock(shared_->mutex);
        if (videoIndex_ >= 0) {
            for (int i = 0; i < kFrameSlots; ++i) {
                // One 32-bit pixel each, opaque black. emitPicture() scales whatever comes to this
                // width and height, so the buffers keep their size even if the stream's pictures
                // change theirs.
                shared_->slots[std::size_t(i)].pixels.assign(std::size_t(width_) * std::size_t(height_), 0xFF000000u);
                shared_->release(i);
            }
        }
        if (audioIndex_ >= 0) {
            // Two holders: the decoding thread uses the stream through shared_, the main thread
            // through main_->sound once didOpen has run.
            shared_->sound = audio::PcmStream::create(name, player::kSoundAheadFrames);
            shared_->soundOn = true;
            r.sound = shared_->sound;
        }
        return r;
    }

    static std::unique_ptr<AVCodecContext, ffmpeg::CodecFree> openCodec(const AVStream* stream, const AVCodec* codec) {
        std::unique_ptr<AVCodecContext, ffmpeg::CodecFree> c(avcodec_alloc_context3(codec));
        if (!c || avcodec_parameters_to_context(c.get(), stream->codecpar) < 0) return nullptr;
        // These two fields must be set before avcodec_open2. The time base lets the decoder make
        // sense of packet timestamps.
        c->thread_count = 2;
        c->pkt_timebase = stream->time_base;
        if (avcodec_open2(c.get(), codec, nullptr) < 0) return nullptr;
        return c;
    }

    // Decodes as far ahead as the slots and the stream take (or to the end).
    void prime(OpenResult& result) {
        // Uses the same work() as loop() but does not look at seeks; one asked for meanwhile is
        // found by the first turn of loop().
        priming_ = true;
        while (!eof_ && packetsRead_ < kPrimePackets && !quitting())
            if (!work()) break;
        priming_ = false;
        // In a file with pictures only a picture sets firstOutput_, so sound alone does not save a
        // file whose pictures cannot be decoded.
        if (!firstOutput_) {
            result = failure(kPlayerErrorDecodeFailed, "nothing in " + fileNameOf(path_) + " could be decoded");
            std::lock_guard lock(shared_->mutex);
            shared_->sound.reset();
        }
    }

    bool quitting() {
        std::lock_guard lock(shared_->mutex);
        return shared_->quit;
    }

    void loop() {
        for (;;) {
            const auto turn = shared_->takeTurn();
            if (turn.quit) return;
            // Generation 0 means no seek has been asked for, as the player's first seek is number
            // 1. Comparing with the decoder's own generation keeps it from doing the same seek
            // twice.
            if (turn.generation != 0 && turn.generation != generation_) seek(turn.target, turn.tolerance, turn.generation);
            else if (!work()) idle();
        }
    }

    // One piece of work, the most urgent first: a picture for a free slot,
    // sound for the stream, a packet for a decoder that has room and none,
    // the end. False when there is nothing to do until a slot is free, time
    // passes, or a seek comes: then the decoder is as far ahead as it goes.
    bool work() {
        // Comes first because sound still pending keeps soundRoom false below.
        flushSound();
        // One packet may yield several pictures. This asks for a single free slot, and
        // emitPicture() waits for the others.
        const bool pictureRoom = video_ && freeSlots() > 0;
        if (pictureRoom && !videoQueue_.empty()) {
            // Decoded before the pop, because the packet belongs to the queue and the pop drops
            // its data.
            decode(video_.get(), videoQueue_.front(), true);
            videoQueue_.pop();
            return true;
        }
        // While a seek looks for its key frame the sound waits: it starts where the picture lands.
        const bool soundRoom = sound_ && pendingFrames() == 0 && !landing_;
        if (soundRoom && !soundQueue_.empty()) {
            decode(sound_.get(), soundQueue_.front(), false);
            soundQueue_.pop();
            flushSound();
            return true;
        }
        // Read ahead only as far as the interleaving makes a hungry decoder wait.
        const bool hungry = (pictureRoom && videoQueue_.empty()) || (soundRoom && soundQueue_.empty() && soundWanted());
        if (!endOfFile_ && hungry && canRead()) {
            read();
            return true;
        }
        // The decoders are drained only after both queues have run dry, else packets still waiting
        // would be lost. eof_ then keeps this from happening again until a seek clears it.
        if (endOfFile_ && !eof_ && videoQueue_.empty() && soundQueue_.empty()) {
            endOfData();
            return true;
        }
        return false;
    }

    bool canRead() const {
        // One full queue stops reading altogether, since which stream the next packet belongs to
        // is not known until it is read.
        return !videoQueue_.full() && !soundQueue_.full() && videoQueue_.bytes() + soundQueue_.bytes() < kMaxQueuedBytes;
    }

    // Sleeps until the main thread changes something. Waking too early does no harm, because
    // loop() simply asks work() again.
    void idle() {
        announce();  // nothing more comes until the player moves on
        std::unique_lock lock(shared_->mutex);
        // Tested again under the lock: a quit or seek that came after work() looked has already
        // sent its notification, and waiting now would miss it.
        if (shared_->quit || shared_->seekPending) return;
        // A slot that came free since work() looked.
        if (video_ && shared_->freeCount > 0 && (!videoQueue_.empty() || (!endOfFile_ && canRead()))) return;
        // Sound waiting for room gets it as the output plays on the clock.
        if (pendingFrames() > 0 && shared_->soundOn && shared_->soundPlaying)
            fnd::Clock::current().waitUntil(lock, shared_->cv, fnd::Clock::monotonicNow() + player::kSoundRetry);
        else
            shared_->cv.wait(lock);
    }

    bool soundWanted() {
        std::lock_guard lock(shared_->mutex);
        return shared_->sound && shared_->soundOn;
    }

    int freeSlots() { return shared_->freeSlots(); }

    // Called from loop() between two pieces of work, so no packet or picture is in hand when the
    // queues and decoders are emptied.
    void seek(std::int64_t target, std::int64_t tolerance, std::uint64_t generation) {
        generation_ = generation;
        // The format seeks to the key frame at or before the target: with a
        // tolerance that reaches it, the first picture decoded is where the seek lands.
        landing_ = video_ && tolerance != 0;
        // The earliest time accepted as a landing. For a target of 10 s and a tolerance of 2 s it
        // is 8 s: a first picture at 8.5 s is taken, one at 7 s is not, and decoding goes on to
        // the target.
        landFrom_ = tolerance == player::kAnyTolerance ? std::numeric_limits<std::int64_t>::min() : target - tolerance;
        // Back to the file's own timestamps. Stream -1 in the calls below means that they are in
        // microseconds.
        const std::int64_t ts = target + startMicros_;
        AVFormatContext* f = format_.get();
        // Tries a key frame at or before the target, then the older backward seek, then the start
        // of the file. From an earlier place the pictures are decoded up to the target and not
        // shown.
        if (avformat_seek_file(f, -1, std::numeric_limits<std::int64_t>::min(), ts, ts, 0) < 0 &&
            av_seek_frame(f, -1, ts, AVSEEK_FLAG_BACKWARD) < 0)
            avformat_seek_file(f, -1, std::numeric_limits<std::int64_t>::min(), 0, std::numeric_limits<std::int64_t>::max(), 0);
        // Drops the pictures kept for reference from the old place. A decoder that was drained at
        // the end also takes no packets again until it is flushed.
        if (video_) avcodec_flush_buffers(video_.get());
        if (sound_) avcodec_flush_buffers(sound_.get());
        swr_.reset();  // its delayed samples belong to the old place
        videoQueue_.clear();
        soundQueue_.clear();
        pendingSound_.clear();
        pendingAt_ = 0;
        av_frame_unref(held_.get());
        haveHeld_ = false;
        // From here takePicture() holds back pictures up to the target, and takeSound() cuts what
        // lies before it.
        discardBefore_ = target;
        discardSoundBefore_ = target;
        // Both marks go, or after a seek back from the end work() would neither read nor report
        // the end a second time.
        endOfFile_ = false;
        eof_ = false;
        readErrors_ = 0;
    }

    // Reads one packet into its stream's queue.
    void read() {
        int err = av_read_frame(format_.get(), packet_.get());
        if (err < 0) {
            // The player is stopping. This error says nothing about the file, so the end is not
            // marked.
            if (shared_->interrupt.load()) return;
            // Other errors leave the packet empty and the next turn tries again; the 33rd in a row
            // counts as the end. One good packet sets the count back to 0.
            if (err == AVERROR_EOF || (format_->pb && avio_feof(format_->pb)) || ++readErrors_ > kMaxReadErrors)
                endOfFile_ = true;
            return;
        }
        readErrors_ = 0;
        ++packetsRead_;
        if (packet_->stream_index == videoIndex_ && video_) videoQueue_.push(packet_.get());
        else if (packet_->stream_index == audioIndex_ && sound_) soundQueue_.push(packet_.get());
        // Frees packets of streams that are not played. After a push the packet is already empty
        // and this does nothing.
        av_packet_unref(packet_.get());
    }

    // Drains the decoders and the picture held back by a seek.
    void endOfData() {
        // A null packet tells the decoder that no more will come, and it hands out the pictures it
        // still holds.
        if (video_) decode(video_.get(), nullptr, true);
        // If no picture turned up to land on, the sound must not go on waiting for one.
        landing_ = false;
        if (sound_) decode(sound_.get(), nullptr, false);
        // No later picture came to release it: a seek to 10 s in a file whose last picture is at
        // 9.96 s shows that one. This follows the drain, which may still bring a better one.
        if (haveHeld_) {
            haveHeld_ = false;
            emitPicture(held_.get(), heldPts_);
            av_frame_unref(held_.get());
        }
        flushSound();
        eof_ = true;
        announce();
        if (!priming_) post([end = lastEnd_](Player& p) { p.didReachEndOfData(end); });
    }

    // Damaged packets are passed over: the next good one decodes.
    void decode(AVCodecContext* c, const AVPacket* packet, bool video) {
        // The loop below takes frames until there are none left, so the decoder has room when the
        // next packet is sent.
        int err = avcodec_send_packet(c, packet);
        if (err < 0 && err != AVERROR(EAGAIN) && err != AVERROR_EOF) return;
        for (;;) {
            err = avcodec_receive_frame(c, frame_.get());
            if (err < 0) return;  // EAGAIN, EOF, or a damaged frame
            if (video) takePicture(frame_.get());
            else takeSound(frame_.get());
            // frame_ is used again for the next frame. If takePicture() has moved it into held_,
            // it is already empty and this does nothing.
            av_frame_unref(frame_.get());
        }
    }

    std::int64_t micros(std::int64_t pts, int stream) const {
        // With a time base of 1/90000, a pts of 90000 becomes 1000000 microseconds, less the start
        // of the file.
        return av_rescale_q(pts, format_->streams[stream]->time_base, kMicrosBase) - startMicros_;
    }

    void takePicture(AVFrame* f) {
        if (f->width <= 0 || f->height <= 0 || f->width > kMaxPictureSide || f->height > kMaxPictureSide || f->format < 0)
            return;
        // A picture without a timestamp is placed one picture length after the one before.
        std::int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? micros(f->best_effort_timestamp, videoIndex_)
                                                                      : lastPicture_ + frameMicros_;
        lastPicture_ = pts;
        lastEnd_ = std::max(lastEnd_, pts + frameMicros_);
        if (landing_) {
            // Cleared whatever follows, so only the first picture after the seek can be a landing.
            // If it does not qualify, the exact search below takes over.
            landing_ = false;
            if (discardBefore_ != kUnknown && pts <= discardBefore_ && pts >= landFrom_) {
                discardBefore_ = kUnknown;
                discardSoundBefore_ = pts;
                // Posted before the picture is queued and well before announce(), so the clock has
                // moved to the landing time when didFinishSeek starts it.
                post([g = generation_, pts](Player& p) { p.didLand(g, pts); });
                emitPicture(f, pts);
                return;
            }
        }
        // After a seek: the last picture at or before the target is the one to show.
        if (discardBefore_ != kUnknown) {
            // For a target of 1.00 s with pictures at 0.96 and 1.04, the first is held; the second
            // lies past the target, so the held one is queued and then the second.
            if (pts <= discardBefore_) {
                // Needed first, as moving a frame into held_ does not free what was there.
                av_frame_unref(held_.get());
                av_frame_move_ref(held_.get(), f);
                heldPts_ = pts;
                haveHeld_ = true;
                return;
            }
            discardBefore_ = kUnknown;
            if (haveHeld_) {
                haveHeld_ = false;
                bool kept = emitPicture(held_.get(), heldPts_);
                av_frame_unref(held_.get());
                if (!kept) return;
            }
        }
        emitPicture(f, pts);
    }

    // Converts into a free slot and queues it; false when a seek or the end came first.
    bool emitPicture(const AVFrame* f, std::int64_t pts) {
        int slot;
        {
            std::unique_lock lock(shared_->mutex);
            // Waiting gives up the lock, so the main thread can free a slot or ask for a seek
            // meanwhile. A picture caught here by a seek is given up when no slot is free.
            shared_->cv.wait(lock, [&] { return shared_->quit || (!priming_ && shared_->seekPending) || shared_->freeCount > 0; });
            if (shared_->quit || shared_->freeCount == 0) return false;
            slot = shared_->free[std::size_t(--shared_->freeCount)];
        }
        // The slot is on neither list now and belongs to this thread alone, so the slow conversion
        // runs without the lock.
        auto& s = shared_->slots[std::size_t(slot)];
        // The call either keeps the old context or frees it and makes one that fits, so ownership
        // is handed over with release() and the result taken back.
        scaler_.reset(sws_getCachedContext(scaler_.release(), f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                           width_, height_, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        bool converted = false;
        if (scaler_) {
            std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(s.pixels.data()), nullptr, nullptr, nullptr};
            int dstStride[4] = {width_ * 4, 0, 0, 0};
            converted = sws_scale(scaler_.get(), f->data, f->linesize, 0, f->height, dst, dstStride) > 0;
        }
        bool wake = false;
        {
            std::lock_guard lock(shared_->mutex);
            // During priming the picture is the first one whatever was asked meanwhile.
            const bool current = priming_ || shared_->generation == generation_;
            // A seek during the conversion has changed the generation, so the slot goes straight
            // back. The test and the push share one lock, so a seek cannot slip in between.
            if (!converted || !current) {
                shared_->release(slot);
                return converted;
            }
            s.pts = pts;
            s.generation = shared_->generation;
            shared_->pushReady(slot);
            // Allows one didDecode on its way at a time, however many pictures are queued before
            // the main thread gets to it and clears the flag.
            if (!shared_->decodedPosted) wake = shared_->decodedPosted = true;
        }
        firstOutput_ = true;
        if (wake && !priming_) post([](Player& p) { p.didDecode(); });
        return true;
    }

    void takeSound(AVFrame* f) {
        if (f->nb_samples <= 0 || f->sample_rate <= 0 || f->ch_layout.nb_channels <= 0) return;
        if (!converterFits(f)) return;
        // Sound without a timestamp follows on from the end of the sound before it.
        const std::int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? micros(f->best_effort_timestamp, audioIndex_)
                                                                            : lastSound_;
        // 1024 samples at 48000 a second last 21333 microseconds.
        const std::int64_t length = std::int64_t(f->nb_samples) * kMicrosTimescale / f->sample_rate;
        lastSound_ = pts + length;
        if (videoIndex_ < 0) lastEnd_ = std::max(lastEnd_, lastSound_);
        // An upper bound that counts the samples still inside the resampler, so the conversion
        // cannot write past the buffer; the surplus is cut off afterwards.
        const int room = swr_get_out_samples(swr_.get(), f->nb_samples);
        if (room <= 0) return;
        // Appended to what still waits for room; it grows to its largest once.
        const std::size_t at = pendingSound_.size();
        pendingSound_.resize(at + std::size_t(room) * audio::kChannels);
        auto* dst = reinterpret_cast<std::uint8_t*>(pendingSound_.data() + at);
        const int got = swr_convert(swr_.get(), &dst, room, const_cast<const std::uint8_t**>(f->extended_data), f->nb_samples);
        std::size_t skip = 0;
        if (got > 0 && discardSoundBefore_ != kUnknown) {
            // A frame wholly before the starting point is dropped. One that begins 10 ms before it
            // loses 10 ms of samples, counted at the output rate since the conversion is already
            // done.
            if (pts + length <= discardSoundBefore_) skip = std::size_t(got);
            else if (pts < discardSoundBefore_)
                skip = std::size_t((discardSoundBefore_ - pts) * audio::kSampleRate / kMicrosTimescale);
            // The starting point has been reached, so later sound passes uncut. If the whole
            // output was skipped, the search goes on with the next frame.
            if (skip < std::size_t(got)) discardSoundBefore_ = kUnknown;
        }
        // A conversion error gives a negative count and keeps nothing.
        const std::size_t kept = got > 0 ? std::size_t(got) - std::min(skip, std::size_t(got)) : 0;
        if (kept > 0 && skip > 0)
            std::copy_n(pendingSound_.data() + at + skip * audio::kChannels, kept * audio::kChannels, pendingSound_.data() + at);
        pendingSound_.resize(at + kept * audio::kChannels);
        if (kept > 0 && videoIndex_ < 0) firstOutput_ = true;
    }

    // The resampler for the frame's format, made anew when it changes.
    bool converterFits(const AVFrame* f) {
        // The resampler is kept as long as it fits, since a new one would lose the samples the old
        // one still delays.
        if (swr_ && f->sample_rate == swrRate_ && f->format == swrFormat_ && f->ch_layout.nb_channels == swrChannels_) return true;
        swr_.reset();
        AVChannelLayout in{};
        // A frame may give a channel count and no order; the usual layout for that count is then
        // assumed, so two channels are taken as stereo.
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&in, f->ch_layout.nb_channels);
        else if (av_channel_layout_copy(&in, &f->ch_layout) < 0) return false;
        AVChannelLayout out{};
        av_channel_layout_default(&out, audio::kChannels);
        SwrContext* raw = nullptr;
        int err = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_FLT, audio::kSampleRate, &in,
                                      static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        // Owned before the checks, so a resampler that cannot be started is freed by the reset
        // below.
        swr_.reset(raw);
        if (err < 0 || !raw || swr_init(raw) < 0) {
            swr_.reset();
            return false;
        }
        swrRate_ = f->sample_rate;
        swrFormat_ = f->format;
        swrChannels_ = f->ch_layout.nb_channels;
        return true;
    }

    // pendingAt_ is the place reached in the buffer, counted in floats; a frame is one float per
    // channel.
    std::size_t pendingFrames() const { return (pendingSound_.size() - pendingAt_) / audio::kChannels; }

    void flushSound() { shared_->flushPendingSound(generation_, pendingSound_, pendingAt_); }

    // Tells the main thread once per seek that its place is decoded, as far
    // ahead as the slots and the stream take (or to the end).
    void announce() {
        // Both numbers start at 0, so nothing is announced before the first seek.
        if (priming_ || announced_ == generation_) return;
        announced_ = generation_;
        post([g = generation_](Player& p) { p.didFinishSeek(g); });
    }

    std::shared_ptr<Shared> shared_;
    // Weak, as a strong pointer here would keep the player from being destroyed, and it is its
    // destructor that ends this thread.
    std::weak_ptr<Player> owner_;
    std::string path_;
    std::unique_ptr<AVFormatContext, ffmpeg::FormatClose> format_;
    std::unique_ptr<AVCodecContext, ffmpeg::CodecFree> video_, sound_;
    std::unique_ptr<AVPacket, ffmpeg::PacketFree> packet_;
    std::unique_ptr<AVFrame, ffmpeg::FrameFree> frame_, held_;
    std::unique_ptr<SwsContext, ffmpeg::ScalerFree> scaler_;
    std::unique_ptr<SwrContext, ffmpeg::ResamplerFree> swr_;
    int swrRate_ = 0, swrFormat_ = -1, swrChannels_ = 0;
    std::vector<float> pendingSound_;  // converted sound not yet in the stream
    std::size_t pendingAt_ = 0;
    PacketQueue videoQueue_{kQueuedPackets}, soundQueue_{kQueuedPackets};
    int videoIndex_ = -1, audioIndex_ = -1;
    int width_ = 0, height_ = 0;
    std::int64_t startMicros_ = 0;
    // One thirtieth of a second, until the file states a believable rate.
    std::int64_t frameMicros_ = 33333;
    // One default length before 0, so at that length a first picture without a timestamp falls at
    // 0.
    std::int64_t lastPicture_ = -33333, lastSound_ = 0, lastEnd_ = 0;
    std::int64_t discardBefore_ = kUnknown, discardSoundBefore_ = kUnknown, heldPts_ = 0;
    bool haveHeld_ = false;
    bool landing_ = false;  // a seek with a tolerance waits for its first picture
    std::int64_t landFrom_ = 0;
    bool endOfFile_ = false;  // read to the end
    bool eof_ = false;        // and decoded to the end
    bool priming_ = false;
    bool firstOutput_ = false;
    int readErrors_ = 0;
    int packetsRead_ = 0;
    std::uint64_t generation_ = 0, announced_ = 0;
    std::uint64_t serial_;
};

// ---- The main thread

std::shared_ptr<Player> Player::create(const std::string& url) {
    ZYR_ASSERT_MAIN_THREAD();
    std::shared_ptr<Player> player(new Player());
    player->url_ = url;
    player->path_ = filePathOfURL(url);
    player->playsFile_ = true;
    // Not done in the constructor: start() needs weak_from_this(), which is empty until a
    // shared_ptr owns the player, and the decoder's reports would then find nobody.
    player->start();
    return player;
}

std::shared_ptr<Player> Player::create(PlayerItem item) {
    ZYR_ASSERT_MAIN_THREAD();
    std::shared_ptr<Player> player(new Player());
    // Without an asset start() has nothing to run, and the player stays in the Unknown status.
    if (item.asset) player->item_ = std::move(item);
    player->start();
    return player;
}

std::shared_ptr<Player> Player::create() {
    ZYR_ASSERT_MAIN_THREAD();
    return std::shared_ptr<Player>(new Player());
}

Player::Player() : shared_(std::make_shared<Shared>()), main_(std::make_shared<MainState>()) {}

void Player::start() {
    // The new number is what makes reports still under way from an earlier decoder void.
    const std::uint64_t serial = ++itemSerial_;
    if (item_) {
        // The decoder reads a copy of the composition: the screen may edit its own meanwhile.
        PlayerItem item = *item_;
        item.asset = item.asset->copy();
        main_->thread = std::thread([shared = shared_, owner = weak_from_this(), item = std::move(item), serial]() mutable {
            runItemDecoder(std::move(shared), std::move(owner), std::move(item), serial);
        });
    } else if (playsFile_) {
        main_->thread = std::thread([shared = shared_, owner = weak_from_this(), path = path_, serial]() mutable {
            Decoder(std::move(shared), std::move(owner), std::move(path), serial).run();
        });
    }
}

void Player::stopDecoding() {
    main_->stopTimers();
    {
        // Set under the lock, so a decoder that has just tested the flags and is about to wait
        // cannot miss the notification.
        std::lock_guard lock(shared_->mutex);
        shared_->quit = true;
        shared_->interrupt = true;
    }
    shared_->cv.notify_all();
    // Blocks the main thread until the decoder has finished the piece of work in hand. Afterwards
    // nobody else uses shared_, but its quit flag stays set, so it cannot serve another decoder.
    if (main_->thread.joinable()) main_->thread.join();
    if (main_->sound) main_->sound->stop();
}

Player::~Player() { stopDecoding(); }

void Player::replaceCurrentItem(PlayerItem item) {
    ZYR_ASSERT_MAIN_THREAD();
    // Carries over the rate in force, or the one asked for before the item was ready, so a playing
    // player goes on with the next item.
    const float carried = rate_ > 0 ? rate_ : wantedRate_;
    stopDecoding();
    // The old item's seek can no longer finish, so its completion hears false before the state is
    // cleared.
    finishSeek(false);
    main_->sound.reset();
    shared_ = std::make_shared<Shared>();
    url_.clear();
    path_.clear();
    playsFile_ = false;
    item_.reset();
    if (item.asset) item_ = std::move(item);
    status_ = PlayerStatus::Unknown;
    error_.reset();
    durationMicros_ = dataEndMicros_ = kUnknown;
    width_ = height_ = 0;
    hasAudio_ = false;
    rate_ = 0;
    wantedRate_ = carried;
    anchor(0);
    seeking_ = false;
    endReported_ = false;
    needsFirstPicture_ = true;
    // Back to 0 together with the new Shared and the new decoder, so that the three agree.
    generation_ = seekGeneration_ = 0;
    picture_.reset();
    displayedMicros_ = -1;
    if (auto v = view_.lock()) v->setPicture(nullptr);
    start();
    notifyTimeObservers();
}

Time Player::duration() const {
    const std::int64_t end = endMicros();
    return status_ == PlayerStatus::ReadyToPlay && end >= 0 ? Time::make(end, kMicrosTimescale) : Time::invalid();
}

// The file's stated duration comes first, then the end found by decoding. Callers take a negative
// result as not known yet.
std::int64_t Player::endMicros() const { return durationMicros_ >= 0 ? durationMicros_ : dataEndMicros_; }

std::int64_t Player::currentMicros() const {
    std::int64_t t = anchorMedia_;
    // The time is worked out, not counted up: anchored at 2000000, after 500000 microseconds at
    // rate 2, it is 3000000. It is then kept between 0 and the end, so a late timer cannot show a
    // time past it.
    if (runningRate() > 0) t += std::int64_t(std::llround(double(fnd::Clock::monotonicNow() - anchorClock_) * rate_));
    const std::int64_t end = endMicros();
    if (end >= 0) t = std::min(t, end);
    return std::max<std::int64_t>(t, 0);
}

Time Player::currentTime() const { return Time::make(currentMicros(), kMicrosTimescale); }

int Player::picturesWaiting() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->readyCount;
}

Time Player::displayedTime() const {
    return displayedMicros_ >= 0 ? Time::make(displayedMicros_, kMicrosTimescale) : Time::invalid();
}

fnd::Observation Player::observeStatus(std::function<void(PlayerStatus)> block) {
    ZYR_ASSERT_MAIN_THREAD();
    // An empty block gets an empty observation. A block is called when the status changes next,
    // not with the status of the moment.
    if (!block) return {};
    const std::uint64_t id = main_->nextId++;
    main_->statusBlocks.emplace_back(id, std::move(block));
    return fnd::Observation([weak = std::weak_ptr<MainState>(main_), id] {
        if (auto m = weak.lock()) std::erase_if(m->statusBlocks, [id](const auto& e) { return e.first == id; });
    });
}

fnd::Observation Player::observeDidPlayToEnd(std::function<void()> block) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!block) return {};
    const std::uint64_t id = main_->nextId++;
    main_->endBlocks.emplace_back(id, std::move(block));
    return fnd::Observation([weak = std::weak_ptr<MainState>(main_), id] {
        if (auto m = weak.lock()) std::erase_if(m->endBlocks, [id](const auto& e) { return e.first == id; });
    });
}

fnd::Observation Player::addPeriodicTimeObserver(Time interval, std::function<void(Time)> block) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!block || !interval.isValid() || interval.seconds() <= 0) return {};
    const std::uint64_t id = main_->nextId++;
    // The floor of a millisecond keeps a tiny interval from flooding the main thread with timer
    // calls.
    main_->periodic.push_back({id, std::max(interval.seconds(), 0.001), std::move(block), nullptr});
    // This restarts the timers of the other observers too, so their intervals begin again from
    // here.
    if (runningRate() > 0) scheduleTimers();
    return fnd::Observation([weak = std::weak_ptr<MainState>(main_), id] {
        auto m = weak.lock();
        if (!m) return;
        for (auto& p : m->periodic)
            if (p.id == id && p.timer) p.timer->invalidate();
        std::erase_if(m->periodic, [id](const MainState::Periodic& p) { return p.id == id; });
    });
}

void Player::setPlayerView(std::weak_ptr<ui::PlayerView> view) {
    ZYR_ASSERT_MAIN_THREAD();
    view_ = std::move(view);
    if (auto v = view_.lock()) v->setPicture(picture_);
}

void Player::play() { setRate(1); }
void Player::pause() { setRate(0); }

void Player::setRate(float rate) {
    ZYR_ASSERT_MAIN_THREAD();
    // Negative, infinite and NaN rates all count as a pause.
    if (!std::isfinite(rate) || rate < 0) rate = 0;
    if (status_ != PlayerStatus::ReadyToPlay) {
        // Kept until didOpen() applies it, so play() may be called right after create().
        wantedRate_ = rate;
        return;
    }
    applyRate(rate);
}

void Player::anchor(std::int64_t mediaMicros) {
    // A pair: this media time belongs to this clock time. Whenever the rate changes or a hold ends
    // a new pair is needed, or the time already passed would be counted at the new rate.
    anchorMedia_ = mediaMicros;
    anchorClock_ = fnd::Clock::monotonicNow();
}

void Player::applyRate(float rate) {
    if (rate > 0 && isAtEnd()) rate = 0;  // at the end a play stays there
    if (rate == rate_) return;
    // Must come before rate_ changes, because currentMicros() still multiplies the elapsed time by
    // the old rate.
    anchor(currentMicros());
    rate_ = rate;
    if (main_->sound) {
        {
            std::lock_guard lock(shared_->mutex);
            // Paused, the stream keeps what it holds; other rates play no sound.
            if (rate != 0) shared_->soundOn = rate == 1;
            if (rate != 0 && rate != 1) main_->sound->flush();
        }
        setSoundPlaying(rate == 1 && !seeking_);
    }
    scheduleTimers();
    notifyTimeObservers();
}

void Player::setSoundPlaying(bool playing) {
    if (!main_->sound) return;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->soundPlaying = playing;
    }
    shared_->cv.notify_all();  // a decoder waiting for room waits on the clock from now on
    if (playing) main_->sound->start();
    else main_->sound->stop();
}

void Player::scheduleTimers() {
    main_->stopTimers();
    std::weak_ptr<Player> weak = weak_from_this();
    // All timers are made anew from the present time and rate, so call this after a change to
    // either, or to the end.
    if (runningRate() > 0) {
        for (auto& p : main_->periodic) {
            // Finds its entry by id each time, as the vector may have moved or lost it since.
            p.timer = fnd::Timer::scheduled(p.interval, true, [weak, id = p.id](fnd::Timer&) {
                auto self = weak.lock();
                if (!self) return;
                for (auto& q : self->main_->periodic)
                    if (q.id == id) {
                        auto block = q.block;  // may end its own observation
                        block(self->currentTime());
                        return;
                    }
            });
        }
        const std::int64_t end = endMicros();
        if (end >= 0) {
            // Media time turned into clock time: 10 s left at rate 2 is a delay of 5 s.
            const double delay = std::max(0.0, double(end - currentMicros()) / 1e6 / rate_);
            main_->endTimer = fnd::Timer::scheduled(delay, false, [weak](fnd::Timer&) {
                if (auto self = weak.lock()) self->reachEnd();
            });
        }
    }
    // Runs when paused as well, which is how a picture appears before the first play and after a
    // seek.
    presentDueFrames();
}

void Player::presentDueFrames() {
    // Shows the newest picture that is due. At 100 ms with pictures at 40, 80 and 120 ms ready,
    // the first is skipped, the second shown, and a timer set for the third, 20 ms on at rate 1.
    const std::int64_t now = currentMicros();
    int chosen = -1;
    std::int64_t next = kUnknown;
    {
        std::lock_guard lock(shared_->mutex);
        while (shared_->readyCount > 0) {
            const int slot = shared_->ready[std::size_t(shared_->readyHead)];
            const auto& s = shared_->slots[std::size_t(slot)];
            // Left over from before a seek; its slot goes back unseen.
            if (s.generation != generation_) {
                shared_->release(shared_->popReady());
                continue;
            }
            // The first picture of an item or a seek is shown even if its time lies ahead, so the
            // view does not stay as it was.
            if (s.pts > now && !needsFirstPicture_) {
                next = s.pts;
                break;
            }
            if (chosen >= 0) {
                shared_->release(chosen);
                ++framesSkipped_;
            }
            chosen = shared_->popReady();
            needsFirstPicture_ = false;
            // A seek's first picture is where it lands; the time still holds at its target
            // until the landing is heard, and the pictures after it are not due before.
            if (seeking_) break;
        }
    }
    if (chosen >= 0) {
        // Popped but not yet released, the slot is out of the decoder's reach, so its pixels can
        // be read without the lock. It goes back only after the image is made.
        const auto& s = shared_->slots[std::size_t(chosen)];
        picture_ = ui::Image::fromARGB32Premultiplied(s.pixels.data(), width_, height_);
        displayedMicros_ = s.pts;
        ++framesShown_;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->release(chosen);
        }
        // The decoder may be asleep for want of a slot.
        shared_->cv.notify_all();
        if (auto v = view_.lock()) v->setPicture(picture_);
    }
    if (main_->frameTimer) main_->frameTimer->invalidate();
    main_->frameTimer.reset();
    // With nothing left in the queue no timer is set; the next decoded picture comes back here
    // through didDecode().
    if (next != kUnknown && runningRate() > 0) {
        const double delay = std::max(0.0, double(next - now) / 1e6 / rate_);
        std::weak_ptr<Player> weak = weak_from_this();
        main_->frameTimer = fnd::Timer::scheduled(delay, false, [weak](fnd::Timer&) {
            if (auto self = weak.lock()) self->presentDueFrames();
        });
    }
}

void Player::reachEnd() {
    // Comes before the rate drops to 0, while the clock still runs and the last pictures count as
    // due.
    presentDueFrames();
    anchor(endMicros());
    rate_ = 0;
    setSoundPlaying(false);
    main_->stopTimers();
    notifyTimeObservers();
    // One report for each arrival at the end. A seek to an earlier time clears the flag.
    if (endReported_) return;
    endReported_ = true;
    auto self = shared_from_this();  // an observer may let the player go
    MainState::callEach(main_->endBlocks);
    fnd::NotificationCenter::defaultCenter().post(kPlayerItemDidPlayToEndTimeNotification, static_cast<Player*>(this), {},
                                                  this);
}

void Player::notifyTimeObservers() {
    if (main_->periodic.empty()) return;
    // Posted, not called on the spot, so the blocks run after the caller has finished changing its
    // state. They get the time at which they run.
    dispatch::asyncMain([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        std::vector<std::uint64_t> ids;
        for (auto& p : self->main_->periodic) ids.push_back(p.id);
        for (auto id : ids)
            for (auto& p : self->main_->periodic)
                if (p.id == id) {
                    auto block = p.block;
                    block(self->currentTime());
                    break;
                }
    });
}

void Player::seekToSeconds(double seconds, std::function<void(bool)> completion) {
    // NaN and infinity go to 0, as do negative times.
    seekToTime(Time::make(std::isfinite(seconds) ? std::llround(std::max(seconds, 0.0) * 1e6) : 0, kMicrosTimescale),
               std::move(completion));
}

void Player::seekToTime(Time time, std::function<void(bool)> completion) {
    seekToTime(time, Time::zero(), Time::zero(), std::move(completion));
}

void Player::seekToTime(Time time, Time toleranceBefore, Time /*toleranceAfter*/, std::function<void(bool)> completion) {
    ZYR_ASSERT_MAIN_THREAD();
    // One completion is kept at a time, so the seek before this one is told it did not finish.
    finishSeek(false);
    if (status_ == PlayerStatus::Failed || !time.isValid()) {
        if (completion) completion(false);
        return;
    }
    std::int64_t target = std::max<std::int64_t>(0, std::llround(time.seconds() * 1e6));
    const std::int64_t end = endMicros();
    // A target past a known end lands on it: 12 s in a movie of 10 s becomes 10 s.
    if (end >= 0) target = std::min(target, end);
    anchor(target);
    // Time holds at the target until the decoder is as far ahead as it goes there.
    seeking_ = true;
    setSoundPlaying(false);
    if (end < 0 || target < end) endReported_ = false;
    needsFirstPicture_ = true;
    // From here pictures stamped with an older number count as stale, on both threads.
    ++generation_;
    {
        // All of it under one lock, so the decoder sees either no new seek or the whole of it:
        // number, target and tolerance together.
        std::lock_guard lock(shared_->mutex);
        shared_->generation = generation_;
        shared_->seekTarget = target;
        // An invalid tolerance means that any key frame before the target will do; a negative one
        // counts as 0.
        shared_->seekTolerance = !toleranceBefore.isValid()
                                     ? player::kAnyTolerance
                                     : std::max<std::int64_t>(0, std::llround(toleranceBefore.seconds() * 1e6));
        shared_->seekPending = true;
        while (shared_->readyCount > 0) shared_->release(shared_->popReady());
        if (main_->sound) main_->sound->flush();
    }
    shared_->cv.notify_all();
    seekCompletion_ = std::move(completion);
    seekGeneration_ = generation_;
    // Before the file is open there is nothing to show yet. The decoder finds the seek after
    // priming, and didOpen() starts the timers.
    if (status_ == PlayerStatus::ReadyToPlay) {
        scheduleTimers();
        notifyTimeObservers();
    }
}

void Player::finishSeek(bool finished) {
    if (!seekCompletion_) return;
    // Moved out before the call, so a completion that starts another seek does not get called a
    // second time or wipe out the new one.
    auto completion = std::move(seekCompletion_);
    seekCompletion_ = nullptr;
    completion(finished);
}

void Player::didOpen(const OpenResult& result) {
    if (!result.ok) {
        fail(result.error);
        return;
    }
    durationMicros_ = result.duration;
    width_ = result.width;
    height_ = result.height;
    hasAudio_ = result.audio;
    main_->sound = result.sound;
    status_ = PlayerStatus::ReadyToPlay;
    // Keeps the media time, which may be the target of an early seek, and restarts the clock, so
    // the time spent opening is not counted.
    anchor(anchorMedia_);
    {
        std::lock_guard lock(shared_->mutex);
        // Pictures decoded while priming set the flag without posting anything. Left set, it would
        // keep didDecode from being posted.
        shared_->decodedPosted = false;
    }
    // Keeps the player alive if a status block lets go of the last pointer to it.
    auto self = shared_from_this();
    MainState::callEach(main_->statusBlocks, status_);
    if (wantedRate_ > 0) applyRate(wantedRate_);
    else scheduleTimers();
}

void Player::fail(fnd::Error error) {
    status_ = PlayerStatus::Failed;
    error_ = std::move(error);
    rate_ = 0;
    seeking_ = false;
    main_->stopTimers();
    // No decoder is left to finish the seek, so its completion gets false.
    finishSeek(false);
    auto self = shared_from_this();
    MainState::callEach(main_->statusBlocks, status_);
}

void Player::didDecode() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->decodedPosted = false;
    }
    if (status_ == PlayerStatus::ReadyToPlay) presentDueFrames();
}

void Player::didReachEndOfData(std::int64_t end) {
    // Of use only when the file states no duration, and then the end may only move later.
    if (durationMicros_ >= 0 || end <= dataEndMicros_) return;
    dataEndMicros_ = end;
    // The end timer could not be set while the end was unknown.
    if (runningRate() > 0) scheduleTimers();
}

void Player::didLand(std::uint64_t generation, std::int64_t micros) {
    // A landing of a seek that another has replaced is ignored.
    if (generation != seekGeneration_ || !seeking_) return;
    std::int64_t t = std::max<std::int64_t>(micros, 0);
    if (endMicros() >= 0) t = std::min(t, endMicros());
    // Moves the held time from the target to the picture that was found. The player is still
    // seeking here; didFinishSeek() sets it going.
    anchor(t);
}

void Player::didFinishSeek(std::uint64_t generation) {
    if (generation != seekGeneration_ || !seeking_) return;
    seeking_ = false;
    if (status_ == PlayerStatus::ReadyToPlay) {
        // Restamps the clock at the same media time, so the time the seek took does not count as
        // played.
        anchor(anchorMedia_);
        setSoundPlaying(rate_ == 1);
        scheduleTimers();
        notifyTimeObservers();
    }
    // Last, because the completion may start another seek and must find this one fully settled.
    finishSeek(true);
}

}  // namespace av
