/*
 * Turns drawn pictures into H.264 access units and hands them out in chunks. For each unit a
 * picture is drawn by the painter or the chosen scene, encoded, and packed behind a delimiter and
 * any waiting command data, all under mutex_. The source's thread repeats this once per frame
 * period, and a caller can also ask for single units. handlerMutex_ covers only the exchange of
 * the two callbacks, which are copied out before they are called. Pausing stops the sending but
 * not the encoding, so picture numbers go on.
 */
#include "tools/emulator/video/EmulatorVideoSource.h"

#include <algorithm>
#include <chrono>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace {

// Put before each unit here, which is why the encoder is told aud=0.
const std::uint8_t kDelimiter[6] = {0x00, 0x00, 0x00, 0x01, 0x09, 0x10};
// The markers stand outside the escaped bytes and contain no zeros, so they need no escaping
// themselves.
const std::uint8_t kBeginMarker[4] = {0x55, 0xAA, 0x55, 0xAA};
const std::uint8_t kEndMarker[4] = {0x55, 0xBB, 0x55, 0xBB};
constexpr std::size_t kMaxSegment = 4096;

// Colour bars in YUV (BT.601, limited range): grey, yellow, cyan, green,
// magenta, red, blue.
const std::uint8_t kBars[7][3] = {{180, 128, 128}, {168, 44, 136}, {145, 147, 44}, {133, 63, 52},
                                  {63, 193, 204},  {51, 109, 212}, {28, 212, 120}};

// Escapes a payload the way H.264 protects its own: 03 after every 00 00
// that would be followed by 00..03, and after a trailing 00 00.
void appendEscaped(std::vector<std::uint8_t>& out, const std::uint8_t* p, std::size_t n) {
    // Length of the current run of zeros, restarted by an inserted 03. Thus 00 00 01 becomes 00 00
    // 03 01, and four zeros become 00 00 03 00 00 03.
    int zeros = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (zeros >= 2 && p[i] <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(p[i]);
        zeros = p[i] == 0 ? zeros + 1 : 0;
    }
    // Keeps the payload's last zeros from running into the bytes that follow.
    if (zeros >= 2) out.push_back(3);
}

}  // namespace

// Owns the libav objects. Opening can stop half way, so the destructor takes each one as possibly
// null.
struct EmulatorVideoSource::Encoder {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    ~Encoder() {
        if (packet) av_packet_free(&packet);
        if (frame) av_frame_free(&frame);
        if (ctx) avcodec_free_context(&ctx);
    }
};

EmulatorVideoSource::EmulatorVideoSource() : EmulatorVideoSource(Options{}) {}

EmulatorVideoSource::EmulatorVideoSource(Options options) : options_(options) {}

// The thread must be joined before the members go, since it uses them and destroying a joinable
// std::thread ends the program.
EmulatorVideoSource::~EmulatorVideoSource() { stop(); }

void EmulatorVideoSource::setChunkHandler(ChunkHandler handler) {
    std::lock_guard<std::mutex> lock(handlerMutex_);
    handler_ = std::move(handler);
}

void EmulatorVideoSource::setPainter(Painter painter) {
    std::lock_guard<std::mutex> lock(handlerMutex_);
    painter_ = std::move(painter);
}

bool EmulatorVideoSource::openEncoder() {
    // The first call does the work. If the codec is not found or does not open, ctx stays null and
    // later calls answer false without another try. Call with mutex_ held.
    if (encoder_) return encoder_->ctx != nullptr;
    encoder_ = std::make_unique<Encoder>();
    // This is libav's log level for the whole process, not just for this encoder.
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) return false;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!c) return false;
    c->width = options_.width;
    c->height = options_.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick per picture, so a picture's index serves directly as its pts.
    c->time_base = {1, options_.fps};
    c->framerate = {options_.fps, 1};
    c->sample_aspect_ratio = {1, 1};
    c->gop_size = options_.fps;
    // No B-frames, one thread and zerolatency let each picture's packet come out right after it is
    // sent; nextAccessUnit relies on that to return the picture it has just drawn.
    c->max_b_frames = 0;
    c->thread_count = 1;
    av_opt_set(c->priv_data, "preset", "superfast", 0);
    av_opt_set(c->priv_data, "tune", "zerolatency", 0);
    av_opt_set(c->priv_data, "profile", "main", 0);
    av_opt_set(c->priv_data, "crf", std::to_string(options_.crf).c_str(), 0);
    // The key interval is a fixed 30 pictures here, whatever fps is, and scenecut=0 prevents extra
    // key pictures in between.
    av_opt_set(c->priv_data, "x264-params", "keyint=30:min-keyint=30:scenecut=0:bframes=0:ref=1:aud=0", 0);
    if (avcodec_open2(c, codec, nullptr) < 0) {
        // Not yet in encoder_, so its destructor would not free this one.
        avcodec_free_context(&c);
        return false;
    }
    encoder_->ctx = c;
    encoder_->frame = av_frame_alloc();
    encoder_->packet = av_packet_alloc();
    if (!encoder_->frame || !encoder_->packet) return false;
    encoder_->frame->format = AV_PIX_FMT_YUV420P;
    encoder_->frame->width = c->width;
    encoder_->frame->height = c->height;
    // libav picks the row alignment, so rows may be longer than the width; drawing steps by
    // linesize.
    return av_frame_get_buffer(encoder_->frame, 0) >= 0;
}

void EmulatorVideoSource::drawPicture(std::uint64_t index) {
    AVFrame* f = encoder_->frame;
    // The encoder may still hold a reference to the last picture's buffers; this gives the frame
    // its own copy in that case.
    av_frame_make_writable(f);
    Painter painter;
    {
        std::lock_guard<std::mutex> lock(handlerMutex_);
        painter = painter_;
    }
    // Called without the handler lock, so the painter may set a new painter.
    if (painter && painter(f->data[0], f->linesize[0], f->data[1], f->data[2], f->linesize[1], f->width, f->height)) {
        // Set on every path out of this method, as the encoder needs a rising pts whoever drew the
        // picture.
        f->pts = std::int64_t(index);
        return;
    }
    if (options_.scene == Scene::Terrain) {
        drawTerrain(index);
        f->pts = std::int64_t(index);
        return;
    }
    const int w = f->width, h = f->height;
    const int barsBottom = h * 2 / 3;
    if (bars_.empty()) {  // a row of the bars in each plane, made once
        // Luma first, then U and V at half width: at 1280 they start at 0, 1280 and 1920.
        bars_.resize(std::size_t(w) * 2);
        for (int x = 0; x < w; ++x) bars_[std::size_t(x)] = kBars[std::min(6, x * 7 / w)][0];
        for (int x = 0; x < w / 2; ++x) {
            // The chroma column is doubled to luma scale so both planes change colour at the same
            // place: x = 320 of 640 gives bar 3, as luma column 640 does.
            const int b = std::min(6, x * 2 * 7 / w);
            bars_[std::size_t(w + x)] = kBars[b][1];
            bars_[std::size_t(w + w / 2 + x)] = kBars[b][2];
        }
    }
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = f->data[0] + std::ptrdiff_t(y) * f->linesize[0];
        if (y < barsBottom) std::memcpy(row, bars_.data(), std::size_t(w));
        else std::memset(row, 40, std::size_t(w));
    }
    for (int y = 0; y < h / 2; ++y) {
        std::uint8_t* u = f->data[1] + std::ptrdiff_t(y) * f->linesize[1];
        std::uint8_t* v = f->data[2] + std::ptrdiff_t(y) * f->linesize[2];
        if (y * 2 < barsBottom) {
            std::memcpy(u, bars_.data() + w, std::size_t(w / 2));
            std::memcpy(v, bars_.data() + w + w / 2, std::size_t(w / 2));
        } else {
            std::memset(u, 128, std::size_t(w / 2));
            std::memset(v, 128, std::size_t(w / 2));
        }
    }
    // A white box sweeping along the bottom band.
    const int boxW = w / 10, boxH = h / 9;
    // Moves 12 pixels a picture and wraps before the box would cross the right edge. At 1280 wide
    // the range is 1152, so it starts again every 96 pictures.
    const int boxX = int((index * 12) % std::uint64_t(w - boxW)), boxY = barsBottom + h / 12;
    for (int y = boxY; y < std::min(h, boxY + boxH); ++y)
        std::memset(f->data[0] + std::ptrdiff_t(y) * f->linesize[0] + boxX, 235, std::size_t(boxW));
    // The frame counter: 16 blocks along the bottom, bright for a one bit.
    const int cell = w / 16, cy = h - h / 12;
    for (int bit = 0; bit < 16; ++bit) {
        // Highest bit on the left, the low 16 bits only: picture 5 lights blocks 13 and 15, and
        // the pattern repeats after 65536 pictures.
        const std::uint8_t value = (index >> (15 - bit)) & 1 ? 220 : 20;
        for (int y = cy; y < std::min(h, cy + h / 24); ++y)
            std::memset(f->data[0] + std::ptrdiff_t(y) * f->linesize[0] + bit * cell + 4, value, std::size_t(cell - 8));
    }
    f->pts = std::int64_t(index);
}

// Ground seen from above: a height map of a few octaves of value noise,
// lit and coloured, panned diagonally at a speed that is not a whole number
// of pixels per picture.
void EmulatorVideoSource::drawTerrain(std::uint64_t index) {
    AVFrame* f = encoder_->frame;
    // Must stay a power of two, because positions wrap with & (kSide - 1).
    constexpr int kSide = 2048;  // the map wraps around
    if (ground_.empty()) {
        std::vector<float> acc(std::size_t(kSide) * kSide, 0.0f);
        // A fixed start, so each run makes the same ground.
        std::uint32_t seed = 0x9E3779B9u;
        // Eight octaves, cells of 256 down to 2, each with half the weight of the one before.
        for (int octave = 0, cell = 256; cell >= 2; ++octave, cell /= 2) {
            const int n = kSide / cell;
            std::vector<float> lattice(std::size_t(n) * n);
            for (auto& v : lattice) {
                seed = seed * 1664525u + 1013904223u;
                // The top 24 bits fit a float exactly, giving values from 0 to just under 1.
                v = float(seed >> 8) / float(1u << 24);
            }
            const float weight = 1.0f / float(1 << octave);
            for (int y = 0; y < kSide; ++y) {
                // The lattice wraps too, so the map's opposite edges join without a seam.
                const int y0 = y / cell, y1 = (y0 + 1) % n;
                const float ty = float(y % cell) / float(cell);
                for (int x = 0; x < kSide; ++x) {
                    const int x0 = x / cell, x1 = (x0 + 1) % n;
                    const float tx = float(x % cell) / float(cell);
                    const float top = lattice[y0 * n + x0] * (1 - tx) + lattice[y0 * n + x1] * tx;
                    const float bottom = lattice[y1 * n + x0] * (1 - tx) + lattice[y1 * n + x1] * tx;
                    acc[std::size_t(y) * kSide + x] += weight * (top * (1 - ty) + bottom * ty);
                }
            }
        }
        std::vector<std::uint8_t> height(acc.size());
        // The weights add up to just under 2, so times 127 the height reaches at most about 253.
        for (std::size_t i = 0; i < acc.size(); ++i) height[i] = std::uint8_t(std::clamp(acc[i] * 127.0f, 0.0f, 255.0f));
        // Lit and coloured once: a picture is then copies out of these.
        auto at = [&](int x, int y) { return int(height[std::size_t(y & (kSide - 1)) * kSide + (x & (kSide - 1))]); };
        ground_.resize(height.size());
        groundU_.resize(height.size());
        groundV_.resize(height.size());
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                // Height plus light from the north-west; low ground green, high ground brown.
                const int g = at(x, y), slope = at(x + 1, y + 1) - g;
                const std::size_t i = std::size_t(y) * kSide + x;
                ground_[i] = std::uint8_t(std::clamp(40 + g - slope * 6, 16, 235));
                // Height shifts the colour as well: U and V are 118 and 108 at height 0, 88 and
                // 156 at height 240.
                groundU_[i] = std::uint8_t(std::clamp(118 - g / 8, 16, 240));
                groundV_[i] = std::uint8_t(std::clamp(108 + g / 5, 16, 240));
            }
        }
    }
    const double t = double(index);
    // Computed from the index rather than added up, so the fractions are not lost: picture 10 is
    // at (53, 29).
    const int ox = int(t * 5.3), oy = int(t * 2.9);
    const int w = f->width, h = f->height;
    // A row of the map from x = ox, wrapping round its edge.
    auto copyRow = [&](const std::vector<std::uint8_t>& map, int y, std::uint8_t* out) {
        const std::uint8_t* row = map.data() + std::size_t((y + oy) & (kSide - 1)) * kSide;
        for (int x = 0; x < w;) {
            // A run ends at the picture's or the map's edge, whichever comes first: from ox =
            // 2000, a 1280 row is 48 bytes and then 1232 from the map's start.
            const int from = (x + ox) & (kSide - 1), n = std::min(w - x, kSide - from);
            std::memcpy(out + x, row + from, std::size_t(n));
            x += n;
        }
    };
    for (int y = 0; y < h; ++y) copyRow(ground_, y, f->data[0] + std::ptrdiff_t(y) * f->linesize[0]);
    for (int y = 0; y < h / 2; ++y) {
        // The colour maps are full size, so every second row and column is taken, at the same
        // offset as the luma.
        const std::size_t row = std::size_t((y * 2 + oy) & (kSide - 1)) * kSide;
        std::uint8_t* u = f->data[1] + std::ptrdiff_t(y) * f->linesize[1];
        std::uint8_t* v = f->data[2] + std::ptrdiff_t(y) * f->linesize[2];
        for (int x = 0; x < w / 2; ++x) {
            const std::size_t i = row + ((x * 2 + ox) & (kSide - 1));
            u[x] = groundU_[i];
            v[x] = groundV_[i];
        }
    }
}

fnd::Data EmulatorVideoSource::nextAccessUnit() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!openEncoder()) return {};
    // Counted before encoding, so a picture that fails still uses up its number.
    const std::uint64_t index = frameIndex_++;
    drawPicture(index);
    AVFrame* f = encoder_->frame;
    // Taking the request clears it, so one request forces one key picture.
    f->pict_type = forceKey_.exchange(false) ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    f->key_frame = f->pict_type == AV_PICTURE_TYPE_I;
    // Returns before the queue is touched, so waiting command data stays for the next unit.
    if (avcodec_send_frame(encoder_->ctx, f) < 0) return {};
    std::vector<std::uint8_t> unit(kDelimiter, kDelimiter + sizeof kDelimiter);
    // Everything waiting goes into this one unit, between the delimiter and the encoded picture,
    // each segment in its own pair of markers.
    while (!commandData_.empty()) {
        const fnd::Data& d = commandData_.front();
        unit.insert(unit.end(), kBeginMarker, kBeginMarker + 4);
        appendEscaped(unit, d.bytes(), d.size());
        unit.insert(unit.end(), kEndMarker, kEndMarker + 4);
        commandData_.pop_front();
    }
    // Ends when the encoder has no further packet for now.
    while (avcodec_receive_packet(encoder_->ctx, encoder_->packet) == 0) {
        unit.insert(unit.end(), encoder_->packet->data, encoder_->packet->data + encoder_->packet->size);
        av_packet_unref(encoder_->packet);
    }
    return fnd::Data(std::move(unit));
}

void EmulatorVideoSource::queueCommandData(const fnd::Data& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    // 10000 bytes become segments of 4096, 4096 and 1808, measured before escaping; empty input
    // queues nothing.
    for (std::size_t at = 0; at < bytes.size(); at += kMaxSegment)
        commandData_.push_back(bytes.subdata(at, std::min(kMaxSegment, bytes.size() - at)));
}

void EmulatorVideoSource::sendNextAccessUnit() {
    fnd::Data unit = nextAccessUnit();
    // Checked after encoding, so a pause that comes while drawing still holds this unit back,
    // along with the command data packed in it.
    if (unit.empty() || paused_) return;
    ChunkHandler handler;
    {
        std::lock_guard<std::mutex> lock(handlerMutex_);
        // Copied so that the handler runs with neither mutex held and may queue command data or
        // set another handler.
        handler = handler_;
    }
    if (!handler) return;
    // A chunk size of 0 would never advance the loop, so it counts as 1. The bytes belong to the
    // local unit and are valid only during the call.
    const std::size_t chunk = std::max<std::size_t>(1, options_.chunkSize);
    for (std::size_t at = 0; at < unit.size(); at += chunk) handler(unit.bytes() + at, std::min(chunk, unit.size() - at));
}

bool EmulatorVideoSource::start() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Opened here, before the thread exists, so that a missing encoder is reported to the
        // caller.
        if (!openEncoder()) return false;
    }
    // The exchange lets a second start() succeed without making a second thread.
    if (running_.exchange(true)) return true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void EmulatorVideoSource::stop() {
    running_ = false;
    // Waits for the current picture and the sleep after it. It must be called from another thread,
    // as a thread cannot join itself.
    if (thread_.joinable()) thread_.join();
}

void EmulatorVideoSource::pause() { paused_ = true; }

void EmulatorVideoSource::resume() {
    // Asked for before the pause is lifted; the other way round, a picture could leave before the
    // request was made.
    forceKey_ = true;
    paused_ = false;
}

void EmulatorVideoSource::run() {
    using clock = std::chrono::steady_clock;
    // 33333 microseconds at 30 fps; the max keeps an fps of 0 from dividing by zero.
    const auto period = std::chrono::microseconds(1000000 / std::max(1, options_.fps));
    auto next = clock::now();
    while (running_) {
        if (paused_) {
            // Nothing leaves while the picture is lost; time still runs.
            nextAccessUnit();
        } else {
            sendNextAccessUnit();
        }
        // Counted from the planned time, not from now, so drawing time does not slow the rate.
        // After a late picture the sleep returns at once until the schedule is caught up.
        next += period;
        std::this_thread::sleep_until(next);
    }
}
