// The editor's two pickers on a library in the test's container: the
// album opened first, the length rules at their edges, the "Attention" alert
// for a video that is not on the device, at most one selected in the slot
// picker, the clip it hands back, the multi picker's list at the end, what a
// missing or silent delegate gets, and that neither dismisses itself.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/ZYRVEAssetPicking.h"
#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVEModel.h"
#include "editor/ZYRVEMultiAssetPickViewController.h"
#include "editor/ZYRVETemplateSegment.h"
#include "editor/ZYRVETemplateSlotObject.h"
#include "editor/ZYRVETemplateSlotPickerViewController.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "photos/PhotoLibrary.h"
#include "photos/picker/AssetPickerCell.h"
#include "platform/av/tests/TestMedia.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/CollectionView.h"
#include "ui/Color.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace assetpickertest {

// A movie that is only its header, `ticks` long at 600 a second: the
// library reads its length, nothing decodes it.
std::string movieOfTicks(const std::string& name, std::uint32_t ticks) {
    // Box sizes are big-endian and count their own 8-byte header: 32 bytes of payload make an mvhd
    // of 40, and that makes a moov of 48. Adding or dropping a payload byte means changing both
    // sums. The time scale 0x0258 is 600, so 2400 ticks are stored as 00 00 09 60 and read as 4 s.
    const std::vector<std::uint8_t> bytes = {
        0, 0, 0, 8, 'f', 't', 'y', 'p', 0, 0, 0, 8 + 8 + 32, 'm', 'o', 'o', 'v', 0, 0, 0, 8 + 32, 'm', 'v', 'h', 'd',
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x58,
        std::uint8_t(ticks >> 24), std::uint8_t(ticks >> 16), std::uint8_t(ticks >> 8), std::uint8_t(ticks),
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::string path = fnd::files::join(fnd::container::tmpPath(), name);
    fnd::files::writeAtomically(path, fnd::ByteView(bytes.data(), bytes.size()));
    return path;
}

// Records what the slot picker hands over. `answers` is what respondsToDidPickClip returns, so the
// same type also plays the delegate that does not respond, and `picks` must then stay empty.
struct SlotDelegate : ZYRVETemplateSlotPickerDelegate {
    bool answers = true;
    std::vector<std::pair<std::shared_ptr<ZYRVEClipModel>, std::shared_ptr<ZYRVETemplateSlotObject>>> picks;
    bool respondsToDidPickClip() const override { return answers; }
    void didPickClip(const std::shared_ptr<ZYRVEClipModel>& clip,
                     const std::shared_ptr<ZYRVETemplateSlotObject>& slot) override {
        picks.emplace_back(clip, slot);
    }
};

struct MultiDelegate : ZYRVEMultiAssetPickDelegate {
    bool answers = true;
    // One entry per call, even for an empty selection, so a test can tell "called with nothing"
    // (size 1, empty inside) from "not called" (size 0).
    std::vector<std::vector<std::string>> lists;
    bool respondsToDidPickAssets() const override { return answers; }
    void didPickAssets(const std::vector<photos::Asset>& assets) override {
        std::vector<std::string> ids;
        for (const auto& a : assets) ids.push_back(a.id);
        lists.push_back(ids);
    }
};

class AssetPickerScreenTest : public ui::testing::ScreenTest {
protected:
    // The base class sets up first, as the library and the window are used right after. `moments`
    // has to be filled before the first addVideo, which files each video under its id.
    void SetUp() override {
        ScreenTest::SetUp();
        library = photos::Library::shared();
        fnd::OptionalError error;
        moments = *library->createAlbum("ZYR Moments", &error);
        // A second album, left empty, so that opening "ZYR Moments" is a choice among groups and
        // not the sole possibility.
        library->createAlbum("Holiday", &error);
        // The names give tenths of a second at 600 ticks a second: 540 is 0.9 s, 600 is 1.0 s,
        // 2340 is 3.9 s and 2400 is 4.0 s. They sit just below and exactly on the 1 s and 4 s
        // limits the tests use.
        video09 = addVideo(movieOfTicks("v09.mov", 540));
        video10 = addVideo(movieOfTicks("v10.mov", 600));
        video39 = addVideo(movieOfTicks("v39.mov", 2340));
        video40 = addVideo(movieOfTicks("v40.mov", 2400));
        host = std::make_shared<ui::ViewController>();
        show(host);
    }
    void TearDown() override {
        // An alert left up by a test that stopped early is taken down before the base class tears
        // the screen down, so it cannot be mistaken for the next test's alert.
        if (auto alert = ui::AlertView::visibleAlert()) alert->dismiss();
        ScreenTest::TearDown();
    }

    photos::Asset addVideo(const std::string& path) {
        fnd::OptionalError error;
        auto asset = library->writeVideoAtPath(path, &error);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void. On failure the caller goes on with an empty asset, already marked as
        // failed.
        EXPECT_TRUE(asset) << (error ? error->description() : "");
        if (!asset) return {};
        library->addAsset(asset->id, moments.id, &error);
        return *asset;
    }
    static std::shared_ptr<ZYRVETemplateSlotObject> slotOf(double seconds) {
        auto slot = std::make_shared<ZYRVETemplateSlotObject>();
        slot->setUuid("slot-1");
        // The slot's length is the third argument; the first two are the same for every slot made
        // here.
        slot->setTemplateSegment(std::make_shared<ZYRVETemplateSegment>(0, 8, seconds));
        return slot;
    }
    // Presented over the host as the editor screen does, the groups read.
    void present(const std::shared_ptr<photos::AssetPickerController>& picker) {
        // Presented without animation, then settled, stepped and laid out in that order: the tests
        // look up cells straight afterwards, and these have to be in place by then.
        host->present(picker, false);
        settle();
        step(0.01);
        layout();
    }
    // Matches by id in the group now open, so an asset added after the group was read is not found
    // until the group is opened again. A miss records a failure and returns 0, which lets the
    // caller go on with the first asset instead of an index out of range.
    static std::size_t indexOf(const photos::AssetPickerController& picker, const photos::Asset& asset) {
        for (std::size_t i = 0; i < picker.assets().size(); ++i)
            if (picker.assets()[i].id == asset.id) return i;
        ADD_FAILURE() << "asset " << asset.id << " not in the open group";
        return 0;
    }
    std::shared_ptr<photos::AssetPickerCell> cellOf(const photos::AssetPickerController& picker,
                                                    const photos::Asset& asset) {
        return picker.cellForAsset(indexOf(picker, asset));
    }
    void tapAsset(photos::AssetPickerController& picker, const photos::Asset& asset) {
        auto cell = cellOf(picker, asset);
        // Ends this helper, not the test that called it; the checks after the tap still run and
        // may fail as well.
        ASSERT_TRUE(cell);
        tap(*cell);
        step(0.01);
    }
    // The alert on screen: its title, message and buttons; then taps OK.
    std::vector<std::string> takeAlert() {
        auto alert = ui::AlertView::visibleAlert();
        // No alert gives an empty list, which differs from the three expected texts, so a missing
        // alert fails the comparison instead of crashing.
        if (!alert) return {};
        std::vector<std::string> texts{alert->title(), alert->message()};
        for (int i = 0; i < alert->numberOfButtons(); ++i) texts.push_back(alert->buttonTitleAtIndex(i));
        // The texts are copied before the tap, since the alert goes away with it. Settling
        // afterwards leaves the screen free for the next step.
        alert->clickButtonAtIndex(0);
        settle();
        return texts;
    }
    // Compared as a whole list: a second button would add a fourth text and fail the test, as
    // would a changed order.
    std::vector<std::string> notDownloadedAlert() const {
        return {"Attention", "Your asset has not yet been downloaded to your device", "OK"};
    }

    std::shared_ptr<photos::Library> library;
    photos::Album moments;
    photos::Asset video09, video10, video39, video40;
    std::shared_ptr<ui::ViewController> host;
};

TEST_F(AssetPickerScreenTest, BothOpenZYRMomentsWithVideosOnlyAndACancelButton) {
    fnd::OptionalError error;
    // The picture goes into the same album as the videos, which then holds five assets; the count
    // of 4 below shows that the picker filters by kind and not by album.
    const auto picture = library->writeImageData(ui::Image::solid(ui::Color(0.2, 0.4, 0.8, 1), {16, 16}, 1)->jpegData(0.8), "JPG", &error);
    ASSERT_TRUE(picture);
    library->addAsset(picture->id, moments.id, &error);
    std::vector<std::shared_ptr<photos::AssetPickerController>> pickers{
        ZYRVETemplateSlotPickerViewController::initWithTargetSlot(slotOf(4)), ZYRVEMultiAssetPickViewController::create()};
    for (const auto& picker : pickers) {
        SCOPED_TRACE(picker->className());
        present(picker);
        ASSERT_TRUE(picker->openGroup());
        EXPECT_EQ(picker->openGroup()->name, "ZYR Moments");
        EXPECT_EQ(picker->assets().size(), 4u) << "the picture is not listed";
        EXPECT_FALSE(picker->cancelButton()->isHidden());
        // Cancel takes the picker away.
        tap(*picker->cancelButton());
        // The dismissal has to be finished before the check, and before the next picker is
        // presented over the same host.
        settle();
        EXPECT_EQ(host->presentedViewController(), nullptr);
    }
}

TEST_F(AssetPickerScreenTest, VideosAreEnabledFromTheirShortestLength) {
    struct Case {
        const char* name;
        std::shared_ptr<photos::AssetPickerController> picker;
        std::vector<std::pair<photos::Asset*, bool>> enabled;
    };
    // The limit is inclusive: 3.9 s is refused for a 4 s slot but accepted for a 3.9 s one, and
    // the multi picker starts at 1 s. In the third case the slot is 1e-12 above 4 s, so an exact
    // comparison would refuse the 4 s video; the picker must allow a small tolerance without
    // letting 3.9 s in.
    std::vector<Case> cases{
        {"slot of 4 s", ZYRVETemplateSlotPickerViewController::initWithTargetSlot(slotOf(4)),
         {{&video09, false}, {&video10, false}, {&video39, false}, {&video40, true}}},
        {"slot of 3.9 s", ZYRVETemplateSlotPickerViewController::initWithTargetSlot(slotOf(3.9)),
         {{&video39, true}, {&video40, true}, {&video10, false}}},
        // A length made by subtracting two boundaries, a rounding step above 4 s.
        {"slot of 7.3 - 3.3 s", ZYRVETemplateSlotPickerViewController::initWithTargetSlot(slotOf(7.3 - 3.3 + 1e-12)),
         {{&video40, true}, {&video39, false}}},
        {"multi", ZYRVEMultiAssetPickViewController::create(),
         {{&video09, false}, {&video10, true}, {&video39, true}, {&video40, true}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        present(c.picker);
        for (const auto& [asset, enabled] : c.enabled) {
            SCOPED_TRACE(asset->duration);
            // The same answer is checked in three places: the picker's rule, the cell's state and
            // the grey cover, which is hidden exactly when the video is enabled.
            EXPECT_EQ(c.picker->assetIsEnabled(*asset), enabled);
            auto cell = cellOf(*c.picker, *asset);
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->isAssetEnabled(), enabled);
            EXPECT_EQ(cell->disabledView()->isHidden(), enabled) << "greyed out when disabled";
        }
        // A disabled video takes no selection.
        tapAsset(*c.picker, video09);
        // At 0.9 s video09 is too short for all four pickers, including the 3.9 s one whose list
        // does not name it.
        EXPECT_TRUE(c.picker->selectedAssets().empty());
        c.picker->dismissPicker(false);
        settle();
    }
}

TEST_F(AssetPickerScreenTest, TheSlotPickerHandsBackAClipOfTheSlotsLengthAtTheFirstSelection) {
    const std::string path = fnd::files::join(fnd::container::tmpPath(), "real.mov");
    // A movie with real frames, unlike the header-only ones, because the source's duration is
    // checked below. Its 5 s differ from the slot's 4 s, so an end time of 4 can only come from
    // the slot.
    ASSERT_TRUE(avtest::writeGreyClip(path, 150, 90, 64, 36));  // 5 s at 30 a second
    const photos::Asset real = addVideo(path);
    auto slot = slotOf(4);
    auto picker = ZYRVETemplateSlotPickerViewController::initWithTargetSlot(slot);
    auto delegate = std::make_shared<SlotDelegate>();
    picker->setSlotDelegate(delegate);
    present(picker);

    tapAsset(*picker, real);
    ASSERT_EQ(delegate->picks.size(), 1u) << "picking ends at the first selection";
    const auto& [clip, pickedSlot] = delegate->picks[0];
    EXPECT_EQ(pickedSlot, slot);
    EXPECT_EQ(clip->clipStartTime(), 0);
    EXPECT_EQ(clip->clipEndTime(), 4) << "the slot's length, whatever the video's";
    auto source = std::dynamic_pointer_cast<ZYRVEModel>(clip->sourceObject());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->url(), real.url);
    EXPECT_NEAR(source->duration(), 5.0, 0.05) << "the URL asset's length";
    EXPECT_EQ(source->type(), 1u);
    EXPECT_EQ(source->locationType(), 2u);
    EXPECT_EQ(host->presentedViewController(), picker) << "it does not dismiss itself";

    // A 4 s video fits a 4 s slot; its movie does not decode, so its length reads 0.
    tapAsset(*picker, video40);
    // One video was selected before this tap, which is still allowed, so two are selected now and
    // the delegate has been called once for each.
    ASSERT_EQ(delegate->picks.size(), 2u);
    EXPECT_EQ(delegate->picks[1].first->clipEndTime(), 4);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYRVEModel>(delegate->picks[1].first->sourceObject())->url(), video40.url);
    // At most one selected already: a third is refused without an alert.
    const std::string third = movieOfTicks("v50.mov", 3000);
    // 3000 ticks are 5 s, long enough for the slot, so the refusal below is due to the number
    // already selected and not to the length.
    const photos::Asset longer = addVideo(third);
    // Opening the same group again reads its assets anew; without it the new video would not be in
    // the list. The two selections survive this, as the count of 2 below shows.
    picker->openGroup(*picker->openGroup());
    layout();
    tapAsset(*picker, longer);
    EXPECT_EQ(delegate->picks.size(), 2u);
    EXPECT_EQ(picker->selectedAssets().size(), 2u);
    EXPECT_FALSE(ui::AlertView::visibleAlert());
}

TEST_F(AssetPickerScreenTest, AVideoNotOnTheDeviceShowsTheAlertAndStaysUnselected) {
    // The file goes while the library keeps its asset. At 4 s the video is long enough for both
    // pickers, so the missing file is what stops the selection.
    ASSERT_TRUE(fnd::files::remove(video40.path));
    auto slotPicker = ZYRVETemplateSlotPickerViewController::initWithTargetSlot(slotOf(4));
    auto slotDelegate = std::make_shared<SlotDelegate>();
    slotPicker->setSlotDelegate(slotDelegate);
    auto multiPicker = ZYRVEMultiAssetPickViewController::create();
    auto multiDelegate = std::make_shared<MultiDelegate>();
    multiPicker->setPickDelegate(multiDelegate);
    for (const std::shared_ptr<photos::AssetPickerController>& picker :
         std::vector<std::shared_ptr<photos::AssetPickerController>>{slotPicker, multiPicker}) {
        SCOPED_TRACE(picker->className());
        present(picker);
        EXPECT_FALSE(cellOf(*picker, video40)->isDownloaded());
        tapAsset(*picker, video40);
        EXPECT_EQ(takeAlert(), notDownloadedAlert());
        EXPECT_TRUE(picker->selectedAssets().empty());
        EXPECT_FALSE(cellOf(*picker, video40)->isSelected());
        // Finishing with nothing selected separates the two pickers: the slot picker makes no
        // call, while the multi picker still hands over one empty list.
        picker->finishPickingAssets();
        picker->dismissPicker(false);
        settle();
    }
    EXPECT_TRUE(slotDelegate->picks.empty());
    ASSERT_EQ(multiDelegate->lists.size(), 1u);
    EXPECT_TRUE(multiDelegate->lists[0].empty());
}

TEST_F(AssetPickerScreenTest, TheMultiPickerHandsItsListOverOnlyAtTheEnd) {
    auto picker = ZYRVEMultiAssetPickViewController::create();
    auto delegate = std::make_shared<MultiDelegate>();
    picker->setPickDelegate(delegate);
    present(picker);
    tapAsset(*picker, video40);
    tapAsset(*picker, video10);
    tapAsset(*picker, video39);
    tapAsset(*picker, video39);  // taken back
    EXPECT_TRUE(delegate->lists.empty()) << "selections alone hand nothing over";
    tap(*picker->doneButton());
    step(0.01);
    ASSERT_EQ(delegate->lists.size(), 1u);
    // The ids come in the order of the taps, 40 before 10, although video10 was added first; the
    // second tap on video39 removed it from the list.
    EXPECT_EQ(delegate->lists[0], (std::vector<std::string>{video40.id, video10.id}));
    EXPECT_EQ(host->presentedViewController(), picker) << "it does not dismiss itself";
}

TEST_F(AssetPickerScreenTest, WithoutADelegateOrOneThatDoesNotAnswerNothingIsHandedOver) {
    auto slotPicker = ZYRVETemplateSlotPickerViewController::initWithTargetSlot(slotOf(4));
    auto multiPicker = ZYRVEMultiAssetPickViewController::create();
    present(slotPicker);
    tapAsset(*slotPicker, video40);  // no delegate: nothing to tell, nothing breaks
    EXPECT_EQ(slotPicker->selectedAssets().size(), 1u);
    auto silent = std::make_shared<SlotDelegate>();
    // The selection made above is still there, so there is a clip to hand over and `answers` alone
    // keeps `picks` empty.
    silent->answers = false;
    slotPicker->setSlotDelegate(silent);
    slotPicker->finishPickingAssets();
    EXPECT_TRUE(silent->picks.empty());
    // A delegate that is gone is not called.
    {
        // The block's end drops the test's own reference. No record is left to inspect, so the
        // check is that finishing afterwards does not crash.
        auto gone = std::make_shared<SlotDelegate>();
        slotPicker->setSlotDelegate(gone);
    }
    slotPicker->finishPickingAssets();
    slotPicker->dismissPicker(false);
    settle();

    present(multiPicker);
    tapAsset(*multiPicker, video40);
    // First without a delegate, then with one that does not respond; video40 stays selected, so in
    // both cases there is a list that could be handed over.
    multiPicker->finishPickingAssets();
    auto quiet = std::make_shared<MultiDelegate>();
    quiet->answers = false;
    multiPicker->setPickDelegate(quiet);
    multiPicker->finishPickingAssets();
    EXPECT_TRUE(quiet->lists.empty());

    // A slot without a segment needs no length and hands back an empty clip.
    auto bare = std::make_shared<ZYRVETemplateSlotObject>();
    auto barePicker = ZYRVETemplateSlotPickerViewController::initWithTargetSlot(bare);
    EXPECT_EQ(barePicker->requiredDuration(), 0);
    // clipForAsset is asked directly, with no picker on screen. The video is 0.9 s long, yet the
    // clip's duration is 0: the length comes from the slot's segment, never from the video.
    EXPECT_EQ(barePicker->clipForAsset(video09)->clipDuration(), 0);
}

TEST_F(AssetPickerScreenTest, TheGridFitsScreenTypesOneThreeAndFive) {
    for (auto type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        SCOPED_TRACE(int(type));
        setScreenType(type, true);
        // A new host after the change of screen type, so that the picker is presented over a
        // controller shown at the new size and not over the one from SetUp.
        host = std::make_shared<ui::ViewController>();
        show(host);
        auto picker = ZYRVEMultiAssetPickViewController::create();
        present(picker);
        const double width = window().bounds().width();
        // The four videos of SetUp must all be visible at once; otherwise the loop below would
        // measure just part of the grid.
        ASSERT_EQ(picker->assetGrid()->visibleCells().size(), 4u);
        for (const auto& cell : picker->assetGrid()->visibleCells()) {
            const ui::Rect r = frameInWindow(*cell);
            EXPECT_GE(r.x(), 0);
            EXPECT_LE(r.maxX(), width);
        }
        EXPECT_LE(frameInWindow(*picker->doneButton()).maxX(), width);
        // Compares left edges: the cancel button must not start left of the title.
        EXPECT_GE(frameInWindow(*picker->cancelButton()).x(), frameInWindow(*picker->titleLabel()).x());
    }
}

}  // namespace assetpickertest
