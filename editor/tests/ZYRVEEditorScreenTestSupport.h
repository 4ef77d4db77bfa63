#pragma once
// What the editor screen's tests share: the engine with a plain compositor,
// tiny grey clips in the test's photo library, a template made from seconds
// over a WAV tone, the screen presented by a host, and waits on the main
// queue for what the engine and the library answer from their threads.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "platform/av/tests/PlainCompositor.h"
#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/VEKernel.h"
#include "ZYRWidget/ZYRViewController.h"
#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVEModel.h"
#include "editor/ZYRVETemplateModel.h"
#include "editor/ZYRVETemplateSegment.h"
#include "editor/ZYRVETemplateSlotObject.h"
#include "editor/ZYRVEViewController.h"
#include "editor/timeline/ZYRVETimeLineView.h"
#include "fnd/Files.h"
#include "fnd/Singleton.h"
#include "fnd/testing/Testing.h"
#include "photos/PhotoLibrary.h"
#include "av/VideoComposition.h"
#include "platform/av/tests/TestMedia.h"
#include "ui/Image.h"
#include "vt/PixelBuffer.h"
#include "ui/testing/ScreenTest.h"

namespace zyrveeditortest {

using avtest::PlainCompositor;

// Made once per process: grey clips of 1, 2 and 4 s (320 × 180) and a 6 s tone.
struct Media {
    std::string one, two, four, tone;
};
inline const Media& media() {
    static fnd::testing::TempDir* dir = new fnd::testing::TempDir();  // kept for the process
    static const Media made = [] {
        Media m{dir->path() + "/one.mov", dir->path() + "/two.mov", dir->path() + "/four.mov", dir->path() + "/tone.wav"};
        EXPECT_TRUE(avtest::writeGreyClip(m.one, 30, 60, 160, 90));
        EXPECT_TRUE(avtest::writeGreyClip(m.two, 60, 120, 160, 90));
        EXPECT_TRUE(avtest::writeGreyClip(m.four, 120, 180, 160, 90));
        EXPECT_TRUE(avtest::writeToneWav(m.tone, 6));
        return m;
    }();
    return made;
}

// A template over the tone: segments of these lengths (type 2: a logo slot).
inline std::shared_ptr<ZYRVETemplateModel> makeTemplate(const std::string& name,
                                                        const std::vector<std::pair<double, std::uint32_t>>& segments,
                                                        double musicEnd = 6) {
    auto t = std::make_shared<ZYRVETemplateModel>();
    t->setTemplateName(name);
    auto clip = std::make_shared<ZYRVEClipModel>();
    clip->setSourceObject(std::make_shared<ZYRVEModel>(ZYRVELocationTypeBundle, ZYRVEResourceTypeAudio, media().tone, 6));
    clip->setClipEndTime(musicEnd);
    t->setSorceClip(clip);
    ZYRVETemplateModel::Segments list;
    double begin = 0;
    for (const auto& [length, type] : segments) {
        list.push_back(std::make_shared<ZYRVETemplateSegment>(type, begin, length));
        begin += length;
    }
    if (!list.empty()) t->setSegments(list);
    return t;
}

class EditorScreenTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        (void)media();
        ScreenTest::SetUp();
        kernel = VEKernel::defaultKernel();
        kernel->contextOfMovie()->setVideoCompositorFactory([] { return std::make_shared<PlainCompositor>(); });
        library = photos::Library::shared();
    }
    void TearDown() override {
        if (auto k = fnd::SingletonRegistry::instance().existing<VEKernel>()) k->cancelFilmExport();
        fnd::testing::pumpMain();
        editor.reset();
        host.reset();
        kernel.reset();
        ScreenTest::TearDown();
    }

    photos::Asset addToLibrary(const std::string& path) {
        fnd::OptionalError error;
        auto asset = library->writeVideoAtPath(path, &error);
        EXPECT_TRUE(asset.has_value());
        return asset.value_or(photos::Asset{});
    }
    photos::Asset addPhoto() {
        fnd::OptionalError error;
        auto asset = library->writeImageData(ui::Image::solid(ui::Color::white(), {8, 8})->pngData(), "png", &error);
        EXPECT_TRUE(asset.has_value());
        return asset.value_or(photos::Asset{});
    }
    static std::shared_ptr<ZYRVEInResource> item(const photos::Asset& asset) {
        return std::make_shared<ZYRVEModel>(ZYRVELocationTypeLocal,
                                            asset.type == photos::AssetType::Photo ? ZYRVEResourceTypePhoto
                                                                                   : ZYRVEResourceTypeVideo,
                                            asset.url, asset.duration);
    }

    // The screen presented by a host, as the album presents it.
    std::shared_ptr<ZYRVEViewController> open(ZYRVEViewController::Resources items,
                                              std::shared_ptr<ZYRVETemplateModel> model = nullptr) {
        if (!host) {
            host = std::make_shared<ZYRViewController>();
            show(host);
        }
        editor = std::make_shared<ZYRVEViewController>(std::move(items), std::move(model), writer, library);
        host->present(editor, false);
        settle();
        return editor;
    }
    // Until `done`, in real time: the main queue pumped (the engine and the
    // library answer from their threads) and the manual clock stepped for
    // the screen's animations.
    bool waitFor(const std::function<bool()>& done, double seconds = 10) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            fnd::testing::pumpMainUntil(done, 0.01);
            step(0.01);
        }
        return true;
    }
    bool sectionsAre(std::size_t n) const { return kernel->getAllVideoSegments().size() == n; }
    std::vector<std::string> sectionURLs() const {
        std::vector<std::string> out;
        for (const auto& s : kernel->getAllVideoSegments()) out.push_back(s->URL());
        return out;
    }
    std::size_t timelineObjects() const {
        auto timeline = editor ? editor->timelineView() : nullptr;
        return timeline ? timeline->mainTrack().size() : 0;
    }

    std::shared_ptr<VEKernel> kernel;
    std::shared_ptr<photos::Library> library;
    std::shared_ptr<ZYRViewController> host;
    std::shared_ptr<ZYRVEViewController> editor;
    ZYRVEViewController::AlbumWriter writer;
};

}  // namespace zyrveeditortest
