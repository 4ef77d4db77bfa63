#pragma once
// The aircraft camera's live stream as the emulator sends it: a moving test
// picture (colour bars, a sweeping box and a frame counter) encoded with
// libx264 at 1280x720, 30 fps, each access unit led by the delimiter
// 00 00 00 01 09 10, with optional command data embedded after it. The byte
// stream leaves in chunks through a callback, from a thread of its own at
// the frame rate, or picture by picture on request (tests).
//
// The encoder settings are those the prebuilt priming I-frames were made
// with (tools/make_video_fixtures.sh): keep both in step.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "fnd/Data.h"

class EmulatorVideoSource {
public:
    // What the camera looks at: the test picture, or ground seen from
    // above while flying over it (detail everywhere and steady motion, so
    // decoding costs what a real flight's stream costs).
    enum class Scene { Bars, Terrain };
    struct Options {
        int width = 1280;
        int height = 720;
        int fps = 30;
        int crf = 28;
        Scene scene = Scene::Bars;
        std::size_t chunkSize = 4096;  // bytes per callback
    };
    using ChunkHandler = std::function<void(const std::uint8_t* bytes, std::size_t length)>;

    EmulatorVideoSource();
    explicit EmulatorVideoSource(Options options);
    ~EmulatorVideoSource();  // stops
    EmulatorVideoSource(const EmulatorVideoSource&) = delete;
    EmulatorVideoSource& operator=(const EmulatorVideoSource&) = delete;

    void setChunkHandler(ChunkHandler handler);
    // Paints the next pictures in place of the scene (the camera's playback
    // screen); answers false to leave the scene's picture. Called on the
    // source's thread with the encoder's lock held (it must not call back
    // into the source); null: the scene.
    using Painter = std::function<bool(std::uint8_t* y, int strideY, std::uint8_t* u, std::uint8_t* v, int strideUV,
                                       int width, int height)>;
    void setPainter(Painter painter);
    // Sends at the frame rate from the source's thread until stop().
    bool start();
    void stop();
    bool isRunning() const { return running_; }
    // While paused nothing is sent (the picture is lost); resume goes on
    // from the next key unit so the receiver can decode at once.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }

    // Command bytes to carry in the next access units (split into segments
    // of at most 4096 bytes, escaped like H.264 payload).
    void queueCommandData(const fnd::Data& bytes);

    // Encodes the next picture and returns its access unit (no callback).
    // Empty when the encoder is not available.
    fnd::Data nextAccessUnit();
    // Encodes the next picture and hands its unit to the handler in chunks.
    void sendNextAccessUnit();
    std::uint64_t framesEncoded() const { return frameIndex_; }
    const Options& options() const { return options_; }

private:
    bool openEncoder();
    void drawPicture(std::uint64_t index);
    void drawTerrain(std::uint64_t index);
    void run();

    struct Encoder;
    std::unique_ptr<Encoder> encoder_;
    // The terrain's lit ground and its colour, made once.
    std::vector<std::uint8_t> ground_, groundU_, groundV_;
    std::vector<std::uint8_t> bars_;  // the bars' rows: luma, then U and V
    Options options_;
    std::mutex mutex_;  // encoder and command data
    ChunkHandler handler_;
    Painter painter_;  // under handlerMutex_
    std::mutex handlerMutex_;
    std::deque<fnd::Data> commandData_;
    std::atomic<bool> running_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> forceKey_{false};
    std::atomic<std::uint64_t> frameIndex_{0};
    std::thread thread_;
};
