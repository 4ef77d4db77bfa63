#pragma once
// A trimmed music append in the kernel on a real store, the song already
// probed into a segment: the placement, the announcements, the one undo
// step writing the track and the project, the recomposition queued (the
// previous run cancelled) and the waveform check. Projects of up to 10
// songs. Run on the main thread with the container's home set.
// Goal: the median append within 2 ms.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Film/FilmMusic/VEMusicBuilder.h"
#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/FilmMusic/VEWaveformXMLManager.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/VEKernel.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/RunLoop.h"
#include "platform/av/tests/TestMedia.h"

// Prints the median append in ms with the probe it follows and the ratio
// to the goal; returns the median (negative when the song cannot be made).
inline double runMusicAppendCase() {
    constexpr int kAppends = 100;
    constexpr int kSongsPerProject = 10;
    constexpr double kGoalMillis = 2;
    fnd::files::createDirectories(fnd::container::tmpPath());
    const std::string song = fnd::files::join(fnd::container::tmpPath(), "musicappend.wav");
    if (!avtest::writeToneWav(song, 10, 0.25)) {
        std::fprintf(stderr, "cannot write the song\n");
        return -1;
    }
    const auto pumpMain = [] { fnd::RunLoop::main().runUntilIdle(); };
    const auto millisSince = [](std::chrono::steady_clock::time_point t0) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };

    const auto kernel = VEKernel::defaultKernel();
    auto& waveforms = kernel->waveformXMLManager()->XMLGeneratorQueue();
    std::vector<double> appends, probes, checks;
    for (int i = 0; i < kAppends; ++i) {
        if (i % kSongsPerProject == 0) {
            kernel->cancelFilmExport();
            kernel->createFilmProjectWithProjectName("music append");
        }
        auto t0 = std::chrono::steady_clock::now();
        const auto segment = kernel->musicBuilder()->musicSegmentWithMediaType(1, song, "tone");
        probes.push_back(millisSince(t0));
        if (!segment) return -1;
        // Behind the last song: 5 s of it from 2 s.
        const float end = float(kernel->filmProject()->duration());
        t0 = std::chrono::steady_clock::now();
        kernel->appendMusicWithSegement(segment, end, 2, 7);
        appends.push_back(millisSince(t0));
        // The film composed and the waveform made (or given up) before the next edit.
        while (kernel->contextOfMovie()->activeState()) pumpMain();
        pumpMain();
        waveforms.waitUntilAllOperationsAreFinished();
        // The check alone, as the append ran it.
        t0 = std::chrono::steady_clock::now();
        kernel->waveformXMLManager()->chechAndUpdateXMLFilesWithSegment({segment});
        checks.push_back(millisSince(t0));
        waveforms.waitUntilAllOperationsAreFinished();
    }
    kernel->cancelFilmExport();
    kernel->closeFilmProject();
    pumpMain();

    const auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double append = median(appends), probe = median(probes), check = median(checks);
    // The check is a look for the song's waveform file once it exists; while
    // it does not, the song is opened again to queue its making.
    std::printf("(c) trimmed music append beyond the probe, commit, recomposition and waveform check queued: "
                "median %.3f ms (goal <= %.0f ms, ratio %.2f); the probe before it %.3f ms; "
                "the waveform check in it %.3f ms (file %s)\n",
                append, kGoalMillis, append / kGoalMillis, probe, check,
                fnd::files::exists(VEWaveformXMLManager::cachePathForURL(song)) ? "made" : "not made");
    return append;
}
