// The extra value views: the two-column grid and its window, the digital
// filter's layout, marking and choosing, the white-balance temperature page
// with its 0.1 s repeat, and the picture-style steppers, on the manual clock.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/Audio.h"
#include "camera/ZYRCameraClasses.h"
#include "camera/advanced/ZYRCameraAdvancedMoreExtraColorView.h"
#include "camera/advanced/ZYRCameraAdvancedMoreExtraPhotoStyleView.h"
#include "camera/advanced/ZYRCameraAdvancedMoreExtraView.h"
#include "camera/advanced/ZYRCameraAdvancedMoreExtraWhiteBalanceView.h"
#include "camera/advanced/ZYRCameraAdvancedView.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/Image.h"
#include "ui/Layer.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"
#include "ZYRWidget/ZYRUIKit.h"

namespace {

// Checks how these views lay out their cells, mark the current value and report touches, with one
// recorder acting as the owner behind three delegate interfaces. A setting object supplies the
// values, names and current index; the view builds its cells from it, and a touch goes out to the
// recorder as an index. The mark moves after the test changes the object and calls
// updateHighlighted(), so a choice makes a round trip through the camera's value. Fades and
// repeats run on stepped time, which is why settle() or step() comes before checks of marks, pages
// and report counts.
struct ExtraRecorder : ZYRCameraAdvancedMoreExtraViewDelegate,
                       ZYRCameraAdvancedMoreExtraWhiteBalanceViewDelegate,
                       ZYRCameraAdvancedMoreExtraPhotoStyleViewDelegate {
    // Grows by one entry per reported choice, so an unchanged size proves that a touch sent
    // nothing.
    std::vector<unsigned> chosen;
    // In hundreds of kelvin, as the delegate delivers them: 56 is 5600 K.
    std::vector<int> temperatures;
    std::vector<std::string> styles;  // "contrast 1"
    void advancedMoreExtraViewObject(ZYRCameraAdvancedMoreExtraView&, const ZYRCameraSettingObjectPtr& object,
                                     unsigned index) override {
        // A choice must arrive with its setting object. EXPECT does not return, so the index is
        // recorded even when this check fails.
        EXPECT_TRUE(object);
        chosen.push_back(index);
    }
    void didMoreExtraWhiteBalanceViewSelectWhiteBalanceValue(ZYRCameraAdvancedMoreExtraWhiteBalanceView&,
                                                             std::uint8_t value) override {
        temperatures.push_back(value);
    }
    void didMoreExtraPhotoStyleViewSelectContrast(ZYRCameraAdvancedMoreExtraPhotoStyleView&, std::int8_t v) override {
        // std::to_string promotes the int8_t to int, so -1 is recorded as "contrast -1" and not as
        // a character.
        styles.push_back("contrast " + std::to_string(v));
    }
    void didMoreExtraPhotoStyleViewSelectSaturation(ZYRCameraAdvancedMoreExtraPhotoStyleView&, std::int8_t v) override {
        styles.push_back("saturation " + std::to_string(v));
    }
    void didMoreExtraPhotoStyleViewSelectSharpness(ZYRCameraAdvancedMoreExtraPhotoStyleView&, std::int8_t v) override {
        styles.push_back("sharpness " + std::to_string(v));
    }
};

// Builds a setting with count entries. Raw values step by 10, so a value cannot be mistaken for
// its index: with five entries, index 4 holds the raw value 40. Without image the names are V0, V1
// and so on; with it, every entry carries the same picture name.
ZYRCameraSettingObjectPtr listSetting(const std::string& name, unsigned count, bool image = false,
                                      const std::string& picture = "fpv_advanced_filter_none") {
    fnd::Array values, names;
    for (unsigned i = 0; i < count; ++i) {
        values.push_back(fnd::Value(static_cast<int>(i * 10)));
        names.push_back(fnd::Value(image ? picture : "V" + std::to_string(i)));
    }
    fnd::Dictionary d;
    d["name"] = fnd::Value(name);
    d["isValueImage"] = fnd::Value(image);
    d["values"] = fnd::Value(std::move(values));
    d["valueNames"] = fnd::Value(std::move(names));
    return std::make_shared<ZYRCameraSettingObject>(fnd::Value(std::move(d)));
}

// gtest builds a new fixture for each test, so the recorder's lists start empty. The null audio
// events are kept outside the fixture and are therefore cleared in SetUp().
class CameraMoreExtraViewTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterCameraClasses();
        audio::selectOutput("null");
        // The click counts in the tests are totals since this call, so sounds left by an earlier
        // test would be added to them.
        audio::clearNullEvents();
        recorder = std::make_shared<ExtraRecorder>();
        // Keyed by parameter name. Tests look settings up with at(), which throws on a missing
        // name instead of inserting a null pointer as operator[] would.
        for (const auto& o : ZYRCameraAdvancedMoreObjects()) shipped[o->name()] = o;
        cell = ZYRCameraAdvancedMoreExtraViewCell::getCellSize();
        // Expected frames are multiples of this size. With a zero width or height the cells would
        // coincide and the layout checks would prove nothing; a fatal failure here also keeps
        // gtest from running the test body.
        ASSERT_GT(cell.width, 0);
        ASSERT_GT(cell.height, 0);
    }
    // The view on screen (cells can be tapped), with the recorder as owner.
    template <class T>
    std::shared_ptr<T> make(const ZYRCameraSettingObjectPtr& object) {
        auto v = ZYRCameraAdvancedMoreExtraView::initWithSettingObject<T>(object);
        // gtest's ASSERT macros need a function returning void, so a failure is noted here and a
        // null pointer returned. Callers assert the result before they use it.
        EXPECT_TRUE(v);
        if (!v) return nullptr;
        // Moves the origin and keeps the size the view gave itself, because the tests compare that
        // size. The x of 30 is checked again later to show that a change of height leaves the view
        // in place.
        v->setFrame({30, 20, v->frame().width(), v->frame().height()});
        // This delegate receives the choice of a cell. The white-balance and picture-style pages
        // report through a second delegate, which their tests set themselves.
        v->setDelegate(std::static_pointer_cast<ZYRCameraAdvancedMoreExtraViewDelegate>(recorder));
        showView(v);
        return v;
    }
    // Counts the sounds played from this file since SetUp(), so the result adds up over a whole
    // test.
    int clicks(const char* file) const {
        int n = 0;
        for (const auto& e : audio::nullEvents()) n += e.file == file ? 1 : 0;
        return n;
    }
    // Near-full opacity is required, so a mark that is still fading in counts as unmarked. Call
    // settle() before relying on this.
    static bool marked(const ZYRCameraAdvancedMoreExtraViewCellPtr& c) {
        return !c->select()->isHidden() && c->select()->alpha() > 0.99;
    }
    // Finds a mark left behind on a former cell, which a look at the expected cell alone would
    // miss.
    int markedCount(const ZYRCameraAdvancedMoreExtraView& v) const {
        int n = 0;
        for (const auto& c : v.cellArray()) n += marked(c) ? 1 : 0;
        return n;
    }

    std::shared_ptr<ExtraRecorder> recorder;
    std::map<std::string, ZYRCameraSettingObjectPtr> shipped;
    ui::Size cell;
};

// The counts cover a single cell, a half-filled last row and the step from 9 to 10, where
// scrolling begins. Both 9 and 10 values need five rows, so the number of values decides and not
// the grid's height: 9 values show 5 * cell.height - 1, while 10 show 3.5 * cell.height + 1.
TEST_F(CameraMoreExtraViewTest, TheGridAndItsWindow) {
    const struct {
        unsigned values;
        bool scrolls;
    } cases[] = {{1, false}, {2, false}, {3, false}, {9, false}, {10, true}, {13, true}};
    for (const auto& c : cases) {
        auto object = listSetting(kParam_Camera_VideoFormat, c.values);
        auto v = make<ZYRCameraAdvancedMoreExtraView>(object);
        ASSERT_TRUE(v);
        ASSERT_EQ(v->cellArray().size(), c.values);
        for (unsigned i = 0; i < c.values; ++i) {
            const ui::Rect f = v->cellArray()[i]->frame();
            // The column is i % 2 and the row i / 2 in integer division, so index 5 lands in
            // column 1 of row 2. The origin is cut to whole points, the size is not.
            EXPECT_EQ(f, ui::Rect(std::trunc(cell.width * (i % 2)), std::trunc(cell.height * (i / 2)), cell.width,
                                  cell.height))
                << c.values << " " << i;
            EXPECT_EQ(v->cellArray()[i]->type(), kZYRMoreExtraCellTypeText);
            EXPECT_EQ(v->cellArray()[i]->title()->text(), "V" + std::to_string(i));
        }
        // Dividing by 2.0 keeps the half, so an odd count rounds up: 13 values give 7 rows and a
        // height of 7 * cell.height - 1.
        const double grid = cell.height * std::ceil(c.values / 2.0) - 1;
        // The window ends about halfway down the fourth row.
        const double visible = c.scrolls ? 3.5 * cell.height + 1 : grid;
        EXPECT_DOUBLE_EQ(v->moreExtraContentView()->frame().height(), grid) << c.values;
        // originFrame() keeps the full grid height even when the view itself is cut down to the
        // window.
        EXPECT_DOUBLE_EQ(v->originFrame().height(), grid);
        EXPECT_DOUBLE_EQ(v->moreExtraViewContinerView()->frame().height(), visible) << c.values;
        EXPECT_DOUBLE_EQ(v->frame().height(), visible) << c.values;
        EXPECT_DOUBLE_EQ(v->moreExtraViewContinerView()->contentSize().height, grid);
        EXPECT_EQ(v->moreExtraViewContinerView()->isScrollEnabled(), c.scrolls) << c.values;
        // The view keeps its place in the owner's container.
        EXPECT_DOUBLE_EQ(v->frame().x(), 30);
        // One vertical line, a horizontal one above every row but the first.
        ASSERT_EQ(v->lineArray().size(), 1 + (c.values - 1) / 2) << c.values;
        // Entry 0 is the vertical line. Its length is 12.5 cells whatever the count, more than the
        // 7 rows of the largest case here. The entries from 1 on are the horizontal lines, and
        // entry k lies at the top of row k.
        EXPECT_DOUBLE_EQ(v->lineArray()[0]->frame().height(), 12.5 * cell.height);
        for (std::size_t k = 1; k < v->lineArray().size(); ++k)
            EXPECT_DOUBLE_EQ(v->lineArray()[k]->frame().y(), std::trunc(cell.height * k));
        // Takes this case's view off the screen before the next case shows its own in the same
        // place.
        v->removeFromSuperview();
    }
}

// The first two filters take a full row each, so a list fills two more slots than it has values. 7
// values fill 9 slots and fit, 8 fill 10 and scroll, which is the same limit as in the plain grid.
TEST_F(CameraMoreExtraViewTest, TheDigitalFilterLayout) {
    const struct {
        unsigned values;
        bool scrolls;
    } cases[] = {{2, false}, {3, false}, {7, false}, {8, true}};
    for (const auto& c : cases) {
        auto object = listSetting(kParam_Camera_DigitalFilter, c.values, true);
        auto v = make<ZYRCameraAdvancedMoreExtraColorView>(object);
        ASSERT_TRUE(v);
        ASSERT_EQ(v->cellArray().size(), c.values);
        EXPECT_EQ(v->cellArray()[0]->frame(), ui::Rect(0, 0, 2 * cell.width, cell.height));
        EXPECT_EQ(v->cellArray()[1]->frame(), ui::Rect(0, cell.height, 2 * cell.width, cell.height));
        // Adding 2 to the index makes room for the two full rows: index 2 goes to column 0 of row
        // 2, index 3 to column 1 of the same row, and index 4 starts row 3.
        for (unsigned i = 2; i < c.values; ++i)
            EXPECT_EQ(v->cellArray()[i]->frame(), ui::Rect(std::trunc(cell.width * (i % 2)),
                                                           std::trunc(cell.height * ((i + 2) / 2)), cell.width,
                                                           cell.height))
                << i;
        // With 7 values this is ceil(4.5) = 5 rows, with 2 values just the two full rows.
        const double grid = cell.height * std::ceil((c.values + 2) / 2.0) - 1;
        EXPECT_DOUBLE_EQ(v->moreExtraContentView()->frame().height(), grid) << c.values;
        EXPECT_DOUBLE_EQ(v->frame().height(), c.scrolls ? 3.5 * cell.height + 1 : grid) << c.values;
        EXPECT_EQ(v->moreExtraViewContinerView()->isScrollEnabled(), c.scrolls) << c.values;
        // The vertical line starts below the two full rows, since they have no columns to
        // separate.
        EXPECT_DOUBLE_EQ(v->lineArray()[0]->frame().y(), 2 * cell.height);
        // One vertical line and one above each row after the first: 7 values make 5 rows and 1 + 8
        // / 2 = 5 lines; 2 values make 2 rows and 1 + 3 / 2 = 2 lines.
        EXPECT_EQ(v->lineArray().size(), 1 + (c.values + 1) / 2) << c.values;
        EXPECT_EQ(v->moreExtraContentView()->backgroundColor(), ui::Color::clear());
        // A full row is touched and marked across its whole width.
        for (const auto& full : {v->cellArray()[0], v->cellArray()[1]}) {
            // The button, mark and caption are measured in window coordinates, so views at
            // different depths are compared in one system.
            EXPECT_DOUBLE_EQ(frameInWindow(*full->button()).width(), 2 * cell.width);
            EXPECT_DOUBLE_EQ(frameInWindow(*full->select()).width(), 2 * cell.width);
            EXPECT_DOUBLE_EQ(frameInWindow(*full->intro()).width(), frameInWindow(*full).width() - 4);
        }
        // Picture cells: the picture fills the cell under its gradient, the caption white.
        for (const auto& filterCell : v->cellArray()) {
            EXPECT_EQ(filterCell->type(), kZYRMoreExtraCellTypeFilter);
            EXPECT_EQ(filterCell->icon()->frame(), filterCell->bounds());
            EXPECT_TRUE(filterCell->title()->isHidden());
            EXPECT_EQ(filterCell->intro()->textColor(), ui::Color::white());
            // The count must be exactly one, so a cell that added its gradient a second time would
            // fail as surely as one without it.
            int gradients = 0;
            for (const auto& l : filterCell->icon()->layer()->sublayers())
                gradients += std::dynamic_pointer_cast<ui::GradientLayer>(l) ? 1 : 0;
            EXPECT_EQ(gradients, 1);
        }
        v->removeFromSuperview();
    }
    // The shipped filter list in the plain view: the same picture cells, two by two.
    auto plain = make<ZYRCameraAdvancedMoreExtraView>(shipped.at(kParam_Camera_DigitalFilter));
    ASSERT_TRUE(plain);
    // The plain view has no full rows, so index 1 sits in the right-hand column. Its cell still
    // has the filter type, which shows that the type follows the setting and not the view class.
    EXPECT_EQ(plain->cellArray()[1]->frame().x(), cell.width);
    EXPECT_EQ(plain->cellArray()[1]->type(), kZYRMoreExtraCellTypeFilter);
    EXPECT_EQ(plain->cellArray()[1]->intro()->text(), ui::localizedString("fpv_advanced_filter_art_intro"));
    EXPECT_EQ(plain->cellArray()[1]->icon()->image(), ui::Image::named("fpv_advanced_filter_art"));
}

// White balance also has pictures for values, but its cells get the image type and not the filter
// type. The value name serves as the picture's name, and the caption comes from valueIntro(), so
// the title label stays hidden.
TEST_F(CameraMoreExtraViewTest, PictureCellsShowTheirCaption) {
    auto wb = shipped.at(kParam_Camera_WhiteBalance);
    auto v = make<ZYRCameraAdvancedMoreExtraView>(wb);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->cellArray().size(), wb->valueNum());
    for (unsigned i = 0; i < wb->valueNum(); ++i) {
        const auto& c = v->cellArray()[i];
        EXPECT_EQ(c->type(), kZYRMoreExtraCellTypeImage);
        EXPECT_EQ(c->icon()->image(), ui::Image::named(wb->valueNames()[i]));
        EXPECT_EQ(c->intro()->text(), wb->valueIntro()[i]);
        EXPECT_FALSE(c->icon()->isHidden());
        EXPECT_TRUE(c->title()->isHidden());
    }
}

// Follows one choice from touch to mark, then the cases in which nothing may be sent or marked.
// The raw values are 0, 10, 20, 30 and 40.
TEST_F(CameraMoreExtraViewTest, TheMarkFollowsTheCameraAndTouchesAskTheOwner) {
    auto object = listSetting(kParam_Camera_ImageFormat, 5);
    object->setCurValue(2);
    auto v = make<ZYRCameraAdvancedMoreExtraView>(object);
    ASSERT_TRUE(v);
    // Lets the fade finish, since marked() rejects a mark that is still partly transparent.
    settle();
    EXPECT_EQ(v->selectedIndex(), 2);
    EXPECT_TRUE(marked(v->cellArray()[2]));
    EXPECT_EQ(markedCount(*v), 1);
    // A touch asks; the mark stays until the camera's value comes back.
    tap(*v->cellArray()[4]);
    EXPECT_EQ(recorder->chosen, (std::vector<unsigned>{4}));
    settle();
    EXPECT_TRUE(marked(v->cellArray()[2]));
    // setCurValueWithNumber() takes the raw value, where setCurValue() takes an index: 40 selects
    // index 4.
    object->setCurValueWithNumber(fnd::Value(40));
    v->updateHighlighted();
    settle();
    EXPECT_TRUE(marked(v->cellArray()[4]));
    EXPECT_EQ(markedCount(*v), 1);
    // The current value, or a cell that is not the grid's, sends nothing.
    tap(*v->cellArray()[4]);
    auto stranger = ZYRView::create<ZYRCameraAdvancedMoreExtraViewCell>();
    // Called directly, because a cell that is not on the screen cannot be tapped. No index belongs
    // to it, so the count must stay at the one earlier choice.
    v->buttonTouched(*stranger);
    EXPECT_EQ(recorder->chosen.size(), 1u);
    // An index past the list (a shorter group): no mark; back to a value, marked again.
    object->setCurValue(9);
    // The object accepts index 9 with five values, so the view has to cope with an index that has
    // no cell.
    v->updateHighlighted();
    settle();
    EXPECT_EQ(markedCount(*v), 0);
    EXPECT_EQ(v->selectedIndex(), kZYRMoreExtraNoSelection);
    object->setCurValue(4);
    v->updateHighlighted();
    settle();
    EXPECT_TRUE(marked(v->cellArray()[4]));
    // Rebuilt cells (a new group) get the mark too.
    v->refreshCells();
    settle();
    EXPECT_TRUE(marked(v->cellArray()[4]));
    EXPECT_EQ(markedCount(*v), 1);
    // Without an owner nothing is sent.
    v->setDelegate({});
    // Cell 0 is not the current value, so with an owner this touch would be sent. The missing
    // delegate is what keeps the count at 1.
    tap(*v->cellArray()[0]);
    EXPECT_EQ(recorder->chosen.size(), 1u);
}

// The group changes which values the same object lists, and refreshCells() makes the view follow.
TEST_F(CameraMoreExtraViewTest, TheVideoFormatGroupsRebuildTheGrid) {
    auto video = shipped.at(kParam_Camera_VideoFormat);
    video->setCurValueGroup(1);
    auto v = make<ZYRCameraAdvancedMoreExtraView>(video);
    ASSERT_TRUE(v);
    const unsigned ntsc = video->valueNum();
    ASSERT_EQ(v->cellArray().size(), ntsc);
    video->setCurValueGroup(2);
    v->refreshCells();
    EXPECT_EQ(v->cellArray().size(), video->valueNum());
    // Guards the size check above: with groups of equal length it would pass without a rebuild.
    EXPECT_NE(video->valueNum(), ntsc);
    EXPECT_EQ(v->cellArray()[0]->title()->text(), video->valueNames()[0]);
    // The same object again rebuilds nothing.
    auto first = v->cellArray()[0];
    v->setSettingObject(video);
    // Compares the cell itself and not its text, so a rebuild with equal contents would still be
    // noticed.
    EXPECT_EQ(v->cellArray()[0], first);
}

// Keeps two states apart: the mode, held by the setting, and the open page, held by the view. A
// mode from the camera opens or closes the page, while the back button closes it and leaves the
// mode alone.
TEST_F(CameraMoreExtraViewTest, WhiteBalanceCustomPage) {
    auto wb = shipped.at(kParam_Camera_WhiteBalance);
    auto v = make<ZYRCameraAdvancedMoreExtraWhiteBalanceView>(wb);
    ASSERT_TRUE(v);
    // Temperatures have their own delegate; mode choices still go to the one set in make().
    v->setWhiteBalanceDelegate(std::static_pointer_cast<ZYRCameraAdvancedMoreExtraWhiteBalanceViewDelegate>(recorder));
    settle();
    EXPECT_FALSE(v->isInCustom());
    EXPECT_TRUE(v->customView()->isHidden());
    EXPECT_EQ(v->titleLabel()->text(), ui::localizedString("advanced_more_whitebalance_custom_intro"));
    // Touching the custom entry while another mode is current asks the owner; the page waits for the camera.
    tap(*v->cellArray()[kZYRWhiteBalanceCustomIndex]);
    // The owner gets the index 5, while the camera's raw value for the same entry is 6, as set
    // below.
    EXPECT_EQ(recorder->chosen, (std::vector<unsigned>{5}));
    EXPECT_FALSE(v->isInCustom());
    wb->setCurValueWithNumber(fnd::Value(6));
    v->updateHighlighted();
    settle();
    EXPECT_TRUE(v->isInCustom());
    EXPECT_FALSE(v->customView()->isHidden());
    EXPECT_TRUE(v->moreExtraViewContinerView()->isHidden());
    // The setting still holds 6 after this, so the next touch on the custom cell finds its mode
    // already current.
    tap(*v->backButton());
    settle();
    EXPECT_FALSE(v->isInCustom());
    EXPECT_TRUE(v->customView()->isHidden());
    EXPECT_FALSE(v->moreExtraViewContinerView()->isHidden());
    // The current custom entry opens the page without asking.
    tap(*v->cellArray()[kZYRWhiteBalanceCustomIndex]);
    settle();
    EXPECT_TRUE(v->isInCustom());
    EXPECT_EQ(recorder->chosen.size(), 1u);
    // Another mode from the camera closes it.
    wb->setCurValueWithNumber(fnd::Value(1));
    v->updateHighlighted();
    settle();
    EXPECT_FALSE(v->isInCustom());
    // A touch on the current (other) mode does nothing.
    tap(*v->cellArray()[1]);
    settle();
    EXPECT_FALSE(v->isInCustom());
    EXPECT_EQ(recorder->chosen.size(), 1u);
    // Made while the camera is in the custom mode: it opens on the custom page.
    wb->setCurValueWithNumber(fnd::Value(6));
    // A second view on the same setting tests the state taken at creation: updateHighlighted() is
    // not called on it.
    auto late = make<ZYRCameraAdvancedMoreExtraWhiteBalanceView>(wb);
    ASSERT_TRUE(late);
    settle();
    EXPECT_TRUE(late->isInCustom());
    EXPECT_FALSE(late->customView()->isHidden());
    EXPECT_TRUE(late->moreExtraViewContinerView()->isHidden());
}

// The camera's value runs from 20 to 100 and the slider from 0 to 1 over 80 steps, so the position
// is the value minus 20. 56 gives position 36, slider value 0.45 and label 5600K. 10 and 200 lie
// outside the range and are limited to 20 and 100.
TEST_F(CameraMoreExtraViewTest, WhiteBalanceTemperatureSlider) {
    auto v = make<ZYRCameraAdvancedMoreExtraWhiteBalanceView>(shipped.at(kParam_Camera_WhiteBalance));
    ASSERT_TRUE(v);
    v->setWhiteBalanceDelegate(std::static_pointer_cast<ZYRCameraAdvancedMoreExtraWhiteBalanceViewDelegate>(recorder));
    // Opens the page directly, without a change of mode from the camera.
    v->setIsInCustom(true);
    settle();
    auto slider = v->customSlider();
    const struct {
        int camera;
        double position;
        const char* label;
    } cases[] = {{56, 36, "5600K"}, {20, 0, "2000K"}, {100, 80, "10000K"}, {10, 0, "2000K"}, {200, 80, "10000K"}};
    for (const auto& c : cases) {
        v->setWhiteBalanceValue(static_cast<std::uint8_t>(c.camera));
        EXPECT_DOUBLE_EQ(slider->value() * 80, c.position) << c.camera;
        EXPECT_EQ(v->valueLabel()->text(), c.label) << c.camera;
        EXPECT_NEAR(v->valueLabel()->center().x, UISliderZYRUIKit::centerByThumb(*slider).x, 1e-9);
        // Over the thumb, inside the page.
        EXPECT_GE(v->valueLabel()->frame().x(), slider->frame().x() - v->valueLabel()->frame().width() / 2);
        EXPECT_LE(v->valueLabel()->frame().maxX(), slider->frame().maxX() + v->valueLabel()->frame().width() / 2);
    }
    v->setWhiteBalanceValue(56);
    // Held for 1 s without moving: about ten temperatures; the camera's echo is ignored meanwhile.
    v->valueDown();
    // A second timer would give about twenty reports in the next second instead of ten.
    v->valueDown();  // one repeat only
    step(1.0);
    // If it were taken over, 30 would move the slider to position 10.
    v->setWhiteBalanceValue(30);
    EXPECT_DOUBLE_EQ(slider->value() * 80, 36);
    // One report of slack on either side of ten covers a tick that falls on the edge of the
    // second.
    ASSERT_GE(recorder->temperatures.size(), 9u);
    ASSERT_LE(recorder->temperatures.size(), 11u);
    for (int t : recorder->temperatures) EXPECT_EQ(t, 56);
    // Moving: the label follows and clicks once per new text.
    slider->setValue(40.2 / 80);
    // 40.2 rounds to step 40, and 40 + 20 gives 60, so the label reads 6000K. The 39.8 set next
    // rounds to the same step, so the text stays and no second click sounds.
    v->valueChange();
    EXPECT_EQ(v->valueLabel()->text(), "6000K");
    // A total of 1 also shows that the label changes made through setWhiteBalanceValue() above
    // were silent.
    EXPECT_EQ(clicks("click.mp3"), 1);
    slider->setValue(39.8 / 80);
    v->valueChange();
    EXPECT_EQ(clicks("click.mp3"), 1);
    step(0.1);
    // The repeat started at 56 and now sends 60, so it reads the value at each tick and does not
    // keep the one from the press.
    EXPECT_EQ(recorder->temperatures.back(), 60);
    // Release: the slider snaps, one more report, the repeat stops.
    const std::size_t held = recorder->temperatures.size();
    v->valueUp();
    // The slider stood at 39.8 and moves to the whole step, so the thumb agrees with the value
    // just reported.
    EXPECT_DOUBLE_EQ(slider->value() * 80, 40);
    EXPECT_EQ(v->whiteBalanceValue(), 60);
    ASSERT_EQ(recorder->temperatures.size(), held + 1);
    EXPECT_EQ(recorder->temperatures.back(), 60);
    EXPECT_FALSE(v->isRepeating());
    // A timer that survived the release would add about ten reports here.
    step(1.0);
    EXPECT_EQ(recorder->temperatures.size(), held + 1);
    // The real slider's touches drive the same road.
    const ui::Point thumb = centerOf(*slider);
    // The slider stands at 40 of 80, so its thumb is in the middle and a touch at the centre hits
    // it.
    touchDown(thumb);
    EXPECT_TRUE(v->isChangingValue());
    step(0.35);
    touchUp(thumb);
    EXPECT_FALSE(v->isChangingValue());
    // held + 1 reports were there before; 0.35 s adds three ticks and the release one more. This
    // is a lower bound, so further reports from the touch are allowed.
    EXPECT_GE(recorder->temperatures.size(), held + 1 + 3 + 1);
    // Going away ends a repeat.
    v->valueDown();
    // No valueUp() follows the press, so the removal alone has to stop the timer.
    v->removeFromSuperview();
    EXPECT_FALSE(v->isRepeating());
}

// Covers three steppers that hold values from -3 to 3. Touches on them are reported, while values
// set from outside change the display without a report.
TEST_F(CameraMoreExtraViewTest, PictureStyleSteppers) {
    auto style = shipped.at(kParam_Camera_PictureStyle);
    auto v = make<ZYRCameraAdvancedMoreExtraPhotoStyleView>(style);
    ASSERT_TRUE(v);
    v->setPhotoStyleDelegate(std::static_pointer_cast<ZYRCameraAdvancedMoreExtraPhotoStyleViewDelegate>(recorder));
    settle();
    EXPECT_EQ(v->sharpnessTitle()->text(), ui::localizedString("Camera_Sharpe_intro"));
    EXPECT_EQ(v->contrastTitle()->text(), ui::localizedString("Camera_Contrast_intro"));
    EXPECT_EQ(v->saturationTitle()->text(), ui::localizedString("Camera_Saturation_intro"));
    // Taken while the grid is showing, to compare with the height after the page is closed.
    const double gridHeight = v->frame().height();
    // Index 3 opens the custom page without asking; the view grows to the page.
    tap(*v->cellArray()[kZYRPhotoStyleCustomIndex]);
    settle();
    EXPECT_TRUE(v->isInCustom());
    EXPECT_TRUE(recorder->chosen.empty());
    EXPECT_DOUBLE_EQ(v->frame().height(), v->customView()->frame().height());
    EXPECT_DOUBLE_EQ(v->frame().x(), 30);
    for (const auto& stepper : {v->sharpnessView(), v->contrastView(), v->saturationView()}) {
        // At 0 there is nothing to reset, so the reset button stays hidden until the value moves
        // away.
        EXPECT_EQ(stepper->valueLabel()->text(), "0");
        EXPECT_TRUE(stepper->resetButton()->isHidden());
    }
    auto sharpness = v->sharpnessView();
    tap(*sharpness->addButton());
    EXPECT_EQ(v->sharpness(), 1);
    EXPECT_EQ(sharpness->valueLabel()->text(), "1");
    settle();
    EXPECT_FALSE(sharpness->resetButton()->isHidden());
    // Starting from 1, the three touches give 2, 3 and 3. The value stops at the limit, but the
    // last touch is still reported.
    for (int i = 0; i < 3; ++i) tap(*sharpness->addButton());  // to +3, then +3 again
    tap(*v->contrastView()->subButton());
    tap(*v->saturationView()->resetButton());  // at 0: nothing
    EXPECT_EQ(recorder->styles, (std::vector<std::string>{"sharpness 1", "sharpness 2", "sharpness 3", "sharpness 3",
                                                          "contrast -1"}));
    // One click for each of the five reports, the repeated 3 included. Reset plays click.wav and
    // is counted separately.
    EXPECT_EQ(clicks("click.mp3"), 5);
    tap(*sharpness->resetButton());
    EXPECT_EQ(recorder->styles.back(), "sharpness 0");
    EXPECT_EQ(clicks("click.wav"), 1);
    settle();
    EXPECT_TRUE(sharpness->resetButton()->isHidden());
    // Values from the camera are limited and sent nowhere.
    const std::size_t sent = recorder->styles.size();
    // 5 is cut to 3 and -9 to -3, while -2 lies inside the range and is kept. A report from these
    // setters would send the camera's own value back to it.
    v->setContrast(5);
    v->setSaturation(-9);
    v->setSharpness(-2);
    EXPECT_EQ(v->contrast(), 3);
    EXPECT_EQ(v->contrastView()->valueLabel()->text(), "3");
    EXPECT_EQ(v->saturation(), -3);
    EXPECT_EQ(v->sharpness(), -2);
    EXPECT_EQ(recorder->styles.size(), sent);
    tap(*v->saturationView()->subButton());  // -3 again, sent and sounded
    EXPECT_EQ(recorder->styles.back(), "saturation -3");
    // Back: the grid and its height again; another style asks the owner.
    tap(*v->backButton());
    settle();
    EXPECT_FALSE(v->isInCustom());
    EXPECT_DOUBLE_EQ(v->frame().height(), gridHeight);
    tap(*v->cellArray()[1]);
    // The earlier touch on the custom cell was not sent, so index 1 is the sole entry.
    EXPECT_EQ(recorder->chosen, (std::vector<unsigned>{1}));
}

}  // namespace
