// The editor's export end to end, in-process: the emulator card's two clips
// saved into the test's photo library, made into sections, placed on the
// video track, exported through the movie context with the medium preset,
// saved into "ZYR Import" and listed by the album's content manager.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VEFilmSegmentManager.h"
#include "VEKernel/Film/VEVideoBuilder.h"
#include "VEKernel/Film/VEVideoManager.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Messenger/IVEWatchExport.h"
#include "VEKernel/Messenger/VEExportMessenger.h"
#include "av/Asset.h"
#include "av/AssetExportSession.h"
#include "dispatch/Dispatch.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "media/ZYRAlbumContentManager.h"
#include "media/ZYRAlbumTransfer.h"
#include "photos/PhotoLibrary.h"
#include "tools/emulator/protocol/EmulatorCard.h"

namespace editor_export_album_test {

// What the export observers heard. Progress comes on the main queue; the
// result on the session's thread, so the observer moves it to the main
// queue itself, as the editor's screens do.
class ExportWatch final : public IVEWatchExport, public std::enable_shared_from_this<ExportWatch> {
public:
    void willExport() override {}
    void exportProgress(float p) override {
        progresses.push_back(p);
        progressOffMain = progressOffMain || std::this_thread::get_id() != main;
    }
    void didExport(std::int32_t s, const std::string& f) override {
        dispatch::asyncMain([self = shared_from_this(), s, f] {
            ++self->results;
            self->status = s;
            self->file = f;
        });
    }
    // Main queue only.
    int results = 0;
    std::int32_t status = 0;
    std::string file;
    std::vector<float> progresses;
    bool progressOffMain = false;
    std::thread::id main = std::this_thread::get_id();
};

class EditorExportToAlbumTest : public fnd::testing::RealTimeAppTest {
protected:
    // Kept between runs in a folder of its own: making the card's large
    // pictures is the slow part.
    static std::shared_ptr<emulator::EmulatorCard> card() {
        static const auto made = emulator::EmulatorCard::make(
            fnd::files::join(std::filesystem::temp_directory_path().string(),
                             "zyr-editor-export-tests-" + std::to_string(getuid()) + "/card"));
        return made;
    }
};

TEST_F(EditorExportToAlbumTest, TheCardsTwoClipsBecomeAFilmListedInTheImportAlbum) {
    ASSERT_TRUE(card());
    const auto library = photos::Library::shared();
    auto project = std::make_shared<VEFilmProject>();
    VEVideoBuilder builder;
    builder.setProject(project);
    VEFilmSegmentManager::SegmentList sections;
    double seconds = 0;
    for (const auto& f : card()->files()) {
        if (f.kind != emulator::CardFile::Kind::Video) continue;
        fnd::OptionalError error;
        const auto saved = library->writeVideoAtPath(f.localPath, &error);
        ASSERT_TRUE(saved) << f.localPath;
        // A section of the library's asset: its URL is the library's, which the export reads through
        // the library's file.
        const auto section = builder.videoSegmentWithAsset(*saved);
        ASSERT_TRUE(section) << saved->path;
        EXPECT_EQ(section->URL().rfind("assets-library://", 0), 0u) << section->URL();
        EXPECT_EQ(section->uuid_project(), project->UUID());
        seconds += f.duration;
        sections.push_back(section);
    }
    ASSERT_EQ(sections.size(), 2u) << "an MP4 with sound and a MOV";

    auto video = std::make_shared<VEVideoManager>();
    video->addSegments(sections, av::Time::zero());
    EXPECT_EQ(sections[1]->startTimeInTrack(), sections[0]->durationTime()) << "placed one after the other";
    auto text = std::make_shared<VEFilmSegmentManager>();
    auto pip = std::make_shared<VEFilmSegmentManager>();
    auto music = std::make_shared<VEFilmSegmentManager>();
    auto messenger = std::make_shared<VEExportMessenger>();
    auto watch = std::make_shared<ExportWatch>();
    messenger->addObserver(watch);
    auto context = VEMovieContext::make();
    context->setVideoManager(video);
    context->setTextManager(text);
    context->setPIPManager(pip);
    context->setMusicManager(music);
    context->setExporting(messenger);

    context->exportWithName("card film", av::AVAssetExportPresetMediumQuality);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return watch->results > 0; }, 120));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !context->activeState(); }, 10));
    fnd::testing::pumpMain();
    ASSERT_EQ(watch->status, 3);
    EXPECT_EQ(watch->results, 1);
    EXPECT_FALSE(watch->progressOffMain);
    EXPECT_LE(watch->progresses.size(), 101u);

    const auto film = av::Asset::open(watch->file);
    ASSERT_TRUE(film) << watch->file;
    const auto tracks = film->tracksWithMediaType(av::MediaType::Video);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].naturalSize, (av::Size{1280, 720})) << "the clips' size fits the medium preset";
    EXPECT_NEAR(tracks[0].timeRange.duration.seconds(), seconds, 0.1);
    EXPECT_EQ(film->tracksWithMediaType(av::MediaType::Audio).size(), 1u) << "the MP4's sound";

    std::string url;
    fnd::OptionalError saveError;
    bool saved = false;
    ZYRAlbumTransfer::writeVideo(watch->file, "ZYR Import", [&](const std::string& r, const fnd::OptionalError& e) {
        url = r;
        saveError = e;
        saved = true;
    });
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return saved; }, 10));
    ASSERT_FALSE(saveError) << saveError->description();
    ASSERT_FALSE(url.empty());

    auto manager = std::make_shared<ZYRAlbumContentManager>(library);
    manager->updateAllContents();
    fnd::testing::pumpMain();
    manager->queue()->sync([] {});
    fnd::testing::pumpMain();
    ZYRAlbumContentGroupPtr imported;
    for (const auto& g : manager->copyAllGroups())
        if (g->groupTypeKey() == ZYRAlbumGroupTypeImport) imported = g;
    ASSERT_TRUE(imported);
    const auto items = imported->groupContentsArray();
    ASSERT_EQ(items.size(), 1u) << "the film only: the clips went into no album";
    EXPECT_EQ(items[0]->contentUrl(), url);
    EXPECT_EQ(items[0]->contentTypeEnum(), unsigned(ZYRAlbumContentTypeVideo));
    EXPECT_NEAR(items[0]->vePlaybackDuration(), seconds, 0.5);
    manager->queue()->sync([] {});
}

}  // namespace editor_export_album_test
