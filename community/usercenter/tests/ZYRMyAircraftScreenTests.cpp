// The my-aircraft page alone (nothing opens it): its fonts and texts, the
// product record in the panel, the events of its entries, the firmware
// button with and without a delegate, the back action's push, and the
// product cell's add mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "analytics/Analytics.h"
#include "community/usercenter/ZYRMyAircraftDetailView.h"
#include "community/usercenter/ZYRMyAircraftViewController.h"
#include "community/usercenter/ZYRProductCell.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/LayoutResource.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace my_aircraft_testing {

// The names in the order they were logged, so that comparing the whole list checks order and
// number at once.
std::vector<std::string> names(const analytics::RecordingSink& sink) {
    std::vector<std::string> out;
    for (const auto& e : sink.events()) out.push_back(e.name);
    return out;
}

// Opens the page for each test and holds it in screen. A test may reset that and open again to get
// a second, fresh page.
class MyAircraftScreenTest : public ui::testing::ScreenTest {
protected:
    // The page is let go before the base fixture takes down what the page was shown in.
    void TearDown() override {
        screen.reset();
        ScreenTest::TearDown();
    }
    // The product is handed over before the page is shown, and null stands for no product.
    // Settling and laying out afterwards lets the tests read final frames.
    void open(std::shared_ptr<ZYRProductInfoModel> product) {
        screen = ZYRViewController::create<ZYRMyAircraftViewController>();
        screen->setProductInfoModel(std::move(product));
        show(screen);
        settle();
        layout();
    }
    // Gives null when no view has the identifier, and also when the first match is not a button,
    // so callers assert the result before they tap it.
    std::shared_ptr<ui::Button> button(const std::string& id) {
        auto found = screen->view()->findAll([&](const ui::View& v) { return v.accessibilityIdentifier() == id; });
        return found.empty() ? nullptr : std::dynamic_pointer_cast<ui::Button>(found.front());
    }
    // The assert leaves only this helper: a missing label is reported as a failure, and the
    // calling test then carries on with its next line.
    static void expectFont(const std::shared_ptr<ui::Label>& label, const std::string& name, double size) {
        ASSERT_TRUE(label);
        EXPECT_EQ(label->font().name(), name);
        EXPECT_DOUBLE_EQ(label->font().pointSize(), size);
    }

    std::shared_ptr<ZYRMyAircraftViewController> screen;
};

TEST_F(MyAircraftScreenTest, FontsAndTheSupportText) {
    open(nullptr);
    auto support = screen->supportLabel();
    expectFont(support, "AvantGardeCE-Demi", 16);
    EXPECT_EQ(support->text(), ui::localizedString("support_Label_Text"));
    // If the lookup merely handed back its key, the check above would still pass, since both sides
    // would be that key. This one would fail.
    EXPECT_NE(support->text(), "support_Label_Text");
    // Sized to fit its text.
    const auto fitting = support->sizeThatFits({0, 0});
    EXPECT_DOUBLE_EQ(support->frame().size.width, fitting.width);
    for (const auto& label : {screen->userManualLabel(), screen->bbsLabel(), screen->techSpecLabel(),
                              screen->serviceLabel()}) {
        expectFont(label, "AvantGardeCE-Book", 20);
        EXPECT_FALSE(label->text().empty());
    }
    auto detail = screen->myAircraftDetailView();
    ASSERT_TRUE(detail);
    ASSERT_TRUE(detail->view());
    for (const auto& label : {detail->modeLabel(), detail->warrantyLabel(), detail->serialCodeLabel(),
                              detail->activeTimeLabel(), detail->flightTimeLabel()})
        expectFont(label, "AvantGardeCE-Book", 20);
}

TEST_F(MyAircraftScreenTest, ThePanelShowsTheProductAndStaysEmptyWithoutOne) {
    auto product = std::make_shared<ZYRProductInfoModel>();
    product->productName = "Vorel 4K";
    product->productImage = ui::Image::solid(ui::Color::white(), {40, 30});
    open(product);
    auto detail = screen->myAircraftDetailView();
    EXPECT_EQ(detail->modeLabel()->text(), "Vorel 4K");
    EXPECT_EQ(detail->aircraftImageView()->image(), product->productImage);
    // The cast turns the page's address into that of its delegate base, which may differ from the
    // start of the object, so that both sides have the same type.
    EXPECT_EQ(detail->delegate().get(), static_cast<ZYRMyAircraftDetailViewDelegate*>(screen.get()));

    // The first page goes before the second opens, so the empty panel is that of a new page and
    // not of one cleared after use.
    screen.reset();
    open(nullptr);
    detail = screen->myAircraftDetailView();
    EXPECT_EQ(detail->modeLabel()->text(), "");
    EXPECT_FALSE(detail->aircraftImageView()->image());
}

TEST_F(MyAircraftScreenTest, EachEntryLogsItsEventAndNothingElse) {
    open(nullptr);
    // Made after the page has opened, so that only events from the taps are in it.
    analytics::RecordingSink sink;
    const struct {
        const char* button;
        const char* event;
    } entries[] = {
        {"userManualButton", kZYRMyAircraftUserManualEvent},
        {"bbsButton", kZYRMyAircraftBbsEvent},
        {"techSpecButton", kZYRMyAircraftTechSpecEvent},
        {"serviceButton", kZYRMyAircraftServiceEvent},
        {"firmwareUpdateButton", kZYRMyAircraftFirmwareUpdateEvent},
    };
    // Grows by one name per tap and is compared as a whole each time. After the third tap the sink
    // must hold exactly the first three names, so a doubled or stray event fails at the button
    // that caused it.
    std::vector<std::string> expected;
    for (const auto& e : entries) {
        auto b = button(e.button);
        ASSERT_TRUE(b) << e.button;
        tap(*b);
        settle();
        expected.push_back(e.event);
        EXPECT_EQ(names(sink), expected) << e.button;
    }
    // Having been tapped through all five entries, the page must still be visible and have nothing
    // presented over it.
    EXPECT_FALSE(screen->view()->isHidden());
    EXPECT_FALSE(screen->presentedViewController());
    // The loop compares against the constants themselves and would not notice a change to their
    // text; these two lines pin the spelling.
    EXPECT_EQ(std::string(kZYRMyAircraftUserManualEvent), "UserCenter_ZYRMyAircraftViewController_userManualButtonAction");
    EXPECT_EQ(std::string(kZYRMyAircraftFirmwareUpdateEvent), "FPV_ZYRMyAircraftDetailView_firmwareUpdateAction");
}

TEST_F(MyAircraftScreenTest, TheFirmwareButtonTellsADelegateAndOnlyLogsWithoutOne) {
    // Stores the address of each view that calls it, so the test can check who called as well as
    // how often.
    struct Delegate : ZYRMyAircraftDetailViewDelegate {
        std::vector<ZYRMyAircraftDetailView*> calls;
        void firmwareUpdateButtonActionInZYRMyAircraftDetailView(ZYRMyAircraftDetailView& v) override {
            calls.push_back(&v);
        }
    };
    open(nullptr);
    auto detail = screen->myAircraftDetailView();
    auto delegate = std::make_shared<Delegate>();
    // Takes the place of the page, which is the panel's delegate once opened.
    detail->setDelegate(delegate);
    analytics::RecordingSink sink;
    detail->firmwareUpdateAction();
    EXPECT_EQ(delegate->calls, std::vector<ZYRMyAircraftDetailView*>{detail.get()});
    detail->setDelegate({});
    detail->firmwareUpdateAction();
    // Two actions give two events, but the delegate's list stays at the one call made before it
    // was removed.
    EXPECT_EQ(names(sink), (std::vector<std::string>{kZYRMyAircraftFirmwareUpdateEvent,
                                                     kZYRMyAircraftFirmwareUpdateEvent}));
    EXPECT_EQ(delegate->calls.size(), 1u);
}

TEST_F(MyAircraftScreenTest, BackHidesTheViewWithAHalfSecondPushFromTheLeft) {
    open(nullptr);
    analytics::RecordingSink sink;
    auto back = button("backButton");
    ASSERT_TRUE(back);
    // There is no settle after this tap, because the transition has to be still on the layer when
    // it is looked up below.
    tap(*back);
    EXPECT_EQ(names(sink), std::vector<std::string>{kZYRMyAircraftBackEvent});
    // Hidden as soon as the action has run, not at the end of the push.
    EXPECT_TRUE(screen->view()->isHidden());
    auto transition = std::dynamic_pointer_cast<ui::Transition>(screen->view()->layer()->animationForKey("pushIn"));
    ASSERT_TRUE(transition);
    EXPECT_EQ(transition->type, ui::TransitionType::Push);
    EXPECT_EQ(transition->subtype, ui::TransitionSubtype::FromLeft);
    EXPECT_DOUBLE_EQ(transition->duration, 0.5);
    EXPECT_EQ(transition->timing, ui::TimingFunction::easeInEaseOut());
    // Longer than the push's 0.5 seconds, so the animation must be gone from the layer while the
    // view stays hidden.
    step(0.6);
    EXPECT_FALSE(screen->view()->layer()->animationForKey("pushIn"));
    EXPECT_TRUE(screen->view()->isHidden());
}

TEST_F(MyAircraftScreenTest, TheProductCellsAddModeShowsTheAddIconAlone) {
    // Registered before the layout is loaded, so that the layout can make its content view as this
    // class; the cast below depends on it.
    ZYRProductCell::registerClass();
    const auto loaded = ui::LayoutResource::loadForCell(kZYRProductCellLayout);
    ASSERT_TRUE(loaded) << loaded.error->message;
    auto cell = std::dynamic_pointer_cast<ZYRProductCell>(loaded.contentView());
    ASSERT_TRUE(cell);
    expectFont(cell->productLabel(), "Zyr-Book", 16);
    const auto productViews = [&] {
        return std::vector<std::shared_ptr<ui::View>>{cell->productCell_bgImageView(), cell->productImageView(),
                                                      cell->productLabel(), cell->cloudUpdateIcon()};
    };
    // Checked once up front, since the loop below calls each of these views through its pointer.
    for (const auto& v : productViews()) ASSERT_TRUE(v);
    ASSERT_TRUE(cell->addIconImageView());
    // The middle step shows that leaving add mode brings the product views back, and the last that
    // the mode can be entered again.
    for (const bool add : {true, false, true}) {
        SCOPED_TRACE(add);
        cell->enterAddProductMode(add);
        for (const auto& v : productViews()) EXPECT_EQ(v->isHidden(), add);
        EXPECT_EQ(cell->addIconImageView()->isHidden(), !add);
    }
    // The layout's views sit in the content view.
    EXPECT_EQ(cell->productLabel()->superview(), cell->contentView());
}

}  // namespace my_aircraft_testing
