// The one output: a mixer of every playing voice, pulled by PortAudio's
// callback (which only try-locks, never allocates) or by the null device,
// which consumes blocks on fnd::Clock's time and records what happens.
#include <alsa/asoundlib.h>
#include <portaudio.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "AudioInternal.h"
#include "dispatch/Dispatch.h"
#include "fnd/Clock.h"
#include "fnd/Console.h"
#include "fnd/Singleton.h"

namespace audio {

namespace {

constexpr fnd::Micros kNullBlockMicros = fnd::kMicrosPerSecond * static_cast<fnd::Micros>(kNullBlockFrames) / kSampleRate;
// Further behind than this (a test clock's jump) the null device skips
// ahead without mixing.
constexpr fnd::Micros kNullMixWindow = fnd::kMicrosPerSecond;

// A long headless run keeps the latest events only.
constexpr std::size_t kMaxNullEvents = 4096;

enum class Device { None, Null, PortAudio };

void silentAlsa(const char*, int, const char*, int, const char*, ...) {}

class Engine {
public:
    static Engine& shared() {
        // Never destroyed: its thread may still wait during exit.
        static Engine* engine = new Engine();
        return *engine;
    }

    std::mutex m;  // the voices and the null device's grid; the callback only try-locks it
    std::vector<VoiceState*> active;
    std::vector<VoiceState*> finished;
    Device device = Device::None;
    bool nullRunning = false;
    fnd::Micros gridStart = 0;
    std::int64_t blocksDone = 0;
    std::array<float, kNullBlockFrames * kChannels> block{};
    std::condition_variable cv;

    // The chosen output; guarded by deviceMutex (taken before m, never after).
    std::mutex deviceMutex;
    std::string chosen;
    PaStream* stream = nullptr;
    bool paInitialised = false;
    bool fallbackSaid = false;

    std::mutex eventsMutex;
    std::deque<Event> events;  // the last kMaxNullEvents
    std::mutex hookMutex;
    NullBlockHook hook;
    std::atomic<bool> hookSet{false};  // blocks are copied for the hook only

    Engine() {
        active.reserve(kMaxVoices);
        finished.reserve(kMaxVoices);
        std::thread([this] { run(); }).detach();
        fnd::SingletonRegistry::instance().addResetHook([this] { reset(); });
    }

    // The device to use, opening it on first need.
    Device ensureDevice() {
        std::lock_guard dl(deviceMutex);
        if (chosen.empty()) {
            const char* env = std::getenv("ZYR_AUDIO");
            chosen = env && isOutputName(env) ? env : "null";
        }
        Device want = chosen == "default" ? Device::PortAudio : Device::Null;
        {
            std::lock_guard lk(m);
            if (device == Device::PortAudio && want == Device::PortAudio) return device;
            if (device == Device::Null && (want == Device::Null || fallbackSaid)) return device;
        }
        if (want == Device::PortAudio && openPortAudio()) {
            std::lock_guard lk(m);
            device = Device::PortAudio;
            nullRunning = false;
            return device;
        }
        closePortAudio();
        std::lock_guard lk(m);
        device = Device::Null;
        if (!active.empty() && !nullRunning) startGrid(fnd::Clock::monotonicNow());
        cv.notify_all();
        return device;
    }

    bool openPortAudio() {
        if (stream) return true;
        if (fallbackSaid) return false;
        // ALSA reports every card it cannot find on stderr; the one line below says enough.
        snd_lib_error_set_handler(silentAlsa);
        PaError err = paNoError;
        if (!paInitialised) {
            // The sound servers PortAudio probes print to standard error themselves
            // ("Cannot connect to server socket"): their lines go to the diagnostics.
            const std::string said = fnd::captureStandardError([&] { err = Pa_Initialize(); });
            std::size_t at = 0;
            for (std::size_t end; at < said.size(); at = end + 1) {
                end = said.find('\n', at);
                if (end == std::string::npos) end = said.size();
                if (end > at) fnd::consoleLog("audio: %@", said.substr(at, end - at));
            }
        }
        paInitialised = err == paNoError;
        if (err == paNoError)
            err = Pa_OpenDefaultStream(&stream, 0, kChannels, paFloat32, kSampleRate, paFramesPerBufferUnspecified,
                                       &Engine::callback, this);
        if (err == paNoError) err = Pa_StartStream(stream);
        if (err != paNoError) {
            if (stream) Pa_CloseStream(stream);
            stream = nullptr;
            fallbackSaid = true;
            fnd::consoleLog("audio: no sound device opens (%@); using the null device", Pa_GetErrorText(err));
            return false;
        }
        return true;
    }

    void closePortAudio() {
        if (stream) {
            Pa_StopStream(stream);
            Pa_CloseStream(stream);
            stream = nullptr;
        }
        if (paInitialised) {
            Pa_Terminate();
            paInitialised = false;
        }
    }

    static int callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* self) {
        auto& engine = *static_cast<Engine*>(self);
        auto* out = static_cast<float*>(output);
        std::fill(out, out + frames * kChannels, 0.0f);
        std::unique_lock lk(engine.m, std::try_to_lock);
        if (!lk.owns_lock()) return paContinue;  // a short gap beats waiting on the control side
        engine.render(out, frames);
        for (unsigned long i = 0; i < frames * kChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
        return paContinue;
    }

    // Adds n frames of the voice from its position (mono to both sides).
    static void mixInto(float* dst, const VoiceState& v, std::size_t n) {
        const float gain = v.volume;
        if (v.track->channels == 1) {
            const float* src = v.track->samples.data() + v.position;
            for (std::size_t f = 0; f < n; ++f) {
                dst[2 * f] += src[f] * gain;
                dst[2 * f + 1] += src[f] * gain;
            }
            return;
        }
        const float* src = v.track->samples.data() + v.position * 2;
        for (std::size_t s = 0; s < n * 2; ++s) dst[s] += src[s] * gain;
    }

    // Mixes `frames` of every playing voice into `out` (null: only moves them
    // on); answers how many had samples in it. Under m; never allocates.
    // Takes up to `frames` of a stream's queued sound (into `out` when given).
    static bool renderStream(float* out, VoiceState& v, std::size_t frames) {
        StreamBuffer& b = *v.stream;
        const std::size_t n = std::min(b.queued, frames);
        for (std::size_t done = 0; done < n;) {
            const std::size_t run = std::min(n - done, b.capacity - b.read);
            if (out) {
                const float* src = b.ring.data() + b.read * kChannels;
                float* dst = out + done * kChannels;
                for (std::size_t s = 0; s < run * kChannels; ++s) dst[s] += src[s] * v.volume;
            }
            b.read = (b.read + run) % b.capacity;
            done += run;
        }
        b.queued -= n;
        b.played += n;
        return n > 0;
    }

    int render(float* out, std::size_t frames) {
        int voices = 0;
        for (std::size_t i = 0; i < active.size();) {
            VoiceState& v = *active[i];
            if (v.stream) {
                // A stream never ends by itself: an empty buffer is silence.
                if (renderStream(out, v, frames)) ++voices;
                ++i;
                continue;
            }
            const std::size_t length = v.track->frames;
            std::size_t done = 0;
            bool ended = false;
            if (!out) {
                // Moving on only: whole loops at once, however far.
                std::size_t total = v.position + frames, wraps = total / length;
                if (v.loopsLeft < 0 || wraps <= static_cast<std::size_t>(v.loopsLeft)) {
                    if (v.loopsLeft > 0) v.loopsLeft -= static_cast<int>(wraps);
                    v.position = total % length;
                    done = frames;
                } else {
                    v.position = 0;
                    ended = true;
                }
            }
            while (!ended && done < frames) {
                std::size_t left = length - v.position;
                std::size_t n = std::min(left, frames - done);
                if (out) mixInto(out + done * kChannels, v, n);
                v.position += n;
                done += n;
                if (v.position < length) continue;
                v.position = 0;
                if (v.loopsLeft == 0) {
                    ended = true;
                    break;
                }
                if (v.loopsLeft > 0) --v.loopsLeft;
            }
            ++voices;
            if (!ended) {
                ++i;
                continue;
            }
            v.playing = false;
            if (v.didFinish && !v.finishPending && finished.size() < finished.capacity()) {
                v.finishPending = true;
                finished.push_back(&v);
            }
            active[i] = active.back();
            active.pop_back();
        }
        return voices;
    }

    void startGrid(fnd::Micros now) {
        nullRunning = true;
        gridStart = now;
        blocksDone = 0;
    }

    struct Report {
        struct Block {
            std::vector<float> samples;
            int voices;
        };
        std::vector<Block> blocks;
    };

    // The null device consumes every block that has begun by `now`. Under m.
    void catchUp(fnd::Micros now, Report* report) {
        while (device == Device::Null && nullRunning) {
            fnd::Micros next = gridStart + blocksDone * kNullBlockMicros;
            if (next > now) break;
            if (now - next > kNullMixWindow) {
                std::int64_t skip = (now - next - kNullMixWindow) / kNullBlockMicros + 1;
                render(nullptr, static_cast<std::size_t>(skip) * kNullBlockFrames);
                blocksDone += skip;
            } else {
                block.fill(0.0f);
                int voices = render(block.data(), kNullBlockFrames);
                ++blocksDone;
                if (report && voices > 0 && hookSet.load(std::memory_order_relaxed))
                    report->blocks.push_back({{block.begin(), block.end()}, voices});
            }
            if (active.empty()) nullRunning = false;
        }
        collectFinished();
    }

    // Queues the finished players' did-finish on the main queue. Under m, so
    // that whoever sees a player stopped by its end finds its did-finish
    // queued already (the queue only takes the work; nothing runs here).
    void collectFinished() {
        for (VoiceState* v : finished) {
            v->finishPending = false;
            dispatch::asyncMain(v->didFinish);
        }
        finished.clear();
    }

    // Calls out what a catch-up found, outside every lock.
    void deliver(Report& report) {
        if (!report.blocks.empty()) {
            NullBlockHook h;
            {
                std::lock_guard hl(hookMutex);
                h = hook;
            }
            if (h)
                for (auto& b : report.blocks) h(b.samples.data(), kNullBlockFrames, b.voices);
        }
        report = {};
    }

    // Brings the null device up to the clock, from any caller.
    void syncNull() {
        Report report;
        {
            std::lock_guard lk(m);
            catchUp(fnd::Clock::monotonicNow(), &report);
        }
        deliver(report);
    }

    // The device's own thread: the null device's consumer, and the one that
    // hands PortAudio's finished players to the main queue.
    void run() {
        std::unique_lock lk(m);
        for (;;) {
            if (device == Device::Null && nullRunning) {
                Report report;
                catchUp(fnd::Clock::monotonicNow(), &report);
                if (!report.blocks.empty()) {
                    lk.unlock();
                    deliver(report);
                    lk.lock();
                    continue;
                }
                if (nullRunning) fnd::Clock::current().waitUntil(lk, cv, gridStart + blocksDone * kNullBlockMicros);
            } else if (device == Device::PortAudio && (!active.empty() || !finished.empty())) {
                collectFinished();
                cv.wait_for(lk, std::chrono::milliseconds(20));
            } else {
                cv.wait(lk);
            }
        }
    }

    // Called outside m, with the device read under it.
    void record(Device in, const char* kind, const std::string& file) {
        if (in != Device::Null) return;
        {
            std::lock_guard el(eventsMutex);
            events.push_back({kind, file, fnd::microsToSeconds(fnd::Clock::monotonicNow())});
            if (events.size() > kMaxNullEvents) events.pop_front();
        }
        fnd::consoleLog("audio: %@ %@", kind, file);
    }

    void reset() {
        {
            std::lock_guard lk(m);
            for (VoiceState* v : active) {
                v->playing = false;
                v->position = 0;
            }
            active.clear();
            for (VoiceState* v : finished) v->finishPending = false;
            finished.clear();
            nullRunning = false;
        }
        {
            std::lock_guard dl(deviceMutex);
            closePortAudio();
            std::lock_guard lk(m);
            device = Device::None;
        }
        // A fresh application has heard nothing yet.
        std::lock_guard el(eventsMutex);
        events.clear();
    }
};

}  // namespace

bool isOutputName(const std::string& name) { return name == "default" || name == "null"; }

void selectOutput(const std::string& name) {
    if (!isOutputName(name)) return;
    auto& e = Engine::shared();
    {
        std::lock_guard dl(e.deviceMutex);
        e.chosen = name;
        e.fallbackSaid = false;
    }
    e.ensureDevice();
}

std::string outputName() {
    auto& e = Engine::shared();
    {
        std::lock_guard lk(e.m);
        if (e.device == Device::PortAudio) return "default";
        if (e.device == Device::Null) return "null";
    }
    std::lock_guard dl(e.deviceMutex);
    if (!e.chosen.empty()) return e.chosen;
    const char* env = std::getenv("ZYR_AUDIO");
    return env && isOutputName(env) ? env : "null";
}

std::vector<Event> nullEvents() {
    auto& e = Engine::shared();
    std::lock_guard el(e.eventsMutex);
    return {e.events.begin(), e.events.end()};
}

void clearNullEvents() {
    auto& e = Engine::shared();
    std::lock_guard el(e.eventsMutex);
    e.events.clear();
}

void setNullBlockHook(NullBlockHook hook) {
    auto& e = Engine::shared();
    std::lock_guard hl(e.hookMutex);
    e.hookSet = static_cast<bool>(hook);
    e.hook = std::move(hook);
}

namespace engine {

bool play(VoiceState& voice) {
    auto& e = Engine::shared();
    e.ensureDevice();
    e.syncNull();
    Device device;
    {
        std::lock_guard lk(e.m);
        if (voice.playing) return true;
        if (e.active.size() >= static_cast<std::size_t>(kMaxVoices)) return false;
        voice.playing = true;
        voice.loopsLeft = voice.loops;
        if (voice.track && voice.position >= voice.track->frames) voice.position = 0;
        e.active.push_back(&voice);
        if (e.device == Device::Null && !e.nullRunning) e.startGrid(fnd::Clock::monotonicNow());
        device = e.device;
    }
    e.record(device, "start", voice.name);
    e.cv.notify_all();
    return true;
}

void stop(VoiceState& voice) {
    auto& e = Engine::shared();
    e.syncNull();
    Device device;
    {
        std::lock_guard lk(e.m);
        if (!voice.playing) return;
        voice.playing = false;
        auto it = std::find(e.active.begin(), e.active.end(), &voice);
        if (it != e.active.end()) {
            *it = e.active.back();
            e.active.pop_back();
        }
        device = e.device;
    }
    e.record(device, "stop", voice.name);
}

bool isPlaying(const VoiceState& voice) {
    auto& e = Engine::shared();
    e.syncNull();
    std::lock_guard lk(e.m);
    return voice.playing;
}

std::size_t position(const VoiceState& voice) {
    auto& e = Engine::shared();
    e.syncNull();
    std::lock_guard lk(e.m);
    return voice.position;
}

void setPosition(VoiceState& voice, std::size_t frames) {
    auto& e = Engine::shared();
    e.syncNull();
    Device device;
    bool restart;
    {
        std::lock_guard lk(e.m);
        if (!voice.track) return;
        voice.position = std::min(frames, voice.track->frames - 1);
        restart = frames == 0 && voice.playing;
        device = e.device;
    }
    if (restart) e.record(device, "restart", voice.name);
}

void update(VoiceState& voice, const std::function<void(VoiceState&)>& change) {
    auto& e = Engine::shared();
    std::lock_guard lk(e.m);
    change(voice);
}

void forget(VoiceState& voice) {
    auto& e = Engine::shared();
    std::lock_guard lk(e.m);
    auto drop = [&](std::vector<VoiceState*>& list) { list.erase(std::remove(list.begin(), list.end(), &voice), list.end()); };
    drop(e.active);
    drop(e.finished);
}

std::size_t writeStream(VoiceState& voice, const float* interleaved, std::size_t frames) {
    auto& e = Engine::shared();
    // The null device first takes what the clock says is played, so the room is current.
    e.syncNull();
    std::lock_guard lk(e.m);
    StreamBuffer& b = *voice.stream;
    const std::size_t n = std::min(frames, b.capacity - b.queued);
    std::size_t at = (b.read + b.queued) % b.capacity;
    for (std::size_t done = 0; done < n;) {
        const std::size_t run = std::min(n - done, b.capacity - at);
        std::copy_n(interleaved + done * kChannels, run * kChannels, b.ring.data() + at * kChannels);
        at = (at + run) % b.capacity;
        done += run;
    }
    b.queued += n;
    return n;
}

void flushStream(VoiceState& voice) {
    auto& e = Engine::shared();
    std::lock_guard lk(e.m);
    voice.stream->read = 0;
    voice.stream->queued = 0;
}

}  // namespace engine

}  // namespace audio
