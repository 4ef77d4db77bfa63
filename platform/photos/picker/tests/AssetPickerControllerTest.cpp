// The asset picker on a library in the test's container: the groups with
// their counts under the filter, the group opened first, the grid and its
// thumbnails, the hooks, the end of picking, cancel, the "not yet
// downloaded" mark, access denied, and the layout on three screen types.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "photos/PhotoLibrary.h"
#include "photos/picker/AssetPickerCell.h"
#include "photos/picker/AssetPickerController.h"
#include "platform/photos/tests/PhotoTestFiles.h"
#include "ui/Button.h"
#include "ui/CollectionView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/Strings.h"
#include "ui/TableView.h"
#include "ui/View.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace pickertest {

// A movie that is only its header, `ticks` long at 600 a second.
std::string movieOfTicks(const std::string& name, std::uint32_t ticks) {
    // The two sizes are nested sums: the inner one counts its 8-byte head and the 32 bytes after
    // it, the outer one adds 8 more for its own head. A change to the length of the body must
    // change both. The ticks go in with the high byte first, so 540 becomes 0, 0, 2, 28.
    const std::vector<std::uint8_t> bytes = {
        0, 0, 0, 8, 'f', 't', 'y', 'p', 0, 0, 0, 8 + 8 + 32, 'm', 'o', 'o', 'v', 0, 0, 0, 8 + 32, 'm', 'v', 'h', 'd',
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x58,
        std::uint8_t(ticks >> 24), std::uint8_t(ticks >> 16), std::uint8_t(ticks >> 8), std::uint8_t(ticks),
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::string path = fnd::files::join(fnd::container::tmpPath(), name);
    fnd::files::writeAtomically(path, fnd::ByteView(bytes.data(), bytes.size()));
    return path;
}

// A delegate steered by its fields. A test names the group to open and the assets to disable or
// refuse, then reads back what the picker asked and told. Selection and cancel events share one
// list, so their order can be checked; finished picks are kept apart.
struct Hooks : photos::AssetPickerControllerDelegate {
    std::string defaultGroup;
    std::string disabledId, refusedId;
    std::vector<std::string> calls;
    std::vector<std::vector<std::string>> finished;
    bool cancelDismisses = false;

    // Keeps one list of ids for each end of picking, so a test can check both how often picking
    // ended and in which order the assets came.
    void assetPickerControllerDidFinishPickingAssets(photos::AssetPickerController&,
                                                     const std::vector<photos::Asset>& assets) override {
        std::vector<std::string> ids;
        for (const auto& a : assets) ids.push_back(a.id);
        finished.push_back(ids);
    }
    void assetPickerControllerDidCancel(photos::AssetPickerController& picker) override {
        calls.push_back("cancel");
        // The base class's default is what dismisses the picker. With the flag off the cancel is
        // only recorded and the picker stays presented.
        if (cancelDismisses) AssetPickerControllerDelegate::assetPickerControllerDidCancel(picker);
    }
    bool assetPickerControllerIsDefaultAssetsGroup(photos::AssetPickerController&, const photos::Group& g) override {
        return g.name == defaultGroup;
    }
    // Leaves no trace in calls, unlike the selection hooks. That lets a test tell a tap that was
    // never put to the delegate from one that was asked about and refused.
    bool assetPickerControllerShouldEnableAsset(photos::AssetPickerController&, const photos::Asset& a) override {
        return a.id != disabledId;
    }
    bool assetPickerControllerShouldSelectAsset(photos::AssetPickerController&, const photos::Asset& a) override {
        // Recorded before the answer, so a refused tap leaves this entry with no "selected" entry
        // after it.
        calls.push_back("may select " + a.id);
        return a.id != refusedId;
    }
    void assetPickerControllerDidSelectAsset(photos::AssetPickerController&, const photos::Asset& a) override {
        calls.push_back("selected " + a.id);
    }
    void assetPickerControllerDidDeselectAsset(photos::AssetPickerController&, const photos::Asset& a) override {
        calls.push_back("deselected " + a.id);
    }
};

// Gives each test a library of one photo and three videos, an album holding the photo and two of
// the videos, and an album with nothing in it. The delegate is made afresh for each test and
// shared by the pickers that test makes.
class AssetPickerTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        library = photos::Library::shared();
        fnd::OptionalError error;
        photo = *library->writeImageData(photostest::jpeg(40, 30), "JPG", &error);
        shortVideo = *library->writeVideoAtPath(movieOfTicks("short.mov", 540), &error);   // 0.9 s
        longVideo = *library->writeVideoAtPath(movieOfTicks("long.mov", 2400), &error);    // 4 s
        thirdVideo = *library->writeVideoAtPath(movieOfTicks("third.mov", 45000), &error);  // 75 s
        moments = *library->createAlbum("ZYR Moments", &error);
        // The third video stays out of the album, so the album and the camera roll differ under
        // either filter: 2 against 3 with videos only, 3 against 4 with everything.
        for (const auto* a : {&photo, &shortVideo, &longVideo}) library->addAsset(a->id, moments.id, &error);
        empty = *library->createAlbum("Empty", &error);
        hooks = std::make_shared<Hooks>();
    }

    // Builds the picker without showing it, for tests that still have to set the cancel button or
    // present it from a host.
    std::shared_ptr<photos::AssetPickerController> makePicker(photos::AssetFilter filter = photos::AssetFilter::Videos) {
        auto picker = std::make_shared<photos::AssetPickerController>();
        picker->setAssetsFilter(filter);
        picker->setDelegate(hooks);
        return picker;
    }
    std::shared_ptr<photos::AssetPickerController> showPicker(photos::AssetFilter filter = photos::AssetFilter::Videos) {
        auto picker = makePicker(filter);
        show(picker);
        step(0.01);  // the groups arrive on the main queue
        // Has to follow the step: the cells can only be laid out once the groups, and with them
        // any group opened first, are there.
        layout();
        return picker;
    }
    // The index of the asset in the open group.
    static std::size_t indexOf(const photos::AssetPickerController& picker, const photos::Asset& asset) {
        for (std::size_t i = 0; i < picker.assets().size(); ++i)
            if (picker.assets()[i].id == asset.id) return i;
        // A non-fatal failure, because the fatal assertions of the test library need a function
        // returning void. The test goes on with index 0, so later failures in it may only be
        // echoes of this one.
        ADD_FAILURE() << "asset " << asset.id << " not in the open group";
        return 0;
    }
    void tapAsset(photos::AssetPickerController& picker, const photos::Asset& asset) {
        auto cell = picker.cellForAsset(indexOf(picker, asset));
        // Ends this helper only, not the calling test, which carries on without the tap.
        ASSERT_TRUE(cell);
        tap(*cell);
        step(0.01);
    }

    std::shared_ptr<photos::Library> library;
    photos::Asset photo, shortVideo, longVideo, thirdVideo;
    photos::Album moments, empty;
    std::shared_ptr<Hooks> hooks;
};

// Follows one picker from the list into a group and back, then into the empty album, and ends with
// a second picker without the video filter.
TEST_F(AssetPickerTest, ListsTheGroupsWithTheirCountsUnderTheFilter) {
    auto picker = showPicker();
    // Fatal, because the lines below index the groups up to 2.
    ASSERT_EQ(picker->groups().size(), 3u);
    EXPECT_EQ(picker->groups()[0].name, "Camera Roll");
    EXPECT_EQ(picker->groups()[0].count, 3) << "three videos of four assets";
    EXPECT_EQ(picker->groups()[1].name, "ZYR Moments");
    EXPECT_EQ(picker->groups()[1].count, 2);
    EXPECT_EQ(picker->groups()[2].count, 0);
    EXPECT_FALSE(picker->openGroup()) << "no group named by the hook";
    EXPECT_EQ(picker->titleLabel()->text(), ui::localizedString("photos_picker_albums"));
    EXPECT_TRUE(picker->backButton()->isHidden());
    EXPECT_TRUE(picker->cancelButton()->isHidden()) << "no cancel button unless asked";

    auto table = picker->groupTable();
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    // Section 0, row 1 is the second group: the table's rows follow the order of groups().
    auto row = table->cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->textLabel()->text(), "ZYR Moments");
    EXPECT_EQ(row->detailTextLabel()->text(), "2");

    // A row opens its group; back shows the list again.
    tap(*row);
    step(0.01);
    ASSERT_TRUE(picker->openGroup());
    EXPECT_EQ(picker->openGroup()->name, "ZYR Moments");
    EXPECT_EQ(picker->titleLabel()->text(), "ZYR Moments");
    EXPECT_FALSE(picker->assetGrid()->isHidden());
    EXPECT_TRUE(table->isHidden());
    tap(*picker->backButton());
    step(0.01);
    EXPECT_FALSE(picker->openGroup());
    EXPECT_FALSE(table->isHidden());

    // An empty group says so.
    picker->openGroup(picker->groups()[2]);
    EXPECT_FALSE(picker->messageLabel()->isHidden());
    EXPECT_EQ(picker->messageLabel()->text(), ui::localizedString("photos_picker_empty"));

    // Every asset with no filter.
    auto all = showPicker(photos::AssetFilter::All);
    EXPECT_EQ(all->groups()[0].count, 4);
}

// Uses the unfiltered picker, so the album shows its photo beside the videos and both kinds of
// cell can be compared in one grid.
TEST_F(AssetPickerTest, OpensTheGroupTheHookNamesWithAGridOfItsAssets) {
    hooks->defaultGroup = "ZYR Moments";
    auto picker = showPicker(photos::AssetFilter::All);
    ASSERT_TRUE(picker->openGroup());
    EXPECT_EQ(picker->openGroup()->persistentId, moments.id);
    ASSERT_EQ(picker->assets().size(), 3u);
    EXPECT_EQ(picker->assets()[0].id, photo.id) << "oldest first";
    EXPECT_EQ(picker->assetGrid()->numberOfItemsInSection(0), 3);

    auto videoCell = picker->cellForAsset(indexOf(*picker, longVideo));
    ASSERT_TRUE(videoCell);
    EXPECT_EQ(videoCell->assetId(), longVideo.id);
    // 2400 ticks at 600 a second are 4 seconds, shown as minutes and two-digit seconds.
    EXPECT_EQ(videoCell->durationLabel()->text(), "0:04");
    EXPECT_NEAR(videoCell->frame().width(), videoCell->frame().height(), 1e-9) << "square";
    EXPECT_TRUE(videoCell->notDownloadedLabel()->isHidden());
    EXPECT_TRUE(videoCell->disabledView()->isHidden());

    // The photo's thumbnail is made on the picker's queue and reaches its cell.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return picker->cachedThumbnail(photo.id) != nullptr; }));
    // Looked up only after the wait, so the check is on the cell that stands for the photo once
    // its thumbnail exists.
    auto photoCell = picker->cellForAsset(indexOf(*picker, photo));
    ASSERT_TRUE(photoCell);
    // Compares pointers: the cell must show the very image held in the cache, not an equal one.
    EXPECT_EQ(photoCell->thumbnailView()->image(), picker->cachedThumbnail(photo.id));
    // The view around the label is what gets hidden, so the label's own hidden flag would tell
    // nothing here.
    EXPECT_TRUE(photoCell->durationLabel()->superview()->isHidden()) << "no length on a photo";
}

// One picker goes through every answer in turn, and calls is not cleared in between, so each check
// builds on the taps before it. The order of the blocks matters.
TEST_F(AssetPickerTest, TheHooksDecideWhatMayBeSelectedAndTheDoneButtonEndsPicking) {
    hooks->defaultGroup = "Camera Roll";
    hooks->disabledId = shortVideo.id;
    hooks->refusedId = thirdVideo.id;
    auto picker = showPicker();
    ASSERT_EQ(picker->assets().size(), 3u);
    EXPECT_FALSE(picker->doneButton()->isEnabled()) << "nothing selected yet";

    // Disabled: greyed out, and a tap asks nothing.
    EXPECT_FALSE(picker->cellForAsset(indexOf(*picker, shortVideo))->disabledView()->isHidden());
    tapAsset(*picker, shortVideo);
    EXPECT_TRUE(hooks->calls.empty());
    // Refused by the hook: asked, not selected.
    tapAsset(*picker, thirdVideo);
    // Comparing the whole list also proves that the earlier tap on the disabled video added
    // nothing.
    EXPECT_EQ(hooks->calls, (std::vector<std::string>{"may select " + thirdVideo.id}));
    EXPECT_FALSE(picker->cellForAsset(indexOf(*picker, thirdVideo))->isSelected());
    // Allowed: selected, marked, told.
    tapAsset(*picker, longVideo);
    // Only the last entry is compared, since the question "may select" for the same video comes
    // just before it.
    EXPECT_EQ(hooks->calls.back(), "selected " + longVideo.id);
    auto cell = picker->cellForAsset(indexOf(*picker, longVideo));
    EXPECT_TRUE(cell->isSelected());
    EXPECT_FALSE(cell->selectionView()->isHidden());
    EXPECT_TRUE(picker->doneButton()->isEnabled());
    EXPECT_TRUE(hooks->finished.empty()) << "a selection alone ends nothing";

    // A second tap deselects.
    tapAsset(*picker, longVideo);
    EXPECT_EQ(hooks->calls.back(), "deselected " + longVideo.id);
    EXPECT_TRUE(picker->selectedAssets().empty());

    // The selection in its order, kept across groups, handed over by done.
    hooks->refusedId.clear();
    tapAsset(*picker, thirdVideo);
    picker->openGroup(picker->groups()[1]);
    // Lays out the grid of the newly opened group, so that the lookup below can find a cell in it.
    layout();
    EXPECT_TRUE(picker->cellForAsset(indexOf(*picker, longVideo)) != nullptr);
    tapAsset(*picker, longVideo);
    tap(*picker->doneButton());
    step(0.01);
    ASSERT_EQ(hooks->finished.size(), 1u);
    // The order is that of the taps: the third video was tapped first, though it was written to
    // the library after the long one.
    EXPECT_EQ(hooks->finished[0], (std::vector<std::string>{thirdVideo.id, longVideo.id}));
    // Programmatically, with the selection or with a list of its own.
    picker->finishPickingAssets();
    // The list is handed over as given: the selection plays no part, and the short video goes
    // through although the hook still disables it for taps.
    picker->finishPickingAssets({shortVideo});
    ASSERT_EQ(hooks->finished.size(), 3u);
    EXPECT_EQ(hooks->finished[1], hooks->finished[0]);
    EXPECT_EQ(hooks->finished[2], (std::vector<std::string>{shortVideo.id}));

    // Without a delegate nothing is told and nothing breaks.
    picker->setDelegate({});
    // The count below stays at 3 because the hooks object, still alive in the fixture, is no
    // longer the picker's delegate.
    picker->finishPickingAssets();
    EXPECT_EQ(hooks->finished.size(), 3u);
}

// The picker is presented from a host instead of shown directly, so that a dismissal can be seen
// as the host losing its presented controller.
TEST_F(AssetPickerTest, CancelTellsTheDelegateWhoseDefaultDismissesThePicker) {
    auto host = std::make_shared<ui::ViewController>();
    show(host);
    auto picker = makePicker();
    picker->setShowsCancelButton(true);
    host->present(picker, false);
    settle();
    step(0.01);
    ASSERT_FALSE(picker->cancelButton()->isHidden());
    EXPECT_EQ(picker->cancelButton()->currentTitle().value_or(""), ui::localizedString("photos_picker_cancel"));

    tap(*picker->cancelButton());
    settle();
    EXPECT_EQ(hooks->calls, (std::vector<std::string>{"cancel"}));
    EXPECT_EQ(host->presentedViewController(), picker) << "this delegate keeps the picker";

    // The same picker is cancelled a second time, which also shows that an ignored cancel leaves
    // its button working.
    hooks->cancelDismisses = true;
    tap(*picker->cancelButton());
    settle();
    EXPECT_EQ(host->presentedViewController(), nullptr);
}

TEST_F(AssetPickerTest, AnAssetWhoseFileIsGoneIsMarkedNotYetDownloaded) {
    // Removed before the picker is made, while the library still lists the asset: the record stays
    // and only its file is missing. The short video, left alone, serves as the counterpart below.
    ASSERT_TRUE(fnd::files::remove(longVideo.path));
    hooks->defaultGroup = "ZYR Moments";
    auto picker = showPicker();
    auto gone = picker->cellForAsset(indexOf(*picker, longVideo));
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->isDownloaded());
    EXPECT_FALSE(gone->notDownloadedLabel()->isHidden());
    EXPECT_EQ(gone->notDownloadedLabel()->text(), ui::localizedString("photos_picker_not_downloaded"));
    EXPECT_FALSE(picker->assetHasDefaultRepresentation(longVideo));
    auto here = picker->cellForAsset(indexOf(*picker, shortVideo));
    EXPECT_TRUE(here->notDownloadedLabel()->isHidden());
    EXPECT_TRUE(picker->assetHasDefaultRepresentation(shortVideo));
}

TEST_F(AssetPickerTest, DeniedAccessListsNothingAndSaysWhy) {
    // Must come before the picker is shown, since that is when the groups are first loaded.
    library->setAuthorizationStatus(photos::Denied);
    auto picker = showPicker();
    EXPECT_TRUE(picker->groups().empty());
    ASSERT_TRUE(picker->groupsError());
    EXPECT_EQ(picker->groupsError()->code, photos::kErrorAccessUserDenied);
    EXPECT_FALSE(picker->messageLabel()->isHidden());
    EXPECT_EQ(picker->messageLabel()->text(), ui::localizedString("photos_picker_no_access"));

    // Granted later: a reload lists the groups.
    library->setAuthorizationStatus(photos::Authorized);
    // The change of status is followed by an explicit reload, and its result needs the step below
    // to arrive through the main queue.
    picker->reloadGroups();
    step(0.01);
    EXPECT_EQ(picker->groups().size(), 3u);
    EXPECT_TRUE(picker->messageLabel()->isHidden());
}

TEST_F(AssetPickerTest, TheGridAndTheBarFitEachScreenType) {
    for (auto type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        SCOPED_TRACE(int(type));
        // Set before the picker is built, so each round lays out a new picker on its own screen
        // size.
        setScreenType(type, true);
        hooks->defaultGroup = "Camera Roll";
        auto picker = makePicker(photos::AssetFilter::All);
        picker->setShowsCancelButton(true);
        show(picker);
        step(0.01);
        layout();
        const ui::Rect screen = window().bounds();
        for (const auto& button : {picker->cancelButton(), picker->doneButton()}) {
            const ui::Rect r = frameInWindow(*button);
            EXPECT_GE(r.x(), 0);
            EXPECT_LE(r.maxX(), screen.width());
        }
        // Cancel must end before done begins, so on the narrowest screen the two buttons may touch
        // but not overlap.
        EXPECT_LE(frameInWindow(*picker->cancelButton()).maxX(), frameInWindow(*picker->doneButton()).x());
        // The camera roll without a filter holds four assets, and all four must be on screen for
        // the loop and the row check below to cover them.
        ASSERT_EQ(picker->assetGrid()->visibleCells().size(), 4u);
        for (const auto& cell : picker->assetGrid()->visibleCells()) {
            const ui::Rect r = frameInWindow(*cell);
            EXPECT_GE(r.x(), 0);
            EXPECT_LE(r.maxX(), screen.width());
            // No cell may start above the top of the grid, where it would slide under the bar.
            EXPECT_GE(r.y(), frameInWindow(*picker->assetGrid()).y());
            EXPECT_NEAR(r.width(), r.height(), 1e-9);
            EXPECT_GE(r.width(), 60);
        }
        // Four to a row at least: the fourth asset still sits on the first row.
        auto first = picker->cellForAsset(0), fourth = picker->cellForAsset(3);
        ASSERT_TRUE(first && fourth);
        // Equal tops put the first and fourth cells on one row, which needs at least four columns.
        EXPECT_EQ(first->frame().y(), fourth->frame().y());
    }
}

TEST(AssetPickerDurationText, WholeSecondsRounded) {
    struct Case {
        double seconds;
        const char* text;
    };
    for (const Case& c : {Case{0, "0:00"}, Case{0.4, "0:00"}, Case{0.9, "0:01"}, Case{59.6, "1:00"},
                          Case{75, "1:15"}, Case{3599.4, "59:59"}, Case{3600, "1:00:00"}, Case{-3, "0:00"},
                          Case{std::numeric_limits<double>::infinity(), "0:00"}})
        EXPECT_EQ(photos::AssetPickerController::durationText(c.seconds), c.text) << c.seconds;
}

}  // namespace pickertest
