// The pilot and home markers' content views from their layouts: the pilot's
// arrow turns without accumulating and its dot tells validity; the home
// marker's two animations on the manual clock, each ignored while one runs.

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "map/ZYRAircraftAnnotationView.h"
#include "map/ZYRFlightRecordHomeAnnotationView.h"
#include "map/ZYRFlightRecordHomeView.h"
#include "map/ZYRUserAnnotationView.h"
#include "map/ZYRUserLocationView.h"
#include "ui/Image.h"
#include "ui/testing/ScreenTest.h"

namespace {

class MarkerViewsTest : public ui::testing::ScreenTest {};

// The angle is read back from the matrix itself: atan2 of b and a gives signed degrees between
// -180 and 180, so a turn of 270 would read as -90.
double markerTurnOf(const std::shared_ptr<ui::View>& v) {
    const auto t = v->layer()->affineTransform();
    return std::atan2(t.b, t.a) * 180 / std::numbers::pi;
}

TEST_F(MarkerViewsTest, ThePilotsArrowTurnsByHeadingAndItsDotTellsValidity) {
    auto pilot = ZYRView::create<ZYRUserLocationView>();
    ASSERT_NE(pilot, nullptr) << ZYRView::lastLayoutError();
    ASSERT_NE(pilot->view(), nullptr);
    ASSERT_NE(pilot->directionView(), nullptr);
    ASSERT_NE(pilot->directionImageView(), nullptr);
    ASSERT_NE(pilot->locationImageView(), nullptr);

    // The same heading is given twice on purpose. A view that added each rotation to its current
    // transform would stand at 90 after the second call.
    pilot->directionViewRotateWithAngle(45);
    pilot->directionViewRotateWithAngle(45);
    EXPECT_NEAR(markerTurnOf(pilot->directionView()), 45, 1e-4) << "not 90";
    // Radians set an absolute angle too: coming from 45, the arrow must stand at -90 and not at
    // -45. The angle passes through a float, hence the tolerance.
    pilot->directionViewRotateWithRads(static_cast<float>(-std::numbers::pi / 2));
    EXPECT_NEAR(markerTurnOf(pilot->directionView()), -90, 1e-4);
    EXPECT_TRUE(pilot->locationImageView()->transform().isIdentity()) << "the dot never turns";

    const auto normal = pilot->locationImageView()->image();
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal, ui::Image::named(kZYRUserAnnotationImage));
    pilot->setValidate(false);
    EXPECT_EQ(pilot->locationImageView()->image(), ui::Image::named(kZYRUserAnnotationImageInvalid));
    // Without this check the comparison above would also pass if both sides were null because the
    // image could not be found.
    EXPECT_NE(pilot->locationImageView()->image(), nullptr) << "the image exists";
    pilot->setValidate(true);
    EXPECT_EQ(pilot->locationImageView()->image(), normal);
}

TEST_F(MarkerViewsTest, TheHomeMarkerDropsAndFallsOnceAtATime) {
    auto home = ZYRView::create<ZYRFlightRecordHomeView>();
    ASSERT_NE(home, nullptr) << ZYRView::lastLayoutError();
    showView(home);
    ASSERT_NE(home->homeImageView(), nullptr);
    ASSERT_NE(home->shadowView(), nullptr);
    // The resting positions are read before any animation runs; every offset below is measured
    // from them.
    const ui::Point image = home->homeImageView()->layer()->position();
    const ui::Point shadow = home->shadowView()->layer()->position();
    // Ticks the animator first, so that the presentation layer reflects the manual clock's current
    // time, and then reads where the view appears rather than its model position.
    auto shown = [](const std::shared_ptr<ui::ImageView>& v) {
        ui::Animator::tick();
        return v->layer()->presentation().position;
    };

    struct Case {
        const char* name;
        void (ZYRFlightRecordHomeView::*run)();
        double rise, shift, duration;
    };
    // Both cases run on the same view, so the second can start only because the first has
    // finished. A smaller y is higher up: "drop" starts the image 50 above its place and the
    // shadow 20 to the right and 20 up.
    for (const Case& c : {Case{"drop", &ZYRFlightRecordHomeView::dropAnimate, 50, 20, 0.2},
                          Case{"new", &ZYRFlightRecordHomeView::newAddAnimation, 500, 300, 0.4}}) {
        SCOPED_TRACE(c.name);
        ((*home).*c.run)();
        EXPECT_TRUE(home->isAnimating());
        EXPECT_NEAR(shown(home->homeImageView()).y, image.y - c.rise, 1e-6) << "starts risen";
        EXPECT_NEAR(shown(home->shadowView()).x, shadow.x + c.shift, 1e-6);
        EXPECT_NEAR(shown(home->shadowView()).y, shadow.y - c.shift, 1e-6);
        // The other animation and the same one again change nothing while it runs.
        step(c.duration / 2);
        // Halfway is 0.1 s into "drop" and 0.2 s into "new". The clock stands still during the two
        // calls below, so a restart would show as a jump back to a risen start.
        const double halfway = shown(home->homeImageView()).y;
        home->dropAnimate();
        home->newAddAnimation();
        EXPECT_NEAR(shown(home->homeImageView()).y, halfway, 1e-6);
        EXPECT_LT(halfway, image.y);
        // The extra 0.02 s carries the clock clearly past the end, to 0.22 s for the 0.2 s drop,
        // so the result doesn't hang on rounding at the last instant.
        step(c.duration / 2 + 0.02);
        EXPECT_FALSE(home->isAnimating());
        EXPECT_NEAR(shown(home->homeImageView()).y, image.y, 1e-6) << "back in place";
        EXPECT_NEAR(shown(home->shadowView()).x, shadow.x, 1e-6);
        EXPECT_EQ(home->homeImageView()->layer()->position().y, image.y) << "the model never moved";
    }
}

TEST_F(MarkerViewsTest, AnnotationViewsTakeTheirContentsSizeAndKeepTheirOrigin) {
    auto annotation = std::make_shared<geo::MapAnnotation>(geo::Coordinate{22.5, 114});
    // A failed ASSERT returns from this lambda alone, so the test goes on to the next annotation
    // view.
    auto check = [](geo::MapAnnotationView& host, const std::shared_ptr<ui::View>& content) {
        ASSERT_NE(content, nullptr) << ZYRView::lastLayoutError();
        EXPECT_EQ(host.frame().size, content->frame().size);
        EXPECT_EQ(content->frame().origin, (ui::Point{0, 0}));
        ASSERT_EQ(host.subviews().size(), 1u);
        EXPECT_EQ(host.subviews()[0], content);
    };
    ZYRAircraftAnnotationView aircraft(annotation, "ZYRAircraftAnnotationView");
    check(aircraft, aircraft.aircraftView());
    ZYRUserAnnotationView pilot(annotation, "ZYRUserAnnotationView");
    check(pilot, pilot.userLocationView());
    EXPECT_FALSE(pilot.isDraggable());
    ZYRFlightRecordHomeAnnotationView home(annotation, "ZYRHomeAnnotation");
    check(home, home.flightRecordHomeView());
    // The raised z position is expected on the content's layer, not on the annotation view that
    // hosts it.
    EXPECT_EQ(home.flightRecordHomeView()->layer()->zPosition(), 100.0);
}

}  // namespace
