#pragma once
// Loading a template resource of 20 templates: the plist read, each music
// probed for its length, each cover decoded, the segments built. The
// shipped songs and covers are copied under a name of their own per
// template, so nothing is served from a cache. Main thread, with the
// container's home set. Goal: the median load within 30 ms.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "av/Asset.h"
#include "bench/BenchTiming.h"
#include "editor/ZYRVETemplateLoader.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "ui/Image.h"

// Prints the median load in ms with the plain probes and decodes it is made
// of and the ratio to the goal; returns the median (negative when the
// resource cannot be made).
inline double runTemplateLoadCase() {
    constexpr int kTemplates = 20;
    constexpr int kRuns = 15;
    constexpr double kGoalMillis = 30;
    const std::string shipped = fnd::bundle::resourcePath();
    const auto resource = fnd::plist::readFile(fnd::bundle::pathForResource("AudioTemplate", "plist"));
    if (!resource || !resource->isArray() || resource->array().empty()) {
        std::fprintf(stderr, "no shipped template resource\n");
        return -1;
    }
    const std::string dir = fnd::files::join(fnd::container::tmpPath(), "template_load_bench");
    fnd::files::remove(dir);
    fnd::files::createDirectories(dir);

    fnd::Array templates;
    std::vector<std::string> songs, covers;
    for (int i = 0; i < kTemplates; ++i) {
        fnd::Dictionary entry = (*resource)[std::size_t(i) % resource->array().size()].dictionary();
        const std::string song = "bench_music_" + std::to_string(i) + ".m4a";
        const std::string cover = "bench_cover_" + std::to_string(i);
        std::error_code ec;
        std::filesystem::copy_file(fnd::bundle::pathForResource(entry["bundle_file_name"].string(), ""),
                                   fnd::files::join(dir, song), ec);
        if (!ec)
            std::filesystem::copy_file(fnd::bundle::pathForResource(entry["bundle_thumbnail"].string(), "png"),
                                       fnd::files::join(dir, cover + ".png"), ec);
        if (ec) {
            std::fprintf(stderr, "cannot copy the template files: %s\n", ec.message().c_str());
            return -1;
        }
        entry.set("bundle_file_name", song);
        entry.set("bundle_thumbnail", cover);
        songs.push_back(fnd::files::join(dir, song));
        covers.push_back(fnd::files::join(dir, cover + ".png"));
        templates.push_back(std::move(entry));
    }
    if (!fnd::plist::writeFile(fnd::files::join(dir, "AudioTemplate.plist"), fnd::Value(std::move(templates)))) return -1;

    fnd::bundle::setResourcePath(dir);
    std::vector<double> loads, plains;
    std::size_t loaded = 0;
    for (int run = 0; run < kRuns; ++run) {
        ui::Image::clearCache();
        loads.push_back(bench::millisecondsOf([&] {
            ZYRVETemplateLoader loader;
            loaded = loader.getTemplates().size();
        }));
        // The same probes and decodes alone.
        plains.push_back(bench::millisecondsOf([&] {
            for (std::size_t i = 0; i < songs.size(); ++i) {
                av::Asset::open(songs[i]);
                ui::Image::fromFile(covers[i]);
            }
        }));
    }
    fnd::bundle::setResourcePath(shipped);
    ui::Image::clearCache();
    fnd::files::remove(dir);

    const double load = bench::median(loads), plain = bench::median(plains);
    std::printf("(c) template resource of %d templates loaded (%zu kept), each music probed and cover decoded: "
                "median %.3f ms (goal <= %.0f ms, ratio %.2f); the plain probes and decodes %.3f ms\n",
                kTemplates, loaded, load, kGoalMillis, load / kGoalMillis, plain);
    return loaded == std::size_t(kTemplates) ? load : -1;
}
