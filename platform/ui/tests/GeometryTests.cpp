/*
 * Checks rectangles, transforms, paths and screen sizes as plain values, then hit testing and
 * subview order on views in a real window. The first group needs no fixture; the second uses
 * ScreenTest for its window. Coordinates run downwards in y throughout, so a positive angle turns
 * clockwise on screen. Expected points are worked out by hand from small numbers, with a tolerance
 * where trigonometry or an inverse is involved. The screen test changes the shared main screen, so
 * it has to configure it again before it ends.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ui/Geometry.h"
#include "ui/Path.h"
#include "ui/Screen.h"
#include "ui/testing/ScreenTest.h"
#include "ui/View.h"
#include "ui/Window.h"

using namespace ui;

namespace {

// The tolerance applies to each axis by itself, not to the distance. A failure is reported at
// these lines, not at the caller's.
void expectNear(Point a, Point b, double eps = 1e-6) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

TEST(Geometry, RectOperations) {
    Rect a{0, 0, 10, 10}, b{5, 5, 10, 10}, c{20, 20, 1, 1};
    EXPECT_EQ(a.intersection(b), Rect(5, 5, 5, 5));
    EXPECT_TRUE(a.intersection(c).isNull());
    // The union also covers the gap between the two: c ends at 20 + 1 = 21 on both axes.
    EXPECT_EQ(a.united(c), Rect(0, 0, 21, 21));
    // The top left edges belong to the rectangle and the far edges do not, so two rectangles side
    // by side never both claim a point on their common edge.
    EXPECT_TRUE(a.contains(Point{0, 0}));
    EXPECT_FALSE(a.contains(Point{10, 5}));  // right edge is outside
    // Negative lengths reach back from the origin: 10 - 4 = 6 and 10 - 6 = 4 become the new
    // origin.
    EXPECT_EQ(Rect(10, 10, -4, -6).standardized(), Rect(6, 4, 4, 6));
    // Taking 3 from both sides of a width of 4 leaves -2, which gives the null rectangle and not
    // one of negative width.
    EXPECT_TRUE(Rect(0, 0, 4, 4).insetBy(3, 0).isNull());
}

TEST(Geometry, AffineConcatInvert) {
    // The receiver is applied first: (1, 1) scales to (2, 3) and then moves to (12, 23). The other
    // order would give (22, 63).
    auto t = AffineTransform::scale(2, 3).concat(AffineTransform::translation(10, 20));
    expectNear(t.apply(Point{1, 1}), {12, 23});
    expectNear(t.inverted().apply(Point{12, 23}), {1, 1});
    auto r = AffineTransform::rotation(M_PI / 2);
    expectNear(r.apply(Point{1, 0}), {0, 1});  // clockwise on a y-down screen
}

TEST(Geometry, PerspectiveProjectionShrinksFarSide) {
    Transform3D t = Transform3D::rotation(M_PI / 4, 0, 1, 0);
    Transform3D p;
    p.m34 = -1.0 / 500;
    // The rotation must come first, since the perspective term works on the depth that the
    // rotation gives each point.
    Projection pr = Projection::fromTransform(t.concat(p));
    Point left, right;
    // At 45 degrees the points at x = -100 and x = 100 get depths of about 70.7 on opposite sides.
    // Divided by 500 that makes the divisors 0.859 and 1.141, so a y of 100 becomes about 116.5 on
    // one side and 87.6 on the other.
    ASSERT_TRUE(pr.map({-100, 100}, left));
    ASSERT_TRUE(pr.map({100, 100}, right));
    // One side comes nearer (larger), the other goes away (smaller).
    EXPECT_NE(std::abs(left.y), std::abs(right.y));
    Projection inv;
    ASSERT_TRUE(pr.invert(inv));
    Point back;
    ASSERT_TRUE(inv.map(right, back));
    expectNear(back, {100, 100}, 1e-6);
}

TEST(Geometry, PathArcsAndContainment) {
    Path full = Path::arc({50, 50}, 20, 0, 2 * M_PI, true);
    EXPECT_TRUE(full.contains({50, 50}));
    EXPECT_FALSE(full.contains({50, 75}));
    // A quarter clockwise from 0 to pi/2 ends at the bottom on screen.
    Path q = Path::arc({0, 0}, 10, 0, M_PI / 2, true);
    expectNear(q.currentPoint(), {0, 10}, 1e-9);
    // Counter-clockwise the same ends sweep three quarters.
    Path q3 = Path::arc({0, 0}, 10, 0, M_PI / 2, false);
    // Three quarters of the circle is about 47.1 long and one quarter about 15.7, so a sweep the
    // wrong way round falls far outside the tolerance.
    EXPECT_NEAR(q3.length(), 10 * 1.5 * M_PI, 0.2);
    // Rounded rect with only the top corners: bottom-left corner point inside.
    Path rr = Path::roundedRect({0, 0, 100, 50}, RectCorner::TopLeft | RectCorner::TopRight, {10, 10});
    // The corner circle has its centre at (10, 10) and a radius of 10; this point is about 13.4
    // away from it, in the part cut off.
    EXPECT_FALSE(rr.contains({0.5, 0.5}));
    EXPECT_TRUE(rr.contains({0.5, 49.5}));
    // Even-odd versus non-zero on two nested same-direction rects.
    Path two;
    two.addRect({0, 0, 10, 10});
    two.addRect({2, 2, 6, 6});
    // Both rectangles wind the same way, so the point has a winding count of 2: not zero, hence
    // inside, but even, hence outside by the other rule.
    EXPECT_TRUE(two.contains({5, 5}, FillRule::NonZero));
    EXPECT_FALSE(two.contains({5, 5}, FillRule::EvenOdd));
}

TEST(Geometry, ArcToPointIsTangent) {
    Path p;
    p.moveTo({0, 0});
    // The arc touches the line towards (10, 0) at (5, 0) and the line on to (10, 10) at (10, 5),
    // where the path then stands.
    p.addArcToPoint({10, 0}, {10, 10}, 5);
    expectNear(p.currentPoint(), {10, 5}, 1e-6);
}

TEST(Geometry, ScreenTypesByAspect) {
    EXPECT_EQ(Screen::typeForSize({320, 480}), ScreenType::IPhone4);
    EXPECT_EQ(Screen::typeForSize({568, 320}), ScreenType::IPhone5);
    EXPECT_EQ(Screen::typeForSize({667, 375}), ScreenType::IPhone6);
    EXPECT_EQ(Screen::typeForSize({414, 736}), ScreenType::IPhone6Plus);
    EXPECT_EQ(Screen::typeForSize({1024, 768}), ScreenType::IPad);
    // Its ratio of about 1.334 is almost the iPad's 1.333, so a nearly equal shape is not enough
    // to be taken for one.
    EXPECT_EQ(Screen::typeForSize({1024, 1366}), ScreenType::Unknown);
    Screen::main().configure(ScreenType::IPhone6Plus, true);
    EXPECT_EQ(Screen::main().size(), Size(736, 414));
    EXPECT_EQ(Screen::main().scale(), 3);
    // The main screen is shared by the whole process, so the 6 Plus size and scale must not stay
    // behind for later tests.
    Screen::main().configure(ScreenType::IPhone6, true);
}

class HitTest : public ui::testing::ScreenTest {};

TEST_F(HitTest, TransformsAndConversions) {
    auto root = showView(std::make_shared<View>(Rect{100, 50, 200, 100}));
    auto child = std::make_shared<View>(Rect{0, 0, 50, 50});
    root->addSubview(child);
    // The root starts at (100, 50), so this window point is (10, 10) in the root and inside the
    // child.
    EXPECT_EQ(window().hitTest({110, 60}, nullptr), child);
    EXPECT_EQ(window().hitTest({260, 60}, nullptr), root);
    // Scaled about its centre (25,25) by 2: covers -25..75 of the root.
    child->setTransform(AffineTransform::scale(2, 2));
    EXPECT_EQ(window().hitTest({100 + 70, 50 + 70}, nullptr), child);
    // With a transform set, frame() is the box around the transformed view: 50 points doubled
    // about (25, 25).
    EXPECT_EQ(child->frame(), Rect(-25, -25, 100, 100));
    // Rotated by 45 degrees: the corner of the old square is now outside.
    child->setTransform(AffineTransform::rotation(M_PI / 4));
    // The point is about 32.5 from the centre along the diagonal, where the turned square now
    // reaches only 25.
    EXPECT_NE(window().hitTest({100 + 2, 50 + 2}, nullptr), child);
    EXPECT_EQ(window().hitTest({100 + 25, 50 + 25}, nullptr), child);
    // A null view stands for window coordinates: the child's centre (25, 25) plus the root's
    // origin (100, 50) gives (125, 75).
    Point p = child->convertPointTo({25, 25}, nullptr);
    expectNear(p, {125, 75}, 1e-9);
    expectNear(child->convertPointFrom(p, nullptr), {25, 25}, 1e-9);
    // Children outside the bounds are hit only through an override.
    child->setTransform({});
    auto outside = std::make_shared<View>(Rect{300, 0, 20, 20});
    root->addSubview(outside);
    // The point lies inside this view, at x 305 of the root, but the root is only 200 wide and so
    // the search does not go into its children.
    EXPECT_NE(window().hitTest({100 + 305, 55}, nullptr), outside);
    // Hidden and non-interactive views are skipped.
    child->setUserInteractionEnabled(false);
    EXPECT_EQ(window().hitTest({110, 60}, nullptr), root);
    child->setUserInteractionEnabled(true);
    child->setHidden(true);
    EXPECT_EQ(window().hitTest({110, 60}, nullptr), root);
}

TEST_F(HitTest, TreeOperationsKeepLayersInOrder) {
    auto root = showView(std::make_shared<View>(Rect{0, 0, 100, 100}));
    auto a = std::make_shared<View>(), b = std::make_shared<View>(), c = std::make_shared<View>();
    root->addSubview(a);
    root->addSubview(b);
    root->insertSubviewBelow(c, b.get());
    ASSERT_EQ(root->subviews().size(), 3u);
    EXPECT_EQ(root->subviews()[1], c);
    // The layers must follow the order of the views, or what is drawn on top would not be what a
    // touch finds.
    EXPECT_EQ(root->layer()->sublayers()[1], c->layer());
    root->bringSubviewToFront(a.get());
    EXPECT_EQ(root->subviews().back(), a);
    EXPECT_EQ(root->layer()->sublayers().back(), a->layer());
    root->sendSubviewToBack(a.get());
    EXPECT_EQ(root->indexOfSubview(a.get()), 0);
    b->setTag(7);
    EXPECT_EQ(root->viewWithTag(7), b);
    EXPECT_EQ(b->window(), &window());
    b->removeFromSuperview();
    EXPECT_EQ(b->window(), nullptr);
    EXPECT_EQ(root->viewWithTag(7), nullptr);
    // A view cannot become its own ancestor's parent.
    a->addSubview(root);
    // Since a is inside root, accepting root as its child would close a loop, and a walk up the
    // superviews would never end.
    EXPECT_EQ(root->superview() != a, true);
}

}  // namespace
