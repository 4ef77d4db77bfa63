// The album grid: its model's tables, then the screen in the user centre
// over the real content manager, photo library and pool recorder.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ZYRWidget/ZYRUIKit.h"
#include "album/ZYRAlbumCollectionView.h"
#include "album/ZYRAlbumGridModel.h"
#include "album/ZYRAlbumHeaderView.h"
#include "album/ZYRAlbumPreviewImageViewController.h"
#include "album/ZYRAlbumStyleView.h"
#include "album/ZYRAlbumViewController.h"
#include "album/tests/AlbumScreenTestSupport.h"
#include "analytics/Analytics.h"
#include "fnd/Format.h"
#include "fnd/NotificationCenter.h"
#include "media/ZYRAlbumTransfer.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/CircularProgressView.h"
#include "ui/Label.h"
#include "ui/ShareSheet.h"
#include "ui/Storyboard.h"
#include "ui/Strings.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"
#include "video/VideoPoolConverter.h"

namespace {

using namespace album_testing;
using Tap = ZYRAlbumGridModel::RecordingTap;
using Dialog = ZYRAlbumGridModel::DialogAction;

// Builds a bare item for the model tests, with pool recordings as the one type not marked as a
// local file. Each call makes a new object, so two items with the same URL are still different
// pointers. The tests below rely on that to tell a match by URL from a match by pointer.
ZYRAlbumModelPtr item(unsigned type, const std::string& url) {
    auto m = std::make_shared<ZYRAlbumModel>();
    m->setContentTypeEnum(type);
    m->setContentUrl(url);
    m->setIsLocalFile(type != ZYRAlbumContentTypeVideoPool);
    return m;
}

// ---------------------------------------------------------------- the model

TEST(ZYRAlbumGridModel, SelectionTitleTable) {
    // Expected titles are looked up through the same string table rather than spelled out, so a
    // row checks which key is picked and which number is put into it, not the wording. Rewording a
    // text therefore breaks nothing here, while choosing the wrong key does.
    auto key = [](const char* k) { return ui::localizedString(k); };
    auto counted = [](const char* k, int n) { return fnd::format(ui::localizedString(k), n); };
    // Outside edit mode the counts are ignored: 2 photos and 1 video still give status 0 and the
    // preview title. In edit mode share is on as soon as anything is selected, and edit is on only
    // when the selection is made of videos alone. A mixed selection has one title whatever the
    // mix, counting both kinds together, so 4 photos and 3 videos read as 7 items.
    struct Case {
        bool editMode;
        int photos, videos;
        unsigned status;
        std::string title;
        bool share, edit;
    } cases[] = {
        {false, 0, 0, 0, key("ablum_title_preview"), false, false},
        {false, 2, 1, 0, key("ablum_title_preview"), false, false},
        {true, 0, 0, 0, key("ablum_title_on_ZYRAblumUploadQueueType_none"), false, false},
        {true, 1, 0, 1, key("ablum_title_on_ZYRAblumUploadQueueType_one_photo"), true, false},
        {true, 0, 1, 2, key("ablum_title_on_ZYRAblumUploadQueueType_one_video"), true, true},
        {true, 3, 0, 3, counted("ablum_title_on_ZYRAblumUploadQueueType_photos", 3), true, false},
        {true, 0, 2, 4, counted("ablum_title_on_ZYRAblumUploadQueueType_videos", 2), true, true},
        {true, 1, 1, 5, counted("ablum_title_on_ZYRAblumUploadQueueType_items", 2), true, false},
        {true, 4, 3, 5, counted("ablum_title_on_ZYRAblumUploadQueueType_items", 7), true, false},
    };
    for (const auto& c : cases) {
        // All rows fail on the same source lines, so the trace names the row by its three inputs.
        SCOPED_TRACE(::testing::Message() << c.editMode << " " << c.photos << " " << c.videos);
        const auto s = ZYRAlbumGridModel::selectionStateFor(c.editMode, c.photos, c.videos);
        EXPECT_EQ(s.status, c.status);
        EXPECT_EQ(s.title, c.title);
        EXPECT_EQ(s.shareEnabled, c.share);
        EXPECT_EQ(s.editEnabled, c.edit);
    }
    // The counted titles carry the count.
    EXPECT_NE(counted("ablum_title_on_ZYRAblumUploadQueueType_items", 2).find('2'), std::string::npos);
}

// Walks one model through a whole selection, so every step depends on the ones before it. The
// video is picked before the photo on purpose of the order check: the array must come back as
// video, photo, in the order of the taps and not grouped by type.
TEST(ZYRAlbumGridModel, SelectionKeepsTheOrderAndLeavingTheModeEmptiesIt) {
    ZYRAlbumGridModel m;
    const auto photo = item(ZYRAlbumContentTypePhoto, "p");
    const auto video = item(ZYRAlbumContentTypeVideo, "v");
    // setEditMode returns the items it drops from the selection. Here there are none; on leaving
    // the mode further down it returns two, although the model's own array is already empty by
    // then.
    EXPECT_TRUE(m.setEditMode(true).empty());
    // The result of toggleSelection is the item's new state: true when the call selected it, false
    // when it deselected it.
    EXPECT_TRUE(m.toggleSelection(video));
    EXPECT_TRUE(m.offersSiteActivities());
    EXPECT_EQ(m.editAction(), ZYRAlbumGridModel::EditAction::QuickClip);
    EXPECT_TRUE(m.toggleSelection(photo));
    EXPECT_EQ(m.uploadMediaModelArray(), (std::vector<ZYRAlbumModelPtr>{video, photo}));
    EXPECT_FALSE(m.offersSiteActivities());
    EXPECT_EQ(m.selectionState().status, ZYRAblumUploadQueueTypeItems);
    EXPECT_EQ(m.editAction(), ZYRAlbumGridModel::EditAction::None);
    // Deselecting both returns to nothing, share off.
    EXPECT_FALSE(m.toggleSelection(photo));
    EXPECT_FALSE(m.toggleSelection(video));
    EXPECT_EQ(m.selectionState().status, ZYRAblumUploadQueueTypeNone);
    EXPECT_FALSE(m.selectionState().shareEnabled);
    // The edit action depends on how many videos are selected. One gives QuickClip; the second one
    // added below turns it into TemplateSelect and also withdraws the site activities, which need
    // exactly one video and nothing else.
    m.toggleSelection(video);
    m.toggleSelection(item(ZYRAlbumContentTypeVideo, "w"));
    EXPECT_EQ(m.editAction(), ZYRAlbumGridModel::EditAction::TemplateSelect);
    EXPECT_FALSE(m.offersSiteActivities());
    EXPECT_EQ(m.setEditMode(false).size(), 2u);
    EXPECT_TRUE(m.uploadMediaModelArray().empty());
    EXPECT_EQ(m.selectionState().title, ui::localizedString("ablum_title_preview"));
}

TEST(ZYRAlbumGridModel, GridSpacingPerScreenType) {
    using T = ui::ScreenType;
    // The pad has its own values throughout. The phones share the content inset and a spacing of 1
    // and differ only in the section inset: 3 for iPhone 5 and 6, 5 for 6 Plus, and 0 for iPhone
    // 4. An unknown type gets the iPhone 4 values, so it still yields a usable grid.
    struct Case {
        T type;
        ui::EdgeInsets content, section;
        double spacing;
    } cases[] = {
        {T::IPad, {76, 0, 52, 0}, {10, 10, 10, 10}, 10}, {T::IPhone5, {36, 0, 44, 0}, {0, 3, 0, 3}, 1},
        {T::IPhone6, {36, 0, 44, 0}, {0, 3, 0, 3}, 1},   {T::IPhone6Plus, {36, 0, 44, 0}, {0, 5, 0, 5}, 1},
        {T::IPhone4, {36, 0, 44, 0}, {0, 0, 0, 0}, 1},   {T::Unknown, {36, 0, 44, 0}, {0, 0, 0, 0}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        EXPECT_EQ(ZYRAlbumGridModel::contentInset(c.type), c.content);
        EXPECT_EQ(ZYRAlbumGridModel::sectionInset(c.type), c.section);
        EXPECT_EQ(ZYRAlbumGridModel::itemSpacing(c.type), c.spacing);
    }
}

// The model remembers two things between calls, the chosen recording and the URL being converted,
// and the outcome of a tap or a dialog button depends on both. The calls below therefore cannot be
// reordered.
TEST(ZYRAlbumGridModel, RecordingTapsAndDialogResults) {
    ZYRAlbumGridModel m;
    const auto a = item(ZYRAlbumContentTypeVideoPool, "/docs/videoCache/a.cache");
    const auto b = item(ZYRAlbumContentTypeVideoPool, "/docs/videoCache/b.cache");
    // Tag 1 with button 1 means Convert in the table below, but with no recording chosen yet there
    // is nothing to act on, so the answer is None.
    EXPECT_EQ(m.dialogResult(1, 1), Dialog::None);  // nothing chosen
    // A tap does two jobs: it returns which dialog to open and it stores the recording as the
    // chosen one, which dialogResult needs later.
    EXPECT_EQ(m.tapOnVideoPoolModel(a), Tap::ConvertOrDelete);
    EXPECT_EQ(m.choosedVideoPool(), a);
    // The same button index means different things by tag. Under tag 1, button 1 converts and
    // button 2 deletes; under tag 2, button 1 deletes and there is no button 2. Button 0 does
    // nothing under either tag, and tag 0, which other alerts carry, gives None even for button 1.
    struct Case {
        int tag, button;
        Dialog action;
    } cases[] = {{1, 1, Dialog::Convert}, {1, 2, Dialog::Delete}, {2, 1, Dialog::Delete}, {1, 0, Dialog::None},
                 {2, 0, Dialog::None},    {2, 2, Dialog::None},   {0, 1, Dialog::None}};
    // One choice serves all the rows, so dialogResult must leave the chosen recording in place. If
    // it cleared it, every row after the first would come back as None.
    for (const auto& c : cases) EXPECT_EQ(m.dialogResult(c.tag, c.button), c.action) << c.tag << "/" << c.button;

    // The model is told the URL and not the item, so a rebuilt item for the same recording is
    // still recognised as the one converting.
    m.conversionStarted(a->contentUrl());
    // Another recording while one converts: delete only; it becomes the chosen one.
    EXPECT_EQ(m.tapOnVideoPoolModel(b), Tap::DeleteOnly);
    EXPECT_EQ(m.choosedVideoPool(), b);
    // The one converting (another item object with the same URL): cancel, the chosen one kept.
    EXPECT_EQ(m.tapOnVideoPoolModel(item(ZYRAlbumContentTypeVideoPool, a->contentUrl())), Tap::CancelConversion);
    // Cancelling must not replace the chosen recording: b was chosen by the tap before, and a
    // dialog still open for it has to act on b and not on the one being cancelled.
    EXPECT_EQ(m.choosedVideoPool(), b);
    // Once the conversion has ended the model forgets its URL, so the same tap on a that would
    // have cancelled now offers the full dialog again.
    m.conversionEnded();
    EXPECT_EQ(m.tapOnVideoPoolModel(a), Tap::ConvertOrDelete);

    // The date is appended directly to the localized text with nothing in between, so any space
    // between them has to be part of the text itself.
    a->setDateString("10/06/2015 12:00");
    EXPECT_EQ(ZYRAlbumGridModel::recordingMessage(*a), ui::localizedString("video_pool_choose_msg") + "10/06/2015 12:00");
}

TEST(ZYRAlbumGridModel, ConverterReports) {
    // A cancellation and a failure both arrive as state 1, and only the error tells them apart.
    // This one carries the converter's own domain and code -1000, and it must end the conversion
    // without an alert.
    const fnd::Error cancelled{VideoPoolConverter::kErrorDomain, -1000, "cancelled"};
    const fnd::Error failed{ZYRAlbumErrorDomain, 4, ""};
    // State 0 passes the progress through and ends nothing, even at 1.0: the film is finished only
    // when state 2 arrives. States 1 and 2 both end the conversion and replace the progress by -1,
    // so 0.4 in a failed report is dropped. A failure with no error at all still alerts. Only
    // state 2 asks for a refresh, with flag 5.
    struct Case {
        int state;
        float progress;
        fnd::OptionalError error;
        // No value and -1 are different answers. -1 takes the progress off the view, while an
        // empty optional, given for the unknown state 7, says that there is nothing to change.
        std::optional<float> shown;
        bool ended, alert;
        int refresh;
    } cases[] = {
        {0, 0.25f, std::nullopt, 0.25f, false, false, 0}, {0, 1.0f, std::nullopt, 1.0f, false, false, 0},
        {1, 0.4f, cancelled, -1.0f, true, false, 0},      {1, 0.4f, failed, -1.0f, true, true, 0},
        {1, 0, std::nullopt, -1.0f, true, true, 0},       {2, 1.0f, std::nullopt, -1.0f, true, false, 5},
        {7, 0.5f, std::nullopt, std::nullopt, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        const auto o = ZYRAlbumGridModel::progressReport(c.state, c.progress, c.error);
        EXPECT_EQ(o.progress, c.shown);
        EXPECT_EQ(o.ended, c.ended);
        EXPECT_EQ(o.showError, c.alert);
        EXPECT_EQ(o.refreshFlag, c.refresh);
    }
}

TEST(ZYRAlbumGridModel, ConversionErrorMessages) {
    auto text = [](const char* k) { return ui::localizedString(k); };
    // In the two album domains the code alone decides and the error's own text is ignored: code 1
    // with "no film at the path" shows the localized file-not-found text. An unlisted code such as
    // 9 falls back to the general text. In a foreign domain it is the other way round: a text that
    // is there wins, and the code is consulted only when the text is empty.
    struct Case {
        fnd::OptionalError error;
        std::string message;
    } cases[] = {
        {std::nullopt, text("album_convert_error_content")},
        {fnd::Error{ZYRAlbumErrorDomain, 1, "no film at the path"}, text("album_convert_error_file_not_found")},
        {fnd::Error{ZYRAlbumErrorDomain, 2, "the film cannot be saved"}, text("album_convert_error_file_can_not_play")},
        {fnd::Error{ZYRAlbumCreateErrorDomain, 3, ""}, text("album_convert_error_album_can_not_create")},
        {fnd::Error{ZYRAlbumErrorDomain, 4, "the library saved nothing"}, text("album_convert_error_no_disk_space")},
        {fnd::Error{ZYRAlbumErrorDomain, 9, ""}, text("album_convert_error_content")},
        // Other errors: their own text, else chosen by the code.
        {fnd::Error{"photos", 3, ""}, text("album_convert_error_album_can_not_create")},
        {fnd::Error{"photos", -3305, "The phone's storage is full."}, "The phone's storage is full."},
        {fnd::Error{"photos", -1, ""}, text("album_convert_error_content")},
    };
    for (const auto& c : cases) {
        // The first row has no error, so the optional must be checked before its description is
        // read.
        SCOPED_TRACE(c.error ? c.error->description() : "none");
        EXPECT_EQ(ZYRAlbumGridModel::convertErrorMessage(c.error), c.message);
    }
}

TEST(ZYRAlbumGridModel, EveryTextHasAnEnglishText) {
    // The list is kept by hand, so a key newly used by the grid has to be added here to be
    // covered. The key is printed on failure because the whole loop shares one check.
    for (const char* k :
         {"ablum_title_preview", "ablum_title_on_ZYRAblumUploadQueueType_none",
          "ablum_title_on_ZYRAblumUploadQueueType_one_photo", "ablum_title_on_ZYRAblumUploadQueueType_one_video",
          "ablum_title_on_ZYRAblumUploadQueueType_photos", "ablum_title_on_ZYRAblumUploadQueueType_videos",
          "ablum_title_on_ZYRAblumUploadQueueType_items", "album_selectItemButton", "album_cancelSelectItemButton",
          "youku_uploadFailed", "album_upload_failed_ok", "video_pool_choose_title", "video_pool_choose_msg",
          "video_pool_choose_cancel", "video_pool_convert", "video_pool_delete", "album_convert_error_title",
          "album_convert_error_done", "album_convert_error_file_not_found", "album_convert_error_file_can_not_play",
          "album_convert_error_album_can_not_create", "album_convert_error_no_disk_space", "album_convert_error_content",
          "album_video_pool_section_title", "album_unknown_date", "allImport_albumName", "album_home", "album_back",
          "album_share", "album_edit"})
        EXPECT_FALSE(ui::localizedString(k, "").empty()) << k;
}

// ---------------------------------------------------------------- the screen

class AlbumGrid : public album_testing::AlbumScreenTest {
protected:
    // Some state outlives a single test: the cached device answers, the converter's album writer
    // and the offers of the recording share sheet. It is put back here so that a test sees neither
    // the screen type nor the offers of the one before. A test that needs another writer sets it
    // in its own body, after this has run.
    void SetUp() override {
        ScreenTest::SetUp();
        UIDeviceZYRUIKit::resetCaches();
        VideoPoolConverter::setAlbumWriter(ZYRAlbumTransfer::writeVideo);
        if (auto sheets = ui::ShareSheet::recordingBackend()) sheets->clear();
    }
    // An alert still open is dismissed first, then the screen is let go while the writer and the
    // base fixture are still in place. The caches are cleared last, after the base class has
    // finished, so that nothing read during the teardown is carried into the next test.
    void TearDown() override {
        if (auto a = ui::AlertView::visibleAlert()) a->dismiss();
        album.reset();
        center.reset();
        provider.reset();
        VideoPoolConverter::setAlbumWriter(nullptr);
        ScreenTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    // Call it before open(), since the storyboard is picked from the screen type when the
    // controller is made. The type is set before the caches are cleared; the other way round, a
    // read in between could cache the old type again.
    void useScreen(ui::ScreenType t) {
        setScreenType(t);
        UIDeviceZYRUIKit::resetCaches();
    }
    // The grid from its storyboard as the user centre's tab.
    void open() {
        // The centre's view is loaded first because the album's view takes its frame from the
        // centre's bounds further down.
        center = std::make_shared<FakeAlbumUserCenter>();
        center->loadViewIfNeeded();
        album = ZYRAlbumViewController::instantiate();
        ASSERT_TRUE(album);
        center->addChild(album);
        // The user centre is handed over before view() is asked for, so it is already known while
        // the album's view loads. The order around it is the usual one for a child controller:
        // addChild, then its view into the parent's view, then didMoveToParent.
        album->setUserCenterController(center);
        auto& v = album->view();
        v->setFrame(center->view()->bounds());
        v->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        center->view()->addSubview(v);
        album->didMoveToParent(center.get());
        show(center);
        layout();
    }
    // Steps the clock and lets real threads (the content manager, the converter) answer.
    // The recorder has taken back every conversion (its report, made on the
    // main queue just after, has been delivered by the next step).
    bool noConversionLeft() {
        // Tests that expect no alert after a cancellation must wait here first. Checked too early,
        // the alert would be missing simply because the converter had not reported yet. The extra
        // step is taken after a timeout too, and the result is that of the wait.
        const bool done = waitFor([] {
            for (const auto& r : VideoPoolWriter::instance()->records())
                if (r.onConvert) return false;
            return true;
        });
        step(0.01);
        return done;
    }
    // Section titles, then item counts, as the grid shows them.
    std::vector<std::string> sectionTitles() const {
        std::vector<std::string> out;
        for (const auto& s : album->contentArray()) out.push_back(s->groupTitle());
        return out;
    }
    // A section that is not there counts as 0, just like an empty one, so tests can poll this
    // while the contents are still being loaded in the background.
    std::size_t itemsIn(const std::string& title) const {
        for (const auto& s : album->contentArray())
            if (s->groupTitle() == title) return s->groupContentsArray().size();
        return 0;
    }
    // Looks in the sections the controller holds and not in the views, so it also finds items that
    // are scrolled out of sight.
    bool shows(const std::string& url) {
        for (const auto& s : album->contentArray())
            if (s->contentForURL(url)) return true;
        return false;
    }
    ZYRAlbumStyleViewPtr viewOf(const std::string& url) {
        // Laid out first so that the views match the current sections. The result can still be
        // null, and callers check it or go through tapItem.
        layout();
        return album->styleViewForURL(url);
    }
    void tapItem(const std::string& url) {
        auto v = viewOf(url);
        // A fatal check in a helper leaves only the helper. The test goes on after a failed tap,
        // so a missing alert further down may just follow from this failure, whose message carries
        // the URL.
        ASSERT_TRUE(v) << url;
        ASSERT_TRUE(v->selectContentButton());
        tap(*v->selectContentButton());
    }
    std::shared_ptr<ui::AlertView> alert() const { return ui::AlertView::visibleAlert(); }
    void tapButton(const std::shared_ptr<ui::Button>& b) {
        ASSERT_TRUE(b);
        tap(*b);
        layout();
    }
    // A missing label gives a text that no expected title equals, so the comparison fails with a
    // readable message instead of crashing on a null pointer.
    std::string title() const { return album->titleLabel() ? album->titleLabel()->text() : "(none)"; }
    std::string recordings() const { return ui::localizedString("album_video_pool_section_title"); }
    // Call it before open(): the screen sets up the provider's activities while it opens, and a
    // provider installed later would not be asked.
    void useProvider() {
        provider = std::make_shared<FakeSharingProvider>();
        scopedProvider.emplace(provider);
    }

    std::shared_ptr<FakeAlbumUserCenter> center;
    std::shared_ptr<ZYRAlbumViewController> album;
    std::shared_ptr<FakeSharingProvider> provider;
    std::optional<ScopedProvider> scopedProvider;
};

TEST_F(AlbumGrid, FromTheStoryboardOfEachScreenTypeInTheUserCentre) {
    using T = ui::ScreenType;
    struct Case {
        T screen;
        const char* board;
    } boards[] = {{T::IPhone4, "ZYRUserCenter_iPhone5"}, {T::IPhone5, "ZYRUserCenter_iPhone5"},
                  {T::IPhone6, "ZYRUserCenter_iPhone6"}, {T::IPhone6Plus, "ZYRUserCenter_iPhone6+"},
                  {T::IPad, "ZYRUserCenter_iPad"},       {T::Unknown, "ZYRUserCenter_iPhone5"}};
    // iPhone 4 and an unknown type have no storyboard of their own and share the one of iPhone 5,
    // so four different names cover the six types.
    for (const auto& c : boards) EXPECT_EQ(ZYRAlbumViewController::storyboardName(c.screen), c.board);
    // The user centre's album tab is this screen in every storyboard.
    for (const auto& c : boards) {
        auto board = ui::Storyboard::load(c.board);
        ASSERT_TRUE(board) << c.board;
        EXPECT_TRUE(std::dynamic_pointer_cast<ZYRAlbumViewController>(board->instantiateViewController("ZYRUserCenterPage_album")))
            << c.board;
    }
    // The three screens run one after the other in the same test, with the same photo library and
    // window. Each pass must therefore leave the library empty for the next one.
    for (T screen : {T::IPhone4, T::IPhone6, T::IPad}) {
        SCOPED_TRACE(static_cast<int>(screen));
        useScreen(screen);
        addPhoto(kZYRAlbumImportName);
        open();
        EXPECT_EQ(album->storyboard()->name(), ZYRAlbumViewController::storyboardName(screen));
        EXPECT_TRUE(album->hasOwnNavigationBar());
        ASSERT_TRUE(waitFor([&] { return itemsIn(kZYRAlbumImportName) == 1; }));
        EXPECT_EQ(title(), ui::localizedString("ablum_title_preview"));
        // The edit button stays hidden; the select button shows in browse mode, the bars of selection do not.
        EXPECT_TRUE(album->editButton()->isHidden());
        EXPECT_TRUE(album->editButtonsView()->isHidden());
        EXPECT_TRUE(album->onSelectControlView()->isHidden());
        EXPECT_FALSE(album->shareSyncButtonsView()->isHidden());
        EXPECT_EQ(album->selectItemsButton()->currentTitle().value_or(""), ui::localizedString("album_selectItemButton"));
        EXPECT_TRUE(album->loadingView()->isHidden());
        // Insets and spacing of the screen type; the buttons inside the window and apart.
        auto grid = album->albumCollectionView();
        EXPECT_EQ(grid->contentInset(), ZYRAlbumGridModel::contentInset(screen));
        const ui::Rect screenRect = window().bounds();
        const ui::Rect home = frameInWindow(*album->homeButton());
        const ui::Rect select = frameInWindow(*album->selectItemsButton());
        EXPECT_TRUE(screenRect.contains(home));
        EXPECT_TRUE(screenRect.contains(select));
        EXPECT_FALSE(home.intersects(select));
        EXPECT_TRUE(screenRect.contains(frameInWindow(*album->titleLabel())));
        // With one photo in the library the import album is the only section, so the last
        // section's first item is that photo. Its URL is read from the model because the result of
        // addPhoto was not kept.
        auto photoView = album->styleViewForURL(album->contentArray().back()->groupContentsArray()[0]->contentUrl());
        ASSERT_TRUE(photoView);
        EXPECT_GT(frameInWindow(*photoView).size.width, 50);
        // The first row starts below the top bar.
        auto header = window().findFirst<ZYRAlbumHeaderView>();
        ASSERT_TRUE(header);
        // Half a point of tolerance keeps the rounding of the layout from failing the check.
        EXPECT_GE(frameInWindow(*header).minY() + 0.5, frameInWindow(*album->homeButton()).maxY());
        if (screen == T::IPhone6) writeScreenshot("album_grid");
        album.reset();
        center.reset();
        // The screen is released before the photo is removed. Without the removal the next pass
        // would find 2 items in the import album and its wait for exactly 1 would time out.
        photos::Library::shared()->removeAsset(photos::Library::shared()->allAssets().front().id);
    }
}

TEST_F(AlbumGrid, SectionsInOrderWithTheirTitlesAndOneItemViewPerItem) {
    const std::string pool = recordPool(20);
    const auto photo = addPhoto(kZYRAlbumImportName, 60);
    const auto film = addFilm(kZYRAlbumImportName, "film");
    open();
    ASSERT_TRUE(waitFor([&] { return itemsIn(kZYRAlbumImportName) == 2 && itemsIn(recordings()) == 1; }));
    EXPECT_EQ(sectionTitles(), (std::vector<std::string>{recordings(), kZYRAlbumImportName}));
    // The headers show the section titles.
    std::vector<std::string> headers;
    // The lambda returns the cast pointer, which serves as the condition: null for any view that
    // is not a header.
    for (const auto& v : window().findAll([](const ui::View& x) { return dynamic_cast<const ZYRAlbumHeaderView*>(&x); })) {
        auto h = std::static_pointer_cast<ZYRAlbumHeaderView>(v);
        if (h->timeLabel() && !h->isHidden()) headers.push_back(h->timeLabel()->text());
    }
    // The order in which the headers are found in the view tree need not be the order of the
    // sections, so both lists are sorted and compared as sets of titles. The order of the sections
    // itself was checked above.
    std::sort(headers.begin(), headers.end());
    auto expected = sectionTitles();
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(headers, expected);
    // Videos and recordings show their duration; the recording is under its plain path.
    auto filmView = viewOf(film.url);
    auto photoView = viewOf(photo.url);
    auto poolView = viewOf(poolURL(pool));
    ASSERT_TRUE(filmView && photoView && poolView);
    EXPECT_FALSE(filmView->videoDurationView()->isHidden());
    EXPECT_TRUE(photoView->videoDurationView()->isHidden());
    EXPECT_FALSE(poolView->videoDurationView()->isHidden());
    // A reload and a fresh copy of the sections keep the same item views.
    album->updateAllContents();
    ASSERT_TRUE(waitFor([&] { return itemsIn(kZYRAlbumImportName) == 2; }));
    // These compare pointers, not contents: the same view object must come back for a URL. A view
    // made anew on each reload would lose what it shows, such as its selection mark or its
    // progress.
    EXPECT_EQ(viewOf(photo.url), photoView);
    EXPECT_EQ(viewOf(film.url), filmView);
}

TEST_F(AlbumGrid, SelectingAPhotoAndAVideoThenDeselectingAndLeaving) {
    // The sink has to exist before the first tap, since the events counted at the end of the test
    // are gathered along the way.
    analytics::RecordingSink events;
    const std::string pool = recordPool(10);
    const auto photo = addPhoto(kZYRAlbumImportName);
    const auto film = addFilm(kZYRAlbumImportName, "film");
    open();
    ASSERT_TRUE(waitFor([&] { return itemsIn(kZYRAlbumImportName) == 2 && itemsIn(recordings()) == 1; }));
    tapButton(album->selectItemsButton());
    EXPECT_TRUE(album->model().editMode());
    EXPECT_FALSE(album->editButtonsView()->isHidden());
    EXPECT_FALSE(album->onSelectControlView()->isHidden());
    EXPECT_TRUE(album->shareSyncButtonsView()->isHidden());
    EXPECT_TRUE(album->homeButton()->isHidden());
    EXPECT_EQ(title(), ui::localizedString("ablum_title_on_ZYRAblumUploadQueueType_none"));
    EXPECT_FALSE(album->shareButton()->isEnabled());

    // One photo and one video: the items title with 2, share on, edit off.
    tapItem(photo.url);
    tapItem(film.url);
    EXPECT_EQ(title(), fnd::format(ui::localizedString("ablum_title_on_ZYRAblumUploadQueueType_items"), 2));
    EXPECT_TRUE(album->shareButton()->isEnabled());
    EXPECT_FALSE(album->editButton()->isEnabled());
    // The selected state is 1 for a marked item and 0 for an unmarked one. It is read from the
    // view, so it checks that the mark on screen follows the model.
    EXPECT_EQ(viewOf(photo.url)->selectedState(), 1u);
    EXPECT_TRUE(viewOf(photo.url)->selectContentButton()->imageForState(ui::ControlStateNormal));
    writeScreenshot("album_selection");

    // A recording cannot be selected: its dialog opens and the selection stays.
    tapItem(poolURL(pool));
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->tag(), ZYRAlbumGridModel::kConvertOrDeleteTag);
    // Button 0 is the cancel button. It closes the dialog without touching the recording, and the
    // 2 selected items must survive both the tap and the dialog.
    alert()->clickButtonAtIndex(0);
    EXPECT_EQ(album->model().uploadMediaModelArray().size(), 2u);
    EXPECT_EQ(viewOf(poolURL(pool))->selectedState(), 0u);

    // Deselecting both: back to the none title, share off.
    tapItem(photo.url);
    tapItem(film.url);
    EXPECT_EQ(title(), ui::localizedString("ablum_title_on_ZYRAblumUploadQueueType_none"));
    EXPECT_FALSE(album->shareButton()->isEnabled());
    EXPECT_EQ(viewOf(photo.url)->selectedState(), 0u);

    // Leaving the mode unmarks what was selected.
    tapItem(film.url);
    // The film is still selected when the mode is left, so the view has to lose a mark that no tap
    // on the item takes away.
    tapButton(album->cancelSelectItemsButton());
    EXPECT_FALSE(album->model().editMode());
    EXPECT_TRUE(album->model().uploadMediaModelArray().empty());
    EXPECT_EQ(viewOf(film.url)->selectedState(), 0u);
    EXPECT_EQ(title(), ui::localizedString("ablum_title_preview"));
    EXPECT_FALSE(album->shareButton()->isEnabled());
    EXPECT_FALSE(album->homeButton()->isHidden());
    EXPECT_TRUE(album->editButtonsView()->isHidden());

    // Re-entering the screen starts in browse mode with nothing selected.
    tapButton(album->selectItemsButton());
    tapItem(photo.url);
    // Called directly to stand for the screen coming back while the photo is still selected. No
    // button is pressed here, so the screen itself must end the mode and unmark the view.
    album->viewWillAppear(false);
    EXPECT_FALSE(album->model().editMode());
    EXPECT_EQ(viewOf(photo.url)->selectedState(), 0u);
    std::vector<std::string> names;
    for (const auto& e : events.events()) names.push_back(e.name);
    // The select button was pressed twice, so its event is counted exactly. The cancel button was
    // pressed only once; the other cancel event comes from the screen leaving the mode by itself,
    // and the check is a lower bound.
    EXPECT_EQ(std::count(names.begin(), names.end(), kZYRAlbumSelectEvent), 2);
    EXPECT_GE(std::count(names.begin(), names.end(), kZYRAlbumCancelEvent), 2);
}

TEST_F(AlbumGrid, SharingOffersTheVideoSitesOnlyForASingleVideo) {
    useProvider();
    const auto photo = addPhoto(kZYRAlbumImportName);
    const auto film = addFilm(kZYRAlbumImportName, "film");
    const auto film2 = addFilm(kZYRAlbumImportName, "film2");
    open();
    ASSERT_TRUE(waitFor([&] { return itemsIn(kZYRAlbumImportName) == 3; }));
    // Opening the screen is enough to make both activities, before anything is selected. Each must
    // be set up exactly once, with this screen as its presenter. The presenter is a weak pointer,
    // hence the lock.
    ASSERT_EQ(provider->activities.size(), 2u);
    for (const auto& a : provider->activities) {
        EXPECT_EQ(a->setups, 1);
        EXPECT_EQ(a->presenter.lock(), album);
    }
    auto sheets = ui::ShareSheet::recordingBackend();
    ASSERT_TRUE(sheets);
    // Presses share and returns the newest offer. It returns a value, and a fatal check can only
    // be used in a function returning void, so an empty list is reported without stopping and a
    // blank offer is handed back.
    auto share = [&] {
        tapButton(album->shareButton());
        settle();
        EXPECT_FALSE(sheets->offers().empty());
        return sheets->offers().empty() ? ui::ShareOffer{} : sheets->offers().back();
    };
    tapButton(album->selectItemsButton());
    tapItem(film.url);
    auto offer = share();
    EXPECT_EQ(offer.activityTypes,
              (std::vector<std::string>{FakeSharingProvider::kYouku, FakeSharingProvider::kYouTube}));
    ASSERT_EQ(offer.items.size(), 1u);
    EXPECT_EQ(offer.items[0].url.value_or(""), film.url);
    EXPECT_FALSE(offer.presentation.popover);
    // Besides the URL in the offer, each activity is given the item itself, since it uploads from
    // its own model.
    for (const auto& a : provider->activities) EXPECT_EQ(a->assetModel()->contentUrl(), film.url);

    tapItem(film2.url);
    EXPECT_TRUE(share().activityTypes.empty());
    // With both films selected the sites are gone. The next taps take both films off and put the
    // photo on, which leaves a single item again but not a video. The sites must stay away
    // although the count is 1, so it is the type that decides here.
    tapItem(film2.url);
    tapItem(film.url);
    tapItem(photo.url);
    offer = share();
    EXPECT_TRUE(offer.activityTypes.empty());
    EXPECT_EQ(offer.items.size(), 1u);
}

TEST_F(AlbumGrid, OnThePadTheSheetIsAPopoverFromTheShareButton) {
    useScreen(ui::ScreenType::IPad);
    const auto photo = addPhoto(kZYRAlbumImportName);
    open();
    ASSERT_TRUE(waitFor([&] { return itemsIn(kZYRAlbumImportName) == 1; }));
    tapButton(album->selectItemsButton());
    tapItem(photo.url);
    tapButton(album->shareButton());
    auto sheets = ui::ShareSheet::recordingBackend();
    ASSERT_FALSE(sheets->offers().empty());
    const auto& p = sheets->offers().back().presentation;
    EXPECT_TRUE(p.popover);
    EXPECT_EQ(p.permittedArrowDirections, unsigned(ui::PopoverArrowDirectionUp));
    // The popover is anchored in window coordinates, so it is compared with the button's frame
    // converted to the window and not with its frame inside the bar.
    EXPECT_EQ(p.sourceRectInWindow, frameInWindow(*album->shareButton()));
    EXPECT_TRUE(sheets->offers().back().activityTypes.empty());  // no community: no site activities
}

TEST_F(AlbumGrid, ATapInBrowseModeOpensThePreviewOnTheItemsSection) {
    analytics::RecordingSink events;
    const auto a = addPhoto(kZYRAlbumImportName, 40);
    const auto b = addPhoto(kZYRAlbumImportName, 80);
    const auto moment = addPhoto(kZYRAlbumMomentsName, 200);
    open();
    ASSERT_TRUE(waitFor([&] { return itemsIn(kZYRAlbumImportName) == 2 && itemsIn(kZYRAlbumMomentsName) == 1; }));
    auto preview = album->previewImageViewController();
    ASSERT_TRUE(preview);
    tapItem(b.url);
    settle();
    // The whole list is compared, so the centre must have been told to hide its bar exactly once,
    // and never to show it.
    EXPECT_EQ(center->barHides, std::vector<bool>{true});
    EXPECT_EQ(preview->view()->superview(), center->view());
    EXPECT_FALSE(preview->view()->isHidden());
    std::vector<std::string> urls;
    for (const auto& m : preview->scrollViewPhotoModelArray()) urls.push_back(m->contentUrl());
    // The preview gets the items of the tapped item's section only, so the photo of the other
    // album is not among them. The tapped photo comes first because it is the newest one, not
    // because it was tapped.
    EXPECT_EQ(urls, (std::vector<std::string>{b.url, a.url}));  // newest first
    ASSERT_FALSE(events.events().empty());
    EXPECT_EQ(events.events().back().name, kZYRAlbumSelectPhotoEvent);
    // The same preview for the next tap, on the other section.
    preview->view()->setHidden(true);
    // Hiding the view by hand stands for a closed preview. The controller is then reused, so its
    // list must be replaced by the new section's and not added to.
    tapItem(moment.url);
    settle();
    EXPECT_EQ(album->previewImageViewController(), preview);
    ASSERT_EQ(preview->scrollViewPhotoModelArray().size(), 1u);
    EXPECT_EQ(preview->scrollViewPhotoModelArray()[0]->contentUrl(), moment.url);
}

TEST_F(AlbumGrid, AnItemWhoseSectionIsGoneGivesThePreviewNoList) {
    const auto photo = addPhoto(kZYRAlbumMomentsName);
    open();
    ASSERT_TRUE(waitFor([&] { return itemsIn(kZYRAlbumMomentsName) == 1; }));
    // The view is fetched while the photo is still in the grid and is kept by this pointer. Once
    // the section is gone there would be no view to look up by the URL.
    auto view = viewOf(photo.url);
    ASSERT_TRUE(view);
    photos::Library::shared()->removeAsset(photo.id);
    album->appWillEnterForeGround();  // the full refresh: the emptied album has no section
    // sectionIndexOf answers with an empty optional when no section holds the item. That is not
    // the same as index 0, which is a valid section.
    ASSERT_TRUE(waitFor([&] { return !ZYRAlbumGridModel::sectionIndexOf(album->contentArray(), *view->contentModel()); }));
    // The tap handler is called directly because the view can no longer be tapped in the grid. It
    // stands for a tap that arrives just as the section disappears: the preview still opens, with
    // an empty list.
    album->touchDownOnZYRAlbumStyleView(*view);
    settle();
    auto preview = album->previewImageViewController();
    EXPECT_TRUE(preview->scrollViewPhotoModelArray().empty());
    EXPECT_FALSE(preview->view()->isHidden());
}

TEST_F(AlbumGrid, TheHomeOverrideTakesTheBackButtonAndThePreviewStaysInTheGrid) {
    int overrides = 0;
    const auto photo = addPhoto(kZYRAlbumImportName);
    album = ZYRAlbumViewController::instantiate();
    // The override has to be set before show() loads the view, because homeButton() then stands
    // for the back label button instead of the normal one. This test does not use open(), so there
    // is no user centre either, and the preview goes into the grid's own view.
    album->setHomeButtonActionOverride([&] { ++overrides; });  // before the view loads
    show(album);
    ASSERT_TRUE(waitFor([&] { return itemsIn(kZYRAlbumImportName) == 1; }));
    EXPECT_EQ(album->homeButton(), album->backLabelButton());
    EXPECT_FALSE(album->backLabelButton()->isHidden());
    tapButton(album->homeButton());
    EXPECT_EQ(overrides, 1);
    tapItem(photo.url);
    settle();
    EXPECT_EQ(album->previewImageViewController()->view()->superview(), album->view());
}

TEST_F(AlbumGrid, BackGoesHomeThroughTheUserCentre) {
    open();
    EXPECT_FALSE(album->homeButton()->isHidden());
    EXPECT_TRUE(album->backLabelButton()->isHidden());
    tapButton(album->homeButton());
    EXPECT_EQ(center->backHomes, 1);
}

TEST_F(AlbumGrid, TheForegroundRefreshesAll) {
    open();
    ASSERT_TRUE(waitFor([&] { return true; }, 0.1));
    EXPECT_TRUE(album->contentArray().empty());
    const auto photo = addPhoto(kZYRAlbumImportName);
    // The photo was added while the grid already stood empty, so it can only appear through the
    // refresh that this notification starts.
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationWillEnterForegroundNotification);
    EXPECT_TRUE(waitFor([&] { return shows(photo.url); }));
}

TEST_F(AlbumGrid, TheYoukuFailureShowsItsTextAndMarksTheOverlayFailed) {
    useProvider();
    auto overlay = std::make_shared<FakeOverlay>();
    provider->youku->overlay = overlay;
    open();
    // The screen gives the activity its failure block while it opens. The test calls that block
    // itself, in place of a failed upload.
    ASSERT_TRUE(provider->youku->failure);
    fnd::Dictionary failure;
    failure.set("desc", fnd::Value("The video is too long for the site."));
    provider->youku->failure(failure);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), ui::localizedString("youku_uploadFailed"));
    EXPECT_EQ(alert()->message(), "The video is too long for the site.");
    EXPECT_EQ(alert()->buttonTitleAtIndex(0), ui::localizedString("album_upload_failed_ok"));
    EXPECT_EQ(overlay->state, 2);
    // A screen that is gone hears nothing.
    alert()->dismiss();
    // A copy of the block is kept so that it can be called after the screen is gone. While the
    // copy lives, the weak pointer below can expire only if the block holds no owning reference to
    // the screen.
    auto block = provider->youku->failure;
    std::weak_ptr<ZYRAlbumViewController> gone = album;
    // Another screen is shown first so that the window lets go of the user centre, which in turn
    // holds the album as its child. Only then do the two resets drop the last references.
    show(std::make_shared<ZYRViewController>());
    album.reset();
    center.reset();
    settle();
    ASSERT_TRUE(gone.expired());
    block(failure);
    EXPECT_FALSE(alert());
}

// ---------------------------------------------------------------- recordings

TEST_F(AlbumGrid, ConvertingARecordingShowsItsProgressAndPutsTheFilmInTheImportAlbum) {
    const std::string pool = recordPool(45);
    open();
    ASSERT_TRUE(waitFor([&] { return itemsIn(recordings()) == 1; }));
    tapItem(poolURL(pool));
    auto dialog = alert();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->tag(), ZYRAlbumGridModel::kConvertOrDeleteTag);
    EXPECT_EQ(dialog->title(), ui::localizedString("video_pool_choose_title"));
    // The item is read from the view so that the message is compared with the very date the grid
    // shows for this recording.
    auto poolItem = viewOf(poolURL(pool))->contentModel();
    EXPECT_EQ(dialog->message(), ui::localizedString("video_pool_choose_msg") + poolItem->dateString());
    ASSERT_EQ(dialog->numberOfButtons(), 3);
    EXPECT_EQ(dialog->buttonTitleAtIndex(0), ui::localizedString("video_pool_choose_cancel"));
    EXPECT_EQ(dialog->buttonTitleAtIndex(1), ui::localizedString("video_pool_convert"));
    EXPECT_EQ(dialog->buttonTitleAtIndex(2), ui::localizedString("video_pool_delete"));
    tap(*dialog->buttons()[1]);
    ASSERT_TRUE(album->onConvertTask());
    auto view = viewOf(poolURL(pool));
    EXPECT_EQ(album->onConvertStyleView(), view);
    // Progress on the recording's view while the film is made.
    ASSERT_TRUE(waitFor([&] { return view->progress() > 0 && view->progress() < 1; }, 60));
    EXPECT_FALSE(view->processCover()->isHidden());
    ASSERT_TRUE(view->progressView());
    EXPECT_EQ(view->progressView()->frame().size, (ui::Size{40, 40}));
    // Done: the progress gone, the film in the import album, the pool gone, the grid refreshed (flag 5).
    ASSERT_TRUE(waitFor([&] { return !album->onConvertTask(); }, 60));
    // The text after the check is evaluated only when the check fails, that is when there is an
    // alert. The call through the pointer is therefore never made on null.
    EXPECT_FALSE(alert()) << alert()->message();
    EXPECT_TRUE(view->processCover()->isHidden());
    EXPECT_FALSE(album->onConvertStyleView());
    auto lib = photos::Library::shared();
    auto imported = lib->albumNamed(kZYRAlbumImportName);
    ASSERT_TRUE(imported);
    ASSERT_EQ(imported->count, 1);
    // The import album did not exist before this test put the film there, so its first and only
    // asset is the converted film.
    const auto filmAsset = lib->assetsInAlbum(imported->id)[0];
    EXPECT_TRUE(VideoPoolWriter::instance()->records().empty());
    EXPECT_FALSE(fnd::files::exists(poolURL(pool)));
    EXPECT_TRUE(waitFor([&] { return shows(filmAsset.url) && !shows(poolURL(pool)); }));
}

TEST_F(AlbumGrid, ASecondTapCancelsSilentlyAndTheBackgroundCancelsToo) {
    const std::string pool = recordPool(90);
    open();
    ASSERT_TRUE(waitFor([&] { return itemsIn(recordings()) == 1; }));
    // Waits until the recording's view shows some progress, so that what follows interrupts a
    // conversion that is really running and not one that is only requested.
    auto convert = [&] {
        tapItem(poolURL(pool));
        ASSERT_TRUE(alert());
        alert()->clickButtonAtIndex(1);
        ASSERT_TRUE(album->onConvertTask());
        ASSERT_TRUE(waitFor([&] { return viewOf(poolURL(pool))->progress() > 0; }, 60));
    };
    convert();
    auto view = viewOf(poolURL(pool));
    // The second tap: no dialog, the progress gone, nothing converting.
    tapItem(poolURL(pool));
    EXPECT_FALSE(alert());
    // -1 stands for no progress at all, while 0 would be a conversion that has just begun.
    EXPECT_EQ(view->progress(), -1);
    EXPECT_TRUE(view->processCover()->isHidden());
    EXPECT_FALSE(album->onConvertTask());
    EXPECT_FALSE(album->model().isConverting());
    // The converter's cancellation report brings no alert; the pool is still there.
    ASSERT_TRUE(noConversionLeft());
    // The alert is checked twice. The first check covers the tap itself; this one comes after the
    // converter has reported, which happens later and could bring up an error for the cancelled
    // run.
    EXPECT_FALSE(alert());
    EXPECT_EQ(VideoPoolWriter::instance()->records().size(), 1u);
    EXPECT_TRUE(shows(poolURL(pool)));

    // Converting again, then the application goes to the background.
    convert();
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationDidEnterBackgroundNotification);
    step(0.01);
    EXPECT_FALSE(album->onConvertTask());
    // This view was fetched before the second conversion and is still the right one, since the
    // grid keeps one view for each recording.
    EXPECT_TRUE(view->processCover()->isHidden());
    ASSERT_TRUE(noConversionLeft());
    EXPECT_FALSE(alert());
    ASSERT_EQ(VideoPoolWriter::instance()->records().size(), 1u);
    // The recording must be free again as well as still listed: a record left marked as converting
    // would look busy although nothing is running.
    EXPECT_FALSE(VideoPoolWriter::instance()->records()[0].onConvert);
}

TEST_F(AlbumGrid, TheCancelledConversionsLateReportDoesNotEndTheNextOne) {
    const std::string pool = recordPool(45);
    open();
    ASSERT_TRUE(waitFor([&] { return itemsIn(recordings()) == 1; }));
    tapItem(poolURL(pool));
    ASSERT_TRUE(alert());
    alert()->clickButtonAtIndex(1);
    ASSERT_TRUE(waitFor([&] { return viewOf(poolURL(pool))->progress() > 0; }, 60));
    // Cancelled and started again within one turn of the main queue: the old report comes after.
    const auto recording = viewOf(poolURL(pool))->contentModel();
    // The handler is called directly, not through a tap on the view, so that the main queue gets
    // no chance to deliver the old report in between. The first call cancels at once; the second
    // finds nothing converting and opens the full dialog again.
    album->tapOnVideoPoolModel(recording);
    EXPECT_FALSE(album->onConvertTask());
    album->tapOnVideoPoolModel(recording);
    ASSERT_TRUE(alert());
    alert()->clickButtonAtIndex(1);
    ASSERT_TRUE(album->onConvertTask());
    auto writer = VideoPoolWriter::instance();
    bool endedEarly = false;
    ASSERT_TRUE(waitFor([&] {
        // Remembers if the task was ever gone while the recorder still held the recording. That
        // would be the cancelled run's report taken for the new one's. It must be noted on every
        // poll, because the state at the end looks the same either way.
        endedEarly = endedEarly || (!album->onConvertTask() && !writer->records().empty());
        return writer->records().empty() && !album->onConvertTask();
    }, 60));
    EXPECT_FALSE(endedEarly);
    EXPECT_FALSE(alert());
    // Exactly one film shows that the cancelled run saved nothing. If the album is missing, an
    // empty one stands in, so the check fails instead of reading an absent value.
    EXPECT_EQ(photos::Library::shared()->albumNamed(kZYRAlbumImportName).value_or(photos::Album{}).count, 1);
}

TEST_F(AlbumGrid, WhileOneConvertsAnotherOffersDeleteOnlyAndDeletingRefreshesTheRecordings) {
    const std::string first = recordPool(90);
    const std::string second = recordPool(10);
    const auto photo = addPhoto(kZYRAlbumImportName);
    open();
    ASSERT_TRUE(waitFor([&] { return itemsIn(recordings()) == 2 && itemsIn(kZYRAlbumImportName) == 1; }));
    tapItem(poolURL(first));
    alert()->clickButtonAtIndex(1);
    ASSERT_TRUE(album->onConvertTask());
    tapItem(poolURL(second));
    auto dialog = alert();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->tag(), ZYRAlbumGridModel::kDeleteOnlyTag);
    // The same index means delete here and convert in the full dialog, so the tag checked above
    // decides what the click below does.
    ASSERT_EQ(dialog->numberOfButtons(), 2);
    EXPECT_EQ(dialog->buttonTitleAtIndex(1), ui::localizedString("video_pool_delete"));
    dialog->clickButtonAtIndex(1);
    // Only the recordings section is refreshed; the conversion goes on.
    ASSERT_TRUE(waitFor([&] { return itemsIn(recordings()) == 1; }));
    EXPECT_FALSE(shows(poolURL(second)));
    EXPECT_TRUE(shows(photo.url));
    EXPECT_FALSE(fnd::files::exists(poolURL(second)));
    EXPECT_TRUE(album->onConvertTask());
    // Deleting the second recording must not disturb the state of the first: the model still holds
    // the URL of the one converting, although the chosen recording was the other one.
    EXPECT_EQ(album->model().convertingURL().value_or(""), poolURL(first));
    // Back cancels the conversion without a message, then goes home.
    tapButton(album->homeButton());
    EXPECT_EQ(center->backHomes, 1);
    EXPECT_FALSE(album->onConvertTask());
    ASSERT_TRUE(noConversionLeft());
    EXPECT_FALSE(alert());
}

TEST_F(AlbumGrid, DeletingFromTheFullDialogAndAConversionThatCannotStart) {
    const std::string gone = recordPool(10);
    const std::string kept = recordPool(10);
    open();
    ASSERT_TRUE(waitFor([&] { return itemsIn(recordings()) == 2; }));
    tapItem(poolURL(kept));
    alert()->clickButtonAtIndex(2);  // delete
    ASSERT_TRUE(waitFor([&] { return itemsIn(recordings()) == 1; }));
    // After the deletion the screen drops the chosen recording. A late dialog button would then
    // find nothing to act on instead of acting on a recording that no longer exists.
    EXPECT_TRUE(album->model().choosedVideoPool() == nullptr);
    // A pool removed behind the screen's back: the recorder starts nothing, the fallback message.
    VideoPoolWriter::instance()->removeVideoPoolFile(gone);
    // The recorder has dropped the recording, but the grid has not been refreshed, so its view is
    // still there and can be tapped. The dialog opens as usual and only the conversion fails.
    tapItem(poolURL(gone));
    alert()->clickButtonAtIndex(1);
    // The dialog has closed and this is a new alert, already open when the click returns, because
    // the conversion is refused at once and not reported later.
    auto error = alert();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->title(), ui::localizedString("album_convert_error_title"));
    EXPECT_EQ(error->message(), ui::localizedString("album_convert_error_content"));
    EXPECT_EQ(error->buttonTitleAtIndex(0), ui::localizedString("album_convert_error_done"));
    EXPECT_FALSE(album->onConvertTask());
    EXPECT_FALSE(album->model().isConverting());
    EXPECT_TRUE(viewOf(poolURL(gone))->processCover()->isHidden());
    error->clickButtonAtIndex(0);  // tag 0: nothing
    EXPECT_FALSE(alert());
}

TEST_F(AlbumGrid, AFailedSaveShowsTheWritersMessage) {
    // Replaces the writer that SetUp put in, before any conversion starts. It removes the film
    // file handed to it and answers at once with no asset and an error, which makes the conversion
    // itself succeed and only the saving fail.
    VideoPoolConverter::setAlbumWriter([](const std::string& path, const std::string&, auto completion) {
        fnd::files::remove(path);
        completion({}, fnd::Error{ZYRAlbumCreateErrorDomain, ZYRAlbumTransfer::kErrorAlbumNotFound, "not found"});
    });
    const std::string pool = recordPool(20);
    open();
    ASSERT_TRUE(waitFor([&] { return itemsIn(recordings()) == 1; }));
    tapItem(poolURL(pool));
    alert()->clickButtonAtIndex(1);
    ASSERT_TRUE(waitFor([&] { return !album->onConvertTask(); }, 60));
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), ui::localizedString("album_convert_error_album_can_not_create"));
    EXPECT_TRUE(viewOf(poolURL(pool))->processCover()->isHidden());
    // The recording may be given up only once its film is in the library. After a failed save it
    // has to stay, so that the user can convert it again.
    EXPECT_EQ(VideoPoolWriter::instance()->records().size(), 1u);  // the recording stays
}

}  // namespace
