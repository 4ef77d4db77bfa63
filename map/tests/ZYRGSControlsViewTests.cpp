// The ground station's panels over the map: touches on their empty areas go
// on to the drawing surface or the map, any touch closes the right panel's
// pop-ups, the widget compass acts as its button. The panels are put
// together here as their layouts do: the menus hold the buttons.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "map/ZYRMapView.h"
#include "map/groundstation/ZYRGSControlsView.h"
#include "map/groundstation/ZYRHandPaintedView.h"
#include "map/tests/NoTileProvider.h"
#include "ui/LayoutResource.h"
#include "ui/testing/ScreenTest.h"

namespace {

class GSControlsViewTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        station_ = std::make_shared<ui::View>(ui::Rect{0, 0, 667, 375});
        map_ = std::make_shared<ZYRMapView>(station_->bounds(), std::make_shared<maptest::NoTiles>());
        station_->addSubview(map_);
        paint_ = std::make_shared<ZYRHandPaintedView>(station_->bounds());
        paint_->setHidden(true);
        paint_->setCompletionHanlder([this](ZYRHandPaintedView&, const std::vector<ui::Point>&) { ++strokes_; });
        station_->addSubview(paint_);

        // Left: five buttons in a column menu, the locate pop-up beside it.
        left_ = std::make_shared<ZYRGSControlsViewLeft>(ui::Rect{0, 40, 200, 300});
        auto menu = add(*left_, "leftMenuView", std::make_shared<ui::View>(ui::Rect{10, 10, 50, 280}));
        int y = 0;
        for (const char* name : {"locateButton", "addPointsButton", "goHomeButton", "landButton", "moreButton"}) {
            add(*left_, name, std::make_shared<ZYRButton>(ui::Rect{0, double(y), 50, 40}), menu);
            y += 60;
        }
        auto locate = add(*left_, "locateMenuView", std::make_shared<ui::View>(ui::Rect{70, 10, 100, 50}));
        add(*left_, "locatePlaneButton", std::make_shared<ZYRButton>(ui::Rect{0, 0, 50, 50}), locate);
        add(*left_, "locateHomeButton", std::make_shared<ZYRButton>(ui::Rect{50, 0, 50, 50}), locate);
        locate->setHidden(true);
        station_->addSubview(left_);

        // Right: the top menu and the two pop-ups below it.
        right_ = std::make_shared<ZYRGSControlsViewRight>(ui::Rect{467, 0, 200, 375});
        auto top = add(*right_, "topMenuView", std::make_shared<ui::View>(ui::Rect{140, 10, 50, 200}));
        add(*right_, "mapTypeSelectionButton", std::make_shared<ZYRButton>(ui::Rect{0, 0, 50, 40}), top);
        add(*right_, "locationSelectionButton", std::make_shared<ZYRButton>(ui::Rect{0, 60, 50, 40}), top);
        auto types = add(*right_, "mapTypeSelectionView", std::make_shared<ui::View>(ui::Rect{10, 10, 120, 40}));
        add(*right_, "standardMapTypeButton", std::make_shared<ZYRButton>(ui::Rect{0, 0, 40, 40}), types);
        add(*right_, "satelliteMapTypeButton", std::make_shared<ZYRButton>(ui::Rect{40, 0, 40, 40}), types);
        add(*right_, "hybirdMapTypeButton", std::make_shared<ZYRButton>(ui::Rect{80, 0, 40, 40}), types);
        auto places = add(*right_, "locationSelectionView", std::make_shared<ui::View>(ui::Rect{10, 70, 120, 40}));
        add(*right_, "homePositionButton", std::make_shared<ZYRButton>(ui::Rect{0, 0, 60, 40}), places);
        add(*right_, "aircraftPositionButton", std::make_shared<ZYRButton>(ui::Rect{60, 0, 60, 40}), places);
        types->setHidden(true);
        places->setHidden(true);
        station_->addSubview(right_);

        showView(station_);
        layout();
        origin_ = frameInWindow(*station_).origin;
    }

    // Puts `view` into `parent` (the panel when none) and connects the panel's outlet.
    template <class Panel, class V>
    std::shared_ptr<V> add(Panel& panel, const std::string& outlet, std::shared_ptr<V> view,
                           const std::shared_ptr<ui::View>& parent = nullptr) {
        (parent ? *parent : static_cast<ui::View&>(panel)).addSubview(view);
        ui::OutletRegistry r;
        panel.registerOutlets(r);
        EXPECT_TRUE(r.connect(outlet, view)) << outlet;
        return view;
    }

    // A point of the station view in the window.
    ui::Point at(double x, double y) const { return {origin_.x + x, origin_.y + y}; }
    // What a touch at the station point lands on.
    std::shared_ptr<ui::View> landsOn(double x, double y) { return station_->hitTest({x, y}, nullptr); }
    bool inMap(const std::shared_ptr<ui::View>& v) const { return v && v->isDescendantOf(map_.get()); }

    std::shared_ptr<ui::View> station_;
    std::shared_ptr<ZYRMapView> map_;
    std::shared_ptr<ZYRHandPaintedView> paint_;
    std::shared_ptr<ZYRGSControlsViewLeft> left_;
    std::shared_ptr<ZYRGSControlsViewRight> right_;
    ui::Point origin_;
    int strokes_ = 0;
};

TEST_F(GSControlsViewTest, LeftPanelTakesOnlyItsButtonsAndTheShownLocateMenu) {
    // Station points: the buttons sit at x 10..60, y 50..90, 110..150, … (panel at y 40).
    EXPECT_EQ(landsOn(30, 60), left_->locateButton());
    EXPECT_EQ(landsOn(30, 300), left_->moreButton());
    EXPECT_TRUE(inMap(landsOn(30, 100))) << "between two buttons";
    EXPECT_TRUE(inMap(landsOn(150, 200))) << "the panel's empty area";
    // Where the hidden locate menu would be.
    EXPECT_TRUE(inMap(landsOn(100, 70)));
    left_->locateMenuView()->setHidden(false);
    EXPECT_EQ(landsOn(100, 70), left_->locatePlaneButton());
    EXPECT_EQ(landsOn(150, 70), left_->locateHomeButton());
    // With the drawing surface shown, the empty area reaches it instead.
    paint_->setHidden(false);
    EXPECT_EQ(landsOn(30, 100), paint_);
    EXPECT_EQ(landsOn(30, 60), left_->locateButton());
}

TEST_F(GSControlsViewTest, StrokeStartedOnAPanelsEmptyAreaIsDrawn) {
    paint_->setHidden(false);
    drag(at(150, 100), at(300, 200));
    EXPECT_EQ(strokes_, 1);
    paint_->clear();
    // Over the right panel's empty area (x 467..607) as well.
    drag(at(500, 300), at(400, 250));
    EXPECT_EQ(strokes_, 2);
}

TEST_F(GSControlsViewTest, AnyTouchClosesThePopUpsAndStillWorks) {
    auto types = right_->mapTypeSelectionView();
    auto places = right_->locationSelectionView();
    EXPECT_TRUE(inMap(landsOn(500, 30))) << "where the closed pop-up would be";
    EXPECT_EQ(landsOn(620, 30), right_->mapTypeSelectionButton());

    // A touch far away on the map closes both.
    types->setHidden(false);
    places->setHidden(false);
    tap(at(300, 300));
    settle();
    EXPECT_TRUE(types->isHidden());
    EXPECT_TRUE(places->isHidden());

    // A touch on a pop-up button closes the pop-up and presses the button.
    int satellite = 0;
    right_->satelliteMapTypeButton()->addTarget(this, "satellite", [&](ui::Control&, const ui::Event*) {
        ++satellite;
    }, ui::ControlEventTouchUpInside);
    ::setHidden(*types, false, ZYRPopTransitionFade);  // as its button opens it
    settle();
    tap(at(467 + 10 + 60, 30));
    settle();
    EXPECT_EQ(satellite, 1);
    EXPECT_TRUE(types->isHidden());
}

TEST_F(GSControlsViewTest, WidgetCompassActsAsItsButton) {
    auto compass = std::make_shared<ZYRGSWidgetCompassView>(ui::Rect{20, 20, 80, 80});
    auto button = add(*compass, "compassButton", std::make_shared<ZYRButton>(ui::Rect{20, 20, 40, 40}));
    station_->addSubview(compass);
    EXPECT_EQ(landsOn(25, 25), button) << "the margin";
    EXPECT_EQ(landsOn(60, 60), button);
    EXPECT_TRUE(inMap(landsOn(110, 110)));
}

TEST_F(GSControlsViewTest, BottomBarTitlesItsOKButton) {
    auto bar = std::make_shared<ZYRGSControlsViewBottom>(ui::Rect{0, 300, 667, 75});
    auto ok = add(*bar, "OKButton", std::make_shared<ZYRButton>(ui::Rect{600, 10, 60, 40}));
    bar->awakeFromNib();
    EXPECT_EQ(ok->titleForState(ui::ControlStateNormal).value_or(""), "OK");
}

}  // namespace
