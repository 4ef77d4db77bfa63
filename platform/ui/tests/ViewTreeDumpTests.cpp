// The view-tree dump: the fields of each kind of view, visibility through
// ancestors, drawing order.

#include <gtest/gtest.h>

#include "fnd/PropertyList.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/TextField.h"
#include "ui/ViewTreeDump.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

using namespace ui;

// Builds small view trees, dumps them with dumpViewTree and checks the resulting value by key and
// child index. A dump is nested: each view is a dictionary whose "children" array holds the dumps
// of its subviews. The tests set properties on the views first and dump afterwards, since the
// result is compared as a snapshot of that moment. Between them they cover the fields by kind of
// view, visibility inherited from ancestors, and the order of siblings.
class ViewTreeDumpTest : public ui::testing::ScreenTest {};

TEST_F(ViewTreeDumpTest, FieldsOfEachKindOfView) {
    auto root = View::make(Rect{10, 20, 300, 200});
    root->setBackgroundColor(Color::rgb(255, 128, 0, 0.5));
    root->setTag(7);
    root->setAccessibilityIdentifier("panel");

    auto label = std::make_shared<Label>(Rect{5, 6, 100, 20});
    label->setText("Hello");
    auto secret = std::make_shared<TextField>(Rect{0, 30, 100, 20});
    secret->setText("hunter2");
    secret->setSecureTextEntry(true);
    auto emptySecret = std::make_shared<TextField>(Rect{0, 60, 100, 20});
    emptySecret->setSecureTextEntry(true);
    auto button = std::make_shared<Button>(Rect{0, 90, 80, 30});
    button->setTitle("Fly");
    button->setSelected(true);
    auto image = std::make_shared<ImageView>(Image::named("kit_alert_icon"));
    // Without the bundled image the check of the "image" field further down would have nothing to
    // compare, so the test stops here.
    ASSERT_TRUE(image->image());
    // The order of this list gives the child indexes 0 to 4 used below, as none of the views
    // changes its z position.
    for (auto& v : std::vector<std::shared_ptr<View>>{label, secret, emptySecret, button, image}) root->addSubview(v);
    showView(root);

    fnd::Value d = dumpViewTree(*root);
    EXPECT_EQ(d["class"].string(), "View");
    EXPECT_EQ(fnd::json::serialize(d["frame"]), "[10.0,20.0,300.0,200.0]");
    // Red, green, blue, then alpha, two hex digits each: 255 is FF, 128 is 80, 0 is 00, and alpha
    // 0.5 of 255 rounds to 128, again 80.
    EXPECT_EQ(d["background"].string(), "#FF800080");
    EXPECT_EQ(d["tag"].toInt(), 7);
    EXPECT_EQ(d["id"].string(), "panel");
    EXPECT_FALSE(d["hidden"].toBool());
    EXPECT_TRUE(d["visible"].toBool());
    EXPECT_DOUBLE_EQ(d["alpha"].toDouble(), 1.0);

    const fnd::Value& c = d["children"];
    ASSERT_EQ(c.array().size(), 5u);
    EXPECT_EQ(c[0]["class"].string(), label->className());
    EXPECT_EQ(c[0]["text"].string(), "Hello");
    // The label's own origin 5, 6 is added to the root's 10, 20, giving 15, 26; the size is
    // unchanged.
    EXPECT_EQ(fnd::json::serialize(c[0]["frame"]), "[15.0,26.0,100.0,20.0]");  // window points
    // Four bullets stand for a text of seven characters, so the dump gives away neither the text
    // nor its length.
    EXPECT_EQ(c[1]["text"].string(), "\u2022\u2022\u2022\u2022");
    // An empty secure field gets no bullets, so a dump still tells a filled field from an empty
    // one.
    EXPECT_EQ(c[2]["text"].string(), "");
    EXPECT_EQ(c[3]["title"].string(), "Fly");
    EXPECT_TRUE(c[3]["selected"].toBool());
    // A button reports its caption under "title"; keys that do not apply to a view, or were never
    // set on it, are left out instead of being written empty.
    EXPECT_FALSE(c[3].dictionary().contains("text"));
    EXPECT_EQ(c[4]["image"].string(), "kit_alert_icon");
    EXPECT_FALSE(c[0].dictionary().contains("selected"));
    EXPECT_FALSE(c[0].dictionary().contains("id"));
    EXPECT_FALSE(c[0].dictionary().contains("background"));
    // The whole dump is JSON.
    EXPECT_TRUE(fnd::json::parse(fnd::json::serialize(d)).has_value());
}

TEST_F(ViewTreeDumpTest, VisibilityFollowsHiddenAlphaAndAncestors) {
    auto root = View::make(Rect{0, 0, 300, 200});
    auto hiddenParent = View::make(Rect{0, 0, 100, 100});
    hiddenParent->setHidden(true);
    auto child = View::make(Rect{0, 0, 10, 10});
    hiddenParent->addSubview(child);
    auto faint = View::make(Rect{0, 0, 10, 10});
    faint->setAlpha(0.005);
    auto faintChild = View::make(Rect{0, 0, 5, 5});
    faint->addSubview(faintChild);
    auto dim = View::make(Rect{0, 0, 10, 10});
    // This alpha and the 0.005 above lie on either side of the limit below which a view counts as
    // invisible.
    dim->setAlpha(0.02);
    for (auto& v : {hiddenParent, faint, dim}) root->addSubview(v);
    showView(root);

    fnd::Value d = dumpViewTree(*root);
    const fnd::Value& c = d["children"];
    EXPECT_TRUE(c[0]["hidden"].toBool());
    EXPECT_FALSE(c[0]["visible"].toBool());
    // "hidden" is the view's own flag, while "visible" takes in its ancestors: the child was never
    // hidden itself but cannot be seen.
    EXPECT_FALSE(c[0]["children"][0]["hidden"].toBool());
    EXPECT_FALSE(c[0]["children"][0]["visible"].toBool());
    EXPECT_FALSE(c[1]["visible"].toBool());
    EXPECT_DOUBLE_EQ(c[1]["alpha"].toDouble(), 0.005);
    // The child's own alpha was left alone; it is the parent's 0.005 that makes it invisible.
    EXPECT_FALSE(c[1]["children"][0]["visible"].toBool());
    EXPECT_TRUE(c[2]["visible"].toBool());
    // A subtree dumped on its own still knows its hidden ancestor.
    EXPECT_FALSE(dumpViewTree(*child)["visible"].toBool());
}

TEST_F(ViewTreeDumpTest, ChildrenInDrawingOrder) {
    auto root = View::make(Rect{0, 0, 300, 200});
    auto a = View::make(Rect{0, 0, 1, 1});
    auto b = View::make(Rect{0, 0, 1, 1});
    auto c = View::make(Rect{0, 0, 1, 1});
    a->setTag(1), b->setTag(2), c->setTag(3);
    a->layer()->setZPosition(5);  // drawn last though added first
    for (auto& v : {a, b, c}) root->addSubview(v);
    // This tree is never shown, so the dump has to work without a window too.
    fnd::Value d = dumpViewTree(*root);
    // With z position 5, a moves behind its siblings in the list, while b and c keep the order
    // they were added in: tags 2, 3, 1.
    EXPECT_EQ(d["children"][0]["tag"].toInt(), 2);
    EXPECT_EQ(d["children"][1]["tag"].toInt(), 3);
    EXPECT_EQ(d["children"][2]["tag"].toInt(), 1);
}

}  // namespace
