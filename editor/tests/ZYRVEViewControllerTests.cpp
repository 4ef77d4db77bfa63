// The editor screen in compose mode on the real engine and a photo library
// in the test's container: opening, the start-up items, the engine's
// events, the timeline's requests, the toolbar, playback's end, and the
// film export with its endings, the album write and the export thread.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VEKernel/Film/VEFilmFilter.h"
#include "av/Player.h"
#include "ZYRWidget/ZYRAlertView.h"
#include "editor/ZYRVEFilmExportView.h"
#include "editor/tests/ZYRVEEditorScreenTestSupport.h"
#include "fnd/Files.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Strings.h"

namespace zyrveeditortest {

using ComposeScreenTest = EditorScreenTest;

// Both projects are closed before the screen opens, and the screen gets an empty item list, so
// only the opening itself can account for their removal.
TEST_F(ComposeScreenTest, OpeningDeletesEveryStoredProjectAlsoWithoutItems) {
    for (const char* name : {"old one", "old two"}) {
        kernel->createFilmProjectWithProjectName(name);
        kernel->appendFilmSectionsWithAsset({addToLibrary(media().one)}, 0, 87);
        kernel->closeFilmProject();
    }
    // Guards the test's own set-up: without two stored projects here, the count of one after
    // opening would prove nothing.
    ASSERT_GE(kernel->allOfProjects().size(), 2u);
    auto screen = open({});
    const auto projects = kernel->allOfProjects();
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0]->name(), "default project");
    // An empty project in compose mode, every button titled from the table.
    EXPECT_FALSE(screen->templateMode());
    ASSERT_TRUE(screen->momentsBtn());
    EXPECT_FALSE(screen->momentsBtn()->isHidden());
    const struct {
        std::shared_ptr<ui::Button> button;
        const char* key;
    } titles[] = {{screen->composeBtn(), "ve_compose_compose_btn"}, {screen->templateBtn(), "ve_compose_template_btn"},
                  {screen->momentsBtn(), "ve_compose_moments_btn"}, {screen->backBtn(), "ve_quickclip_back_btn"},
                  {screen->playBtn(), "ve_quickclip_play_btn"}};
    for (const auto& t : titles) {
        ASSERT_TRUE(t.button) << t.key;
        EXPECT_EQ(t.button->titleForState(ui::ControlStateNormal), ui::localizedString(t.key));
        // The line above compares two results of the same table, so it would still pass if the
        // lookup merely handed back the key. This check rules that out.
        EXPECT_NE(t.button->titleForState(ui::ControlStateNormal), t.key);
        EXPECT_FALSE(t.button->accessibilityIdentifier().empty());
    }
    // Play and pause share one button: the pause title belongs to the selected state, which the
    // button takes on while the film plays.
    EXPECT_EQ(screen->playBtn()->titleForState(ui::ControlStateSelected), ui::localizedString("ve_quickclip_pause_btn"));
    EXPECT_DOUBLE_EQ(screen->playBtn()->layer()->cornerRadius(), 5);
    EXPECT_TRUE(screen->blankAsset());
    EXPECT_TRUE(screen->blackLogoAsset());
    // The toolbar exists from the start but stays hidden until a section is selected.
    EXPECT_TRUE(screen->segmentToolbar() && screen->segmentToolbar()->isHidden());
}

TEST_F(ComposeScreenTest, ItemsGoInAtZeroInTheOrderOfAnswersAndAMissingOneDoesNotKeepThemOut) {
    const auto a = addToLibrary(media().two), b = addToLibrary(media().one);
    // The middle item's asset is gone from the library: its answer counts all the same.
    auto screen = open({item(a), std::make_shared<ZYRVEModel>(2, 1, "assets-library://asset/asset.mov?id=GONE&ext=mov", 2),
                        item(b)});
    // The engine's sections and the timeline's objects are two separate lists. Waiting for both
    // keeps the comparisons by index below from reading a half-filled timeline.
    ASSERT_TRUE(waitFor([&] { return sectionsAre(2) && timelineObjects() == 2; }));
    EXPECT_EQ(sectionURLs(), (std::vector<std::string>{a.url, b.url}));
    const auto sections = kernel->getAllVideoSegments();
    EXPECT_DOUBLE_EQ(sections[0]->startTimeInTrack().seconds(), 0);
    // The first clip lasts 2 s, so the second starts at 2: the item without an asset leaves no gap
    // between them.
    EXPECT_NEAR(sections[1]->startTimeInTrack().seconds(), 2, 1e-3);
    // The timeline's objects carry the sections' UUIDs as their identifiers.
    auto timeline = screen->timelineView();
    EXPECT_EQ(timeline->mainTrack()[0]->accessibilityIdentifier(), sections[0]->uuid());
    EXPECT_EQ(timeline->mainTrack()[1]->accessibilityIdentifier(), sections[1]->uuid());
    EXPECT_EQ(screen->videoSegmentList().size(), 2u);
    EXPECT_TRUE(waitFor([&] { return screen->started() && screen->currentProject(); }));
}

TEST_F(ComposeScreenTest, ComposeBeforeAnyProjectClosesWithoutExporting) {
    // The engine reports the project at its first change of duration; a
    // screen that has not heard it yet closes on compose.
    auto screen = std::make_shared<ZYRVEViewController>(ZYRVEViewController::Resources{}, nullptr, writer, library);
    ASSERT_FALSE(screen->currentProject());
    // This screen is built directly instead of through open(), so no project has been reported to
    // it. Saving must then set shutDown() without putting up an export view or an alert.
    screen->saveAction();
    EXPECT_TRUE(screen->shutDown());
    EXPECT_FALSE(screen->exportView());
    EXPECT_FALSE(ZYRAlertView::visibleAlertView());
}

TEST_F(ComposeScreenTest, SeeksWhileComposingDoNothingAndPlaybackStopsExactlyAtTheEnd) {
    auto screen = open({item(addToLibrary(media().two))});
    ASSERT_TRUE(waitFor([&] { return screen->currentProject() && !screen->inComposing() &&
                                     screen->playbackView()->currentPlayerItem(); }));
    auto player = screen->playbackView()->avPlayer();
    ASSERT_TRUE(player);
    // A seek still running from the opening would make the isSeeking() check below fail for a
    // reason that has nothing to do with the calls under test.
    ASSERT_TRUE(waitFor([&] { return !player->isSeeking(); }));
    screen->willCompose();
    EXPECT_TRUE(screen->inComposing());
    // Both targets lie inside the 2 s film, so it is the composing state and not the range that
    // makes the screen ignore them. The player has to stay at 0.
    screen->moveTimeTo(1.5);
    screen->moveTimeAccuratelyTo(1.2);
    EXPECT_FALSE(player->isSeeking());
    EXPECT_DOUBLE_EQ(player->currentTimeSeconds(), 0);

    // Playing to the film's end: the player stops, the timeline shows the end exactly.
    const double end = screen->currentProject()->duration();
    // Makes sure the project already carries the clip's length of about 2 s; with a duration of 0
    // the end-of-film check below would be meaningless.
    ASSERT_GT(end, 1.9);
    screen->startPlayer();
    EXPECT_TRUE(screen->playbackView()->playing());
    EXPECT_EQ(screen->timelineView()->timeLineStatus(), ZYRVETimeLineStatusPlaying);
    EXPECT_TRUE(screen->playBtn()->isSelected());
    EXPECT_TRUE(screen->hasPlayerObserver());
    // The time is passed in by hand, 4 ms past the end, as a playback callback may overshoot. With
    // an end of 2 the screen receives 2.004, and the timeline must show 2.
    screen->playerTimeDidChange(end + 0.004);
    EXPECT_FALSE(screen->playbackView()->playing());
    EXPECT_FALSE(screen->hasPlayerObserver());
    EXPECT_EQ(screen->timelineView()->timeLineStatus(), ZYRVETimeLineStatusIdle);
    EXPECT_DOUBLE_EQ(screen->timelineView()->currentTime(), end);
}

TEST_F(ComposeScreenTest, SelectionToolbarDeleteFilterAndTheEditButtonHidden) {
    auto screen = open({item(addToLibrary(media().one)), item(addToLibrary(media().two))});
    ASSERT_TRUE(waitFor([&] { return sectionsAre(2) && timelineObjects() == 2; }));
    const std::string first = kernel->getAllVideoSegments()[0]->uuid();
    EXPECT_TRUE(screen->canSelectSegment(first));
    screen->selectSegmentDidChanged(first);
    auto toolbar = screen->segmentToolbar();
    EXPECT_FALSE(toolbar->isHidden());
    EXPECT_TRUE(toolbar->editBtn()->isHidden());  // no template with segments
    // Gives the toolbar 0.3 s to reach its place before its lower edge is compared with the bottom
    // of the screen.
    step(0.3);
    EXPECT_NEAR(toolbar->frame().maxY(), screen->view()->bounds().height(), 0.5);

    // A filter for a compose-mode section goes to the engine under its UUID.
    screen->didPickFilter(4);
    ASSERT_TRUE(kernel->videoSegmentWithUUID(first)->filter());
    EXPECT_EQ(kernel->videoSegmentWithUUID(first)->filter()->filterType(), VEFilmFilter::getFilterClassName(4));

    // Delete in compose mode deletes the section.
    screen->veToolbarAction(*toolbar->deleteBtn(), SegmentToolbarActionDelete);
    EXPECT_TRUE(sectionsAre(1));
    EXPECT_FALSE(kernel->videoSegmentWithUUID(first));
    // The engine drops the section within the delete call, so that is checked at once, while the
    // timeline's object may follow later and is waited for.
    ASSERT_TRUE(waitFor([&] { return timelineObjects() == 1; }));

    // An empty optional means that nothing is selected any more; the toolbar is hidden by the time
    // 0.3 s have passed.
    screen->selectSegmentDidChanged(std::nullopt);
    step(0.3);
    EXPECT_TRUE(toolbar->isHidden());
}

TEST_F(ComposeScreenTest, ASectionLeavesTheTimelineOnlyWhenTheEngineNoLongerHoldsIt) {
    auto screen = open({item(addToLibrary(media().one))});
    ASSERT_TRUE(waitFor([&] { return sectionsAre(1) && timelineObjects() == 1; }));
    auto section = kernel->getAllVideoSegments()[0];
    // A displayer that cut its window reports the section as removed: it stays.
    screen->filmSectionChangeByRemove(section);
    EXPECT_EQ(timelineObjects(), 1u);
    EXPECT_EQ(screen->videoSegmentList().size(), 1u);
    // A trim sets the short window; videos added afterwards stay on the timeline.
    screen->objectDidRangleTrimBegin(section->uuid(), 0, 0.8);
    screen->didPickAssets({addToLibrary(media().two)});
    ASSERT_TRUE(waitFor([&] { return sectionsAre(2) && timelineObjects() == 2; }));
    // Picked items go at the end of the film.
    EXPECT_NEAR(kernel->getAllVideoSegments()[1]->startTimeInTrack().seconds(), 0.8, 1e-2);
    kernel->displayAllSegmentsFromStart(0, 1, 1);
    settle();
    // Runs what is still queued for the main thread, so that a wrong removal would already have
    // taken effect when the objects are counted.
    fnd::testing::pumpMain();
    EXPECT_EQ(timelineObjects(), 2u);
    // The counterpart to the event above: now the engine really gives the section up, and its
    // object has to go.
    kernel->removeFilmSectionWithUUID(section->uuid());
    EXPECT_TRUE(waitFor([&] { return timelineObjects() == 1; }));
}

TEST_F(ComposeScreenTest, SectionsKeepTheirInPointsWhenLaidOutAgain) {
    auto screen = open({item(addToLibrary(media().four))});
    ASSERT_TRUE(waitFor([&] { return sectionsAre(1); }));
    auto section = kernel->getAllVideoSegments()[0];
    // Starts the section 1.5 s into its clip and keeps 2 s, so it plays the clip from 1.5 to 3.5.
    // Both numbers must survive the new layout.
    screen->objectDidRangleTrimBegin(section->uuid(), 1.5, 2);
    ASSERT_NEAR(kernel->getAllVideoSegments()[0]->splitTime().seconds(), 1.5, 1e-3);
    screen->templateDidSelectedTemplate(nullptr);  // none always lays the film out again
    ASSERT_TRUE(sectionsAre(1));
    const auto again = kernel->getAllVideoSegments()[0];
    // A different UUID proves that the section was built anew. Without this check an untouched
    // section would pass the two comparisons below just as well.
    EXPECT_NE(again->uuid(), section->uuid());
    EXPECT_NEAR(again->splitTime().seconds(), 1.5, 1e-3);
    EXPECT_NEAR(again->durationTime().seconds(), 2, 1e-3);
    EXPECT_TRUE(waitFor([&] { return timelineObjects() == 1; }));
}

// ---- Export

class ExportScreenTest : public EditorScreenTest {
protected:
    // An open editor on one 1 s clip, its project reported.
    std::shared_ptr<ZYRVEViewController> openFilm() {
        auto screen = open({item(addToLibrary(media().one))});
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so
        // do not compile in a function that returns one.
        EXPECT_TRUE(waitFor([&] { return screen->currentProject() && !screen->inComposing(); }));
        return screen;
    }
    static std::shared_ptr<ui::AlertView> failureAlert() {
        // An alert with another tag counts as none, so a null result means that no failure alert
        // is showing, not that the screen is free of alerts.
        auto alert = ui::AlertView::visibleAlert();
        return alert && alert->tag() == ZYRVEViewController::kFailureAlertTag ? alert : nullptr;
    }
    // Album names noted by the tests' own writers, one for each call, so the size also tells how
    // often a write was requested.
    std::vector<std::string> written;
};

TEST_F(ExportScreenTest, ACompletedFilmGoesIntoTheAlbumAndThenTheEditorCloses) {
    // Set before openFilm(), since the screen is handed its writer when it is constructed.
    writer = [this](const std::string& path, const std::string& album, ZYRVEViewController::AlbumWriteCompletion done) {
        written.push_back(album);
        // The exported film must still be on disk when the album write starts, so the screen may
        // not remove it before this call.
        EXPECT_TRUE(fnd::files::exists(path)) << path;
        // Answers later on the main queue instead of inside the call, so the screen has to cope
        // with a write that is still pending. No error means success.
        dispatch::asyncMain([done] { done("assets-library://asset/asset.mov?id=FILM&ext=mov", std::nullopt); });
    };
    auto screen = openFilm();
    screen->saveAction();
    ASSERT_TRUE(screen->exportView());
    EXPECT_EQ(screen->exportView()->tag(), ZYRVEFilmExportView::kTag);
    EXPECT_EQ(ZYRAlertView::visibleAlertView(), screen->exportView());
    // A real export runs here, hence the limit of 30 s.
    ASSERT_TRUE(waitFor([&] { return screen->shutDown(); }, 30));
    // Comparing the whole list checks the album's name and also that the film was written exactly
    // once.
    EXPECT_EQ(written, (std::vector<std::string>{"ZYR Import"}));
    EXPECT_FALSE(screen->exportView());
    EXPECT_FALSE(failureAlert());
}

TEST_F(ExportScreenTest, AFailedAlbumWriteKeepsTheEditorOpenWithTheFailureAlert) {
    writer = [this](const std::string&, const std::string& album, ZYRVEViewController::AlbumWriteCompletion done) {
        written.push_back(album);
        // A failed write reports an empty URL together with an error; the screen must neither
        // close nor drop its project on it.
        dispatch::asyncMain([done] { done("", fnd::Error{"ZYRAlbumErrorDomain", 4, "nothing written"}); });
    };
    auto screen = openFilm();
    screen->saveAction();
    ASSERT_TRUE(waitFor([&] { return failureAlert() != nullptr; }, 30));
    EXPECT_EQ(written.size(), 1u);
    EXPECT_FALSE(screen->shutDown());
    EXPECT_TRUE(screen->currentProject());
    EXPECT_EQ(failureAlert()->title(), ui::localizedString("ve_compose_failed_title"));
    // This message belongs to the failed album write. A failed export shows ve_compose_failed_msg
    // instead, as the export thread's test checks.
    EXPECT_EQ(failureAlert()->message(), ui::localizedString("ve_compose_save_failed_msg"));
    EXPECT_EQ(failureAlert()->buttonTitleAtIndex(0), ui::localizedString("ve_compose_cancel"));
    failureAlert()->clickButtonAtIndex(0);
    settle();
    EXPECT_EQ(kernel->allOfProjects().size(), 1u);  // the edit is still there to export again
}

TEST_F(ExportScreenTest, ProgressShowsTruncatedPercentAndACancelClosesTheViewAtOnce) {
    auto screen = openFilm();
    screen->saveAction();
    // Kept in a local because screen->exportView() becomes null after the cancel, while the view
    // is still needed for the comparison below.
    auto view = screen->exportView();
    ASSERT_TRUE(view);
    // 0.999 is 99.9 percent: cutting it off gives 99%, whereas rounding would show 100% before the
    // film is done.
    for (const auto& [progress, text] : std::vector<std::pair<float, std::string>>{{0.999f, "99%"}, {1.0f, "100%"}}) {
        screen->exportProgress(progress);
        // A structured binding cannot be captured directly in C++17, so the lambda takes a copy
        // under the same name.
        ASSERT_TRUE(waitFor([&, text = text] { return view->progressLabel()->text() == text; })) << progress;
    }
    view->cancelButtonAction();
    // The view leaves the screen within the cancel call, but the controller lets go of it only
    // later, which is why exportView() is waited for below.
    EXPECT_NE(ZYRAlertView::visibleAlertView(), view);
    EXPECT_FALSE(screen->shutDown());
    ASSERT_TRUE(waitFor([&] { return !screen->exportView(); }, 30));
    // A cancel is not a failure: there is no alert, and the editor stays open.
    EXPECT_FALSE(failureAlert());
    EXPECT_FALSE(screen->shutDown());
}

TEST_F(ExportScreenTest, TheEndFromTheExportThreadIsHandledOnceOnTheMainQueue) {
    std::atomic<int> writes{0};
    writer = [&](const std::string&, const std::string&, ZYRVEViewController::AlbumWriteCompletion) { ++writes; };
    auto screen = openFilm();
    screen->saveAction();
    std::thread session([&] {
        // Two ends in a row, the first without a path. The alert shows that the first one is acted
        // on, and the write count of 0 shows that the second is dropped although it names a file.
        screen->didExport(4, "");
        screen->didExport(3, "/nowhere.mov");
    });
    // The main thread is blocked here until both calls have returned, so didExport() must hand its
    // work over without waiting for the main queue; waiting would hang the test.
    session.join();
    ASSERT_TRUE(waitFor([&] { return failureAlert() != nullptr; }));
    EXPECT_EQ(failureAlert()->message(), ui::localizedString("ve_compose_failed_msg"));
    EXPECT_FALSE(screen->exportView());
    // The engine's own end of this export comes later and is not acted on.
    kernel->cancelFilmExport();
    settle();
    fnd::testing::pumpMain();
    EXPECT_EQ(writes.load(), 0);
    EXPECT_FALSE(screen->shutDown());
}

}  // namespace zyrveeditortest
