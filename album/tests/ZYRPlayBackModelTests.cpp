// The playback screen's decisions: overlays per mode and card state, the
// texts, the progress titles per download state, the dialog's confirmation,
// the back button, the watchdog, and the single view's and clip marking's
// arithmetic.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "album/ZYRPlayBackModel.h"
#include "fnd/testing/Testing.h"
#include "media/ZYRPlayBackDownloader.h"
#include "ui/Strings.h"

namespace {

// Calls the decision functions of ZYRPlayBackModel with plain values and checks what they tell the
// playback screen to show or do; no screen or camera is built. The path runs from card state and
// mode to the overlays, then to the progress view by controller role, the downloader's report, the
// dialog's confirmation, and last the texts and the arithmetic. Many results are optionals: an
// empty one means there is nothing to apply, and the tests keep that apart from a set false or
// zero. Titles are compared through ui::localizedString, so new wording passes while a changed key
// fails.
class PlayBackModelTest : public fnd::testing::AppTest {};
using Model = ZYRPlayBackModel;

TEST_F(PlayBackModelTest, CardStatesGiveTheErrorTypeAndText) {
    struct Case {
        int state;
        std::optional<int> type;
    };
    // A state other than 0 is not an error by itself: 3, 11 and 15 give no type, while 2, 10 and
    // 12 share type 1.
    for (const Case& c : std::vector<Case>{{0, std::nullopt}, {1, 0}, {2, 1}, {3, std::nullopt}, {10, 1}, {12, 1},
                                           {11, std::nullopt}, {15, std::nullopt}}) {
        EXPECT_EQ(Model::errorTypeForSdcardState(c.state), c.type) << "state " << c.state;
    }
    EXPECT_EQ(Model::errorTextKey(0), "playback_error_type_no_sdcard");
    EXPECT_EQ(Model::errorTextKey(1), "playback_error_type_sdcard_broken");
    EXPECT_EQ(Model::errorTextKey(2), "playback_error_type_empty_sdcard");
    // Type 5 has no text, so the key comes back empty and the caller has to check it before
    // looking up a string.
    EXPECT_FALSE(Model::errorTextKey(5));
    EXPECT_EQ(Model::dialogTitleKey(3), "playback_download_multipleFile_title");
    EXPECT_FALSE(Model::dialogTitleKey(4));
}

TEST_F(PlayBackModelTest, EachModeShowsItsOverlayAndViewType) {
    struct Case {
        unsigned mode, fileType;
        bool single, grid, video;
        // In each row at most one of these is set, the one for the overlay that shows.
        std::optional<unsigned> singleType, gridType, videoType;
        bool hideDialog;
    };
    // Mode 0 picks its single type from the file: 0 for file type 1, 2 for file type 2. Modes 2
    // and 3 share the video view and modes 4 and 5 the grid, told apart by the view type. The
    // grid's numbers run against the modes: 4 gives type 1 and 5 gives type 0. Mode 9 shows no
    // overlay and no error either.
    const std::vector<Case> cases = {
        {0, 1, true, false, false, 0u, std::nullopt, std::nullopt, false},
        {0, 2, true, false, false, 2u, std::nullopt, std::nullopt, false},
        {1, 1, true, false, false, 1u, std::nullopt, std::nullopt, false},
        {2, 2, false, false, true, std::nullopt, std::nullopt, 0u, true},
        {3, 2, false, false, true, std::nullopt, std::nullopt, 1u, true},
        {4, 1, false, true, false, std::nullopt, 1u, std::nullopt, false},
        {5, 1, false, true, false, std::nullopt, 0u, std::nullopt, true},
        {9, 1, false, false, false, std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // No card error and a count of ten files keep both error branches out, so the mode and the
        // file type alone decide.
        const auto o = Model::overlaysFor(false, c.mode, c.fileType, 10);
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(o.singleVisible, c.single);
        EXPECT_EQ(o.multipleVisible, c.grid);
        EXPECT_EQ(o.videoVisible, c.video);
        EXPECT_FALSE(o.errorVisible);
        EXPECT_EQ(o.singleType, c.singleType);
        EXPECT_EQ(o.multipleType, c.gridType);
        EXPECT_EQ(o.videoType, c.videoType);
        EXPECT_EQ(o.hideDialog, c.hideDialog);
        EXPECT_EQ(o.askSelectionTutorial, c.mode == 4);
        EXPECT_EQ(o.showSingleDownloadAndAlbum, c.mode == 0);
    }
    // A card error wins over the mode; an empty card shows its own text and clears the index.
    const auto error = Model::overlaysFor(true, 0, 1, 10);
    EXPECT_TRUE(error.errorVisible);
    EXPECT_FALSE(error.singleVisible || error.multipleVisible || error.videoVisible);
    // The flag passed in says that there is an error but not which one, so no type is set here; it
    // has to come from errorTypeForSdcardState.
    EXPECT_FALSE(error.errorType);
    const auto empty = Model::overlaysFor(false, 0, 1, 0);
    EXPECT_TRUE(empty.errorVisible && empty.clearIndexLabel && empty.hideDialog);
    EXPECT_EQ(empty.errorType, Model::ErrorEmptyCard);
    EXPECT_FALSE(empty.singleVisible);
}

// The arguments of processFor are, in order, the controller's role (0 master, 1 slave), its link,
// the camera's work mode (6 download, 2 playback), whether the progress view is hidden now,
// whether the pilot closed it, and whether the normal picture is still awaited.
TEST_F(PlayBackModelTest, TheProgressViewAndBackButtonByRole) {
    using Form = Model::ProcessDecision::Form;
    // The master while the camera downloads: the progress form is shown and reset when it was hidden.
    auto d = Model::processFor(0, true, 6, true, false, false);
    EXPECT_EQ(d.form, Form::Progress);
    // This asks for a set false, which means show the view. EXPECT_FALSE(d.hidden) further down
    // asks for an empty value, which means leave the view as it is.
    EXPECT_EQ(d.hidden, false);
    EXPECT_TRUE(d.resetProgress && d.hideDialog);
    EXPECT_EQ(d.backEnabled, true);
    // Closed by the pilot, or ended: not shown again by the download mode alone, and its last title stays.
    d = Model::processFor(0, true, 6, true, true, false);
    EXPECT_FALSE(d.hidden);
    EXPECT_FALSE(d.resetProgress);
    // Data came and the picture is not back: back disabled, single view and grid hidden.
    d = Model::processFor(0, true, 6, false, false, true);
    EXPECT_EQ(d.backEnabled, false);
    EXPECT_TRUE(d.hideSingleAndGrid);
    // The view is already open in this call, so it is not reset; a reset at every push would throw
    // a running download's title back to its start.
    EXPECT_FALSE(d.resetProgress);
    // Back in playback mode the pilot's close is forgotten.
    d = Model::processFor(0, true, 2, true, true, false);
    // Without this a single close would keep the view shut for all later downloads.
    EXPECT_TRUE(d.clearSelfShowFlag);
    EXPECT_FALSE(d.hidden);
    // The slave: the master's message while the camera downloads, hidden otherwise; nothing without its link.
    d = Model::processFor(1, true, 6, true, false, false);
    EXPECT_EQ(d.form, Form::Message);
    EXPECT_EQ(d.hidden, false);
    EXPECT_EQ(d.message, ui::localizedString("download_master_downloading"));
    EXPECT_FALSE(d.backEnabled);
    d = Model::processFor(1, true, 2, false, false, false);
    EXPECT_EQ(d.form, Form::Progress);
    EXPECT_EQ(d.hidden, true);
    d = Model::processFor(1, false, 6, true, false, false);
    EXPECT_EQ(d.form, Form::Unchanged);
    EXPECT_FALSE(d.hidden);
    // Role 3 takes neither the master's nor the slave's path, so the view is left alone even in
    // download mode.
    EXPECT_EQ(Model::processFor(3, true, 6, true, false, false).form, Form::Unchanged);
}

TEST_F(PlayBackModelTest, ProgressTitlesPerDownloaderState) {
    const auto t = [](const char* key) { return ui::localizedString(key); };
    // After the state come the files done, the files needed and the fraction of the file now being
    // received.
    auto r = Model::reportFor(PlayBackDownloaderStateIdle, 0, 1, 0);
    EXPECT_EQ(r.title, t("download_initizalize"));
    EXPECT_FALSE(r.show || r.progress);
    r = Model::reportFor(PlayBackDownloaderStateWaitingMode, 0, 1, 0);
    EXPECT_TRUE(r.show);
    EXPECT_EQ(r.title, t("download_initizalize"));
    // Progress is a set 0 here, which moves the bar to its start; the idle report above leaves it
    // empty.
    EXPECT_EQ(r.progress, 0.0f);
    // One file of three done, the second at half: 1/3 + 0.5/3 of the whole.
    r = Model::reportFor(PlayBackDownloaderStateReceiving, 1, 3, 0.5f);
    // The title names the file being received, done + 1 = 2 of 3, while the percentage covers the
    // whole download.
    EXPECT_EQ(r.title, t("download_downloading_files") + " 2/3 50.0%");
    EXPECT_EQ(r.progress, 0.5f);
    // This flag is the last argument of processFor, and so a download that receives data comes to
    // disable the back button.
    EXPECT_TRUE(r.setWaitingNormalVideo);
    EXPECT_EQ(Model::downloadingTitle(0, 1, 0.253f), t("download_downloading_file") + " 1/1 25.3%");
    // With all files done, done + 1 would read 2/1, so the saving text replaces the count.
    EXPECT_EQ(Model::downloadingTitle(1, 1, 1.0f), t("download_saving_album"));
    r = Model::reportFor(PlayBackDownloaderStateFailed, 0, 1, 0);
    EXPECT_EQ(r.title, t("download_failed"));
    EXPECT_TRUE(r.dropDownloader);
    // A failure lets go of the downloader but leaves the view open, so that its title can be read.
    EXPECT_FALSE(r.hide);
    r = Model::reportFor(PlayBackDownloaderStateFinished, 2, 2, 1);
    EXPECT_EQ(r.title, t("download_completed"));
    EXPECT_EQ(r.progress, 1.0f);
    // The flag is set together with hiding, because the camera may still be in download mode and
    // the next push would open the view again.
    EXPECT_TRUE(r.dropDownloader && r.setSelfShowFlag && r.hide);
    for (std::uint32_t s : {2u, 4u, 6u}) {
        r = Model::reportFor(s, 0, 1, 0);
        EXPECT_FALSE(r.title || r.progress || r.show || r.hide || r.dropDownloader) << s;
    }
}

TEST_F(PlayBackModelTest, ConfirmationDownloadCountsAndTheWatchdog) {
    using C = Model::Confirm;
    // For dialog type 1 the second argument decides: 4 and 5 delete the selection, 0 does nothing.
    EXPECT_EQ(Model::confirmFor(1, 4), C::DeleteSelected);
    EXPECT_EQ(Model::confirmFor(1, 5), C::DeleteSelected);
    EXPECT_EQ(Model::confirmFor(1, 0), C::Nothing);
    EXPECT_EQ(Model::confirmFor(0, 0), C::DeleteShown);
    EXPECT_EQ(Model::confirmFor(2, 0), C::Download);
    EXPECT_EQ(Model::confirmFor(3, 5), C::Download);
    EXPECT_EQ(Model::confirmFor(7, 0), C::Nothing);
    // The single file's dialog ignores the selection: five are selected, one is downloaded.
    EXPECT_EQ(Model::downloadCountFor(2, 5), 1);
    EXPECT_EQ(Model::downloadCountFor(3, 5), 5);
    for (std::uint32_t s : {0u, 5u, 7u}) EXPECT_TRUE(Model::downloaderStartable(s)) << s;
    for (std::uint32_t s : {1u, 2u, 3u, 4u}) EXPECT_FALSE(Model::downloaderStartable(s)) << s;
    // A reset needs role 0, work mode 6 and either no downloader or one that is not under way.
    // State 7 passes, state 3 blocks it.
    EXPECT_TRUE(Model::watchdogResets(0, 6, std::nullopt));
    EXPECT_TRUE(Model::watchdogResets(0, 6, 7u));
    EXPECT_FALSE(Model::watchdogResets(0, 6, 3u));
    EXPECT_FALSE(Model::watchdogResets(0, 2, std::nullopt));
    EXPECT_FALSE(Model::watchdogResets(1, 6, std::nullopt));
    // The grid's file on the page: 6 files, index 7 is not there.
    EXPECT_TRUE(Model::gridOpenAllowed(5, 6));
    EXPECT_FALSE(Model::gridOpenAllowed(7, 6));
    // With 4 as the first argument the page is checked, and index 6 is already past its 6 files.
    // With 2 it is not checked, so even 7 passes.
    EXPECT_FALSE(Model::gridDeleteActionAllowed(4, 6, 6));
    EXPECT_TRUE(Model::gridDeleteActionAllowed(2, 7, 6));
}

TEST_F(PlayBackModelTest, TextsAndPages) {
    // 3725 s is 3600 + 120 + 5, one hour, two minutes and five seconds.
    EXPECT_EQ(Model::clockText(3725), "01:02:05");
    EXPECT_EQ(Model::videoTimeText(65, 3725), "00:01:05/01:02:05");
    EXPECT_EQ(Model::indexText(3, 12), "3/12");
    // Without files the index is dropped as well, so a number left from before does not show as
    // 3/0.
    EXPECT_EQ(Model::indexText(3, 0), "0/0");
    EXPECT_EQ(Model::zoomText(150), "x1.50");
    EXPECT_EQ(Model::selectedText(1), "1 " + ui::localizedString("playback_multiple_item") + " " +
                                          ui::localizedString("playback_multiple_selected"));
    EXPECT_EQ(Model::selectedText(0).substr(0, 2), "0 ");
    EXPECT_NE(Model::selectedText(3).find(ui::localizedString("playback_multiple_items")), std::string::npos);
    // Pages holds the page count and the current page from 0, while file indexes start at 1. Index
    // 0 also lands on page 0 instead of going below it.
    EXPECT_EQ(Model::singlePages(1, 5), (Model::Pages{5, 0}));
    EXPECT_EQ(Model::singlePages(0, 5), (Model::Pages{5, 0}));
    // The grid has eight files a page: 17 files fill 8 + 8 + 1, three pages, and file 9 is at (9 -
    // 1) / 8 = 1. File 8 is still on page 0.
    EXPECT_EQ(Model::gridPages(9, 17), (Model::Pages{3, 1}));
    EXPECT_EQ(Model::gridPages(8, 8), (Model::Pages{1, 0}));
    EXPECT_EQ(Model::gridPages(0, 0), (Model::Pages{0, 0}));
}

TEST_F(PlayBackModelTest, SingleViewArithmetic) {
    EXPECT_EQ(Model::zoomInTarget(100), 200);
    // Zooming goes to the next full hundred, so 250 becomes 300 and not 350.
    EXPECT_EQ(Model::zoomInTarget(250), 300);
    EXPECT_EQ(Model::zoomOutTarget(200), 100);
    EXPECT_EQ(Model::zoomOutTarget(300), 200);
    // Half the interact width at 200 %: a quarter of the photo's width.
    const auto [x, y] = Model::panTarget(2000, 1500, -333.5, 0, {667, 375}, 200, 4000, 3000);
    // The drag goes left and the point moves the other way: 2000 + 4000 / 4 = 3000.
    EXPECT_EQ(x, 3000u);
    EXPECT_EQ(y, 1500u);
    // Far past the photo's left edge the point stops at 0.
    EXPECT_EQ(Model::panTarget(100, 100, 5000, 5000, {667, 375}, 100, 4000, 3000).first, 0u);
    // Portrait 320 x 568: two bars of 194 points; a 16:9 or wider view has none.
    EXPECT_EQ(Model::maskBarHeight(320, 568), 194.0);
    EXPECT_FALSE(Model::maskBarHeight(667, 375));
    // 568 wide gives a height of 319.5, so each bar gets (320 - 319.5) / 2 = 0.25. An empty result
    // would turn into 0 and fail.
    EXPECT_DOUBLE_EQ(Model::maskBarHeight(568, 320).value_or(0), 0.25);
    // At 100 % of a 16:9 photo centred the cover is the interact view.
    const auto cover = Model::coverFrame(100, 1280, 720, 640, 360, {0, 0, 640, 360});
    ASSERT_TRUE(cover);
    EXPECT_EQ(*cover, ui::Rect(0, 0, 640, 360));
    EXPECT_FALSE(Model::coverFrame(0, 1280, 720, 640, 360, {0, 0, 640, 360}));
    EXPECT_FALSE(Model::coverFrame(100, 0, 720, 640, 360, {0, 0, 640, 360}));
}

TEST_F(PlayBackModelTest, ClipRangesAndTheProgressClamp) {
    // A clip runs 15 on from its start but not past the end: 95 + 15 = 110 is cut to 100, while 20
    // + 15 = 35 fits.
    auto r = Model::clipRange(100, 95);
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->first, 95);
    EXPECT_DOUBLE_EQ(r->second, 100);
    r = Model::clipRange(100, 20);
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->second, 35);
    // At the very end, or with a length of 0, there is nothing to mark and no range comes back.
    EXPECT_FALSE(Model::clipRange(100, 100));
    EXPECT_FALSE(Model::clipRange(0, 50));
    EXPECT_EQ(Model::clampProcess(1.3f), 1.0f);
    EXPECT_EQ(Model::clampProcess(-0.2f), 0.0f);
    EXPECT_EQ(Model::clampProcess(0.4f), 0.4f);
}

TEST_F(PlayBackModelTest, EveryTextHasAnEnglishText) {
    // The keys are matched by their exact spelling, odd ones such as download_initizalize
    // included. The list is kept by hand, so a new key is covered once it is added here.
    for (const char* key :
         {"playback_delete_single_title", "playback_delete_multiple_title", "playback_download_singleFile_title",
          "playback_download_multipleFile_title", "playback_delete_yes", "playback_delete_no",
          "playback_error_type_no_sdcard", "playback_error_type_sdcard_broken", "playback_error_type_empty_sdcard",
          "download_initizalize", "download_downloading_file", "download_downloading_files", "download_saving_album",
          "download_completed", "download_failed", "download_master_downloading", "playback_multiple_item",
          "playback_multiple_items", "playback_multiple_selected", "playback_multiple_select_page",
          "playback_multiple_select_all", "ablum_access_denie_title", "ablum_access_denie_msg", "ablum_access_denie_ok",
          "playback_back"})
        EXPECT_FALSE(ui::localizedString(key, "").empty()) << key;
}

}  // namespace
