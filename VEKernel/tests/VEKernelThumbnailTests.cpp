// The kernel's thumbnail entries: what it hands its thumbnail context. The
// context is never run here (its prepare state stays current and unstarted,
// or the machine is stopped first), so no step touches the library.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "VEKernel/Displayer/VEVideoDisplayer.h"
#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Helper/VEHelper.h"
#include "VEKernel/Messenger/VEThumbnailMessenger.h"
#include "VEKernel/Store/VEEntityAccessor.h"
#include "VEKernel/Store/VEVideoEntityAccessor.h"
#include "VEKernel/Thumbnail/IVEThumbnailExporting.h"
#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "VEKernel/VEKernel.h"
#include "VEKernel/tests/VEMovieTestSupport.h"
#include "fnd/Singleton.h"
#include "fnd/testing/Testing.h"
#include "ui/IndexPath.h"

namespace kernelthumbnailtest {

// With a timescale of 600 the whole seconds used here stay exact: sec(4) is 2400 units.
av::Time sec(double s) { return av::Time::makeWithSeconds(s, 600); }
// The digit completes the eight-character first group of the id, so n has to stay within 0 to 9;
// 12 would make that group nine characters long.
std::string assetURL(int n) {
    return "assets-library://asset/asset.MOV?id=0000000" + std::to_string(n) + "-0000-0000-0000-000000000000&ext=MOV";
}

class VEKernelThumbnailTest : public fnd::testing::AppTest {
protected:
    // Each call sets the plain compositor factory again. That matters after an application reset,
    // when a test asks for the kernel a second time and needs the same set-up before it opens a
    // project.
    std::shared_ptr<VEKernel> kernel() {
        auto k = VEKernel::defaultKernel();
        k->contextOfMovie()->setVideoCompositorFactory(vemovietest::plainCompositor());
        return k;
    }
    // The lambda returns the URL list by value, so a test compares a copy and holds no reference
    // into the mission once withMission has ended.
    static std::vector<std::string> requested(const VEKernel& k) {
        return k.thumbContext()->withMission([](VEThumbnailMission& m) { return m.requestURLs; });
    }
    // A stored section row of the project at `start` s.
    static void writeSection(VEKernel& k, const std::string& project, double start, const std::string& url) {
        // The project is just a string on the row and nothing here looks it up, which is how a
        // test can store a row for a project that was never opened. Saving is left to the caller.
        auto s = std::make_shared<VEVideoSegment>();
        s->setUuid(VEHelper::createUUID());
        s->setUuid_project(project);
        s->setURL(url);
        s->setType(VEVideoSegment::kTypeVideo);
        s->setStartTimeInTrack(sec(start));
        s->setDurationTime(sec(1));
        k.videoAccessor()->writeObjects({s});
    }
    // A stored picture-in-picture row, its fields set on the row itself.
    static void writePIPRow(VEKernel& k, const std::string& project, double start, const std::string& url) {
        auto s = std::make_shared<VEFilmSegment>();
        s->setUuid(VEHelper::createUUID());
        // The row has to be written before it can be fetched by uuid, and only then can the fields
        // below be set on it.
        k.pipAccessor()->writeObjects({s});
        const auto row = k.pipAccessor()->entityForUUID(s->uuid());
        // A fatal assertion in a helper returns from the helper only; the calling test goes on and
        // would fail later on the missing URL.
        ASSERT_NE(row, nullptr);
        row->setValueForKey("uuid", s->uuid());
        row->setValueForKey("uuid_project", project);
        row->setValueForKey("url", url);
        VEEntityAccessor::setTimeForKey(*row, sec(start), "startInTrack");
    }
    void TearDown() override {
        // The kernel is looked up in the registry and checked for null, so a test that left none
        // behind still tears down. The export is cancelled first, then the main queue is pumped,
        // and only then does the base class take the application down.
        if (auto k = fnd::SingletonRegistry::instance().existing<VEKernel>()) k->cancelFilmExport();
        fnd::testing::pumpMain();
        AppTest::TearDown();
    }
};

TEST_F(VEKernelThumbnailTest, AProjectsMissionAsksForItsSectionsInTrackOrderThenItsPictureInPictureItems) {
    auto k = kernel();
    k->createFilmProjectWithProjectName("mission");
    const std::string project = k->filmProject()->UUID();
    // Rows go in out of time order (4, 0, 2) while their URL numbers follow time order, so an
    // answer in order of insertion would read 3, 1, 2 and fail.
    writeSection(*k, project, 4, assetURL(3));
    writeSection(*k, project, 0, assetURL(1));
    writeSection(*k, project, 2, assetURL(2));
    writeSection(*k, "another-project", 1, assetURL(9));
    writePIPRow(*k, project, 3, assetURL(5));
    writePIPRow(*k, project, 1, assetURL(4));
    writePIPRow(*k, project, 2, "");  // names no asset
    k->videoAccessor()->save();
    k->pipAccessor()->save();

    k->exportThumbnailsForUUID(project);
    // Sections at 0, 2 and 4 s give 1, 2, 3, then the picture-in-picture rows at 1 and 3 s give 4,
    // 5. The two kinds are sorted separately: merged by time, 4 would come second. The other
    // project's 9 and the row with an empty URL are left out.
    EXPECT_EQ(requested(*k),
              (std::vector<std::string>{assetURL(1), assetURL(2), assetURL(3), assetURL(4), assetURL(5)}));
    EXPECT_EQ(k->thumbContext()->withMission([](VEThumbnailMission& m) { return m.channelOfInterrupt; }),
              k->thumbContext()->stateOfJudge())
        << "the judge takes over at the next step boundary";

    k->exportThumbnailsForURL(assetURL(7));
    EXPECT_EQ(requested(*k), std::vector<std::string>{assetURL(7)}) << "a new mission replaces what was pending";
    k->cancelExportFullThumbnails();
    // Cancelling shows as a flag on the mission; the list of URLs is not touched by it.
    EXPECT_TRUE(k->thumbContext()->withMission([](VEThumbnailMission& m) { return m.immediateRestore; }));
    EXPECT_EQ(requested(*k), std::vector<std::string>{assetURL(7)}) << "a cancel leaves the URLs pending";
}

TEST_F(VEKernelThumbnailTest, TheFullCacheIsCompleteExactlyWhenNoRequestIsLeft) {
    auto k = kernel();
    EXPECT_TRUE(k->fullCacheIsComplete()) << "before any mission";
    // The count is written straight into the mission, so completeness can be checked at chosen
    // values without running any request.
    const auto setRemaining = [&](int n) {
        k->thumbContext()->withMission([n](VEThumbnailMission& m) { m.countOfRemainingRequest = n; });
    };
    setRemaining(2);
    EXPECT_FALSE(k->fullCacheIsComplete());
    // One request left is the boundary case: a test for "one or fewer" would wrongly report
    // completion here.
    setRemaining(1);
    EXPECT_FALSE(k->fullCacheIsComplete());
    setRemaining(0);
    EXPECT_TRUE(k->fullCacheIsComplete());

    // Sample progress is a value of its own: it is still 0 although the full cache has just been
    // reported complete.
    EXPECT_EQ(k->sampleThumbnailIsComplete(), 0.0f);
    k->thumbContext()->setPrepareComplete(1.0f);
    EXPECT_EQ(k->sampleThumbnailIsComplete(), 1.0f);
}

TEST_F(VEKernelThumbnailTest, TheSampleObserverAndItsIndexPathsGoToTheContext) {
    auto k = kernel();
    auto observer = std::make_shared<IVEThumbnailExporting>();
    k->registerSampleThumbnailObserver(observer);
    EXPECT_EQ(k->thumbContext()->delegateOfSample(), observer);
    k->appendSampleIndexPath(ui::IndexPath(0, 3), "U");
    EXPECT_EQ(k->thumbContext()->indexPathForUUID("U"), ui::IndexPath(0, 3));
    k->removeSampleIndexPathForUUID("U");
    // A removed uuid gives an empty optional, which a caller can tell from a real path such as
    // section 0, item 0.
    EXPECT_FALSE(k->thumbContext()->indexPathForUUID("U").has_value());
}

TEST_F(VEKernelThumbnailTest, StartingTheMachineSetsHeightWidthAndScaleAndStartsOnlyWhatIsCurrent) {
    auto k = kernel();
    const auto context = k->thumbContext();
    EXPECT_EQ(context->currentState(), context->prepareState()) << "made at start-up, nothing started";
    context->changeState(nullptr);  // stopped: starting it again changes only the start time
    k->startStateMachineWithHeight(45, 300, 40);
    EXPECT_EQ(context->requireThumbH(), 45.0f);
    EXPECT_EQ(context->requireTotalW(), 300.0f);
    EXPECT_EQ(context->requireScale(), 40.0f);
    // With no current state there is nothing to start, so the context is still idle after the call
    // although height, width and scale were stored.
    EXPECT_TRUE(context->isIdle());
}

TEST_F(VEKernelThumbnailTest, TheVideoAndPictureInPictureDisplayersAreVideoDisplayersOnTheContext) {
    std::string uuid;
    {
        // This scope drops the test's own reference to the kernel before the application is reset
        // below; only the project's uuid is carried over.
        auto k = kernel();
        k->createFilmProjectWithProjectName("displayers");
        // A braced list in a range-for needs one common element type, so this line compiles only
        // while both displayers are returned as the same pointer type.
        for (const auto& d : {k->videoDisplay(), k->pipDisplay()}) {
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->context(), k->thumbContext());
            EXPECT_EQ(d->thumbnailMessenger(), k->thumbnailMessenger());
        }
        uuid = k->filmProject()->UUID();
        writeSection(*k, uuid, 0, assetURL(1));
        k->videoAccessor()->save();
    }
    fnd::testing::resetApplication();
    auto k = kernel();
    // The scale is set before the project opens, because the displayers checked below are expected
    // to take it from the context.
    k->thumbContext()->setRequireScale(40);
    // An empty optional is the outcome of a successful open; the loop below depends on it, hence
    // the fatal assertion.
    ASSERT_FALSE(k->createFilmProjectWithUUID(uuid).has_value());
    for (const auto& d : {k->videoDisplay(), k->pipDisplay()}) {
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->context(), k->thumbContext());
        EXPECT_EQ(d->thumbnailMessenger(), k->thumbnailMessenger());
        EXPECT_EQ(d->scale(), 40.0f) << "the opened window is at the context's scale";
    }
}

TEST_F(VEKernelThumbnailTest, ClosingEmptiesTheCacheAndTheDisplayKeys) {
    auto k = kernel();
    k->createFilmProjectWithProjectName("closing");
    // The pointer is kept from before the close, so the last check can show that the kernel still
    // hands out the same context and not a fresh empty one.
    const auto context = k->thumbContext();
    context->setCacheEntry("A", VEThumbnailCacheEntry(std::make_shared<const VEThumbnailParameters>()));
    context->setKey("0", "S");
    k->closeFilmProject();
    EXPECT_TRUE(context->cacheThumbnails().empty());
    EXPECT_FALSE(context->keysForUUID("S").has_value());
    EXPECT_EQ(k->thumbContext(), context) << "the context lives on with the kernel";
}

}  // namespace kernelthumbnailtest
