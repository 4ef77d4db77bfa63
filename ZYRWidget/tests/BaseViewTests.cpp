// Screen types, the two layout fall-back orders, the base view's two ways of
// loading its layout, table registration and rounded section backgrounds.

#include <filesystem>
#include <fstream>

#include "fnd/testing/Testing.h"
#include "ui/ClassRegistry.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/TableView.h"
#include "ZYRWidget/ZYRTableView.h"
#include "ZYRWidget/ZYRTableViewCell.h"
#include "ZYRWidget/ZYRView.h"
#include "ZYRWidget/ZYRWidgetClasses.h"
#include "KitTest.h"

namespace {

// One row of the size table: a screen in points and the type it must resolve to. The rows mix
// portrait and landscape, so the width may be the longer or the shorter side.
struct ScreenCase {
    ui::Size points;
    ZYRScreenType type;
};

// Readable test names in CTest's list: "480x320".
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.points.width << "x" << c.points.height; }

// Adding WithParamInterface to KitTest gives the parametrised test the same set-up and helpers as
// the TEST_F tests.
class ScreenTypeTest : public KitTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenTypeTest, AspectGivesTheType) {
    ui::Screen::main().configure(GetParam().points, 2);
    // A recognised type is kept until the caches are reset. Without this call a lookup could
    // answer with a type found for an earlier size instead of the one just configured.
    UIDeviceZYRUIKit::resetCaches();
    EXPECT_EQ(UIDeviceZYRUIKit::currentScreen(), GetParam().type);
}

// The long side over the short side separates the types by small margins: 568/320 is 1.775,
// 736/414 about 1.7778 and 667/375 about 1.7787. 1366/1024 is about 1.3340 against the iPad's
// 1.3333 and must still be unknown, so a looser tolerance in the matching would break this table.
INSTANTIATE_TEST_SUITE_P(Sizes, ScreenTypeTest,
                         ::testing::Values(ScreenCase{{480, 320}, ZYRScreenTypeIPhone4},
                                           ScreenCase{{320, 568}, ZYRScreenTypeIPhone5},
                                           ScreenCase{{568, 320}, ZYRScreenTypeIPhone5},
                                           ScreenCase{{375, 667}, ZYRScreenTypeIPhone6},
                                           ScreenCase{{736, 414}, ZYRScreenTypeIPhone6Plus},
                                           ScreenCase{{1024, 768}, ZYRScreenTypeIPad},
                                           ScreenCase{{1024, 1366}, ZYRScreenTypeUnknown},
                                           ScreenCase{{1000, 600}, ZYRScreenTypeUnknown}));

// Needs to start with no type cached, since the first lookup must come out as unknown. The three
// lookups then run without a reset between them, which is what shows the caching rule.
TEST_F(KitTest, UnknownScreenIsNotCachedAndUsesTheIPhone5Suffix) {
    ui::Screen::main().configure({1366, 1024}, 2);
    EXPECT_EQ(UIDeviceZYRUIKit::currentScreen(), ZYRScreenTypeUnknown);
    EXPECT_EQ(UINibZYRUIKit::variantName("ZYRFoo", ZYRScreenTypeUnknown), "ZYRFoo_iPhone5");
    ui::Screen::main().configure({667, 375}, 2);  // zoomed 6 Plus reports a 6's points
    // A new answer without resetCaches shows that the unknown result before it was not stored.
    EXPECT_EQ(UIDeviceZYRUIKit::currentScreen(), ZYRScreenTypeIPhone6);
    ui::Screen::main().configure({1024, 768}, 2);
    EXPECT_EQ(UIDeviceZYRUIKit::currentScreen(), ZYRScreenTypeIPhone6) << "a found type stays for the run";
}

// A variant name is the base name plus a suffix, built without looking for a file. The 6 Plus
// suffix ends in a literal "+", so layout files must carry that character in their names.
TEST_F(KitTest, VariantNames) {
    EXPECT_EQ(UINibZYRUIKit::variantName("N", ZYRScreenTypeIPhone4), "N_iPhone4");
    EXPECT_EQ(UINibZYRUIKit::variantName("N", ZYRScreenTypeIPhone5), "N_iPhone5");
    EXPECT_EQ(UINibZYRUIKit::variantName("N", ZYRScreenTypeIPhone6), "N_iPhone6");
    EXPECT_EQ(UINibZYRUIKit::variantName("N", ZYRScreenTypeIPhone6Plus), "N_iPhone6+");
    EXPECT_EQ(UINibZYRUIKit::variantName("N", ZYRScreenTypeIPad), "N_iPad");
    EXPECT_EQ(ZYRTableView::defaultTableCellHeight(), 44.0f);
    EXPECT_EQ(ZYRTableView::defaultTableHeaderHeight(), 23.0f);
    EXPECT_EQ(ZYRTableView::defaultTableFooterHeight(), 25.0f);
    EXPECT_EQ(ZYRTableView::headerViewFontSize(), 14.0f);
}

// A folder of layouts of the test's own.
class LayoutFolder {
public:
    // Replaces the search paths with this one folder, so a lookup sees just what the test writes
    // here. Files may be added later: the lookups below find a layout written after the paths were
    // set.
    explicit LayoutFolder(const std::string& home) : dir_(home + "/layouts") {
        std::filesystem::create_directories(dir_);
        ui::LayoutResource::setSearchPaths({dir_});
    }
    // The stream is a temporary that closes at the end of the statement, so the whole file is on
    // disk before the next lookup reads it.
    void write(const std::string& name, const std::string& json) { std::ofstream(dir_ + "/" + name + ".json") << json; }
    // Builds a view holding one label whose text tells the test which file was loaded.
    // std::to_string writes 100 as 100.000000, which is still a valid JSON number. The marker goes
    // in unescaped, so it must not contain quotes or backslashes.
    static std::string view(double w, double h, const std::string& marker) {
        return R"({"format":1,"objects":[{"class":"View","frame":[0,0,)" + std::to_string(w) + "," + std::to_string(h) +
               R"(],"subviews":[{"class":"Label","text":")" + marker + R"(","outlet":"marker"}]}]})";
    }

private:
    std::string dir_;
};

// Counts the hook calls and exposes the label from the layout, so a test can tell which file was
// used and which hooks ran.
class ProbeView : public ZYRView {
public:
    // Layout files and the class registry go by this string, not by the C++ type name; the file
    // names written in the tests have to match it.
    std::string className() const override { return "ZYRProbeView"; }
    void registerOutlets(ui::OutletRegistry& r) override { r.outlet("marker", marker); }
    void viewDidInit() override { ++didInit; }
    void adaptAutoLayout() override { ++adapted; }
    // Weak, so the probe does not keep the label alive by itself. Tests must lock it and check the
    // result before reading the text.
    std::weak_ptr<ui::Label> marker;
    int didInit = 0, adapted = 0;
};

// Has a name for which no test writes a layout, so loading must fail. The hook counters come from
// ProbeView.
class OrphanView : public ProbeView {
public:
    std::string className() const override { return "ZYRNoLayoutView"; }
};

// With both a plain and an iPhone 5 file present and no iPad one, the two orders part: a view made
// by create takes the plain file, while nibWithNibName takes the iPhone 5 file.
TEST_F(KitTest, OnAPadAViewTakesThePlainLayoutAndACellTheIPhone5One) {
    useScreen(ui::ScreenType::IPad);
    LayoutFolder f(home());
    f.write("ZYRProbeView", LayoutFolder::view(100, 40, "plain"));
    f.write("ZYRProbeView_iPhone5", LayoutFolder::view(90, 30, "iphone5"));
    auto v = ZYRView::create<ProbeView>();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->loadedLayoutName(), "ZYRProbeView");
    ASSERT_TRUE(v->marker.lock());
    EXPECT_EQ(v->marker.lock()->text(), "plain");
    // 100 by 40 is the plain file's size; the iPhone 5 file would have given 90 by 30.
    EXPECT_EQ(v->frame().size, ui::Size(100, 40));
    EXPECT_EQ(v->didInit, 1);
    EXPECT_EQ(v->adapted, 0) << "made in code: no adaptAutoLayout";
    // value_or turns a lookup that found nothing into an ordinary mismatch instead of a read of an
    // empty optional.
    EXPECT_EQ(UINibZYRUIKit::nibWithNibName("ZYRProbeView").value_or(""), "ZYRProbeView_iPhone5");
    // The own variant wins in both orders.
    f.write("ZYRProbeView_iPad", LayoutFolder::view(120, 50, "pad"));
    // The same name gave the iPhone 5 file a moment ago, so the choice must be made afresh on each
    // lookup and not remembered.
    EXPECT_EQ(UINibZYRUIKit::nibWithNibName("ZYRProbeView").value_or(""), "ZYRProbeView_iPad");
    // The temporary view lives until the end of the full expression, which keeps the weakly held
    // label valid while its text is read.
    EXPECT_EQ(ZYRView::create<ProbeView>()->marker.lock()->text(), "pad");
    EXPECT_FALSE(UINibZYRUIKit::nibWithNibName(""));
}

// The folder is left empty, so no candidate name can match. The message has to list the names
// tried, because a null result alone does not tell which file to add.
TEST_F(KitTest, AMissingLayoutFailsWithTheClassAndEveryVariantTried) {
    useScreen(ui::ScreenType::IPad);
    LayoutFolder f(home());
    auto v = ZYRView::create<OrphanView>();
    EXPECT_FALSE(v);
    const std::string& msg = ZYRView::lastLayoutError();
    EXPECT_NE(msg.find("ZYRNoLayoutView"), std::string::npos) << msg;
    EXPECT_NE(msg.find("ZYRNoLayoutView_iPad"), std::string::npos) << msg;
    EXPECT_NE(msg.find("ZYRNoLayoutView_iPhone5"), std::string::npos) << msg;
    fnd::Error err;
    // The same failure through the instance call: it returns false and fills the caller's error,
    // where create returns null and leaves the text in lastLayoutError.
    OrphanView direct;
    EXPECT_FALSE(direct.initWithDefaultNib(&err));
    EXPECT_FALSE(err.message.empty());
}

// Covers views placed inside another layout. The host supplies frame and background, then the view
// loads a layout of its own; the counters show that each hook ran once and not again for the inner
// load.
TEST_F(KitTest, ADecodedViewLoadsItsOwnLayoutThenAdaptsThenInits) {
    registerZYRWidgetClasses();
    // The decoder makes objects from the class names in the JSON, so both probes must be
    // registered before the host is loaded or the casts below would give null.
    ui::ClassRegistry::shared().registerClass<ProbeView>("ZYRProbeView");
    ui::ClassRegistry::shared().registerClass<OrphanView>("ZYRNoLayoutView");
    LayoutFolder f(home());
    // The test sets no screen, so this file is picked because the fixture's screen resolves to
    // iPhone 6. Another default would leave the view without a layout.
    f.write("ZYRProbeView_iPhone6", LayoutFolder::view(80, 20, "six"));
    // Both views are decoded red, so the colour left afterwards shows which one took on a layout:
    // "a" has a file, "b" has none.
    auto host = ui::LayoutResource::loadFromString(
        R"({"objects":[{"class":"View","frame":[0,0,300,200],"subviews":[
            {"class":"ZYRProbeView","id":"a","frame":[10,10,200,50],"backgroundColor":"red"},
            {"class":"ZYRNoLayoutView","id":"b","frame":[10,80,200,50],"backgroundColor":"red"}]}]})",
        "host");
    ASSERT_TRUE(host) << host.error->message;
    auto root = host.contentView();
    auto a = std::dynamic_pointer_cast<ProbeView>(root->subviews()[0]);
    auto b = std::dynamic_pointer_cast<OrphanView>(root->subviews()[1]);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->marker.lock()->text(), "six");
    // The layout's own 80 by 20 must not replace the place the host gave the view.
    EXPECT_EQ(a->frame(), ui::Rect(10, 10, 200, 50)) << "the decoded frame stays";
    EXPECT_EQ(a->backgroundColor(), ui::Color::clear());
    EXPECT_EQ(a->adapted, 1);
    EXPECT_EQ(a->didInit, 1);
    // Without a layout there is nothing to adapt, yet viewDidInit still runs, so set-up placed
    // there cannot assume that outlets are connected.
    EXPECT_EQ(b->adapted, 0);
    EXPECT_EQ(b->didInit, 1);
    EXPECT_EQ(b->backgroundColor(), ui::Color::red()) << "no layout: keeps what was decoded";
}

// The row count is public so that a test can change it and reload the table.
class StubSource : public ui::TableViewDataSource {
public:
    int rows = 3;
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return rows; }
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& t, const ui::IndexPath& ip) override {
        return t.dequeueReusableCell("ZYRKitCell", ip);
    }
};

// The array holds a name and the number 7; the number must be passed over, not turned into the
// identifier "7". Just an iPhone 5 file exists, so registration has to reach it by falling back.
TEST_F(KitTest, CellIdentifiersSkipNonStringsAndUseTheCellOrder) {
    LayoutFolder f(home());
    f.write("ZYRKitCell_iPhone5",
            R"({"objects":[{"class":"ZYRTableViewCell","frame":[0,0,320,44]}]})");
    auto tablePtr = std::make_shared<ui::TableView>(ui::Rect(0, 0, 320, 400), ui::TableViewStyle::Plain);
    auto& table = *tablePtr;
    ZYRTableKit::registerZYRCellIdentifiers(table, fnd::Array{fnd::Value("ZYRKitCell"), fnd::Value(7)});
    EXPECT_TRUE(table.isRegistered("ZYRKitCell"));
    EXPECT_FALSE(table.isRegistered("7"));
    // The cast shows that the cell comes from the layout, whose root object names
    // ZYRTableViewCell, and is not a plain table cell.
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYRTableViewCell>(table.dequeueReusableCell("ZYRKitCell")));
}

TEST_F(KitTest, RoundedBackgroundsByPlaceInSection) {
    auto source = std::make_shared<StubSource>();
    auto tablePtr = std::make_shared<ui::TableView>(ui::Rect(0, 0, 320, 400), ui::TableViewStyle::Grouped);
    auto& table = *tablePtr;
    table.setDataSource(source);
    // Builds a cell for one row of a section with the given row count and returns its background
    // shape. The reload comes first because the place in the section depends on the current count.
    // The separator flag is set from whether the shape has a sublayer.
    auto background = [&](int rows, int row, bool* separator) {
        source->rows = rows;
        table.reloadData();
        auto cellPtr = std::make_shared<ui::TableViewCell>();
        auto& cell = *cellPtr;
        cell.setFrame({0, 0, 320, 44});
        ZYRTableKit::roundedTableView(table, cell, {0, row}, ui::Color::white(), ui::Color::gray(0.5));
        // The cell lays its background views over its bounds: the shape keeps the inset.
        cell.setNeedsLayout();
        cell.layoutIfNeeded();
        auto bg = cell.backgroundView();
        EXPECT_TRUE(bg);
        EXPECT_EQ(bg->frame(), cell.bounds());  // as the cell lays it out
        EXPECT_TRUE(cell.selectedBackgroundView());
        auto shape = std::dynamic_pointer_cast<ui::ShapeLayer>(bg->layer()->sublayers().front());
        EXPECT_TRUE(shape && shape->frame() == ui::Rect(10, 0, 300, 44));
        *separator = shape && !shape->sublayers().empty();
        // The returned pointer keeps the shape alive after the cell goes at the end of the call,
        // so the callers can still test its path.
        return shape;
    };
    // Starts true so that the first check, which expects false, cannot pass unless the lambda
    // wrote the flag.
    bool sep = true;
    auto only = background(1, 0, &sep);
    EXPECT_FALSE(sep);
    // Points are in the shape's own 300 by 44 space: (150, 22) is its middle, and (0.5, 0.5) lies
    // in the corner that the rounding cuts away.
    EXPECT_TRUE(only->path()->contains({150, 22}));
    EXPECT_FALSE(only->path()->contains({0.5, 0.5})) << "rounded corner";
    background(3, 0, &sep);
    EXPECT_TRUE(sep);
    background(3, 1, &sep);
    EXPECT_TRUE(sep);
    // The last row is square at the top and round at the bottom: half a point in from the left
    // edge, y = 0.5 is inside and y = 43.5 is outside. It has no separator, while the first and
    // middle rows have one.
    auto last = background(3, 2, &sep);
    EXPECT_FALSE(sep);
    EXPECT_TRUE(last->path()->contains({0.5, 0.5})) << "square top of the last row";
    EXPECT_FALSE(last->path()->contains({0.5, 43.5}));
}

}  // namespace
