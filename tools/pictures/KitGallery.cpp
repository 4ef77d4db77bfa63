// Every widget of the kit in its states on one screen: docs/kit-gallery.png
// (scripts/pictures).


#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/Slider.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "ZYRWidget/AdvanceTextField.h"
#include "ZYRWidget/VorqPickerView.h"
#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRCirleView.h"
#include "ZYRWidget/ZYRCustomButton.h"
#include "ZYRWidget/ZYRDragView.h"
#include "ZYRWidget/ZYRImageAlertView.h"
#include "ZYRWidget/ZYRIncreaseReduceView.h"
#include "ZYRWidget/ZYRIndicatorView.h"
#include "ZYRWidget/ZYRInfoAlertView.h"
#include "ZYRWidget/ZYRMutexButton.h"
#include "ZYRWidget/ZYRNotifyButton.h"
#include "ZYRWidget/ZYRProgressView.h"
#include "ZYRWidget/ZYRPullDownView.h"
#include "ZYRWidget/ZYRRectView.h"
#include "ZYRWidget/ZYRSegmentedControl.h"
#include "ZYRWidget/ZYRSimpleSlider.h"
#include "ZYRWidget/ZYRSlideButton.h"
#include "ZYRWidget/ZYRSlider.h"
#include "ZYRWidget/ZYRSortDataButton.h"
#include "ZYRWidget/ZYRStateButton.h"
#include "ZYRWidget/ZYRStretchIntroView.h"
#include "ZYRWidget/ZYRStretchTipsView.h"
#include "ZYRWidget/ZYRSwitch.h"
#include "ZYRWidget/ZYRTestTool.h"
#include "ZYRWidget/ZYRTextField.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "ZYRWidget/ZYRWaitingView.h"
#include "ZYRWidget/tests/KitTest.h"

namespace {

// Lays the kit's widgets out on one 960 x 730 page in fixed states and writes the page as a
// picture. The test sizes the screen, takes the host controller's view as the root and fills five
// titled panels from top to bottom, with the fixture's helpers adding panels and captions to that
// root. A small delegate supplies the shutter times that the picker shows. Once the widgets are in
// place the page settles, is rendered, checked for size and ground colour, and written out.
class Items : public VorqPickerViewDelegate {
public:
    std::vector<std::string> items{"1/30", "1/60", "1/125", "1/250", "1/500", "1/1000", "1/2000", "1/4000",
                                   "1/8000", "1/16000"};
    unsigned numberOfItemsInPickerView(VorqPickerView&) override { return unsigned(items.size()); }
    std::string pickerViewTitleForItem(VorqPickerView&, int i) override { return items[std::size_t(i)]; }
};

// The helpers work on root, which is empty until the test body sets it from the host's view, so
// none of them may be called before that. Positions are page coordinates throughout, as widgets
// are added to the root and not to their panel.
class GalleryTest : public KitTest {
protected:
    std::shared_ptr<ui::View> root;
    void add(const std::shared_ptr<ui::View>& v) { root->addSubview(v); }
    // One line of small grey text with its top left corner at (x, y). The width is not measured
    // from the text, so a long caption needs a larger w than the default 200.
    void caption(double x, double y, const std::string& text, double w = 200) {
        auto l = std::make_shared<ui::Label>(ui::Rect(x, y, w, 14));
        l->setText(text);
        l->setTextColor(ui::Color(0.62, 0.66, 0.72));
        l->setFont(ui::Font::systemFont(10));
        add(l);
    }
    // Adds the panel and its title to the root as siblings of the widgets. Call it before adding
    // the widgets of that section, so that they lie over the panel. The title takes y + 6 to y +
    // 22: for the buttons at y = 40 it ends at 62, and the first widget starts at 66.
    void section(double x, double y, double w, double h, const std::string& title) {
        auto panel = std::make_shared<ZYRRectView>(ui::Rect(x, y, w, h));
        panel->setTintColor(ui::Color(1, 1, 1, 0.14));
        panel->setBackgroundColor(ui::Color(1, 1, 1, 0.035));
        add(panel);
        auto l = std::make_shared<ui::Label>(ui::Rect(x + 10, y + 6, w - 20, 16));
        l->setText(title);
        l->setTextColor(UIColorZYRUIKit::zyrBrilliantBlueColor());
        setFontByCustom(*l, ZYRCustomFontDemi, 12);
        add(l);
    }
};

TEST_F(GalleryTest, EveryWidgetInItsStates) {
    ui::Screen::main().configure({960, 730}, 1.5);
    setScreenType(ui::ScreenType::Unknown, true);
    // The size is given again because the screen type was set in between; the page's own size has
    // to be the last one configured. The caches are then reset so that nothing measured for an
    // earlier screen is used in the layout.
    ui::Screen::main().configure({960, 730}, 1.5);
    window().setFrame({0, 0, 960, 730});
    UIDeviceZYRUIKit::resetCaches();
    auto host = showHost();
    root = host->view();
    root->setFrame({0, 0, 960, 730});
    root->setBackgroundColor(ui::Color::rgb(16, 19, 24));
    auto title = std::make_shared<ui::Label>(ui::Rect(16, 8, 600, 26));
    title->setText("UI kit gallery");
    title->setTextColor(ui::Color::white());
    setFontByCustom(*title, ZYRCustomFontDemi, 18);
    add(title);

    // ---- Buttons
    section(10, 40, 460, 180, "Buttons");
    auto plain = std::make_shared<ZYRButton>(ui::Rect(20, 66, 80, 64));
    plain->setImage(ui::Image::named("kit_menu_icon"));
    plain->setTitle(std::string("Camera"));
    plain->titleLabel()->setFont(ui::Font::systemFont(12));
    plain->setTitleColor(ui::Color::white());
    plain->setBackgroundColor(ui::Color(1, 1, 1, 0.06));
    add(plain);
    // The layout runs first so that icon and title have their frames before they are stacked 4
    // points apart.
    plain->layoutIfNeeded();
    plain->centerIconAndTitleWithSpacing(4);
    caption(20, 134, "icon over title", 90);
    auto notify = std::make_shared<ZYRNotifyButton>(ui::Rect(112, 66, 64, 64));
    notify->setImage(ui::Image::named("kit_menu_icon"));
    add(notify);
    notify->layoutIfNeeded();
    notify->setHasNotify(true);
    caption(112, 134, "badge dot", 70);
    // The local names and the states run opposite ways: up gets the decrease state and down the
    // increase state. The caption counts them 0 and 1 from the left.
    auto up = std::make_shared<ZYRSortDataButton>(ui::Rect(186, 80, 30, 30));
    up->setButtonStateDecrease();
    add(up);
    auto down = std::make_shared<ZYRSortDataButton>(ui::Rect(220, 80, 30, 30));
    down->setButtonStateIncrease();
    add(down);
    caption(186, 134, "sort 0 / 1", 70);
    auto state0 = std::make_shared<ZYRStateButton>(ui::Rect(262, 80, 30, 30));
    state0->setStateIcons({"kit_state_takeoff", "kit_state_landing"});
    // This button stays in its starting state and is given its image by hand, while the next one
    // is moved to state 1 through setCurrentState and shows the second icon of the same list.
    state0->setImage(ui::Image::named("kit_state_takeoff"));
    add(state0);
    auto state1 = std::make_shared<ZYRStateButton>(ui::Rect(298, 80, 30, 30));
    state1->setStateIcons({"kit_state_takeoff", "kit_state_landing"});
    state1->setCurrentState(1);
    add(state1);
    auto mutex = std::make_shared<ZYRMutexButton>(ui::Rect(334, 80, 30, 30));
    mutex->setStateIcons({"kit_state_takeoff"});
    mutex->setImage(ui::Image::named("kit_state_takeoff"));
    add(mutex);
    mutex->setIsShow(true);
    caption(262, 114, "state 0 / 1, mutex", 110);
    caption(222, 204, "custom button: normal / selected", 220);
    auto segments = std::make_shared<ZYRSegmentedControl>(std::vector<std::string>{"Photo", "Video", "Burst"});
    segments->setFrame({20, 170, 190, 28});
    segments->setSelectedSegmentIndex(1);
    segments->setTintColor(UIColorZYRUIKit::zyrBrilliantBlueColor());
    add(segments);
    auto customOff = ZYRView::create<ZYRCustomButton>();
    auto customOn = ZYRView::create<ZYRCustomButton>();
    // A failed create gives an empty pointer, and the assertion ends the test here before either
    // button is used. The other widgets checked this way follow the same rule.
    ASSERT_TRUE(customOff && customOn);
    customOff->setFrame({222, 138, 118, 64});
    customOn->setFrame({346, 138, 118, 64});
    customOn->setSelected(true);
    customOn->titleLabel()->setText("Home lock");
    add(customOff);
    add(customOn);
    for (auto& v : {customOff, customOn}) {
        // The button is narrowed to 118 / 150, about 0.79 of its width, with its height kept. The
        // frame is set again afterwards because the transform changes it; a frame 118 wide under
        // this scale stands for content 150 wide. The x is read after the transform, so it is that
        // of the scaled frame.
        v->setTransform(ui::AffineTransform::scale(118.0 / 150, 1));
        v->setFrame({v->frame().x(), 138, 118, 64});
    }

    // ---- Switches and sliders
    section(480, 40, 470, 180, "Switches and sliders");
    auto off = ZYRView::create<ZYRSwitch>();
    auto on = ZYRView::create<ZYRSwitch>();
    ASSERT_TRUE(off && on);
    off->setFrame({494, 70, 64, 30});
    on->setFrame({568, 70, 64, 30});
    add(off);
    add(on);
    on->setOn(true);
    caption(494, 104, "switch off / on", 140);
    auto slide = ZYRView::create<ZYRSlideButton>();
    ASSERT_TRUE(slide);
    slide->setFrame({650, 66, 240, 44});
    add(slide);
    caption(650, 112, "slide to confirm", 140);
    auto simple = ZYRSimpleSlider::create({494, 146, 200, 20});
    simple->setValue(0.35f);
    add(simple);
    caption(494, 160, "two-speed slider", 140);
    auto stepped = std::make_shared<ui::Slider>(ui::Rect(714, 130, 220, 30));
    stepped->setMinimumTrackTintColor(UIColorZYRUIKit::zyrBrilliantBlueColor());
    // The position is given as a step and a number of steps, not as a slider value.
    UISliderZYRUIKit::setValueWithIndex(*stepped, 3, 5);
    add(stepped);
    caption(714, 160, "stepped: step 3 of 5", 160);

    // ---- Pickers and lists
    section(10, 230, 460, 220, "Pickers, lists and entry");
    // This local keeps the list alive until the test ends, so the picker can ask it for titles
    // during layout and rendering.
    auto items = std::make_shared<Items>();
    auto picker = VorqPickerView::create({20, 258, 440, 40});
    picker->setDelegate(items);
    picker->setTextColor(ui::Color(0.75, 0.78, 0.82));
    picker->setHighlightedTextColor(UIColorZYRUIKit::zyrBrilliantBlueColor());
    picker->setFisheyeFactor(0.0015f);
    picker->setInteritemSpacing(18);
    add(picker);
    // The items are loaded before the bounds and the selection, which are indexes into them.
    // Bounds 2 and 6 stand for 1/125 and 1/2000, and the selected item 4 is 1/500, in the middle
    // of that range. Pending main-queue work is run before the selection, which is made without
    // animation.
    picker->reloadData();
    picker->setLowerBound(2);
    picker->setHigherBound(6);
    fnd::testing::pumpMain();
    picker->selectItem(4, false);
    caption(20, 300, "shutter picker, range 2..6 (outside in red)", 300);
    auto closed = ZYRPullDownView::create({20, 410, 120, 30});
    closed->setItems(std::vector<std::string>{"3 days", "5 days", "7 days", "10 days"});
    closed->setSelectedIndex(1);
    add(closed);
    auto open = ZYRPullDownView::create({160, 410, 120, 30});
    open->setItems(std::vector<std::string>{"Off", "Info", "Debug", "Verbose"});
    open->setPullDownBgColor(ui::Color(0.08, 0.1, 0.13, 0.96));
    add(open);
    // The list is opened last, when its items and its background are set and it is on the page.
    open->setIsDroped(true);
    caption(20, 392, "pull-down closed", 120);
    auto field = ZYRTextField::create();
    field->setFrame({300, 320, 160, 30});
    field->setInputType(ZYRTextFieldInputFloat);
    field->setText("-2.5");
    field->setTextColor(ui::Color::white());
    field->setBorderStyle(ui::TextBorderStyle::Line);
    makePadding(*field, 8);
    add(field);
    caption(300, 352, "numeric entry", 160);
    auto advance = std::make_shared<AdvanceTextField>(ui::Rect(300, 374, 160, 30));
    advance->setPlaceholder("Title of the film");
    advance->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    makeLeftPadding(*advance, 8);
    add(advance);

    // ---- Alerts (as they look, without the mask)
    section(480, 230, 470, 220, "Alerts");
    auto info = ZYRInfoAlertView::initWithTitle("Firmware update", "Keep the aircraft powered until it restarts.",
                                                {}, {"Later", "Update"});
    ASSERT_TRUE(info);
    // The alerts are added to the page as plain views and shrunk to 72 % so that two fit side by
    // side in the panel. They are placed by their centres, which needs no knowledge of their own
    // sizes.
    info->setTransform(ui::AffineTransform::scale(0.72, 0.72));
    info->setCenter({600, 348});
    add(info);
    auto image = ZYRImageAlertView::initWithIcon(ui::Image::named("kit_alert_icon"),
                                                 "Compass error: move away from metal.", {}, {"OK"});
    ASSERT_TRUE(image);
    image->setTransform(ui::AffineTransform::scale(0.72, 0.72));
    image->setCenter({832, 348});
    add(image);

    // ---- Stretch, progress and the rest
    section(10, 460, 940, 262, "Balloons, indicators and tools");
    auto intro = std::make_shared<ZYRStretchIntroView>(ui::Rect{20, 490, 300, 40});
    add(intro);
    intro->setIntro("Course lock keeps the take-off heading");
    auto tips = ZYRStretchTipsView::create({20, 550, 10, 30});
    tips->setContent("Cancel");
    tips->tipsLabel()->setText("Tap the map to add a waypoint");
    // The width of 10 given at creation is only a start; the bubble is sized from its text, so
    // text and font must be set before this line. For a text 180 wide the bubble becomes 220, and
    // the label runs from 20 to its right end, 200 wide, which leaves 20 spare on either side of
    // the words. The background is then stretched to the same width.
    tips->setFrame({20, 550, tips->tipsLabel()->font().sizeOfText(tips->tipsLabel()->text()).width + 40, 30});
    tips->tipsLabel()->setFrame({20, 0, tips->frame().width() - 20, 30});
    tips->backgroundImageView()->setFrame({0, 0, tips->frame().width(), 30});
    add(tips);
    caption(20, 582, "intro balloon and hint bubble", 220);
    auto pages = std::make_shared<ZYRIndicatorView>();
    pages->setFrame({20, 620, 160, 8});
    pages->setPageCount(5);
    pages->setCurrentCount(2);
    add(pages);
    // Turned upright, the indicator needs a frame that is taller than it is wide, here 8 x 60. No
    // current page is set, so it shows its starting one.
    auto vertical = std::make_shared<ZYRIndicatorView>();
    vertical->setFrame({190, 604, 8, 60});
    vertical->setIsVertical(true);
    vertical->setPageCount(3);
    vertical->setForeColor(UIColorZYRUIKit::zyrBrilliantBlueColor());
    add(vertical);
    caption(20, 634, "page indicators", 150);
    auto p1 = std::make_shared<ZYRProgressView>(ui::Rect{20, 670, 180, 8});
    p1->setTrackColor(ui::Color(1, 1, 1, 0.15));
    p1->setProgressColor(UIColorZYRUIKit::zyrBrilliantBlueColor());
    // Set without animation, so the bar has its final length at once: 0.35 of 180 is 63 points,
    // and 0.8 in the bar below is 144.
    p1->setProgress(0.35f, false);
    add(p1);
    auto p2 = std::make_shared<ZYRProgressView>(ui::Rect{20, 686, 180, 8});
    p2->setTrackColor(ui::Color(1, 1, 1, 0.15));
    p2->setProgressColor(UIColorZYRUIKit::zyrWarningGreen());
    p2->setProgress(0.8f, false);
    add(p2);
    caption(20, 698, "progress 35 % and 80 %", 150);
    auto circle = std::make_shared<ZYRCirleView>(ui::Rect(350, 490, 90, 60));
    circle->setBackgroundColor(UIColorZYRUIKit::zyrWarningYallow());
    add(circle);
    caption(350, 552, "circle view", 100);
    auto waiting = std::make_shared<ZYRWaitingView>(ui::Rect{460, 490, 120, 70});
    add(waiting);
    // Hidden first, so that show() starts from a known state.
    waiting->setHidden(true);
    waiting->show();
    caption(460, 562, "waiting overlay", 120);
    auto dragIcon = std::make_shared<ZYRDragView>(ui::Rect(610, 498, 40, 40));
    dragIcon->setImage(ui::Image::named("kit_drag_stick"));
    add(dragIcon);
    caption(600, 552, "drag view", 80);
    auto stepper = ZYRView::create<ZYRIncreaseReduceView>();
    ASSERT_TRUE(stepper);
    stepper->setFrame({680, 500, 190, 36});
    stepper->valueLabel()->setText("+2");
    add(stepper);
    caption(680, 552, "stepper", 80);
    auto readout = std::make_shared<ui::Label>(ui::Rect(350, 590, 260, 40));
    // Number and unit share one label but differ in colour and size, hence the attributed text.
    readout->setAttributedText(NSAttributedStringZYRUIKit::getValueUnitStringWithValueString(
        "12.5", "m/s", ui::Color::white(), UIColorZYRUIKit::zyrBrilliantBlueColor(), 26, 13));
    add(readout);
    auto warn = std::make_shared<ui::View>(ui::Rect(350, 640, 260, 6));
    add(warn);
    const ui::Color bar[] = {UIColorZYRUIKit::zyrWarningRed(), UIColorZYRUIKit::zyrWarningGreen(),
                             UIColorZYRUIKit::zyrWarningYallow(), UIColorZYRUIKit::zyrWarningGray()};
    for (int i = 0; i < 4; ++i) {
        // Four strips 63 wide at a pitch of 65 leave gaps of 2; the last one ends at 195 + 63 =
        // 258, inside the 260 of their parent.
        auto b = std::make_shared<ui::View>(ui::Rect(i * 65, 0, 63, 6));
        b->setBackgroundColor(bar[i]);
        warn->addSubview(b);
    }
    caption(350, 650, "read-out and the warning colours", 220);
    auto console = std::make_shared<ui::View>(ui::Rect(640, 580, 300, 130));
    console->setBackgroundColor(ui::Color(0, 0, 0, 0.45));
    add(console);
    // The view is handed over before the lines are logged, so that they have somewhere to appear.
    // The test tool and the log centre are shared instances and do not belong to this page.
    ZYRTestTool::sharedInstance()->setLogView(console);
    auto center = ZYRLogCenter::defaultCenter();
    center->setIsLogToConsole(false);
    center->log("link: USB connected on 22345", "");
    center->log("fc: version 3.1.10", "");
    center->log("camera: SD card 14.2 GB free", "");
    caption(640, 564, "debug console (log centre)", 200);

    // The page is given time to come to rest before it is rendered, as several widgets changed
    // state after they were added.
    settle(3);
    step(0.1);
    auto picture = render();
    ASSERT_TRUE(picture);
    // 960 points at a scale of 1.5 give 1440 pixels. The point (5, 726) tested next lies left of
    // the panels, which start at x = 10, and below the last one, which ends at y = 722. It must
    // therefore show the bare ground, and a mask left over the page would change its colour.
    EXPECT_EQ(picture->pixelWidth(), 1440);
    // The mask-free screen is dark, the switch knob and the alerts' text light.
    EXPECT_LT(colorDistance(pixelAt({5, 726}), ui::Color::rgb(16, 19, 24)), 0.05);
    writeGalleryPicture(*picture, "kit-gallery.png", "ZYR_KIT_GALLERY_OUT");
}

}  // namespace
