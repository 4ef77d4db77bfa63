// Waveform files, the song made at the start in a temporary home, each
// against its plain baseline in the same run:
// (a) the waveform file of a 4-minute 44.1 kHz stereo AAC song (14,400
// values: decoded, mixed, accumulated and written) against a plain
// libavcodec decode of the same file with libswresample to 16-bit: goal
// <= 1.15x; the file's values are checked against ones worked out from the
// plain decode;
// (b) the reader's 10 s range (600 values) from that file, once loaded,
// against a plain copy of as many bytes: <= 20 us. The load itself (the
// file read and parsed) is printed beside it. Medians of the repetitions.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchHome.h"
#include "bench/BenchTiming.h"
#include "bench/MusicAppendBenchCase.h"
#include "bench/WaveformPictureBenchCase.h"
#include "VEKernel/Film/FilmMusic/VEWaveformGenerator.h"
#include "VEKernel/Film/FilmMusic/VEWaveformXMLGenerator.h"
#include "VEKernel/Film/FilmMusic/VEWaveformXMLManager.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/Asset.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "platform/av/tests/EncodedFile.h"

namespace {

using bench::millisecondsOf;
using bench::median;

constexpr double kSongSeconds = 240;
constexpr int kRepetitions = 5;
constexpr int kRanges = 20000;

}  // namespace

int main() {
    const std::string folder = bench::makeHome("waveform_bench");
    if (folder.empty()) return 1;
    av_log_set_level(AV_LOG_QUIET);

    // A four-minute song: a tone whose loudness rises and falls every second.
    const std::string song = fnd::files::join(folder, "song.m4a");
    if (!avtest::writeAacFile(song, kSongSeconds, [](double t) {
            const auto v = float((0.1 + 0.4 * std::fabs(std::sin(M_PI * t))) * std::sin(2 * M_PI * 440 * t));
            return std::pair{v, 0.5f * v};
        })) {
        std::fprintf(stderr, "cannot write the song\n");
        return 1;
    }
    const std::string URL = "file://" + song;
    const std::string file = VEWaveformXMLManager::cachePathForURL(URL);

    // (a) The operation as the manager runs it, against the plain decode.
    std::vector<double> made, plain;
    std::vector<std::int16_t> expected;
    for (int i = 0; i < kRepetitions; ++i) {
        fnd::files::remove(file);
        VEWaveformXMLGenerator generator(av::Asset::open(URL), URL);
        made.push_back(millisecondsOf([&] { generator.start(); }));
        std::int64_t sum = 0, count = 0;
        expected.clear();
        plain.push_back(millisecondsOf([&] {
            bench::plainAudioDecode(song, [&](const std::int16_t* s, int frames, int channels) {
                for (int f = 0; f < frames; ++f, s += channels) {
                    sum += std::abs(int(s[0])) + std::abs(int(s[1]));
                    if (++count == 735) {
                        expected.push_back(std::int16_t(sum / count / 2));
                        sum = count = 0;
                    }
                }
            });
        }));
    }
    auto written = fnd::plist::readFile(file);
    if (!written) {
        std::fprintf(stderr, "no waveform file\n");
        return 1;
    }
    const fnd::Data& data = (*written)["songData"].data();
    const bool same = data.size() == expected.size() * 2 &&
                      std::memcmp(data.bytes(), expected.data(), data.size()) == 0;
    std::printf("waveform file: %lld values (%s the plain decode's)\n", (long long)(*written)["sampleCount"].toInt(),
                same ? "equal to" : "NOT equal to");
    bench::ratioLine("(a) waveform file of a 4-min AAC song (ms)", median(made), "ms", median(plain), 1.15);

    // (b) The reader's 10 s range, loaded once.
    VEWaveformGenerator reader(URL);
    std::vector<double> loads;
    for (int i = 0; i < kRepetitions; ++i) loads.push_back(millisecondsOf([&] { reader.loadWaveform(); }));
    std::vector<double> ranges, copies;
    std::vector<std::uint8_t> copy(1200);
    std::size_t values = 0;
    for (int r = 0; r < kRepetitions; ++r) {
        ranges.push_back(millisecondsOf([&] {
            for (int i = 0; i < kRanges; ++i) values += reader.samplesInTimeRange(double(i % 230), 10).size();
        }) * 1000 / kRanges);
        copies.push_back(millisecondsOf([&] {
            for (int i = 0; i < kRanges; ++i) {
                std::memcpy(copy.data(), data.bytes() + std::size_t(i % 230) * 120, copy.size());
                values += copy[std::size_t(i) % copy.size()] & 1;
            }
        }) * 1000 / kRanges);
    }
    std::printf("%-52s %9.3f us, plain copy %6.3f us (goal <= 20 us: %s); load %.3f ms (%zu)\n",
                "(b) the reader's 10 s range (600 values)", median(ranges), median(copies),
                median(ranges) <= 20 ? "met" : "NOT met", median(loads), values % 7);
    // (c) A trimmed music append through the kernel.
    runMusicAppendCase();
    fnd::files::remove(folder);
    return same ? 0 : 1;
}
