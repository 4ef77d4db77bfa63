// The upload progress views: the album cell's overlay (states, slider,
// the button and its cancel question, which client a dismissal resets), the
// stand-alone progress card and the upload list's row.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRViewController.h"
#include "community/sharing/VideoUploadView.h"
#include "community/sharing/ZYRAlbumUploadTableViewCell.h"
#include "community/sharing/ZYRAlbumUploadView.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ProgressView.h"
#include "ui/Screen.h"
#include "ui/Slider.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace albumUploadViewTests {

// A site's client as the album sees it: what was reset, nothing more.
class RecordingClient : public ZYRAlbumUploadClient {
public:
    // The list is held by reference and belongs to someone else, so it has to outlive the client.
    // Two clients writing to one list under different names show both which was called and in what
    // order.
    RecordingClient(std::vector<std::string>& calls, std::string name) : calls_(calls), name_(std::move(name)) {}
    ZYRAlbumModelPtr currentAlbumModel() const override { return current; }
    bool startUpload() const override { return started; }
    std::shared_ptr<ZYRAlbumUploadOverlay> videoUploadView() const override { return overlay; }
    void setVideoUploadView(std::shared_ptr<ZYRAlbumUploadOverlay> o) override { overlay = std::move(o); }
    void cancelUpload() override { calls_.push_back(name_ + ".cancel"); }
    // Besides noting the call, this lets go of the overlay, the model and the started flag. A
    // client that has been reset therefore no longer counts as holding an overlay, and the caller
    // needs its own reference if it still wants to look at it.
    void resetUploadData() override {
        calls_.push_back(name_ + ".reset");
        current.reset();
        overlay.reset();
        started = false;
    }
    // The block is dropped, so no failure can be reported through this client. The tests set the
    // failed state on the overlay directly.
    void setFailureBlock(std::function<void(const fnd::Dictionary&)>) override {}

    ZYRAlbumModelPtr current;
    bool started = false;
    std::shared_ptr<ZYRAlbumUploadOverlay> overlay;

private:
    std::vector<std::string>& calls_;
    std::string name_;
};

class TwoClients : public ZYRAlbumSharingProvider {
public:
    std::shared_ptr<ZYRAlbumSiteActivity> makeActivity(ZYRVideoSite) override { return nullptr; }
    // Youku gets its own client and every other site value falls through to the YouTube one.
    std::shared_ptr<ZYRAlbumUploadClient> uploadClient(ZYRVideoSite site) override {
        return site == ZYRVideoSite::Youku ? youku : youtube;
    }
    std::shared_ptr<ZYRAlbumUploadOverlay> makeUploadOverlay() override { return ZYRView::create<ZYRAlbumUploadView>(); }
    std::shared_ptr<ui::ViewController> makeCommentViewController() override { return nullptr; }

    // Declared before the clients because members are built in order and destroyed in reverse: the
    // list both clients refer to exists before them and goes after them.
    std::vector<std::string> calls;
    std::shared_ptr<RecordingClient> youku = std::make_shared<RecordingClient>(calls, "youku");
    std::shared_ptr<RecordingClient> youtube = std::make_shared<RecordingClient>(calls, "youtube");
};

class UploadViews : public ui::testing::ScreenTest {
protected:
    // The provider is put in place before a test creates an overlay, so a dismissal that looks for
    // its client finds the two recording ones.
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRAlbumSharing::setProvider(sites);
        cell = std::make_shared<ui::View>(ui::Rect{100, 100, 120, 120});
        showView(cell);
    }
    // A test that stops halfway can leave its alert up, and the alert is looked up globally, so it
    // is dismissed before the next test could find it. The provider is global as well and is
    // cleared for the same reason.
    void TearDown() override {
        if (auto a = ui::AlertView::visibleAlert()) a->dismiss();
        ZYRAlbumSharing::setProvider(nullptr);
        ScreenTest::TearDown();
    }
    // An overlay from its layout, on the cell, in that state.
    std::shared_ptr<ZYRAlbumUploadView> overlayOnCell(unsigned status) {
        auto overlay = ZYRView::create<ZYRAlbumUploadView>();
        // EXPECT with a plain return, because gtest's ASSERT macros need a function returning
        // void. Callers get null and assert on it themselves.
        EXPECT_TRUE(overlay) << ZYRView::lastLayoutError();
        if (!overlay) return nullptr;
        overlay->setFrame(cell->bounds());
        cell->addSubview(overlay);
        overlay->setCurrentStatus(status);
        layout();
        return overlay;
    }
    // Finds the button by its accessibility identifier within this one overlay, so the layout can
    // change as long as the identifier stays and is unique. A failed ASSERT leaves this helper
    // only, and the calling test runs on into its own checks.
    void tapButton(ZYRAlbumUploadView& overlay) {
        auto buttons = overlay.findAll([](const ui::View& v) { return v.accessibilityIdentifier() == "albumUploadCancelButton"; });
        ASSERT_EQ(buttons.size(), 1u);
        tap(*buttons[0]);
        layout();
    }
    std::shared_ptr<ui::AlertView> alert() const { return ui::AlertView::visibleAlert(); }

    std::shared_ptr<TwoClients> sites = std::make_shared<TwoClients>();
    std::shared_ptr<ui::View> cell;
};

TEST_F(UploadViews, TheOverlayFromItsLayoutShowsItsStatesOnASliderOfAHundred) {
    auto overlay = overlayOnCell(ZYRAlbumUploadStatusUploading);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->loadedLayoutName(), "ZYRAlbumUploadView");
    auto label = overlay->uploadStatusLabel();
    auto slider = overlay->progressView();
    ASSERT_TRUE(label && slider && overlay->uploadIconImageView());
    EXPECT_EQ(label->text(), "Uploading");
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(slider->minimumValue(), 0);
    // The slider runs from 0 to 100, so progress is passed as a percentage and not as a fraction.
    EXPECT_EQ(slider->maximumValue(), 100);
    EXPECT_FALSE(slider->isUserInteractionEnabled());
    // The track images stretch between their caps, alike when highlighted.
    for (unsigned state : {ui::ControlStateNormal, ui::ControlStateHighlighted}) {
        SCOPED_TRACE(state);
        auto minimum = slider->minimumTrackImageForState(state);
        auto maximum = slider->maximumTrackImageForState(state);
        ASSERT_TRUE(minimum && maximum && slider->thumbImageForState(state));
        EXPECT_EQ(minimum->capInsets(), (ui::EdgeInsets{1, 9, 1, 9}));
        EXPECT_EQ(maximum->capInsets(), (ui::EdgeInsets{0, 8, 0, 8}));
        EXPECT_FALSE(slider->thumbImageForState(state)->isResizable());
    }
    // 37.5 has an exact binary form, so it goes from float to double unchanged and can be compared
    // as a double.
    overlay->updateProgressViewValue(37.5f);
    settle();
    EXPECT_DOUBLE_EQ(slider->value(), 37.5);

    struct Case {
        int state;
        const char* text;
    };
    // Through the album's interface, as the album screen marks a failure; 7 is stored, the text stays.
    const Case cases[] = {{0, "Upload Successful"}, {2, "Upload Failed"}, {1, "Uploading"}, {2, "Upload Failed"},
                          {7, "Upload Failed"}};
    // The order of the cases matters. Failed comes right before 7, so the text that stays is
    // "Upload Failed", which differs from the "Uploading" the overlay started with; a label put
    // back to its start would be noticed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        overlay->setUploadState(c.state);
        EXPECT_EQ(overlay->currentStatus(), static_cast<unsigned>(c.state));
        EXPECT_EQ(label->text(), c.text);
    }
    for (unsigned s = 0; s < 3; ++s) EXPECT_NE(ui::localizedString(ZYRAlbumUploadView::statusTextKey(s), ""), "");
    // State 7 has no text key, which fits the label keeping its old text above. Code calling
    // statusTextKey has to expect null for such a state.
    EXPECT_EQ(ZYRAlbumUploadView::statusTextKey(7), nullptr);
    // resetData: back to uploading at 0.
    overlay->resetData();
    settle();
    EXPECT_EQ(overlay->currentStatus(), ZYRAlbumUploadStatusUploading);
    EXPECT_EQ(label->text(), "Uploading");
    EXPECT_EQ(slider->value(), 0);
}

TEST_F(UploadViews, ARunningUploadIsCancelledOnlyWhenThePilotConfirms) {
    auto overlay = overlayOnCell(ZYRAlbumUploadStatusUploading);
    ASSERT_TRUE(overlay);
    int cancels = 0;
    overlay->setCancelUploadProgress([&] { ++cancels; });
    tapButton(*overlay);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), ui::localizedString("cancel_upload_alertTitle"));
    // If the lookup gave back the key for a missing string, the line above would still pass. This
    // one makes sure that a real title is shown.
    EXPECT_NE(alert()->title(), "cancel_upload_alertTitle");
    EXPECT_EQ(alert()->message(), "");
    ASSERT_EQ(alert()->numberOfButtons(), 2);
    EXPECT_EQ(alert()->cancelButtonIndex(), 0);
    EXPECT_EQ(alert()->buttonTitleAtIndex(0), ui::localizedString("Cancel"));
    EXPECT_EQ(alert()->buttonTitleAtIndex(1), ui::localizedString("OK"));
    // "Cancel": the upload goes on, the overlay stays.
    tap(*alert()->buttons()[0]);
    EXPECT_FALSE(alert());
    EXPECT_EQ(overlay->superview(), cell);
    EXPECT_EQ(cancels, 0);
    // Asked again, "OK": the overlay goes and the cancel block runs once; no client is reset by the overlay itself.
    tapButton(*overlay);
    ASSERT_TRUE(alert());
    tap(*alert()->buttons()[1]);
    EXPECT_FALSE(alert());
    EXPECT_FALSE(overlay->superview());
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(sites->calls.empty());

    // Confirmed without a cancel block: the overlay goes, nothing else happens.
    auto bare = overlayOnCell(ZYRAlbumUploadStatusUploading);
    ASSERT_TRUE(bare);
    tapButton(*bare);
    ASSERT_TRUE(alert());
    tap(*alert()->buttons()[1]);
    EXPECT_FALSE(bare->superview());
    EXPECT_TRUE(sites->calls.empty());
}

TEST_F(UploadViews, AFinishedOverlayGoesAndResetsTheClientHoldingItAndAnyOtherStateIsInert) {
    // One row is one tap on an overlay in the given state. The two started flags are set apart
    // from who holds the overlay, so a row can show which of them decides.
    struct Case {
        const char* name;
        unsigned status;
        bool youkuHolds;      // else YouTube holds it
        bool youkuStarted;
        bool youtubeStarted;
        bool removed;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        // The fault mended: the other site's share was refused while this one ran, so its client has
        // startUpload set; it must not be reset for this overlay.
        {"failed first site, second site started", ZYRAlbumUploadStatusFailed, false, true, true, true, {"youtube.reset"}},
        {"succeeded first site", ZYRAlbumUploadStatusSuccessful, false, false, true, true, {"youtube.reset"}},
        {"failed second site, first site started", ZYRAlbumUploadStatusFailed, true, true, true, true, {"youku.reset"}},
        {"succeeded second site", ZYRAlbumUploadStatusSuccessful, true, true, false, true, {"youku.reset"}},
        {"state 7", 7, false, true, true, false, {}},
    };
    // In the first row YouTube holds the failed overlay while both clients have started, and the
    // tap must give "youtube.reset" alone. The third row is the mirror image with Youku holding
    // it. With both flags set, the flags cannot pick the client; the held overlay has to.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sites->calls.clear();
        auto overlay = overlayOnCell(c.status);
        ASSERT_TRUE(overlay);
        overlay->setCurrentStatus(c.status);
        // Both clients let go of their overlay first, so that exactly one holds the new one
        // whatever the row before left behind.
        sites->youku->overlay.reset();
        sites->youtube->overlay.reset();
        (c.youkuHolds ? sites->youku : sites->youtube)->overlay = overlay;
        sites->youku->started = c.youkuStarted;
        sites->youtube->started = c.youtubeStarted;
        int cancels = 0;
        overlay->setCancelUploadProgress([&] { ++cancels; });
        std::weak_ptr<ZYRAlbumUploadView> weak = overlay;
        tapButton(*overlay);
        // Failed, successful and unknown states skip the question, and the cancel block must stay
        // unused too: for a finished upload the client's reset takes its place.
        EXPECT_FALSE(alert()) << "only a running upload asks";
        EXPECT_EQ(overlay->superview() == nullptr, c.removed);
        EXPECT_EQ(sites->calls, c.calls);
        EXPECT_EQ(cancels, 0);
        // In state 7 the tap leaves the overlay on the cell, so it is taken off here and the next
        // overlay does not lie on top of it.
        overlay->removeFromSuperview();
    }
    // A finished overlay that no client holds any more only goes.
    sites->calls.clear();
    sites->youku->overlay.reset();
    sites->youtube->overlay.reset();
    // Both flags are set on purpose: a started upload alone must not get a client reset when
    // neither holds this overlay.
    sites->youku->started = sites->youtube->started = true;
    auto orphan = overlayOnCell(ZYRAlbumUploadStatusFailed);
    ASSERT_TRUE(orphan);
    tapButton(*orphan);
    EXPECT_FALSE(orphan->superview());
    EXPECT_TRUE(sites->calls.empty());
}

TEST_F(UploadViews, TheProgressCardIsCentredInTheInterfaceOrientation) {
    // An old system gives the screen unrotated: 320 x 568 in landscape is a 568 x 320 interface.
    struct Case {
        double version;
        int orientation;
        ui::Point origin;
    };
    // On 7.1 in orientation 3 the size 320 x 568 is swapped to 568 x 320, and the 200 x 100 card
    // lands at (568 - 200) / 2 = 184 and (320 - 100) / 2 = 110. In orientation 1 nothing is
    // swapped, giving 60 and 234. On 9.3 the size is taken as already rotated, so orientation 3
    // gives 60 and 234 as well.
    const Case cases[] = {{7.1, 3, {184, 110}}, {7.1, 4, {184, 110}}, {7.1, 1, {60, 234}}, {9.3, 3, {60, 234}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.version << " " << c.orientation);
        const ui::Size size = ZYRViewController::interfaceSize({320, 568}, c.version, c.orientation);
        EXPECT_EQ(VideoUploadView::cardOrigin(size), c.origin);
    }

    // The card itself on this machine's screen (a current system, rotated bounds); the frame given is ignored.
    auto card = std::make_shared<VideoUploadView>(ui::Rect{1, 2, 3, 4});
    const ui::Size screen = ui::Screen::main().bounds().size;
    EXPECT_EQ(card->frame(), (ui::Rect{(screen.width - 200) / 2, (screen.height - 100) / 2, 200, 100}));
    // With all four margins flexible, the card keeps its size and its centred place when the view
    // around it changes size.
    EXPECT_EQ(card->autoresizingMask(),
              unsigned(ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin | ui::FlexibleBottomMargin));
    const auto& children = card->subviews();
    // Asserted before the children are used by index. Their order is also the drawing order, so
    // the background has to come first or it would cover the label, slider and button.
    ASSERT_EQ(children.size(), 4u);
    auto background = std::dynamic_pointer_cast<ui::ImageView>(children[0]);
    ASSERT_TRUE(background && background->image());
    EXPECT_EQ(children[1], card->uploadStatusLabel());
    EXPECT_EQ(children[2], card->progressView());
    EXPECT_EQ(children[3], card->cancelBtn());
    EXPECT_EQ(card->uploadStatusLabel()->frame(), (ui::Rect{0, 10, 200, 30}));
    EXPECT_EQ(card->uploadStatusLabel()->text(), ui::localizedString("uploading"));
    // The key "uploading" must not reach the screen itself, which the comparison with the
    // localized string could miss.
    EXPECT_NE(card->uploadStatusLabel()->text(), "uploading");
    EXPECT_EQ(card->progressView()->frame(), (ui::Rect{10, 45, 170, 20}));
    EXPECT_FALSE(card->progressView()->isUserInteractionEnabled());
    EXPECT_TRUE(card->progressView()->minimumTrackImageForState(ui::ControlStateHighlighted));
    auto cancel = card->cancelBtn();
    EXPECT_EQ(cancel->frame().origin, (ui::Point{11, 75}));
    // The button takes its size from the cancel image, so a new image changes the button without
    // any number changing here.
    EXPECT_EQ(cancel->frame().size, ui::Image::named(VideoUploadView::kCancelImage)->size());
    EXPECT_EQ(cancel->titleForState(ui::ControlStateNormal).value_or(""), ui::localizedString("Cancel"));
    EXPECT_TRUE(cancel->backgroundImageForState(ui::ControlStateHighlighted));
    EXPECT_TRUE(cancel->backgroundImageForState(ui::ControlStateSelected));
    // Whoever shows the card has to attach the cancel action, or a tap has no effect.
    EXPECT_EQ(cancel->actionCount(), 0u) << "the card's button does nothing by itself";
    // The value arrives on the slider as given, 0.5 in and 0.5 out, with no scaling to the
    // overlay's range of 0 to 100.
    card->setProgress(0.5f);
    settle();
    EXPECT_DOUBLE_EQ(card->progressView()->value(), 0.5);
}

class CancelListener : public ZYRAlbumUploadTableViewCellDelegate {
public:
    void cancelUploadButtonActionInUploadTableViewCell(ZYRAlbumUploadTableViewCell& cell) override { cells.push_back(&cell); }
    // Plain pointers used for comparison; the list does not keep the rows alive.
    std::vector<ZYRAlbumUploadTableViewCell*> cells;
};

TEST_F(UploadViews, TheListRowFromItsLayoutTellsItsDelegateOfTheCancelTap) {
    auto row = ZYRAlbumUploadTableViewCell::load();
    ASSERT_TRUE(row);
    // These views come from the layout, so a null here points to a connection missing between the
    // layout and the class.
    EXPECT_TRUE(row->uploadImageView() && row->uploadProgressView() && row->uploadProgressLabel() &&
                row->uploadFinishImageView() && row->cancelUploadButton());
    showView(row);
    layout();
    // Without a delegate the tap is harmless.
    tap(*row->cancelUploadButton());
    auto listener = std::make_shared<CancelListener>();
    row->setDelegate(listener);
    tap(*row->cancelUploadButton());
    // One entry and not two: the tap made before the delegate was set is lost, not delivered
    // later.
    EXPECT_EQ(listener->cells, (std::vector<ZYRAlbumUploadTableViewCell*>{row.get()}));
    // The row's data is kept, not drawn by the row.
    auto model = std::make_shared<ZYRAlbumUploadTableViewCellModel>();
    model->setUploadPercentString("42%");
    model->setUploadProcessValue(0.42f);
    row->setCellModel(model);
    EXPECT_EQ(row->cellModel(), model);
    // Setting the model leaves the label empty although the model says "42%", so the code that
    // fills the list has to write the label itself.
    EXPECT_EQ(row->uploadProgressLabel()->text(), "");
    // A new model starts as unfinished with type 0, and setting its percentage and progress
    // changes neither.
    EXPECT_FALSE(model->uploadFinished());
    EXPECT_EQ(model->modelType(), 0u);
}

}  // namespace albumUploadViewTests
