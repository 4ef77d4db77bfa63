// The playback screen's views on their own: the single view's types, its
// swipe guard and snapshots, the mask; the grid's tiles and buttons; the
// video controls' play button, slider and clip strip; the dialog, the
// error view and the progress panel.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRProgressView.h"
#include "album/ZYRPlayBackDeleteAlertView.h"
#include "album/ZYRPlaybackClasses.h"
#include "album/ZYRPlaybackDownloadProcessView.h"
#include "album/ZYRPlaybackErrorView.h"
#include "album/ZYRPlaybackHandleImageView.h"
#include "album/ZYRPlaybackMaskView.h"
#include "album/ZYRPlaybackMultipleView.h"
#include "album/ZYRPlaybackSingleSwipeView.h"
#include "album/ZYRPlaybackSingleView.h"
#include "album/ZYRPlaybackVideoView.h"
#include "album/tests/PlaybackScreenTestSupport.h"
#include "analytics/Analytics.h"
#include "photos/PhotoLibrary.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Gestures.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Slider.h"
#include "ui/Strings.h"

namespace {

using playback_testing::PlaybackScreenTest;

// What the views ask of their delegate, in order.
struct PlaybackViewCalls : ZYRPlayBackSingleViewDelegate,
                           ZYRPlaybackMultipleViewDelegate,
                           ZYRPlaybackVideoViewDelegate,
                           ZYRPlayBackDeleteAlertViewDelegate,
                           ZYRPlaybackDownloadProcessViewDelegate {
    // One log serves all five delegate interfaces, so calls from different views keep their true
    // order. The single view and the grid write the same words for the same kind of request, for
    // example "download?", so a test that holds both tells them apart by which one it drives.
    std::vector<std::string> calls;
    void didSingleViewPressVirtualButton(ZYRPlaybackSingleView&, unsigned code) override { calls.push_back("press " + std::to_string(code)); }
    // The flag that comes with the delete and download requests is dropped here, so no expectation
    // in these tests depends on it.
    void didSingleViewNeedEnsureIsDelete(ZYRPlaybackSingleView&, bool) override { calls.push_back("delete?"); }
    void didSingleViewNeedEnsureDownload(ZYRPlaybackSingleView&, bool) override { calls.push_back("download?"); }
    void didSingleViewClickAlbum(ZYRPlaybackSingleView&) override { calls.push_back("album"); }
    // Both numbers go into the entry, type first and index second: "action 4 3" is type 4 for
    // index 3.
    void didMultipleViewDoDeleteAction(ZYRPlaybackMultipleView&, unsigned type, unsigned index) override {
        calls.push_back("action " + std::to_string(type) + " " + std::to_string(index));
    }
    void didMultipleViewToViewSinglePhotoAtIndex(ZYRPlaybackMultipleView&, unsigned index) override {
        calls.push_back("open " + std::to_string(index));
    }
    void didMultipleViewPressVirtualButton(ZYRPlaybackMultipleView&, unsigned code) override { calls.push_back("press " + std::to_string(code)); }
    void didMultipleViewNeedEnsureIsDelete(ZYRPlaybackMultipleView&, bool) override { calls.push_back("delete?"); }
    void didMultipleViewNeedEnsureDownload(ZYRPlaybackMultipleView&, bool) override { calls.push_back("download?"); }
    void didMultipleViewEnterAlbum(ZYRPlaybackMultipleView&) override { calls.push_back("album"); }
    void didVideoViewPressVirtualButton(ZYRPlaybackVideoView&, unsigned code) override { calls.push_back("press " + std::to_string(code)); }
    void didVideoViewDoVideoControl(ZYRPlaybackVideoView&, unsigned type, unsigned value) override {
        calls.push_back("control " + std::to_string(type) + " " + std::to_string(value));
    }
    void confirmDeleteButtonActionInZYRPlayBackDeleteAlertView(ZYRPlayBackDeleteAlertView&) override { calls.push_back("confirm"); }
    void processViewDidClickClose(ZYRPlaybackDownloadProcessView&) override { calls.push_back("close"); }
    // Hands over the log and leaves it empty, so each expectation covers just the calls made since
    // the previous take. A test that wants to ignore earlier calls can take and drop them.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

// Snapshots and time are driven by hand in these tests: a request waits in pendingSnapshots until
// answerSnapshots is called, and animations and time-outs move on with step or settle. That lets a
// test look at a view between the request and its answer, or in the middle of a guard.
class PlaybackViewsTest : public PlaybackScreenTest {
protected:
    // The base fixture is set up first and the classes are registered next, so both are done
    // before a test body creates its first view.
    void SetUp() override {
        PlaybackScreenTest::SetUp();
        ZYRRegisterPlaybackClasses();
    }
    template <class T>
    std::shared_ptr<T> make() {
        auto v = ZYRView::create<T>();
        EXPECT_TRUE(v) << ZYRView::lastLayoutError();
        // The delegate is in place before the view is shown and laid out, so a call made during
        // either step would be logged as well.
        v->setDelegate(calls);
        showView(v);
        layout();
        return v;
    }
    // The fixture holds its own reference, so the recorder lives through the whole test body
    // whatever kind of reference the views keep.
    std::shared_ptr<PlaybackViewCalls> calls = std::make_shared<PlaybackViewCalls>();
};

TEST_F(PlaybackViewsTest, SingleViewTypes) {
    auto v = make<ZYRPlaybackSingleView>();
    struct Case {
        unsigned type;
        // The columns mix two kinds of state: play, zoomLabel and downloadAndAlbum mean visible,
        // while zoomButtons, swipes, pinch and pan mean enabled. The checks below negate isHidden
        // for the first kind to match.
        bool play, zoomLabel, zoomButtons, swipes, pinch, pan, downloadAndAlbum;
    };
    // Swipes and pan are never on together: type 0 swipes between files, type 1 pans the enlarged
    // picture and shows the zoom label. Type 2 keeps the swipes but swaps zoom, download and album
    // for the play button.
    for (const Case& c : std::vector<Case>{{0, false, false, true, true, true, false, true},
                                           {1, false, true, true, false, true, true, true},
                                           {2, true, false, false, true, false, false, false}}) {
        SCOPED_TRACE(c.type);
        // Going through type 0 gives each row the same starting point, so a row does not depend on
        // what the row before it left behind. For the first row this also makes the second call a
        // repeat of the same type.
        v->setType(0);
        v->setType(c.type);
        EXPECT_EQ(!v->startPlayButton()->isHidden(), c.play);
        EXPECT_EQ(!v->zoomLabel()->isHidden(), c.zoomLabel);
        EXPECT_EQ(v->zoomInButton()->isEnabled(), c.zoomButtons);
        EXPECT_EQ(v->zoomOutButton()->isEnabled(), c.zoomButtons);
        EXPECT_EQ(v->leftSwipeGesture()->isEnabled(), c.swipes);
        EXPECT_EQ(v->rightSwipeGesture()->isEnabled(), c.swipes);
        EXPECT_EQ(v->pinchGesture()->isEnabled(), c.pinch);
        EXPECT_EQ(v->panGesture()->isEnabled(), c.pan);
        EXPECT_EQ(!v->downloadButton()->isHidden(), c.downloadAndAlbum);
        EXPECT_EQ(!v->albumButton()->isHidden(), c.downloadAndAlbum);
    }
    // The link lost: everything off, the play button and labels as they were, the mark hidden.
    v->setType(2);
    // The mark is made visible by hand first; otherwise finding it hidden later would not show
    // that type 3 hid it.
    v->downloadFlagImageView()->setHidden(false);
    v->setType(3);
    // Type 2 made the play button visible and type 3 leaves it alone. Coming from type 0 it would
    // have stayed hidden instead.
    EXPECT_FALSE(v->startPlayButton()->isHidden());
    EXPECT_FALSE(v->zoomInButton()->isEnabled());
    EXPECT_FALSE(v->leftSwipeGesture()->isEnabled() || v->pinchGesture()->isEnabled() || v->panGesture()->isEnabled());
    EXPECT_TRUE(v->downloadFlagImageView()->isHidden());
    // The parts lie over the interact view, back to front: cover, swipe view, mask.
    auto* holder = v->interactView()->superviewPtr();
    const auto& order = holder->subviews();
    // Gives a view's position among its siblings, found by comparing addresses. A lower position
    // lies further back, so the chain of comparisons below fixes the stacking order.
    auto at = [&](const ui::View* x) { return std::find_if(order.begin(), order.end(), [&](auto& s) { return s.get() == x; }) - order.begin(); };
    EXPECT_LT(at(v->interactView().get()), at(v->coverView().get()));
    EXPECT_LT(at(v->coverView().get()), at(v->swipeView().get()));
    EXPECT_LT(at(v->swipeView().get()), at(v->maskView().get()));
    EXPECT_LT(at(v->maskView().get()), at(v->startPlayButton().get()));
    EXPECT_EQ(v->coverView()->frame(), v->interactView()->frame());
    // The swipe guard test relies on this value: its steps of 0.1 and 0.31 seconds fall just
    // inside and just outside 0.3.
    EXPECT_EQ(v->swipeView()->timeout(), 0.3);
}

TEST_F(PlaybackViewsTest, SingleViewButtonsTellTheDelegate) {
    analytics::RecordingSink events;
    auto v = make<ZYRPlaybackSingleView>();
    // The play button is visible in type 2, while download and album are hidden there, so the test
    // changes to type 0 before it taps those two.
    v->setType(2);
    tap(*v->startPlayButton());
    tap(*v->enterMultipleButton());
    v->setType(0);
    tap(*v->deleteButton());
    tap(*v->downloadButton());
    tap(*v->albumButton());
    EXPECT_EQ(calls->take(), (std::vector<std::string>{"press 10", "press 14", "delete?", "download?", "album"}));
    // An index of -1 together with no image is the cover's empty state: none of these taps put a
    // picture into it.
    EXPECT_EQ(v->coverView()->currentImageIndex(), -1);
    EXPECT_FALSE(v->coverView()->getImage());
    std::vector<std::string> names;
    for (const auto& e : events.events()) names.push_back(e.name);
    // Five taps give four events, because the album button records none. The comparison is exact,
    // and the delete event is spelled "PlayBack" with a capital B, unlike the other three, so
    // evening out the spelling in the view would break this test.
    EXPECT_EQ(names, (std::vector<std::string>{"FPV_PlaybackView_SingleView_Button_StartPlayVideo",
                                               "FPV_PlaybackView_SingleView_Button_EnterMultipleView",
                                               "FPV_PlayBackView_SingleView_Button_Delete",
                                               "FPV_PlaybackView_SingleView_Button_Download"}));
}

TEST_F(PlaybackViewsTest, DownloadsNeedThePhotoLibrary) {
    auto single = make<ZYRPlaybackSingleView>();
    auto grid = make<ZYRPlaybackMultipleView>();
    // The grid offers its download button while selecting, which is type 1.
    grid->setType(1);
    // Restricted and denied access must behave alike: the same alert, and no request to the
    // delegate.
    for (auto status : {photos::Restricted, photos::Denied}) {
        photos::Library::shared()->setAuthorizationStatus(status);
        single->downloadAction();
        auto alert = ui::AlertView::visibleAlert();
        ASSERT_TRUE(alert) << status;
        EXPECT_EQ(alert->title(), ui::localizedString("ablum_access_denie_title"));
        EXPECT_EQ(alert->message(), ui::localizedString("ablum_access_denie_msg"));
        EXPECT_EQ(alert->buttonTitleAtIndex(0), ui::localizedString("ablum_access_denie_ok"));
        // The first alert is closed and its animation finished before the grid is asked, so the
        // alert found next can only be the grid's own.
        alert->clickButtonAtIndex(0);
        settle();
        grid->downloadAction();
        ASSERT_TRUE(ui::AlertView::visibleAlert());
        ui::AlertView::visibleAlert()->clickButtonAtIndex(0);
        settle();
    }
    // Checked after the loop, so it covers both views under both statuses: a refused download
    // stops at the alert.
    EXPECT_TRUE(calls->take().empty());
    // An undecided status is not a refusal. The request goes on to the delegate and no access is
    // demanded beforehand.
    photos::Library::shared()->setAuthorizationStatus(photos::NotDetermined);
    grid->downloadAction();
    EXPECT_EQ(calls->take(), (std::vector<std::string>{"download?"}));
}

TEST_F(PlaybackViewsTest, ASecondSwipeWithinTheGuardIsIgnored) {
    auto v = make<ZYRPlaybackSingleView>();
    // The cover holds no picture in this test, so a swipe that is accepted first asks for a
    // snapshot. The delegate hears of the swipe when the picture arrives, not when the finger
    // moves.
    v->setCurrentImageIndex(4);
    v->swipeAction(true);
    ASSERT_EQ(pendingSnapshots.size(), 1u);
    answerSnapshots(picture());
    // A swipe with true is sent as code 9, one with false as code 8.
    EXPECT_EQ(calls->take(), (std::vector<std::string>{"press 9"}));
    EXPECT_FALSE(v->swipeView()->isHidden());
    EXPECT_TRUE(v->swipeView()->isAnimating());
    // Within 0.3 s: nothing.
    step(0.1);
    // Only 0.1 of the 0.3 seconds have passed and the file index is still 4, so the swipe is
    // dropped before it even asks for a snapshot.
    v->swipeAction(true);
    EXPECT_TRUE(pendingSnapshots.empty());
    // The camera reports the next file: a swipe is taken at once.
    v->setCurrentImageIndex(5);
    // Still inside the 0.3 seconds of the first swipe, but the index went from 4 to 5, and that
    // change ends the guard early.
    v->swipeAction(false);
    answerSnapshots(picture());
    EXPECT_EQ(calls->take(), (std::vector<std::string>{"press 8"}));
    // After the guard a swipe is taken again; a snapshot without a picture sends nothing.
    step(0.31);
    EXPECT_FALSE(v->inSwipe());
    v->swipeAction(true);
    // The swipe itself was accepted; it is the null picture that keeps the code from being sent.
    answerSnapshots(nullptr);
    EXPECT_TRUE(calls->take().empty());
    // The slide that outlives the guard fades out.
    settle();
    EXPECT_EQ(v->swipeView()->alpha(), 0.0);
    // Zoomed (type 1) swipes do nothing.
    step(0.31);
    v->setType(1);
    v->swipeAction(true);
    EXPECT_TRUE(pendingSnapshots.empty());
}

TEST_F(PlaybackViewsTest, ASwipeUsesTheCoversPictureOfTheShownFile) {
    auto v = make<ZYRPlaybackSingleView>();
    v->setCurrentImageIndex(2);
    // The zoom-in snapshot goes into the cover, tagged with the file asked for.
    v->zoomInAction();
    // Exactly one request is made, and it carries false.
    ASSERT_EQ(snapshotRequests, (std::vector<bool>{false}));
    auto image = picture();
    answerSnapshots(image);
    // The tag is the file index at the time of the zoom, 2. A later swipe compares it with the
    // current index to decide whether the picture can be reused.
    EXPECT_EQ(v->coverView()->currentImageIndex(), 2);
    EXPECT_EQ(v->coverView()->getImage(), image);
    // Drops whatever the zoom told the delegate, so the next take holds the swipe alone.
    calls->take();
    v->swipeAction(true);
    // The cover's tag and the current index are both 2, so the swipe reuses that picture and its
    // code goes out without waiting for a snapshot.
    EXPECT_TRUE(pendingSnapshots.empty());
    EXPECT_EQ(v->swipeView()->image(), image);
    EXPECT_EQ(calls->take(), (std::vector<std::string>{"press 9"}));
}

TEST_F(PlaybackViewsTest, AFingersSwipeOnThePictureIsASwipe) {
    auto v = make<ZYRPlaybackSingleView>();
    const ui::Point c = centerOf(*v->interactView());
    // A drag of 150 points to the left within 0.2 seconds gives code 9, which ties the leftward
    // finger movement to swipeAction(true).
    drag(c, {c.x - 150, c.y}, 0.2);
    ASSERT_EQ(pendingSnapshots.size(), 1u);
    answerSnapshots(picture());
    EXPECT_EQ(calls->take(), (std::vector<std::string>{"press 9"}));
}

TEST_F(PlaybackViewsTest, TheMaskBarsAboveAndBelowTheWidePicture) {
    auto mask = std::make_shared<ZYRPlaybackMaskView>(ui::Rect(0, 0, 320, 568));
    EXPECT_FALSE(mask->topMaskView()->isHidden());
    // A width of 320 at 16:9 gives a picture 180 high. The remaining 568 - 180 = 388 is split into
    // two bars of 194, and the lower one starts at 194 + 180 = 374.
    EXPECT_EQ(mask->topMaskView()->frame(), ui::Rect(0, 0, 320, 194));
    EXPECT_EQ(mask->bottomMaskView()->frame(), ui::Rect(0, 374, 320, 194));
    // The mask lies in front of the picture and the swipe view, so it must let touches through to
    // them.
    EXPECT_FALSE(mask->isUserInteractionEnabled());
    mask->setFrame({0, 0, 667, 375});
    // At 667 wide a 16:9 picture needs about 375.2, slightly more than the 375 available, so no
    // room is left for bars and both are hidden.
    EXPECT_TRUE(mask->topMaskView()->isHidden());
    EXPECT_TRUE(mask->bottomMaskView()->isHidden());
    // The cover: transparent, invisible until used, its picture refitted with its frame.
    ZYRPlaybackHandleImageView cover({0, 0, 100, 50});
    EXPECT_EQ(cover.alpha(), 0.0);
    EXPECT_FALSE(cover.isUserInteractionEnabled());
    cover.setFrame({10, 10, 200, 100});
    // The picture's frame is in the cover's own coordinates, so it starts at 0, 0 although the
    // cover itself moved to 10, 10.
    EXPECT_EQ(cover.imageView()->frame(), ui::Rect(0, 0, 200, 100));
}

TEST_F(PlaybackViewsTest, TheSwipeViewSlidesByOneWidth) {
    auto swipe = std::make_shared<ZYRPlaybackSingleSwipeView>(ui::Rect(0, 0, 300, 200));
    showView(swipe);
    EXPECT_TRUE(swipe->isHidden());
    // The time-out is set well beyond the length of the slide, so the slide ends by itself and the
    // fade cannot interfere.
    swipe->setTimeout(2.0);
    int done = 0;
    swipe->setImage(picture());
    swipe->swipeEffect(ZYRPlaybackSingleSwipeView::DirectionRight, [&] { ++done; });
    EXPECT_FALSE(swipe->isHidden());
    step(0.6);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(swipe->isAnimating());
    // Sliding right moves the picture from 0 to 300, the full width of the view.
    EXPECT_EQ(swipe->imageView()->frame().x(), 300);
    // The finished slide is not faded by the time-out.
    step(2.0);
    // By now 2.6 seconds have passed, more than the time-out of 2.0. Finishing the slide must
    // therefore cancel the fade, or a completed slide would turn transparent.
    EXPECT_EQ(swipe->alpha(), 1.0);
    // Direction 0: black with the spinner, at once.
    swipe->swipeEffect(ZYRPlaybackSingleSwipeView::DirectionNone, [&] { ++done; });
    // No time was stepped since the call, so the callback ran inside swipeEffect itself.
    EXPECT_EQ(done, 2);
    EXPECT_TRUE(swipe->imageView()->isHidden());
    EXPECT_EQ(swipe->indicator()->center(), ui::Point(150, 100));
}

TEST_F(PlaybackViewsTest, GridTilesAndButtons) {
    analytics::RecordingSink events;
    auto v = make<ZYRPlaybackMultipleView>();
    ASSERT_EQ(v->tiles().size(), 8u);
    std::shared_ptr<ui::Button> tile13;
    // Tiles are found by tag, not by their place in the list. The tag is the tile's index plus 10,
    // so tag 13 is reported as index 3 below.
    for (const auto& t : v->tiles())
        if (t->tag() == 13) tile13 = t;
    ASSERT_TRUE(tile13);
    // Browsing: the tile opens its file, never selects.
    EXPECT_FALSE(v->enterMultipleSelecteButton()->isHidden());
    EXPECT_TRUE(v->deleteButton()->isHidden());
    tap(*tile13);
    EXPECT_EQ(calls->take(), (std::vector<std::string>{"open 3"}));
    // Selecting: the tile selects, never opens.
    v->setType(1);
    EXPECT_TRUE(v->enterMultipleSelecteButton()->isHidden());
    EXPECT_TRUE(v->albumButton()->isHidden());
    for (const auto& b : {v->backButton(), v->selectAllInPageButton(), v->selectAllPhotoButton(), v->deleteButton(),
                          v->downloadButton()})
        EXPECT_FALSE(b->isHidden());
    EXPECT_FALSE(v->selectedItemLabel()->isHidden());
    // The same tile that sent "open 3" now sends action 4 with index 3.
    tap(*tile13);
    v->selectAllAction();
    // Both select-all buttons work as switches, and their selected state picks the action: all
    // photos sends 5 when unselected and 7 when selected, the page sends 6 and then 8. The test
    // sets that state by hand between the calls.
    v->selectAllPhotoButton()->setSelected(true);
    v->selectAllAction();
    v->selectAllInPageAction();
    v->selectAllInPageButton()->setSelected(true);
    v->selectAllInPageAction();
    // Here the back button sends action 3. The test returns to browsing with its own setType(0)
    // further down.
    tap(*v->backButton());
    tap(*v->deleteButton());
    EXPECT_EQ(calls->take(), (std::vector<std::string>{"action 4 3", "action 5 0", "action 7 0", "action 6 0",
                                                       "action 8 0", "action 3 0", "delete?"}));
    v->setType(0);
    tap(*v->enterMultipleSelecteButton());
    v->pageUpAction();
    v->pageDownAction();
    // Swipes run opposite to the page buttons' names: swiping up sends 16 like page down, and
    // swiping down sends 15 like page up, as the content follows the finger.
    v->swipeUpAction();
    v->swipeDownAction();
    tap(*v->albumButton());
    EXPECT_EQ(calls->take(), (std::vector<std::string>{"action 2 0", "press 15", "press 16", "press 16", "press 15", "album"}));
    EXPECT_TRUE(v->indicatorView()->isVertical());
    EXPECT_EQ(events.events().front().name, "FPV_PlaybackView_MultipleView_Button_selectPhoto");
}

TEST_F(PlaybackViewsTest, VideoControls) {
    auto v = make<ZYRPlaybackVideoView>();
    auto pauseImage = ui::Image::named(ZYRPlaybackVideoView::kPauseImage);
    auto continueImage = ui::Image::named(ZYRPlaybackVideoView::kContinueImage);
    ASSERT_TRUE(pauseImage && continueImage);
    EXPECT_EQ(v->stopStartButton()->currentImage(), pauseImage);
    v->setType(1);
    EXPECT_EQ(v->stopStartButton()->currentImage(), continueImage);
    // Only a change of type sets the image.
    v->stopStartButton()->setImage(nullptr);
    // The cleared image serves as a marker. Setting type 1 again must leave it empty; going to
    // type 0 afterwards brings the pause image back.
    v->setType(1);
    EXPECT_FALSE(v->stopStartButton()->currentImage());
    v->setType(0);
    EXPECT_EQ(v->stopStartButton()->currentImage(), pauseImage);
    tap(*v->stopStartButton());
    // The fraction is cut off, not rounded: 42.7 is sent as 42.
    v->videoSlider()->setValue(42.7);
    v->sliderTouchBegan();
    // While the finger holds the slider, updates to its value are barred. The whole touch results
    // in one control call, with the value it was left at.
    EXPECT_FALSE(v->canSliderValueUpdate());
    v->sliderTouchEnded();
    EXPECT_EQ(calls->take(), (std::vector<std::string>{"press 10", "control 4 42"}));
    // Without the command link the clip button does nothing.
    linkConnected = false;
    // The link stays down for the rest of the test, so the strip is opened below with
    // showClipCollection directly.
    v->clipVideoAction();
    EXPECT_FALSE(v->inClipVideoMode());
    EXPECT_TRUE(snapshotRequests.empty());
    // The strip opens with a fade and closes with back, which also leaves the video.
    v->showClipCollection();
    ASSERT_TRUE(v->clipCollectionView());
    // The group is unhidden as soon as the fade starts, but its alpha reaches 1 only once the
    // animation has run.
    EXPECT_FALSE(v->clipEditGroupView()->isHidden());
    settle();
    EXPECT_EQ(v->clipEditGroupView()->alpha(), 1.0);
    auto clip = std::make_shared<ZYRVEClipModel>();
    clip->setClipEndTime(5);
    v->clipCollectionView()->addClip(clip, false, {});
    v->backAction();
    EXPECT_EQ(calls->take(), (std::vector<std::string>{"press 6"}));
    EXPECT_FALSE(v->inClipVideoMode());
    // Going back empties the strip and ends clip mode at once, while the group is checked as
    // hidden only after the closing fade has settled.
    EXPECT_EQ(v->clipCollectionView()->getCount(), 0u);
    settle();
    EXPECT_TRUE(v->clipEditGroupView()->isHidden());
    // Removing the last clip closes the strip; hiding the view does too.
    v->showClipCollection();
    // The strip was emptied by going back, so this clip is its only one again and removing index 0
    // leaves none.
    v->clipCollectionView()->addClip(clip, false, {});
    v->clipCollectionView()->removeClipAtIndex(0);
    EXPECT_FALSE(v->inClipVideoMode());
    v->showClipCollection();
    v->setHidden(true);
    EXPECT_FALSE(v->inClipVideoMode());
}

TEST_F(PlaybackViewsTest, DialogErrorAndProgressViews) {
    auto dialog = make<ZYRPlayBackDeleteAlertView>();
    EXPECT_EQ(dialog->type(), 0);
    EXPECT_EQ(dialog->titleView()->text(), ui::localizedString("playback_delete_single_title"));
    tap(*dialog->confirmDeleteButton());
    EXPECT_EQ(calls->take(), (std::vector<std::string>{"confirm"}));

    // Created directly and not through make, which would also set the recorder as delegate; this
    // view is just asked for its label.
    auto error = ZYRView::create<ZYRPlaybackErrorView>();
    ASSERT_TRUE(error);
    error->setErrorType(1);
    EXPECT_EQ(error->errorLabel()->text(), ui::localizedString("playback_error_type_sdcard_broken"));
    error->setErrorType(5);
    EXPECT_EQ(error->errorType(), 5);
    // Type 5 is stored but has no text of its own, so the label keeps the one from type 1.
    EXPECT_EQ(error->errorLabel()->text(), ui::localizedString("playback_error_type_sdcard_broken"));

    auto process = make<ZYRPlaybackDownloadProcessView>();
    EXPECT_EQ(process->process(), 0.0f);
    process->setProcess(1.3f);
    // Progress is held between 0 and 1: 1.3 becomes 1 and fills the bar to its full width, and
    // -0.2 becomes 0 and a bar of no width.
    EXPECT_EQ(process->process(), 1.0f);
    EXPECT_EQ(process->processView()->progressView()->frame().width(), process->processView()->bounds().width());
    process->setProcess(-0.2f);
    EXPECT_EQ(process->process(), 0.0f);
    EXPECT_EQ(process->processView()->progressView()->frame().width(), 0);
    EXPECT_EQ(process->backgroundView()->layer()->cornerRadius(), 5);
    process->changeToShowMessage();
    EXPECT_FALSE(process->messageLabel()->isHidden());
    // The message replaces the bar, the title and the close button together, so the panel cannot
    // be closed by its button until it goes back to showing progress.
    EXPECT_TRUE(process->processView()->isHidden() && process->infoTitleLabel()->isHidden() &&
                process->closeButton()->isHidden());
    process->changeToDownloadProcess();
    EXPECT_TRUE(process->messageLabel()->isHidden());
    EXPECT_FALSE(process->closeButton()->isHidden());
    tap(*process->closeButton());
    EXPECT_EQ(calls->take(), (std::vector<std::string>{"close"}));
}

}  // namespace
