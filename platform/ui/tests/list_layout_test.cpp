// Layout resources: the screen-size variants and their fall-backs, the pad
// scale, the clear failure, outlets and actions wired through the owner's
// registry, properties from each class's table.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "ui/Button.h"
#include "ui/ClassRegistry.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"
#include "ui/LayoutProperties.h"
#include "ui/LayoutResource.h"
#include "ui/Strings.h"
#include "ui/TableViewCell.h"
#include "ui/testing/ScreenTest.h"

namespace {

using namespace ui;

// A view in the manner of the kit's base view: it loads its own layout.
class PanelView : public View, public LayoutOwner {
public:
    // The outlets are weak: the view tree owns the label and buttons, and these pointers expire
    // with it, so a user has to lock and check them.
    std::weak_ptr<Label> title;
    std::weak_ptr<Button> okButton;
    std::vector<std::weak_ptr<Button>> buttons;
    int pressed = 0;
    // Ties the names used in a layout to members of this object. The registry writes through to
    // those members, so the object must stay alive while a layout is loaded with it.
    void registerOutlets(OutletRegistry& r) override {
        r.outlet("title", title);
        r.outlet("okButton", okButton);
        r.outletCollection("buttons", buttons);
        // The layout knows the action just by this name; the lambda holds a bare "this", so it
        // depends on the panel still being there when the event fires.
        r.action("okPressed", [this](Control&, const Event*) { ++pressed; });
    }
};

// Gives a test an empty directory as the one place where layouts are searched, plus helpers that
// write a marked layout and tell which one was loaded.
class LayoutTest : public ui::testing::ScreenTest {
protected:
    fnd::testing::TempDir dir;
    void SetUp() override {
        ui::testing::ScreenTest::SetUp();
        // Follows the base set-up and narrows the search to the temporary directory, so a test
        // finds just the layouts it has written itself.
        LayoutResource::setSearchPaths({dir.path()});
    }
    void TearDown() override {
        // Search paths and the screen type override are static and outlive the test; left in place
        // they would leak into the next one. The base class is torn down last, in reverse of the
        // set-up.
        LayoutResource::setSearchPaths({});
        LayoutResource::setScreenTypeOverride(std::nullopt);
        ui::testing::ScreenTest::TearDown();
    }
    // Writes a layout with a single view whose accessibility identifier is the tag, so the loaded
    // view names its source. The tag goes into the JSON unescaped and must hold no quotes or
    // backslashes.
    void write(const std::string& name, const std::string& tag) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and can be loaded on the next line.
        std::ofstream(dir.path() + "/" + name + ".json")
            << R"({"format": 1, "objects": [{"class": "View", "frame": [0, 0, 10, 10], "accessibilityIdentifier": ")" << tag
            << R"("}]})";
    }
    // Returns the tag of the variant that was found or, on failure, the error text, so a failed
    // comparison prints the reason.
    std::string loadedView(const std::string& cls, ScreenType type) {
        auto r = LayoutResource::loadForView(cls, nullptr, type);
        return r ? r.contentView()->accessibilityIdentifier() : "error: " + r.error->message;
    }
    std::string loadedCell(const std::string& cls, ScreenType type) {
        auto r = LayoutResource::loadForCell(cls, nullptr, type);
        return r ? r.contentView()->accessibilityIdentifier() : "error: " + r.error->message;
    }
};

TEST_F(LayoutTest, VariantSuffixesPerScreenType) {
    // An unknown screen has no suffix of its own and shares the "_iPhone5" one.
    EXPECT_EQ(LayoutResource::variantName("ZYRAlert", ScreenType::Unknown), "ZYRAlert_iPhone5");
    EXPECT_EQ(LayoutResource::variantName("ZYRAlert", ScreenType::IPhone4), "ZYRAlert_iPhone4");
    EXPECT_EQ(LayoutResource::variantName("ZYRAlert", ScreenType::IPhone5), "ZYRAlert_iPhone5");
    EXPECT_EQ(LayoutResource::variantName("ZYRAlert", ScreenType::IPhone6), "ZYRAlert_iPhone6");
    EXPECT_EQ(LayoutResource::variantName("ZYRAlert", ScreenType::IPhone6Plus), "ZYRAlert_iPhone6+");
    EXPECT_EQ(LayoutResource::variantName("ZYRAlert", ScreenType::IPad), "ZYRAlert_iPad");
    // The screen's own type by default (the test screen is 667 x 375).
    EXPECT_EQ(LayoutResource::currentScreenType(), ScreenType::IPhone6);
    // The current type is looked up when asked for, so a change of screen shows at once.
    setScreenType(ScreenType::IPad);
    EXPECT_EQ(LayoutResource::currentScreenType(), ScreenType::IPad);
}

TEST_F(LayoutTest, ViewsAndCellsFallBackInTheirOwnOrders) {
    write("Panel", "plain");
    write("Panel_iPhone5", "iPhone5");
    write("Panel_iPhone6", "iPhone6");
    // The screen's own variant first.
    EXPECT_EQ(loadedView("Panel", ScreenType::IPhone6), "iPhone6");
    // With the exact variant present, views and cells agree; their orders part only when it is
    // missing.
    EXPECT_EQ(loadedCell("Panel", ScreenType::IPhone6), "iPhone6");
    // On a pad with only the plain and the "_iPhone5" variants: a view takes
    // the plain one, a cell registered by name the "_iPhone5" one.
    EXPECT_EQ(loadedView("Panel", ScreenType::IPad), "plain");
    EXPECT_EQ(loadedCell("Panel", ScreenType::IPad), "iPhone5");
    // An unknown screen uses "_iPhone5".
    EXPECT_EQ(loadedView("Panel", ScreenType::Unknown), "iPhone5");
    write("OnlyFive_iPhone5", "five");
    // Neither a "_iPhone6+" nor a plain file exists for this name, so the view ends at "_iPhone5".
    EXPECT_EQ(loadedView("OnlyFive", ScreenType::IPhone6Plus), "five");
    write("OnlyPlain", "plain");
    // The cell order does reach the plain name, but after the screen's own variant and "_iPhone5"
    // have both failed.
    EXPECT_EQ(loadedCell("OnlyPlain", ScreenType::IPhone4), "plain");
}

TEST_F(LayoutTest, MissingLayoutFailsNamingTheClassAndTheVariantsTried) {
    auto r = LayoutResource::loadForView("ZYRMissingPanel", nullptr, ScreenType::IPhone6Plus);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error->code, LayoutResource::kErrorMissing);
    const std::string& m = r.error->message;
    // The message has to carry the class and the names that were tried, so that whoever reads it
    // knows which file to add.
    for (const char* part : {"ZYRMissingPanel", "ZYRMissingPanel_iPhone6+", "ZYRMissingPanel_iPhone5"})
        EXPECT_NE(m.find(part), std::string::npos) << m;
    EXPECT_TRUE(r.topLevelObjects.empty());
    // An empty class name is an ordinary failure with a result to test, not a crash.
    auto c = LayoutResource::loadForCell("", nullptr, ScreenType::IPhone5);
    EXPECT_FALSE(c);
}

TEST_F(LayoutTest, DamagedOrWrongLayoutsGiveErrorsNotCrashes) {
    struct Case { const char* json; const char* expect; };
    // The rows break one thing at a time and name a fragment the message must contain, from
    // unreadable JSON through unknown classes and misspelt properties to an action on a view that
    // is not a control.
    for (Case c : {Case{"{\"objects\": [", "not valid JSON"},
                   Case{R"({"objects": []})", "no top-level objects"},
                   Case{R"({"objects": [{"class": "NoSuchView"}]})", "unknown class 'NoSuchView'"},
                   Case{R"({"objects": [{"class": "Label", "properties": {"txet": "x"}}]})", "'txet'"},
                   Case{R"({"objects": [{"class": "Label", "frame": [1, 2]}]})", "frame"},
                   Case{R"({"objects": [{"class": "View", "backgroundColor": "#zz"}]})", "not a colour"},
                   Case{R"({"format": 2, "objects": [{"class": "View"}]})", "format"},
                   Case{R"({"objects": [{"class": "View", "outlet": "nothing"}]})", "outlet 'nothing'"},
                   Case{R"({"objects": [{"class": "View", "actions": [{"event": "touchUpInside", "action": "a"}]}]})",
                        "not a control"}}) {
        // The second argument is just a name for the layout; the last check wants it in the
        // message, so an error can be traced to its source.
        auto r = LayoutResource::loadFromString(c.json, "Broken");
        ASSERT_FALSE(r) << c.json;
        EXPECT_NE(r.error->message.find(c.expect), std::string::npos) << r.error->message;
        EXPECT_NE(r.error->message.find("Broken"), std::string::npos);
    }
}

TEST_F(LayoutTest, OutletsActionsAndPropertiesAreWiredToTheOwner) {
    // The file carries the "_iPhone6" suffix because the load below asks for that screen type.
    std::ofstream(dir.path() + "/PanelView_iPhone6.json") << R"({
      "objects": [{
        "class": "View", "frame": [0, 0, 300, 200], "backgroundColor": [0, 216, 255, 0.5],
        "autoresizingMask": ["flexibleWidth", "flexibleHeight"],
        "subviews": [
          {"class": "Label", "frame": [10, 10, 280, 30], "outlet": "title",
           "properties": {"textKey": "Cancel", "font": {"name": "AvantGardeCE-Demi", "size": 15},
                          "textColor": "white", "textAlignment": "center", "numberOfLines": 2}},
          {"class": "Button", "frame": [10, 150, 130, 40], "outlet": "okButton", "outletCollection": "buttons", "tag": 11,
           "titles": {"normal": "OK", "highlighted": "OK!"}, "titleColors": {"normal": "#FFFFFF", "disabled": "#808080"},
           "actions": [{"event": "touchUpInside", "action": "okPressed"}]},
          {"class": "UIButton", "frame": [160, 150, 130, 40], "outletCollection": "buttons", "tag": 12,
           "title": "Later", "contentEdgeInsets": [1, 2, 3, 4]}
        ]}]})";
    auto owner = std::make_shared<PanelView>();
    // Order matters: the registry is made for the owner, the owner fills in its names, and then
    // the layout is loaded against them. A load before registerOutlets would find no outlet called
    // "title".
    OutletRegistry reg(owner.get(), "PanelView");
    owner->registerOutlets(reg);
    auto r = LayoutResource::loadForView("PanelView", &reg, ScreenType::IPhone6);
    ASSERT_TRUE(r) << r.error->message;
    EXPECT_EQ(r.resourceName, "PanelView_iPhone6");
    auto content = r.contentView();
    // Puts the loaded tree under the owner, which then keeps it alive; the owner's own pointers to
    // its parts are weak.
    owner->addSubview(content);
    EXPECT_EQ(content->autoresizingMask(), unsigned(FlexibleWidth | FlexibleHeight));
    // In the layout's array red, green and blue run from 0 to 255 while alpha runs from 0 to 1, so
    // 216 becomes 216 / 255 and 0.5 stays as it is.
    EXPECT_EQ(content->backgroundColor(), Color(0, 216 / 255.0, 1, 0.5));
    auto title = owner->title.lock();
    ASSERT_TRUE(title);
    // "textKey" is looked up in the localized strings, so the label shows the translation and not
    // the key itself.
    EXPECT_EQ(title->text(), localizedString("Cancel"));
    EXPECT_EQ(title->font().pointSize(), 15);
    EXPECT_EQ(title->textAlignment(), TextAlignment::Center);
    EXPECT_EQ(title->numberOfLines(), 2);
    auto ok = owner->okButton.lock();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->tag(), 11);
    EXPECT_EQ(ok->titleForState(ControlStateHighlighted).value_or(""), "OK!");
    EXPECT_EQ(ok->titleColorForState(ControlStateDisabled), Color::hex(0x808080));
    // The collection fills in document order: the button tagged 11 comes first, then the one
    // tagged 12. One button may be both a single outlet and a member of a collection, and
    // "UIButton" is accepted as a class name beside "Button".
    ASSERT_EQ(owner->buttons.size(), 2u);
    EXPECT_EQ(owner->buttons[1].lock()->contentEdgeInsets(), (EdgeInsets{1, 2, 3, 4}));
    // The owner's action runs on the event, identified by owner and name.
    ok->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(owner->pressed, 1);
    EXPECT_TRUE(ok->hasTarget(owner.get(), "okPressed", ControlEventTouchUpInside));
}

TEST_F(LayoutTest, WrongOutletTypeAndMissingOwnerOutletAreReported) {
    auto owner = std::make_shared<PanelView>();
    OutletRegistry reg(owner.get(), "PanelView");
    owner->registerOutlets(reg);
    // The name exists but its slot holds a label, so a button is refused by type.
    auto r = LayoutResource::loadFromString(R"({"objects": [{"class": "Button", "outlet": "title"}]})", "P", &reg);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error->message.find("outlet 'title' of PanelView does not take a Button"), std::string::npos)
        << r.error->message;
    r = LayoutResource::loadFromString(R"({"objects": [{"class": "Label", "outlet": "subtitle"}]})", "P", &reg);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error->message.find("'subtitle' is not an outlet of PanelView"), std::string::npos);
    // A single outlet cannot be filled as a collection, even with a view of the right class.
    r = LayoutResource::loadFromString(R"({"objects": [{"class": "Label", "outletCollection": "title"}]})", "P", &reg);
    ASSERT_FALSE(r);
}

// A cell whose outlets are its own (no owner): the first top-level object.
class NamedCell : public TableViewCell {
public:
    // Filled from the cell's own registerOutlets, since the layout is loaded without a registry
    // from outside.
    std::weak_ptr<Label> name;
    bool awoke = false;
    int decoded = 0;
    void registerOutlets(OutletRegistry& r) override { r.outlet("name", name); }
    // Becomes true just if the label is already connected when the hook runs, so the flag tests
    // the order of wiring and waking, not merely that the hook was called.
    void awakeFromLayout() override { awoke = name.lock() != nullptr; }
    // A counter rather than a flag, so a second call would be noticed.
    void didDecodeFromLayout() override { ++decoded; }
    // True tells the loader that the key was consumed; false leaves the key to be handled or
    // refused elsewhere.
    bool applyLayoutProperty(const std::string& key, const fnd::Value& v) override {
        // "kind" has no field of its own here: it lands in the tag, which is where the test looks
        // for the 4.
        if (key == "kind") { setTag(int(v.toInt())); return true; }
        return false;
    }
};

TEST_F(LayoutTest, RegisteredClassesGetTheirOwnOutletsPropertiesAndHooks) {
    // The name has to be in the registry before the load; a class it does not know makes a layout
    // fail.
    ClassRegistry::shared().registerClass<NamedCell>("NamedCell");
    auto r = LayoutResource::loadFromString(R"({"objects": [{"class": "NamedCell", "kind": 4,
        "subviews": [{"class": "Label", "outlet": "name", "text": "Ann"}]}]})", "NamedCell");
    ASSERT_TRUE(r) << r.error->message;
    auto cell = std::dynamic_pointer_cast<NamedCell>(r.contentView());
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->awoke);
    EXPECT_EQ(cell->decoded, 1);
    EXPECT_EQ(cell->tag(), 4);
    EXPECT_EQ(cell->name.lock()->text(), "Ann");
    // A null factory removes the name. The registry is shared by the whole process, so the entry
    // would otherwise stay for later tests.
    ClassRegistry::shared().registerClass("NamedCell", nullptr);
    EXPECT_FALSE(ClassRegistry::shared().contains("NamedCell"));
}

TEST_F(LayoutTest, ConstraintsBetweenNamedViews) {
    // The constraint on the root refers to its child by id, although the child is listed further
    // down, so names must be resolved independently of their position in the text.
    auto r = LayoutResource::loadFromString(R"({"objects": [{"class": "View", "id": "root", "frame": [0, 0, 200, 100],
        "constraints": [{"first": "bar", "attribute": "width", "second": "root", "secondAttribute": "width",
                         "multiplier": 0.5, "constant": 0}],
        "subviews": [{"class": "View", "id": "bar", "frame": [0, 0, 10, 10]}]}]})", "C");
    ASSERT_TRUE(r) << r.error->message;
    // The constraint ends up on the view that declares it. What is checked is the stored
    // constraint, not a frame computed from it.
    ASSERT_EQ(r.contentView()->constraints().size(), 1u);
    EXPECT_DOUBLE_EQ(r.contentView()->constraints()[0]->multiplier(), 0.5);
}

}  // namespace

namespace {

TEST_F(LayoutTest, TruncatedOrRunawayFilesNeverCrash) {
    std::string good = R"({"format": 1, "objects": [{"class": "View", "frame": [0, 0, 100, 50], "subviews": [
        {"class": "Label", "frame": [1, 2, 30, 10], "text": "a", "font": {"system": 12}},
        {"class": "Button", "titles": {"normal": "b", "selected|highlighted": "c"}, "tag": 2}]}]})";
    // The whole text has to load first; otherwise the failures below would prove nothing about the
    // cuts.
    ASSERT_TRUE(LayoutResource::loadFromString(good, "Good"));
    // Tries each proper prefix, from the empty string to the text that lacks just its last brace;
    // none of them is a complete document.
    for (std::size_t n = 0; n < good.size(); ++n) {
        auto r = LayoutResource::loadFromString(good.substr(0, n), "Cut");
        EXPECT_FALSE(r) << n;
        // The error is read just when the load did fail, because a successful result may carry
        // none.
        if (!r) {
            EXPECT_FALSE(r.error->message.empty());
        }
    }
    // Deep nesting: refused with a message, not a stack overflow.
    std::string deep;
    // One round opens an object and its subview array; the loop further down closes the same 1000
    // pairs, so the text is well formed and can be refused for its depth alone.
    for (int i = 0; i < 1000; ++i) deep += R"({"class": "View", "subviews": [)";
    deep += R"({"class": "View"})";
    for (int i = 0; i < 1000; ++i) deep += "]}";
    EXPECT_FALSE(LayoutResource::loadFromString(R"({"objects": [)" + deep + "]}", "Deep"));
    // Built from values instead of text, so no JSON parser stands in between and the layout
    // loader's own depth limit has to answer.
    fnd::Value node = fnd::Dictionary{{"class", "View"}};
    // Wraps the node so far as the sole subview of a new one, which gives 101 nested views after
    // the loop.
    for (int i = 0; i < 100; ++i) node = fnd::Dictionary{{"class", "View"}, {"subviews", fnd::Array{node}}};
    auto r = LayoutResource::loadFromValue(fnd::Dictionary{{"objects", fnd::Array{node}}}, "Deep");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error->message.find("nested"), std::string::npos) << r.error->message;
}

}  // namespace

namespace {

// A class outside the layer that brings its own layout properties.
class Gauge : public View {
public:
    // The name error messages use for this class.
    std::string className() const override { return "Gauge"; }
    // The table is built on the first call and kept for the life of the process. It starts from
    // View's table, so keys such as "alpha" and "hidden" work next to the class's own "level" and
    // "needleColor".
    static const LayoutPropertyTable& layoutProperties() {
        static const LayoutPropertyTable table = LayoutProperties<Gauge>(View::layoutProperties())
                                                     .add("level", &Gauge::setLevel)
                                                     .add<Color>("needleColor", [](Gauge& g, Color c) { g.needle = c; })
                                                     .table();
        return table;
    }
    // Bound to the "level" key by the table; the number has already been converted when it gets
    // here.
    void setLevel(double l) { level = l; }
    double level = 0;
    Color needle = Color::black();
};
class BigGauge : public Gauge {};  // no table of its own: Gauge's

TEST_F(LayoutTest, AClassBringsItsOwnPropertiesAndInheritsItsBaseClasses) {
    ClassRegistry::shared().registerClass<Gauge>("Gauge");
    ClassRegistry::shared().registerClass<BigGauge>("BigGauge");
    // Mixes keys from View's table with keys from Gauge's. The nested BigGauge adds no table, so
    // its "level" goes through the one it inherits, and the integer 3 is taken for a double.
    auto r = LayoutResource::loadFromString(R"({"objects": [{"class": "Gauge", "level": 0.25, "alpha": 0.5,
        "needleColor": "red", "subviews": [{"class": "BigGauge", "level": 3, "hidden": true}]}]})", "Gauges");
    ASSERT_TRUE(r) << r.error->message;
    auto g = std::dynamic_pointer_cast<Gauge>(r.contentView());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->level, 0.25);
    EXPECT_EQ(g->alpha(), 0.5);
    EXPECT_EQ(g->needle, Color::red());
    auto big = std::dynamic_pointer_cast<BigGauge>(g->subviews().at(0));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->level, 3);
    EXPECT_TRUE(big->isHidden());
    // A property of another class, or a value of the wrong kind, is refused by name.
    struct Case { const char* json; const char* expect; };
    // The second row asks for BigGauge but expects "of Gauge" in the message, since BigGauge
    // inherits that name. The third shows that Gauge's keys do not spread to other classes.
    for (Case c : {Case{R"({"objects": [{"class": "Gauge", "text": "x"}]})", "property 'text' of Gauge: unknown property"},
                   Case{R"({"objects": [{"class": "BigGauge", "level": "high"}]})", "property 'level' of Gauge: not a number"},
                   Case{R"({"objects": [{"class": "Label", "level": 1}]})", "property 'level' of Label: unknown property"},
                   Case{R"({"objects": [{"class": "Button", "titles": {"pressed": "x"}}]})", "unknown control state 'pressed'"}}) {
        auto bad = LayoutResource::loadFromString(c.json, "Gauges");
        ASSERT_FALSE(bad) << c.json;
        EXPECT_NE(bad.error->message.find(c.expect), std::string::npos) << bad.error->message;
    }
    // Takes both names out of the shared registry again, so later tests find it as it was.
    ClassRegistry::shared().registerClass("Gauge", nullptr);
    ClassRegistry::shared().registerClass("BigGauge", nullptr);
}

// Frames go through the view's centre and bounds: equal to a few ulps.
::testing::AssertionResult nearly(const Rect& a, const Rect& b) {
    // Compares origin and size part by part with an absolute tolerance of 1e-9; one larger
    // difference is enough to fail, and the first rectangle is printed.
    for (double d : {a.x() - b.x(), a.y() - b.y(), a.width() - b.width(), a.height() - b.height()})
        if (std::abs(d) > 1e-9)
            return ::testing::AssertionFailure() << a.x() << " " << a.y() << " " << a.width() << " " << a.height();
    return ::testing::AssertionSuccess();
}

// A phone layout with "padScale" stands in for a pad variant.
TEST_F(LayoutTest, OnThePadAPhoneLayoutIsScaledByItsPadScale) {
    // The label's font is free to scale, while the button opts out with "padKeepsFont"; the two
    // side by side show that the option applies to single views.
    std::ofstream(dir.path() + "/Dial.json") << R"({"format": 1, "padScale": 1.4, "objects": [
        {"class": "View", "frame": [0, 0, 300, 180], "subviews": [
          {"class": "Label", "frame": [16, 66, 268, 62], "font": {"name": "AvantGardeCE-Book", "size": 13}},
          {"class": "Button", "frame": [0, 136, 150, 44], "padKeepsFont": true,
           "font": {"name": "AvantGardeCE-Demi", "size": 14}}]}]})";
    struct Case { ScreenType type; Rect frame, label; double labelFont; };
    // On the pad the numbers are multiplied by 1.4: the width 300 becomes 420, the label's x 16
    // becomes 22.4 and its font 13 becomes 18.2. On the phone the scale is ignored.
    for (Case c : {Case{ScreenType::IPad, {0, 0, 420, 252}, {22.4, 92.4, 375.2, 86.8}, 18.2},
                   Case{ScreenType::IPhone6, {0, 0, 300, 180}, {16, 66, 268, 62}, 13}}) {
        auto r = LayoutResource::loadForView("Dial", nullptr, c.type);
        ASSERT_TRUE(r) << r.error->message;
        EXPECT_TRUE(nearly(r.contentView()->frame(), c.frame));
        auto label = std::dynamic_pointer_cast<Label>(r.contentView()->subviews().at(0));
        EXPECT_TRUE(nearly(label->frame(), c.label));
        EXPECT_EQ(label->font().pointSize(), c.labelFont);
        auto button = std::dynamic_pointer_cast<Button>(r.contentView()->subviews().at(1));
        EXPECT_EQ(button->titleLabel()->font().pointSize(), 14) << "padKeepsFont";
        // Keeping the font does not keep the frame: the height still grows from 44 to 61.6.
        EXPECT_NEAR(button->frame().height(), c.type == ScreenType::IPad ? 61.6 : 44, 1e-9);
    }
    // The exact name is loaded as written; a pad variant is taken as it is.
    EXPECT_EQ(LayoutResource::load("Dial").contentView()->frame(), Rect(0, 0, 300, 180));
    // Written after the same name was already loaded for a pad, so the next load must look for
    // files again and prefer the new variant to the scaled phone layout.
    write("Dial_iPad", "pad");
    auto pad = LayoutResource::loadForView("Dial", nullptr, ScreenType::IPad);
    EXPECT_EQ(pad.contentView()->accessibilityIdentifier(), "pad");
    EXPECT_EQ(pad.contentView()->frame(), Rect(0, 0, 10, 10));
    // A scale that is not a sensible number is an error, not a huge layout.
    std::ofstream(dir.path() + "/Huge.json") << R"({"padScale": 1e9, "objects": [{"class": "View"}]})";
    // The load asks for a pad, the screen type for which the scale is used.
    auto huge = LayoutResource::loadForView("Huge", nullptr, ScreenType::IPad);
    ASSERT_FALSE(huge);
    EXPECT_NE(huge.error->message.find("padScale"), std::string::npos) << huge.error->message;
}

}  // namespace
