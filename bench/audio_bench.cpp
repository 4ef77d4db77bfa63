// A spoken prompt started by ZYRVoiceManager::playOnlyOneVoice until its
// first samples reach the null device (goal: median <= 5 ms), beside a plain
// libavcodec decode of the same file in the same run. Two cases: the output
// idle (the prompt before has ended) and a prompt cutting off one still
// playing (the null device's blocks of 10 ms already running).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "audio/Audio.h"
#include "flightkit/ZYRVoiceManager.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/RunLoop.h"

namespace {

using bench::median;

const char* kPrompt = "tips_voice_smart_seriou_low_battery_en.aac";

using SteadyTime = std::chrono::steady_clock::time_point;

// The first block with a player in it after arm().
struct FirstSamples {
    std::mutex m;
    std::condition_variable cv;
    bool armed = false, seen = false;
    SteadyTime at;

    FirstSamples() {
        audio::setNullBlockHook([this](const float*, std::size_t, int voices) {
            std::lock_guard lock(m);
            if (!armed || seen || voices == 0) return;
            seen = true;
            at = std::chrono::steady_clock::now();
            cv.notify_all();
        });
    }
    ~FirstSamples() { audio::setNullBlockHook({}); }
    void arm() {
        std::lock_guard lock(m);
        armed = true;
        seen = false;
    }
    SteadyTime wait() {
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::seconds(2), [&] { return seen; });
        armed = false;
        return at;
    }
};

void promptLatency(benchmark::State& state, bool cutOff) {
    FirstSamples first;
    std::vector<double> ms, call;
    for (auto _ : state) {
        state.PauseTiming();
        auto slot = ZYRVoiceManager::sharedInstance()->onlyOnePlay();
        if (cutOff) {
            if (!slot || !slot->isPlaying()) ZYRVoiceManager::playOnlyOneVoice(kPrompt);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        } else if (slot) {
            slot->stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(12));  // the device goes idle
            slot->isPlaying();
        }
        first.arm();
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        if (!ZYRVoiceManager::playOnlyOneVoice(kPrompt)) {
            state.SkipWithError("the prompt does not load");
            return;
        }
        auto returned = std::chrono::steady_clock::now();
        auto t1 = first.wait();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        call.push_back(std::chrono::duration<double, std::milli>(returned - t0).count());
    }
    state.counters["median_ms"] = median(ms);
    state.counters["call_median_ms"] = median(call);
    state.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
}

void BM_PromptToFirstSamples_Idle(benchmark::State& state) { promptLatency(state, false); }
BENCHMARK(BM_PromptToFirstSamples_Idle)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_PromptToFirstSamples_CutOff(benchmark::State& state) { promptLatency(state, true); }
BENCHMARK(BM_PromptToFirstSamples_CutOff)->Unit(benchmark::kMillisecond)->Iterations(200);

// The reference: libavformat/libavcodec alone on the same file.
void BM_PlainDecode(benchmark::State& state) {
    std::string path = fnd::bundle::pathForResource(kPrompt, "");
    std::vector<double> ms;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(audio::bench::plainDecode(path));
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["median_ms"] = median(ms);
}
BENCHMARK(BM_PlainDecode)->Unit(benchmark::kMillisecond)->Iterations(200);

// The whole load: decoding, resampling to the mixer's format.
void BM_PlayerCreate(benchmark::State& state) {
    std::string path = fnd::bundle::pathForResource(kPrompt, "");
    for (auto _ : state) benchmark::DoNotOptimize(audio::Player::create(path));
}
BENCHMARK(BM_PlayerCreate)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    fnd::RunLoop::main();  // the voice manager belongs to the main thread
    fnd::setConsoleEnabled(false);
    audio::selectOutput("null");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
