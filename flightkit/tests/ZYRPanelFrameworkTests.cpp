// The panel framework: the record's transitions (a table of record before,
// call, record after and posts), the synchronous re-sync with its nested
// passes, the settings panel's view stack and sliding title, the expandable
// group, and the observable top-controller key. On the manual clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fnd/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/testing/ScreenTest.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "flightkit/ZYRExpandedView.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "flightkit/ZYRFPVMutexView.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "flightkit/ZYROsdParamSettingView.h"

namespace {

// The defaults are the resting record that resetAllElements() leaves, so later tests can compare
// with PanelRecord{} to say that nothing was touched.
struct PanelRecord {
    // T and E each hold one id, with 0 for none. C is a set of bits: 6, for instance, is the FN
    // panel's 4 together with the control bar's 2.
    uint32_t t = 0, c = 2, e = 0;
    bool operator==(const PanelRecord&) const = default;
};

// gtest finds this by argument-dependent lookup and prints a failed comparison as "T=8 C=3 E=0"
// instead of raw bytes, so it has to stay in the same namespace as PanelRecord.
std::ostream& operator<<(std::ostream& os, const PanelRecord& r) {
    return os << "T=" << r.t << " C=" << r.c << " E=" << r.e;
}

PanelRecord readPanelRecord() {
    auto m = ZYRFPVModelManager::sharedInstance();
    return {m->topbarElementIsShown(), m->cameraControlElementIsShown(), m->expandedElementIsShown()};
}

// Sets the shared record behind the panels' backs. The setters post nothing, so panels already
// observing do not react until something broadcasts.
void writePanelRecord(const PanelRecord& r) {
    auto m = ZYRFPVModelManager::sharedInstance();
    m->setTopbarElementIsShown(r.t);
    m->setCameraControlElementIsShown(r.c);
    m->setExpandedElementIsShown(r.e);
}

// A panel that records what the re-sync asked of it.
class RecordingPanel : public ZYRFPVMutexView {
public:
    using ZYRFPVMutexView::ZYRFPVMutexView;
    // The check runs before the base call because that call changes isShow(); afterwards there
    // would be no telling a real change from a repeated one.
    void setIsShow(bool show, bool animated) override {
        if (show == isShow()) return;
        ZYRFPVMutexView::setIsShow(show, animated);
        // Recorded after the base call returns. Whatever that call sets off through the broadcast,
        // such as other panels hiding, is therefore logged ahead of this panel's own entry.
        calls.push_back(std::string(show ? "show" : "hide") + (animated ? " animated" : ""));
        if (log) log->push_back(name() + " " + calls.back());
    }
    // Writes to calls but not to the shared log, so a test that reads the log sees shows and hides
    // without the expansions that caused them.
    void setIsExpanded(bool expanded, bool animated) override {
        if (expanded == isExpanded()) return;
        ZYRFPVMutexView::setIsExpanded(expanded, animated);
        calls.push_back(std::string(expanded ? "expand" : "collapse") + (animated ? " animated" : ""));
    }
    using ZYRFPVMutexView::setIsExpanded;
    using ZYRFPVMutexView::setIsShow;
    // "fn", "bar", "advanced" or "panel" by the ids.
    std::string name() const {
        // Compares the whole id, not single bits, so a panel whose camera id combined several bits
        // would be named "panel".
        if (cameraControlElement() == 4) return "fn";
        if (cameraControlElement() == 2) return "bar";
        if (cameraControlElement() == 1) return "advanced";
        return "panel";
    }
    std::vector<std::string> calls;
    // Not owned, and null by default. A test that sets it must keep the vector alive for as long
    // as the panel may still be shown or hidden.
    std::vector<std::string>* log = nullptr;
};

// The check list: other panels must not close it.
class PanelTestCheckList : public RecordingPanel {
public:
    using RecordingPanel::RecordingPanel;
    // This is the step in which a panel compares itself with the record during a broadcast. With
    // it empty, the panel stays open even when the record names another top-bar id.
    void updateMutexUIView() override {}
};

// Counts the broadcasts and the end-of-spot-metering notifications, so a test can check how often
// a call posts as well as what it leaves in the record.
class FPVPanelTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The caches hold values that depend on the screen type, so they are dropped before and
        // after each test to keep one test's screen out of the next.
        UIDeviceZYRUIKit::resetCaches();
        auto& center = fnd::NotificationCenter::defaultCenter();
        // Registered before a test creates its panels, so a post is counted before the panels
        // respond to it and possibly post again.
        postsToken = center.addObserver(kZYRFPVMutexUIElementNotification, [this](const fnd::Notification&) { ++posts; });
        spotToken = center.addObserver(kEndSpotMeteringNotification, [this](const fnd::Notification&) { ++spots; });
    }
    void TearDown() override {
        // Both observers capture this fixture, so their tokens are released before the base class
        // tears down the screen.
        postsToken.reset();
        spotToken.reset();
        ScreenTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    // A panel observing the broadcast, as the kit's initialisation leaves it.
    template <class T = RecordingPanel>
    std::shared_ptr<T> observingPanel(uint32_t topbar, uint32_t camera, uint32_t expanded) {
        auto p = std::make_shared<T>(ui::Rect(0, 0, 10, 10));
        // make_shared runs only the constructor. Calling viewDidInit() by hand is what makes the
        // panel listen to the broadcast; a panel built without it changes the record but does not
        // follow it.
        p->viewDidInit();
        p->setTopbarElement(topbar);
        p->setCameraControlElement(camera);
        p->setExpandedElement(expanded);
        return p;
    }
    int posts = 0, spots = 0;
    fnd::Observation postsToken, spotToken;
};

// ---------------------------------------------------------------- the record's transitions

enum class PanelKind { Topbar, Camera, Expanded, Neither };
// The first four calls go through a panel and depend on its ids and current state. The others are
// static functions that work on the record alone, which is why their rows use Neither.
enum class PanelCall {
    Show, Hide, Expand, Collapse, AdvancedOn, AdvancedOff, CloseTopbar, CloseSide, ResetTopbar, ResetExpanded,
    ResetAll
};

// The rows are filled by position. spots comes last and defaults to 0, so it is written out only
// in the rows that turn the advanced controls on.
struct PanelTransitionRow {
    const char* name;
    PanelRecord before;
    PanelKind kind;
    uint32_t id;
    PanelCall call;
    PanelRecord after;
    int posts;
    int spots = 0;
};

// Example: showing top-bar panel 8 on {1, 5, 3} puts 8 in T and 0 in E. C was 5, that is 4 + 1;
// the FN bit 4 goes, bit 1 stays and the bar's 2 is added, giving 3. The bar is not brought in
// when C is 0, nor while E is 6, because the expanded advanced panel takes its place.
const PanelTransitionRow kPanelTransitions[] = {
    {"top-bar panel opens", {0, 2, 0}, PanelKind::Topbar, 1, PanelCall::Show, {1, 2, 0}, 1},
    {"top-bar panel with C 0 leaves C 0", {0, 0, 0}, PanelKind::Topbar, 1, PanelCall::Show, {1, 0, 0}, 1},
    {"top-bar panel collapses the side, closes FN, brings the bar", {1, 5, 3}, PanelKind::Topbar, 8, PanelCall::Show, {8, 3, 0}, 1},
    {"hiding the panel the record names", {8, 2, 0}, PanelKind::Topbar, 8, PanelCall::Hide, {0, 2, 0}, 1},
    {"hiding a panel the record does not name", {1, 2, 0}, PanelKind::Topbar, 8, PanelCall::Hide, {1, 2, 0}, 0},
    {"FN opens: top bar and side close, bar shows", {3, 0, 2}, PanelKind::Camera, 4, PanelCall::Show, {0, 6, 0}, 1},
    {"advanced bit adds the bar, posts nothing", {0, 0, 0}, PanelKind::Camera, 1, PanelCall::Show, {0, 3, 0}, 0},
    {"advanced bit while 6 is expanded keeps the bar off", {0, 0, 6}, PanelKind::Camera, 1, PanelCall::Show, {0, 1, 6}, 0},
    {"another bit shows without a post", {0, 0, 0}, PanelKind::Camera, 2, PanelCall::Show, {0, 2, 0}, 0},
    {"hiding a camera bit posts", {0, 7, 0}, PanelKind::Camera, 2, PanelCall::Hide, {0, 5, 0}, 1},
    {"a panel with neither id only records", {4, 2, 0}, PanelKind::Neither, 0, PanelCall::Show, {4, 2, 0}, 0},
    {"a side element expands: top bar and FN close, bar shows", {5, 4, 0}, PanelKind::Expanded, 2, PanelCall::Expand, {0, 2, 2}, 1},
    {"the advanced panel expands and hides the bar", {0, 7, 0}, PanelKind::Expanded, 6, PanelCall::Expand, {0, 1, 6}, 1},
    {"the advanced panel collapses and brings the bar", {0, 1, 6}, PanelKind::Expanded, 6, PanelCall::Collapse, {0, 3, 0}, 1},
    {"the advanced panel collapses with C 0", {0, 0, 6}, PanelKind::Expanded, 6, PanelCall::Collapse, {0, 0, 0}, 1},
    {"collapsing an element the record does not name", {0, 2, 4}, PanelKind::Expanded, 2, PanelCall::Collapse, {0, 2, 4}, 0},
    {"expanding without a side id", {3, 2, 0}, PanelKind::Neither, 0, PanelCall::Expand, {3, 2, 0}, 0},
    {"advanced on", {0, 2, 0}, PanelKind::Neither, 0, PanelCall::AdvancedOn, {0, 3, 0}, 1, 1},
    {"advanced on, nothing changes: spot metering only", {0, 3, 0}, PanelKind::Neither, 0, PanelCall::AdvancedOn, {0, 3, 0}, 0, 1},
    {"advanced on while 6 is expanded", {0, 2, 6}, PanelKind::Neither, 0, PanelCall::AdvancedOn, {0, 1, 6}, 1, 1},
    {"advanced off", {0, 1, 0}, PanelKind::Neither, 0, PanelCall::AdvancedOff, {0, 2, 0}, 1},
    {"advanced off, nothing changes", {0, 2, 0}, PanelKind::Neither, 0, PanelCall::AdvancedOff, {0, 2, 0}, 0},
    {"close the top bar", {4, 2, 0}, PanelKind::Neither, 0, PanelCall::CloseTopbar, {0, 2, 0}, 1},
    {"close the top bar when none is shown", {0, 2, 0}, PanelKind::Neither, 0, PanelCall::CloseTopbar, {0, 2, 0}, 0},
    {"close the side bar", {0, 2, 3}, PanelKind::Neither, 0, PanelCall::CloseSide, {0, 2, 0}, 1},
    {"the advanced panel is not a side bar", {0, 1, 6}, PanelKind::Neither, 0, PanelCall::CloseSide, {0, 1, 6}, 0},
    {"reset the top bar posts even at 0", {0, 2, 0}, PanelKind::Neither, 0, PanelCall::ResetTopbar, {0, 2, 0}, 1},
    {"reset the side elements", {0, 1, 6}, PanelKind::Neither, 0, PanelCall::ResetExpanded, {0, 1, 0}, 1},
    {"reset all posts nothing", {5, 7, 3}, PanelKind::Neither, 0, PanelCall::ResetAll, {0, 2, 0}, 0},
};

TEST_F(FPVPanelTest, RecordTransitions) {
    for (const auto& row : kPanelTransitions) {
        SCOPED_TRACE(row.name);
        // Sets all three fields, so a row does not depend on what the row before it left behind.
        writePanelRecord(row.before);
        // Not observing: the row counts the call's own posts.
        auto panel = std::make_shared<RecordingPanel>(ui::Rect(0, 0, 10, 10));
        // At most one id is set per row, so a change in the record can be traced to that one kind
        // of element. Neither leaves the panel without an id.
        if (row.kind == PanelKind::Topbar) panel->setTopbarElement(row.id);
        if (row.kind == PanelKind::Camera) panel->setCameraControlElement(row.id);
        if (row.kind == PanelKind::Expanded) panel->setExpandedElement(row.id);
        // Hiding a panel that is not shown would return at once. storeIsShow() sets the state
        // without touching the record, so the row still starts from its before value;
        // storeIsExpanded() does the same for a collapse.
        if (row.call == PanelCall::Hide) panel->storeIsShow(true);
        if (row.call == PanelCall::Collapse) panel->storeIsExpanded(true);
        // Cleared after the preparation, directly before the call, so the counts belong to this
        // row alone.
        posts = spots = 0;
        switch (row.call) {
            case PanelCall::Show: panel->setIsShow(true); break;
            case PanelCall::Hide: panel->setIsShow(false); break;
            case PanelCall::Expand: panel->setIsExpanded(true); break;
            case PanelCall::Collapse: panel->setIsExpanded(false); break;
            case PanelCall::AdvancedOn: ZYRFPVMutexView::enableCameraControlViewAdvanced(true); break;
            case PanelCall::AdvancedOff: ZYRFPVMutexView::enableCameraControlViewAdvanced(false); break;
            case PanelCall::CloseTopbar: ZYRFPVMutexView::closeTopbarView(); break;
            case PanelCall::CloseSide: ZYRFPVMutexView::closeLeftOrRightBarExpandedView(); break;
            case PanelCall::ResetTopbar: ZYRFPVMutexView::resetAllTopBarView(); break;
            case PanelCall::ResetExpanded: ZYRFPVMutexView::resetAllExpandedView(); break;
            case PanelCall::ResetAll: ZYRFPVMutexView::resetAllElements(); break;
        }
        // EXPECT rather than ASSERT, so a failing row does not stop the rest of the table; the
        // trace above names the row.
        EXPECT_EQ(readPanelRecord(), row.after);
        EXPECT_EQ(posts, row.posts);
        EXPECT_EQ(spots, row.spots);
        // Checked for showing and hiding only, since expanding a panel is a separate state from
        // showing it.
        if (row.call == PanelCall::Show || row.call == PanelCall::Hide) {
            EXPECT_EQ(panel->isUserInteractionEnabled(), row.call == PanelCall::Show) << "touches follow the state";
        }
    }
}

TEST_F(FPVPanelTest, AnUnchangedStateReturnsAtOnce) {
    auto panel = std::make_shared<RecordingPanel>(ui::Rect(0, 0, 10, 10));
    panel->setTopbarElement(1);
    panel->setExpandedElement(2);
    panel->setIsShow(true);
    panel->setIsExpanded(true);
    // 7 is not this panel's id and E is 0. If a repeated call did write, T would turn to 1 or E to
    // 2 and the comparison below would fail.
    writePanelRecord({7, 0, 0});
    posts = 0;
    panel->setIsShow(true);
    panel->setIsExpanded(true);
    // The animated flag makes no difference: an unchanged state does nothing in either form.
    panel->setIsExpanded(true, true);
    EXPECT_EQ(readPanelRecord(), (PanelRecord{7, 0, 0}));
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(panel->calls, (std::vector<std::string>{"show", "expand"}));
}

TEST_F(FPVPanelTest, QueriesOnTheRecord) {
    writePanelRecord({0, 2, 0});
    EXPECT_FALSE(ZYRFPVMutexView::isTopbarViewShow());
    EXPECT_FALSE(ZYRFPVMutexView::isLeftOrRightBarExpanded());
    // Any T other than 0 counts as a shown top-bar panel. The side query is not simply E other
    // than 0: id 6, the advanced panel, is left out.
    writePanelRecord({9, 2, 6});
    EXPECT_TRUE(ZYRFPVMutexView::isTopbarViewShow());
    EXPECT_FALSE(ZYRFPVMutexView::isLeftOrRightBarExpanded()) << "a tap on the live view keeps the advanced panel";
    // 7 is in the list to show that 6 is a single exception and not the start of a range.
    for (uint32_t e : {1u, 2u, 3u, 4u, 7u}) {
        writePanelRecord({0, 2, e});
        EXPECT_TRUE(ZYRFPVMutexView::isLeftOrRightBarExpanded()) << e;
    }
}

// ---------------------------------------------------------------- the re-sync

TEST_F(FPVPanelTest, OneTopBarPanelAtATimeAndTheCheckListStays) {
    auto mc = observingPanel(1, 0, 0);
    auto general = observingPanel(8, 0, 0);
    auto checkList = observingPanel<PanelTestCheckList>(9, 0, 0);
    auto gimbal = observingPanel(0, 0, 1);
    // T becomes 9 here and then 1 when the next panel shows. A panel following the broadcast would
    // hide at that point.
    checkList->setIsShow(true, true);
    mc->setIsShow(true, true);
    EXPECT_EQ(readPanelRecord().t, 1u);
    EXPECT_TRUE(checkList->isShow()) << "the check list ignores the broadcast";
    // Expanding clears T, and the re-sync then hides the panel with id 1. The hide is animated,
    // which the recorded call confirms.
    gimbal->setIsExpanded(true, true);
    EXPECT_FALSE(mc->isShow()) << "expanding a side element closes the top-bar panel";
    EXPECT_EQ(mc->calls.back(), "hide animated");
    mc->setIsShow(true, true);
    EXPECT_FALSE(gimbal->isExpanded()) << "opening a top-bar panel collapses the side element";
    EXPECT_EQ(gimbal->calls.back(), "collapse animated");
    general->setIsShow(true, true);
    // The panel with id 1 hides during this call's broadcast, after T has become 8. Hiding clears
    // T only if it still holds the panel's own id, so the 8 survives; without that rule the
    // outgoing panel would erase the incoming one.
    EXPECT_EQ(readPanelRecord().t, 8u);
    EXPECT_FALSE(mc->isShow());
    EXPECT_EQ(mc->calls.back(), "hide animated");
    EXPECT_TRUE(general->isShow());
    EXPECT_TRUE(checkList->isShow());
}

TEST_F(FPVPanelTest, ANestedPassEndsWithEveryPanelMatchingTheRecord) {
    // The FN panel and the control bar shown, then the advanced panel
    // expands: the FN panel hides and posts inside the first pass, the bar
    // hides and posts inside that one, and the inner passes finish first.
    auto fn = observingPanel(0, 4, 0);
    auto bar = observingPanel(0, 2, 0);
    auto advanced = observingPanel(0, 1, 6);
    fn->setIsShow(true, true);
    bar->setIsShow(true, true);
    // Showing FN adds the bar's bit as well: 4 + 2 = 6. That leaves two camera panels for the
    // expansion to close.
    EXPECT_EQ(readPanelRecord(), (PanelRecord{0, 6, 0}));
    std::vector<std::string> log;
    // Attached after the preparation, so the two shows are not logged. The advanced panel gets no
    // log, so its own expansion leaves no entry either.
    fn->log = bar->log = &log;
    auto postLog = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRFPVMutexUIElementNotification, [&](const fnd::Notification&) { log.push_back("post"); });
    advanced->setIsExpanded(true, true);
    // Expanding id 6 drops the FN bit and the bar's bit, so C goes from 6 to 0. Bit 1 would have
    // been kept, as in the table's row from 7 to 1.
    EXPECT_EQ(readPanelRecord(), (PanelRecord{0, 0, 6}));
    // The log's observer comes last, so each pass writes "post" as it ends:
    // the bar's pass ends inside the bar's hide, the FN panel's pass inside
    // the FN panel's hide, the expansion's pass last.
    EXPECT_EQ(log, (std::vector<std::string>{"post", "bar hide animated", "post", "fn hide animated", "post"}));
    EXPECT_FALSE(fn->isShow());
    EXPECT_FALSE(bar->isShow());
    EXPECT_FALSE(advanced->isShow()) << "bit 1 is not in the record";
    EXPECT_TRUE(advanced->isExpanded());
    // Collapsing brings the bar back only when some camera element is shown.
    advanced->setIsExpanded(false, true);
    // C is 0, so collapsing leaves it at 0. From {0, 1, 6} the same call would give 3.
    EXPECT_EQ(readPanelRecord(), (PanelRecord{0, 0, 0}));
    EXPECT_FALSE(bar->isShow());
}

TEST_F(FPVPanelTest, APanelReleasedHearsNothing) {
    auto panel = observingPanel(1, 0, 0);
    std::weak_ptr<RecordingPanel> weak = panel;
    panel.reset();
    // Shows that the notification centre does not keep the panel alive: the test held the last
    // strong reference.
    EXPECT_TRUE(weak.expired());
    writePanelRecord({1, 2, 0});
    ZYRFPVMutexView::updateMutexUIViewStatus();  // the sanitizer run catches a stale observer
    // The one post is the explicit broadcast; writing the record adds none.
    EXPECT_EQ(posts, 1);
}

// ---------------------------------------------------------------- the settings panel

// A page that records its part in the panel's life into a shared log.
class PanelPage : public ui::View, public ZYROsdParamSettingViewProtocol {
public:
    // Pages share one log by reference, so its entries show the order of calls across pages and
    // not just within one.
    PanelPage(std::string name, std::vector<std::string>& log) : ui::View(ui::Rect(0, 0, 300, 220)), name_(std::move(name)), log_(log) {}
    void setTopSettingView(const std::shared_ptr<ZYROsdParamSettingView>& panel) override {
        // Held weakly, because the panel keeps its pushed pages alive through its view stack; a
        // strong reference back would form a cycle that neither side could release.
        panel_ = panel;
        log_.push_back(name_ + " hand");
    }
    void viewWillShowByTopSettingView(ZYROsdParamSettingView&) override { log_.push_back(name_ + " show"); }
    void viewWillHideByTopSettingView(ZYROsdParamSettingView&) override { log_.push_back(name_ + " hide"); }
    std::shared_ptr<ZYROsdParamSettingView> panel() const { return panel_.lock(); }

private:
    std::string name_;
    std::vector<std::string>& log_;
    std::weak_ptr<ZYROsdParamSettingView> panel_;
};

class PanelTestGeneralSetting : public ZYROsdParamSettingView {
public:
    // The base layout serves the test.
    std::string className() const override { return "ZYROsdParamSettingView"; }
    // The base initialisation runs first, then the panel takes its top-bar id. Showing it later
    // writes that id, 8, into T.
    void viewDidInit() override {
        ZYROsdParamSettingView::viewDidInit();
        setTopbarElement(kZYRTopbarElementGeneralSetting);
    }
};

class FPVSettingPanelTest : public FPVPanelTest {
protected:
    void SetUp() override {
        FPVPanelTest::SetUp();
        panel = ZYRView::create<PanelTestGeneralSetting>();
        // A failed ASSERT in SetUp() makes gtest skip the test body, so the tests can use panel
        // without checking it for null.
        ASSERT_TRUE(panel) << ZYRView::lastLayoutError();
        showView(panel);
        // Shown without animation, so the tests start from a finished state with T at 8.
        panel->setIsShow(true, false);
        // The first push saves this text on the title stack, and going back to the root restores
        // it.
        panel->topBarTitle()->setText("Settings");
        a = std::make_shared<PanelPage>("A", log);
        b = std::make_shared<PanelPage>("B", log);
        c = std::make_shared<PanelPage>("C", log);
    }
    // An animated change of visibility puts a transition under this key on the view's layer.
    // Finding it right after a call separates an animated change from an immediate one.
    bool transitioning(const std::shared_ptr<ui::View>& v) const { return v->layer()->animationForKey("ZYRHidden") != nullptr; }
    std::shared_ptr<PanelTestGeneralSetting> panel;
    std::vector<std::string> log;
    std::shared_ptr<PanelPage> a, b, c;
};

TEST_F(FPVSettingPanelTest, StartsHiddenWithTheRootCurrent) {
    auto fresh = ZYRView::create<PanelTestGeneralSetting>();
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->isHidden());
    EXPECT_EQ(fresh->alpha(), 0.0);
    EXPECT_FALSE(fresh->isShow());
    EXPECT_EQ(readPanelRecord().t, 8u) << "the record is the one the fixture's panel set; a new panel leaves it";
    // The root is the current view although the view stack is empty: the stack holds pushed pages
    // only.
    EXPECT_TRUE(fresh->currentView());
    EXPECT_EQ(fresh->currentView(), fresh->rootView());
    EXPECT_TRUE(fresh->viewStack().empty());
    EXPECT_TRUE(fresh->titleStack().empty()) << "with a title label no empty title is pushed";
    EXPECT_EQ(fresh->layer()->cornerRadius(), 5.0);
    EXPECT_TRUE(fresh->clipsToBounds());
    ASSERT_TRUE(fresh->topBarAnimationTitle());
    EXPECT_EQ(fresh->topBarAnimationTitle()->superview(), fresh->topBarView());
    // The second title spans the full width of the panel at the height of the real title, which
    // gives the outgoing text a label of its own to slide in.
    EXPECT_EQ(fresh->topBarAnimationTitle()->frame(),
              ui::Rect(0, fresh->topBarTitle()->frame().origin.y, fresh->frame().size.width,
                       fresh->topBarTitle()->frame().size.height));
    EXPECT_TRUE(fresh->backButton()->isHidden());
}

TEST_F(FPVSettingPanelTest, PushPopAndPopToRoot) {
    panel->pushView(a, "Alpha");
    // The new page is told that it will show before it is handed the panel, so a page cannot count
    // on having the panel in its first show call.
    EXPECT_EQ(log, (std::vector<std::string>{"A show", "A hand"})) << "the root is no page";
    EXPECT_EQ(a->panel(), panel);
    EXPECT_EQ(panel->currentView(), a);
    EXPECT_EQ(a->superview(), panel->viewContainer()) << "a page not yet placed goes into the container";
    // The stack holds the titles that are covered, not the current one, which is on the label. One
    // push therefore gives one entry, the root's title.
    EXPECT_EQ(panel->titleStack(), (std::vector<std::string>{"Settings"}));
    EXPECT_EQ(panel->topBarTitle()->text(), "Alpha");
    EXPECT_EQ(panel->topBarAnimationTitle()->text(), "Settings");
    EXPECT_FALSE(panel->backButton()->isHidden());
    EXPECT_TRUE(transitioning(panel->topBarTitle()));
    settle();
    EXPECT_TRUE(panel->topBarAnimationTitle()->isHidden());
    EXPECT_FALSE(panel->topBarTitle()->isHidden());
    EXPECT_TRUE(panel->rootView()->isHidden());

    log.clear();
    panel->pushView(b, "Beta");
    // Pushed while the transition to B is still running. The stacks and the page calls change at
    // once and do not wait for the animation.
    panel->pushView(c, "Gamma");
    EXPECT_EQ(log, (std::vector<std::string>{"A hide", "B show", "B hand", "B hide", "C show", "C hand"}));
    EXPECT_EQ(panel->viewStack().size(), 3u);
    EXPECT_EQ(panel->titleStack(), (std::vector<std::string>{"Settings", "Alpha", "Beta"}));
    settle();

    log.clear();
    int actions = 0;
    panel->setSettingViewPopButtonAction([&] {
        ++actions;
        log.push_back("action");
    });
    panel->popView();
    // The pop action runs before anything else changes. The leaving page is then handed the panel
    // again before it is told to hide, and the page beneath is told to show.
    EXPECT_EQ(log, (std::vector<std::string>{"action", "C hand", "C hide", "B show"}));
    EXPECT_EQ(panel->currentView(), b);
    EXPECT_EQ(panel->topBarTitle()->text(), "Beta");
    // "Beta" has moved from the stack back onto the label, so the stack again holds one title for
    // each pushed page.
    EXPECT_EQ(panel->titleStack(), (std::vector<std::string>{"Settings", "Alpha"}));
    settle();
    EXPECT_TRUE(c->isHidden());
    EXPECT_FALSE(b->isHidden());

    // Three levels deep again, then straight to the root: the skipped level
    // is told without being animated; only the last step back animates.
    panel->pushView(c, "Gamma");
    settle();
    log.clear();
    panel->popToRootView();
    EXPECT_EQ(actions, 1) << "pop to root runs no pop action";
    // The skipped pages are told first, from the top down, and the visible page C last. There is
    // no "show" entry at the end because the root is not a page.
    EXPECT_EQ(log, (std::vector<std::string>{"B hand", "B hide", "A hand", "A hide", "C hand", "C hide"}));
    EXPECT_FALSE(transitioning(a));
    EXPECT_FALSE(transitioning(b));
    EXPECT_TRUE(transitioning(c));
    EXPECT_TRUE(transitioning(panel->rootView()));
    EXPECT_EQ(panel->currentView(), panel->rootView());
    EXPECT_EQ(panel->topBarTitle()->text(), "Settings");
    EXPECT_TRUE(panel->viewStack().empty());
    EXPECT_TRUE(panel->titleStack().empty());
    EXPECT_TRUE(panel->backButton()->isHidden());
    settle();
    EXPECT_FALSE(panel->rootView()->isHidden());
    EXPECT_TRUE(c->isHidden());
}

TEST_F(FPVSettingPanelTest, EmptyStackAndMissingArgumentsDoNothing) {
    int actions = 0;
    panel->setSettingViewPopButtonAction([&] { ++actions; });
    // With nothing pushed, a pop returns before it runs the action, so the count stays at 0.
    panel->popView();
    panel->popToRootView();
    panel->pushView(nullptr, "Alpha");
    // A push needs both a view and a title. Taking one without the other would put the view stack
    // and the title stack out of step.
    panel->pushView(a, std::nullopt);
    EXPECT_EQ(actions, 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(panel->currentView(), panel->rootView());
    EXPECT_EQ(panel->topBarTitle()->text(), "Settings");
    EXPECT_TRUE(panel->viewStack().empty());
    // A pop action that already went back leaves the pop nothing to do.
    panel->pushView(a, "Alpha");
    panel->pushView(b, "Beta");
    panel->setSettingViewPopButtonAction([&] { panel->popToRootView(); });
    // The action empties both stacks before the pop continues, so popView() has to look at the
    // stack again after running it. popToRootView() runs no pop action, so the two do not call
    // each other in a loop.
    panel->popView();
    EXPECT_EQ(panel->currentView(), panel->rootView());
    EXPECT_TRUE(panel->viewStack().empty());
    EXPECT_TRUE(panel->titleStack().empty());
}

TEST_F(FPVSettingPanelTest, TheBackButtonPopsWithAFade) {
    panel->pushView(a, "Alpha");
    settle();
    log.clear();
    tap(*panel->backButton());
    EXPECT_EQ(log, (std::vector<std::string>{"A hand", "A hide"}));
    EXPECT_EQ(panel->currentView(), panel->rootView());
    // The button uses the same layer key as the pages. The cast gives null for any other kind of
    // animation, which the ASSERT catches before the type is read.
    auto fade = std::dynamic_pointer_cast<ui::Transition>(panel->backButton()->layer()->animationForKey("ZYRHidden"));
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->type, ui::TransitionType::Fade);
    settle();
    EXPECT_TRUE(panel->backButton()->isHidden());
}

TEST_F(FPVSettingPanelTest, ShowAndHideAnimateAndTellTheCurrentPage) {
    panel->pushView(a, "Alpha");
    settle();
    log.clear();
    tap(*panel->closeButton());
    EXPECT_FALSE(panel->isShow());
    EXPECT_EQ(readPanelRecord().t, 0u) << "closing clears the top-bar id";
    // Closing tells the page to hide but does not pop it. The next show finds A still current and
    // tells it again.
    EXPECT_EQ(log, (std::vector<std::string>{"A hide"}));
    // Partway through on the manual clock: the panel counts as closed and the record is already
    // clear, yet the view must stay visible for the animation to be seen.
    step(0.15);
    EXPECT_FALSE(panel->isHidden()) << "hidden when the scale finishes";
    settle();
    EXPECT_TRUE(panel->isHidden());
    EXPECT_NEAR(panel->alpha(), 0.0, 1e-9);

    log.clear();
    panel->setIsShow(true, true);
    EXPECT_EQ(log, (std::vector<std::string>{"A show"}));
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(readPanelRecord().t, 8u);
    settle();
    EXPECT_NEAR(panel->alpha(), 1.0, 1e-9);
    // The scale is read from the layer to make sure that showing ends at full size and does not
    // stop at the reduced size used for hiding.
    EXPECT_NEAR(std::get<ui::Size>(*panel->layer()->valueForKeyPath("transform.scale")).width, 1.0, 1e-6);

    // Shown again while the hide still runs: the panel stays on screen.
    panel->setIsShow(false, true);
    step(0.1);
    // The earlier hide has not finished. Its ending must not hide the view, because the panel has
    // been shown again in the meantime.
    panel->setIsShow(true, true);
    settle();
    EXPECT_FALSE(panel->isHidden());
    EXPECT_NEAR(panel->alpha(), 1.0, 1e-9);

    log.clear();
    panel->setIsShow(false, false);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(panel->alpha(), 0.0);
    // Without animation the hidden panel is left directly at scale 0.93 and alpha 0, and the
    // unanimated show puts the scale back to 1.
    EXPECT_NEAR(panel->transform().a, 0.93, 1e-9);
    panel->setIsShow(true, false);
    EXPECT_EQ(log, (std::vector<std::string>{"A hide", "A show"}));
    EXPECT_NEAR(panel->transform().a, 1.0, 1e-9);
}

TEST_F(FPVSettingPanelTest, AnotherTopBarPanelClosesThisOne) {
    auto mc = observingPanel(1, 0, 0);
    // T goes from 8 to 1, and this panel closes through the broadcast with no direct call from the
    // other one.
    mc->setIsShow(true, true);
    EXPECT_FALSE(panel->isShow());
    settle();
    EXPECT_TRUE(panel->isHidden());
}

// ---------------------------------------------------------------- the expandable group

class PanelTestHomePointGroup : public ZYRExpandedView {
public:
    std::string className() const override { return "ZYRExpandedView"; }
    void viewDidInit() override {
        ZYRExpandedView::viewDidInit();
        // The group's side id, 2 in the record. Expanding writes it to E, and the group collapses
        // when a broadcast finds another id there.
        setExpandedElement(kZYRExpandedElementHomePoint);
    }
};

class PanelTestLocateGroup : public PanelTestHomePointGroup {
public:
    void viewDidInit() override {
        PanelTestHomePointGroup::viewDidInit();
        // The base class has just set the home-point id; the later call replaces it, so this group
        // expands as id 4.
        setExpandedElement(kZYRExpandedElementGSLocate);
    }
};

TEST_F(FPVPanelTest, TheGroupStartsCollapsedAndShownWithoutTouchingTheRecord) {
    auto group = ZYRView::create<PanelTestHomePointGroup>();
    ASSERT_TRUE(group) << ZYRView::lastLayoutError();
    // A new group counts as shown from the start. It must reach that state without posting, or
    // building a screen would disturb the panels already open.
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(readPanelRecord(), PanelRecord{});
    EXPECT_FALSE(group->isExpanded());
    EXPECT_TRUE(group->isShow());
    EXPECT_FALSE(group->isHidden());
    EXPECT_TRUE(group->expandedView()->isHidden());
    // Collapsed, the group is as large as its trigger. originFrame() keeps the full size of the
    // strip from the layout, and expanding takes the width of 188 from there.
    EXPECT_EQ(group->frame().size, ui::Size(44, 44));
    EXPECT_EQ(group->originFrame(), ui::Rect(0, 0, 188, 44));
    EXPECT_EQ(group->cameraControlElement(), kZYRCameraControlElementControlBar);
    EXPECT_EQ(group->controllerType(), 0u);
    EXPECT_EQ(group->expandedButtons().size(), 3u);
}

TEST_F(FPVPanelTest, TheTriggerExpandsAndTheButtonsReportTheirIndexes) {
    auto group = ZYRView::create<PanelTestHomePointGroup>();
    ASSERT_TRUE(group);
    // Moved while collapsed, to check that expanding changes the size around the new origin and
    // does not go back to the layout's position.
    group->setFrame(ui::Rect(20, 100, 44, 44));
    showView(group);
    std::vector<bool> states;
    std::vector<unsigned> presses;
    group->setExpandCompletion([&](bool e) { states.push_back(e); });
    group->setPressCompletion([&](unsigned i) { presses.push_back(i); });

    tap(*group->triggerButton());
    EXPECT_TRUE(group->isExpanded());
    EXPECT_EQ(readPanelRecord(), (PanelRecord{0, 2, 2}));
    settle();
    EXPECT_EQ(group->frame(), ui::Rect(20, 100, 188, 44)) << "the origin stays, the size is the strip's";
    EXPECT_FALSE(group->expandedView()->isHidden());
    // Tapped from last to first, so a reported index cannot be mistaken for the order of the taps.
    // The counter is signed because the loop ends at -1.
    for (int i = 2; i >= 0; --i) tap(*group->expandedButtons()[static_cast<std::size_t>(i)]);
    EXPECT_EQ(presses, (std::vector<unsigned>{2, 1, 0}));

    // Another side element collapses this one through the broadcast.
    auto locate = ZYRView::create<PanelTestLocateGroup>();
    ASSERT_TRUE(locate);
    locate->setIsExpanded(true, true);
    EXPECT_FALSE(group->isExpanded());
    // E is already 4 when the first group collapses, so that collapse does not name its own id 2
    // and leaves the record alone.
    EXPECT_EQ(readPanelRecord().e, 4u);
    settle();
    EXPECT_EQ(group->frame(), ui::Rect(20, 100, 44, 44));
    EXPECT_TRUE(group->expandedView()->isHidden());

    tap(*group->triggerButton());
    tap(*group->triggerButton());
    // Three entries for four changes: the collapse caused by the broadcast is not reported, while
    // the three taps on the trigger are.
    EXPECT_EQ(states, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(readPanelRecord().e, 0u);
}

TEST_F(FPVPanelTest, OnlyTheLiveViewGroupHidesWithTheControlBar) {
    auto live = ZYRView::create<PanelTestHomePointGroup>();
    auto station = ZYRView::create<PanelTestHomePointGroup>();
    ASSERT_TRUE(live && station);
    // A controller type of 1 takes away the control bar's camera id. With id 0 the group no longer
    // follows the bar's bit in the record.
    station->setControllerType(1);
    EXPECT_EQ(station->cameraControlElement(), 0u);
    EXPECT_EQ(readPanelRecord(), PanelRecord{}) << "a ground-station group shows without touching the record";
    showView(live);
    showView(station);
    auto bar = observingPanel(0, kZYRCameraControlElementControlBar, 0);
    // Marks the bar as shown without changing the record, so the hide on the next line is a real
    // change and clears bit 2 from C.
    bar->storeIsShow(true);
    bar->setIsShow(false, true);
    EXPECT_EQ(readPanelRecord().c, 0u);
    EXPECT_FALSE(live->isShow());
    EXPECT_TRUE(station->isShow());
    settle();
    EXPECT_TRUE(live->isHidden());
    EXPECT_FALSE(station->isHidden());
    bar->setIsShow(true, true);
    // Showing the bar sets its bit but posts nothing, as the table has it, so the live group
    // returns only after an explicit broadcast.
    ZYRFPVMutexView::updateMutexUIViewStatus();
    settle();
    EXPECT_TRUE(live->isShow());
    EXPECT_FALSE(live->isHidden());
}

// ---------------------------------------------------------------- the record itself

TEST_F(FPVPanelTest, TheTopControllerTypeIsObservedUnderItsKey) {
    auto m = ZYRFPVModelManager::sharedInstance();
    EXPECT_EQ(m->mainControllerTopControllerType(), 0u);
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    // The callback gets the new value first and the old one second. The token has to be kept,
    // since releasing it ends the observation.
    auto token = m->observeValueForKey("mainControllerTopControllerType",
                                       [&](uint32_t now, uint32_t old) { seen.emplace_back(now, old); });
    EXPECT_TRUE(token);
    EXPECT_FALSE(m->observeValueForKey("topbarElementIsShown", [](uint32_t, uint32_t) {}))
        << "only the top-controller key is observable";
    m->setMainControllerTopControllerType(1);
    // Setting the same value again still reports, as the pair {1, 1}. An observer that cares about
    // changes only has to compare the two values itself.
    m->setMainControllerTopControllerType(1);
    m->setMainControllerTopControllerType(0);
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}, {1, 1}, {0, 1}}));
    ZYRFPVModelManager::resetAllFlag();
    token.reset();
    m->setMainControllerTopControllerType(1);
    // Still three: neither resetting the flags nor the change made after the token was released
    // reached the callback.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(posts, 0);
}

}  // namespace

namespace {

// The base layouts on the small phone, the common phone and the pad (scaled).
TEST_F(FPVPanelTest, TheBaseLayoutsDrawOnEveryScreen) {
    for (auto type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        SCOPED_TRACE(static_cast<int>(type));
        setScreenType(type, true);
        // Done after the screen type changes and before the views are created, so the layouts are
        // measured for the new screen and not with cached values of the last one.
        UIDeviceZYRUIKit::resetCaches();
        auto panel = ZYRView::create<PanelTestGeneralSetting>();
        auto group = ZYRView::create<PanelTestHomePointGroup>();
        ASSERT_TRUE(panel && group);
        // The pad enlarges the layout by 1.3: the panel's width of 300 becomes 390 and the strip's
        // 188 becomes 244.4.
        const double k = type == ui::ScreenType::IPad ? 1.3 : 1.0;
        EXPECT_NEAR(panel->frame().size.width, 300 * k, 1e-6);
        panel->setFrame(ui::Rect(ui::Point(170, 20), panel->frame().size));
        group->setFrame(ui::Rect(ui::Point(10, 200), group->frame().size));
        auto screen = std::make_shared<ui::View>(ui::Rect(0, 0, 1024, 768));
        // A light background with blue at 0.7, so the dark card and strip can be told from it by a
        // single colour channel.
        screen->setBackgroundColor(ui::Color(0.5, 0.6, 0.7));
        screen->addSubview(panel);
        screen->addSubview(group);
        showView(screen);
        panel->topBarTitle()->setText("Settings");
        panel->setIsShow(true, false);
        // Expanding a side element clears T, so the broadcast also closes the panel. No settle()
        // may come before the pixels are read: it would finish the hide and leave no card to
        // sample.
        group->setIsExpanded(true, false);
        layout();
        EXPECT_NEAR(group->frame().size.width, 188 * k, 1e-6);
        // The card is dark over the background; so is the group's strip.
        EXPECT_LT(pixelAt({170 + 150 * k, 20 + 200 * k}).r, 0.2);
        // The strip reaches under the card, which starts at x 170. The sample at x 110, or 140 on
        // the pad, stays to the left of it, and 4 points below the strip's top edge.
        EXPECT_LT(pixelAt({10 + 100 * k, 200 + 4 * k}).b, 0.5);
        // The strip is 44 points high, so 60 points down is past its lower edge; this shows that
        // the dark area ends with the strip.
        EXPECT_GT(pixelAt({10 + 100 * k, 200 + 60 * k}).b, 0.6) << "below the strip: the background";
        // Guards the scaling of the inner layout: a close button placed for another width could
        // end up beyond the card's right edge.
        EXPECT_TRUE(panel->closeButton()->frame().maxX() <= panel->frame().size.width);
    }
}

}  // namespace
