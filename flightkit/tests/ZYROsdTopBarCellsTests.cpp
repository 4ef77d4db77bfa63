// The settings rows on the manual clock, made as a panel makes them (a table
// registers the class's layout under its name and dequeues it): every layout
// fills every outlet; each control reports the pilot's change once and the
// setters never echo one; the slider ignores device updates while dragged;
// the number fields' border follows editing; the opened pull-down list gets
// touches outside its cell. A picture of every row is written on the way.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "flightkit/ZYROsdTopBarButtonCell.h"
#include "flightkit/ZYROsdTopBarCells.h"
#include "flightkit/ZYROsdTopBarContactCell.h"
#include "flightkit/ZYROsdTopBarCustomButtonCell.h"
#include "flightkit/ZYROsdTopBarEnterCell.h"
#include "flightkit/ZYROsdTopBarInfoCell.h"
#include "flightkit/ZYROsdTopBarInputCell.h"
#include "flightkit/ZYROsdTopBarPickupCell.h"
#include "flightkit/ZYROsdTopBarSegmentCell.h"
#include "flightkit/ZYROsdTopBarSelectCell.h"
#include "flightkit/ZYROsdTopBarSelectInputCell.h"
#include "flightkit/ZYROsdTopBarSetting_AboutViewTableViewCellModel.h"
#include "flightkit/ZYROsdTopBarSliderCell.h"
#include "flightkit/ZYROsdTopBarSwitchCell.h"
#include "flightkit/ZYROsdTopBarVersionCell.h"
#include "fnd/testing/Testing.h"
#include "ui/ClassRegistry.h"
#include "ui/TableView.h"
#include "ui/testing/ScreenTest.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "ZYRWidget/ZYRViewController.h"

namespace {

// These tests play both sides of a settings row: setters stand for the device, while simulated
// taps, drags and typing stand for the pilot. Completions append to vectors or bump counters, and
// these are compared afterwards, so both an unwanted report and a lost one show up. One fixture
// supplies the screen, a host view and a table that makes cells by identifier; a second one
// derives from it and keeps a slider row ready. Sizes and positions are read back from the laid
// out views, so layout or settling has to come before a frame is used. The five labels here are
// the slider's usual items, at indexes 0 to 4.
const std::vector<std::string> kSteps = {"10%", "20%", "30%", "40%", "50%"};

// Shared fixture. The table is never put on screen: it serves to register and create cells, and a
// test that needs touches places the cell in the host's view instead.
class OsdTopBarCells : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The kit keeps values that depend on the device, so they are dropped once the base class
        // has set up its screen and before a cell is made from them.
        UIDeviceZYRUIKit::resetCaches();
        ZYRRegisterOsdTopBarCellClasses();
        host = std::make_shared<ZYRViewController>();
        show(host);
        // The same colour is used for the gallery's panels and as the reference for its brightness
        // check, so a change here has to be made there too.
        host->view()->setBackgroundColor(ui::Color::rgb(16, 19, 24));
        // The width of 300 is what the layout test expects a dequeued row to have.
        table = std::make_shared<ui::TableView>(ui::Rect(0, 0, 300, 300), ui::TableViewStyle::Plain);
    }
    void TearDown() override {
        ScreenTest::TearDown();
        // A test may have switched to the pad; without this reset the next test in the same
        // process could start with the pad's cached values.
        UIDeviceZYRUIKit::resetCaches();
    }
    // A row as a panel gets it: registered by its identifier, dequeued by it.
    template <class T>
    std::shared_ptr<T> dequeue(const char* identifier) {
        // EXPECT is used because GoogleTest's ASSERT macros need a function that returns void. On
        // failure the helper still returns, possibly with null, which is why callers assert the
        // result before using it.
        EXPECT_TRUE(ZYRTableKit::registerZYRCellIdentifier(*table, identifier)) << identifier;
        // The cast gives null both when the table made no cell and when it made one of another
        // class, so a layout tied to the wrong class fails here as well.
        auto cell = std::dynamic_pointer_cast<T>(table->dequeueReusableCell(identifier));
        EXPECT_TRUE(cell) << identifier;
        return cell;
    }
    // ... and placed on screen to be touched.
    template <class T>
    std::shared_ptr<T> shown(const char* identifier, double y = 150) {
        auto cell = dequeue<T>(identifier);
        if (!cell) return cell;
        // Just the position is changed; the size the cell got from the table is kept. The choice
        // of y matters for the pull-down row, which needs room above itself.
        cell->setFrame({100, y, cell->frame().width(), cell->frame().height()});
        host->view()->addSubview(cell);
        // Frames are read and touched right after this helper returns, so the layout pass must
        // already have run.
        layout();
        return cell;
    }

    // Holds the view that shown cells are added to, for the length of the test.
    std::shared_ptr<ZYRViewController> host;
    // Used by dequeue through a plain dereference, so a test that replaces it must do so before
    // asking for a cell, and one that resets it must not dequeue again.
    std::shared_ptr<ui::TableView> table;
};

// ---------------------------------------------------------------- layouts

TEST_F(OsdTopBarCells, EveryRowLoadsFromItsLayoutWithEveryOutlet) {
    // SetUp has already registered the classes once, so this second call proves that repeating it
    // does no harm to the lookups below.
    ZYRRegisterOsdTopBarCellClasses();  // again: idempotent
    // Pairs an identifier with a function that lists which outlets are filled, one flag for each
    // outlet, so one loop can check rows of unrelated classes.
    struct Row {
        const char* identifier;
        std::function<std::vector<bool>(ui::TableViewCell&)> outlets;
    };
    // A new row class needs an entry here to be covered. The order of the flags matters just for
    // the message: a failure prints the flag's position, so "outlet 1" on the switch row means its
    // switch button.
    const std::vector<Row> rows = {
        {kZYROsdTopBarButtonCell, [](ui::TableViewCell& c) {
             // If the cell is of another class the pointer is null, and the && below turns each
             // flag false instead of dereferencing it. The same pattern is used in the entries
             // that follow.
             auto* x = dynamic_cast<ZYROsdTopBarButtonCell*>(&c);
             return std::vector<bool>{x && x->titleLabel()};
         }},
        {kZYROsdTopBarCustomButtonCell, [](ui::TableViewCell& c) {
             auto* x = dynamic_cast<ZYROsdTopBarCustomButtonCell*>(&c);
             return std::vector<bool>{x && x->titleLabel(), x && x->indicatorView()};
         }},
        {kZYROsdTopBarEnterCell, [](ui::TableViewCell& c) {
             auto* x = dynamic_cast<ZYROsdTopBarEnterCell*>(&c);
             return std::vector<bool>{x && x->titleLabel()};
         }},
        {kZYROsdTopBarInfoCell, [](ui::TableViewCell& c) {
             auto* x = dynamic_cast<ZYROsdTopBarInfoCell*>(&c);
             return std::vector<bool>{x && x->titleLabel(), x && x->infoLabel()};
         }},
        {kZYROsdTopBarContactCell, [](ui::TableViewCell& c) {
             auto* x = dynamic_cast<ZYROsdTopBarContactCell*>(&c);
             return std::vector<bool>{x && x->contactNameLabel(), x && x->contactValueLabel()};
         }},
        {kZYROsdTopBarVersionCell, [](ui::TableViewCell& c) {
             auto* x = dynamic_cast<ZYROsdTopBarVersionCell*>(&c);
             return std::vector<bool>{x && x->titleLabel(),   x && x->versionName1(), x && x->versionValue1(),
                                      x && x->versionName2(), x && x->versionValue2(), x && x->versionName3(),
                                      x && x->versionValue3()};
         }},
        {kZYROsdTopBarSwitchCell, [](ui::TableViewCell& c) {
             auto* x = dynamic_cast<ZYROsdTopBarSwitchCell*>(&c);
             return std::vector<bool>{x && x->titleLabel(), x && x->switchButton()};
         }},
        {kZYROsdTopBarSelectCell, [](ui::TableViewCell& c) {
             auto* x = dynamic_cast<ZYROsdTopBarSelectCell*>(&c);
             return std::vector<bool>{x && x->title(), x && x->firstLabel(), x && x->secondLabel(),
                                      x && x->firstButton(), x && x->secondButton()};
         }},
        {kZYROsdTopBarSegmentCell, [](ui::TableViewCell& c) {
             auto* x = dynamic_cast<ZYROsdTopBarSegmentCell*>(&c);
             return std::vector<bool>{x && x->titleLabel(), x && x->segmentControl()};
         }},
        {kZYROsdTopBarPickupCell, [](ui::TableViewCell& c) {
             auto* x = dynamic_cast<ZYROsdTopBarPickupCell*>(&c);
             return std::vector<bool>{x && x->pullDownView(), x && x->selectChannelLabel()};
         }},
        {kZYROsdTopBarSliderCell, [](ui::TableViewCell& c) {
             auto* x = dynamic_cast<ZYROsdTopBarSliderCell*>(&c);
             return std::vector<bool>{x && x->titleLabel(), x && x->introLabel(), x && x->slider()};
         }},
        {kZYROsdTopBarInputCell, [](ui::TableViewCell& c) {
             auto* x = dynamic_cast<ZYROsdTopBarInputCell*>(&c);
             return std::vector<bool>{x && x->titleLabel(), x && x->inputIntroLabel(), x && x->inputField()};
         }},
        {kZYROsdTopBarSelectInputCell, [](ui::TableViewCell& c) {
             auto* x = dynamic_cast<ZYROsdTopBarSelectInputCell*>(&c);
             return std::vector<bool>{x && x->firstLabel(), x && x->inputIntroLabel(), x && x->inputField()};
         }},
    };
    for (const auto& row : rows) {
        // Names the row in failure messages, since the checks in this loop share the same source
        // lines.
        SCOPED_TRACE(row.identifier);
        // Making an object straight from the registry separates a class that was not registered
        // from a layout that fails to load, which the next line would show.
        EXPECT_TRUE(ui::ClassRegistry::shared().create(row.identifier)) << "registered under its class name";
        auto cell = dequeue<ui::TableViewCell>(row.identifier);
        // The checks below dereference the cell, so the test has to stop here if there is none.
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->className(), row.identifier);
        EXPECT_TRUE(dynamic_cast<ZYRTableViewCell*>(cell.get()));
        EXPECT_EQ(cell->frame().width(), 300) << "the panels' width";
        auto outlets = row.outlets(*cell);
        for (std::size_t i = 0; i < outlets.size(); ++i) EXPECT_TRUE(outlets[i]) << "outlet " << i;
    }
}

// The pad's panels are wider (1.3 times): a row as wide keeps its control at the right edge.
TEST_F(OsdTopBarCells, OnThePadARowWidensWithItsPanel) {
    setScreenType(ui::ScreenType::IPad, true);
    // The order counts: the screen type is changed first, then the cached values from SetUp's
    // device are dropped, so that the cell made below sees the pad.
    UIDeviceZYRUIKit::resetCaches();
    // The phone's width of 300 times 1.3 gives 390.
    table = std::make_shared<ui::TableView>(ui::Rect(0, 0, 390, 300), ui::TableViewStyle::Plain);
    auto cell = shown<ZYROsdTopBarSliderCell>(kZYROsdTopBarSliderCell);
    ASSERT_TRUE(cell);
    // The cell was placed at x 100 with the size the table gave it; it is now stretched to the
    // full panel width, and the layout pass after it moves the subviews.
    cell->setFrame({0, 0, 390, cell->frame().height()});
    layout();
    // The slider keeps 15 points free on both sides: it starts at 15 and is 360 wide, so it ends
    // at 375, which is 390 - 15. The label above it and the switch further down are held to the
    // same right edge.
    EXPECT_EQ(cell->slider()->frame(), ui::Rect(15, 28, 360, 28));
    EXPECT_EQ(cell->introLabel()->frame().maxX(), 375);
    auto sw = shown<ZYROsdTopBarSwitchCell>(kZYROsdTopBarSwitchCell);
    ASSERT_TRUE(sw);
    sw->setFrame({0, 100, 390, sw->frame().height()});
    layout();
    EXPECT_EQ(sw->switchButton()->frame().maxX(), 375);
}

TEST_F(OsdTopBarCells, TheAboutRowModelKeepsItsTwoStrings) {
    ZYROsdTopBarSetting_AboutViewTableViewCellModel model;
    EXPECT_EQ(model.cellNameString(), "");
    model.setCellNameString("Website");
    model.setContentString("www.example.com");
    EXPECT_EQ(model.cellNameString(), "Website");
    EXPECT_EQ(model.contentString(), "www.example.com");
}

// ---------------------------------------------------------------- switch, choice, segments

TEST_F(OsdTopBarCells, TheSwitchReportsThePilotsChangeOnly) {
    auto cell = shown<ZYROsdTopBarSwitchCell>(kZYROsdTopBarSwitchCell);
    ASSERT_TRUE(cell);
    std::vector<bool> reported;
    cell->setSwitchCompletion([&](bool on) { reported.push_back(on); });
    EXPECT_FALSE(cell->isSwitchOn());
    // Goes through the setter with the completion already in place, so an echo from it would be
    // caught by the check that nothing was reported.
    cell->setIsSwitchOn(true);
    EXPECT_TRUE(cell->switchButton()->isOn());
    // Calls the change handler by hand. It compares the switch with the stored state, and since
    // the setter brought both to on, it must stay silent.
    cell->switchValueChange();  // the switch agrees with the state: nothing to report
    EXPECT_TRUE(reported.empty());
    tap(*cell->switchButton());
    settle();
    EXPECT_FALSE(cell->isSwitchOn());
    // The switch was on, so one tap turns it off: exactly one report, carrying the new value and
    // not the old one.
    EXPECT_EQ(reported, std::vector<bool>{false});
}

TEST_F(OsdTopBarCells, TheChoiceRefusesAThirdIndexAndATapOnTheChosenButton) {
    auto cell = shown<ZYROsdTopBarSelectCell>(kZYROsdTopBarSelectCell);
    ASSERT_TRUE(cell);
    std::vector<std::uint32_t> reported;
    // Set after the cell was made, so the checks on the initial selection read the state and not a
    // report.
    cell->setSelectCompletion([&](std::uint32_t i) { reported.push_back(i); });
    auto first = cell->firstButton(), second = cell->secondButton();
    EXPECT_EQ(cell->selectedIndex(), 0u) << "awake selects the first";
    EXPECT_TRUE(first->isSelected());
    EXPECT_FALSE(second->isSelected());

    cell->setSelectedIndex(1);
    EXPECT_TRUE(second->isSelected());
    EXPECT_FALSE(first->isSelected());
    // With two buttons the valid indexes are 0 and 1. A refused index must leave both the stored
    // value and the two buttons as they were, which the next three checks cover.
    cell->setSelectedIndex(2);
    EXPECT_EQ(cell->selectedIndex(), 1u) << "index 2 is refused";
    EXPECT_TRUE(second->isSelected());
    EXPECT_FALSE(first->isSelected());

    tap(*second);
    EXPECT_TRUE(reported.empty()) << "the chosen button tapped again";
    tap(*first);
    // The list holds a single 0, so neither the setter calls nor the tap on the chosen button
    // added anything before this tap.
    EXPECT_EQ(reported, std::vector<std::uint32_t>{0});
    EXPECT_TRUE(first->isSelected());
    EXPECT_FALSE(second->isSelected());
}

TEST_F(OsdTopBarCells, TheSegmentsReportANewSegmentOnce) {
    auto cell = shown<ZYROsdTopBarSegmentCell>(kZYROsdTopBarSegmentCell);
    ASSERT_TRUE(cell);
    // A cell built without its layout has no segments to ask, yet must still answer with index 0.
    EXPECT_EQ(ZYROsdTopBarSegmentCell().selectedIndex(), 0) << "made in code";
    auto control = cell->segmentControl();
    // The test adds the segments itself, and does so before selecting, because index 1 needs a
    // second segment to refer to.
    control->insertSegmentWithTitle("Off", 0);
    control->insertSegmentWithTitle("On", 1);
    std::vector<std::int32_t> reported;
    cell->setSelectedCompletion([&](std::int32_t i) { reported.push_back(i); });
    cell->setSelectedIndex(1);
    EXPECT_EQ(control->selectedSegmentIndex(), 1);
    // Inserting segments changes the control, so it is laid out again before its frame is turned
    // into tap positions.
    layout();
    ui::Rect r = frameInWindow(*control);
    // Two segments share the width, so 0.75 of it is the middle of the second one and 0.25 the
    // middle of the first. With more segments these fractions would land elsewhere.
    tap({r.x() + r.width() * 0.75, r.midY()});  // the chosen one: the control reports, the cell does not
    EXPECT_TRUE(reported.empty());
    tap({r.x() + r.width() * 0.25, r.midY()});
    EXPECT_EQ(reported, std::vector<std::int32_t>{0});
    EXPECT_EQ(cell->selectedIndex(), 0);
}

// ---------------------------------------------------------------- the stepped slider

class SliderCell : public OsdTopBarCells {
protected:
    void SetUp() override {
        OsdTopBarCells::SetUp();
        cell = shown<ZYROsdTopBarSliderCell>(kZYROsdTopBarSliderCell);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the slider tests can
        // use the cell and the slider without checking them again.
        ASSERT_TRUE(cell);
        slider = cell->slider();
        // Reports collect in a member rather than a local, so that they are at hand in the body of
        // each test that uses this fixture.
        cell->setSelectCompletion([this](std::uint32_t i) { reported.push_back(i); });
    }
    // The thumb's centre in window points at a step of the current items.
    ui::Point thumbAt(unsigned step) {
        // The position is computed from the slider's own geometry instead of fixed numbers, so it
        // follows a change of layout or thumb image. Items must be set first, since their count
        // decides where a step lies.
        ui::Rect b = slider->bounds();
        // With five items, step 2 lies at value 0.5 and step 3 at 0.75: the steps divide the range
        // into four equal parts.
        double v = UISliderZYRUIKit::valueWithSelectedIndex(step, unsigned(cell->items().size()));
        ui::Rect t = slider->thumbRectForBounds(b, slider->trackRectForBounds(b), v);
        // A null target means window coordinates, which is what the touch helpers are given.
        return slider->convertPointTo({t.midX(), t.midY()}, nullptr);
    }
    std::string intro() { return cell->introLabel()->text(); }
    std::shared_ptr<ZYROsdTopBarSliderCell> cell;
    std::shared_ptr<ui::Slider> slider;
    std::vector<std::uint32_t> reported;
};

TEST_F(SliderCell, WithoutItemsItIsDisabledAtIndexZeroAndItemsEnableIt) {
    EXPECT_FALSE(slider->isUserInteractionEnabled());
    EXPECT_NEAR(slider->alpha(), 0.5, 1e-6) << "disabled looks dimmed";
    EXPECT_TRUE(slider->thumbImageForState(ui::ControlStateNormal)) << "the thumb image ships";
    EXPECT_TRUE(slider->minimumTrackImageForState(ui::ControlStateNormal));
    EXPECT_TRUE(slider->maximumTrackImageForState(ui::ControlStateNormal));
    // An index sent before the items must not be stored, or the row would point at an item that
    // does not exist.
    cell->setSelectedIndex(3);
    EXPECT_EQ(cell->selectedIndex(), 0u) << "no items: index 0";
    // An empty list has to count as no items at all and leave the slider disabled, not enable it
    // with zero steps.
    cell->setItems({});
    EXPECT_FALSE(slider->isUserInteractionEnabled()) << "nothing to choose";

    cell->setItems(kSteps);
    EXPECT_TRUE(slider->isUserInteractionEnabled());
    EXPECT_NEAR(slider->alpha(), 1.0, 1e-6);
    EXPECT_EQ(intro(), "10%");
    cell->setSelectedIndex(2);
    EXPECT_EQ(intro(), "30%");
    // Index 2 of five items is 2 / 4 of the range, so 0.5.
    EXPECT_NEAR(slider->value(), 0.5, 1e-6);
    // Five items end at index 4, so 5 is the first index past them. It is ignored and not clamped
    // to 4: the index stays at 2.
    cell->setSelectedIndex(5);
    EXPECT_EQ(cell->selectedIndex(), 2u) << "past the items: ignored";
    // Unlike an index out of range, a shorter list does clamp: the stored index 2 no longer fits
    // two items, so it becomes 1, the last one, and the label changes with it.
    cell->setItems({"low", "high"});
    EXPECT_EQ(cell->selectedIndex(), 1u) << "a shorter list keeps the index on it";
    EXPECT_EQ(intro(), "high");
    EXPECT_TRUE(reported.empty()) << "setters never report";
}

TEST_F(SliderCell, ADeviceUpdateDuringADragIsIgnoredAndTheLabelFollowsTheThumb) {
    cell->setItems(kSteps);
    cell->setSelectedIndex(1);
    ui::Point start = thumbAt(1);
    touchDown(start);
    // While this flag is set, the row belongs to the finger and values from the device are turned
    // away.
    EXPECT_TRUE(cell->isSelecting());
    touchMove(thumbAt(3));
    EXPECT_EQ(intro(), "40%") << "the label follows the thumb";
    // Moving changes the label and the thumb but not the stored index; that changes on release, so
    // a drag across several steps gives one report and not one for each step.
    EXPECT_EQ(cell->selectedIndex(), 1u) << "not chosen yet";
    // Remembered so that the check after the device update can demand exact equality: the thumb
    // must not move at all, not even to a nearby step.
    double value = slider->value();
    cell->setSelectedIndex(0);  // a device update while the finger is down
    EXPECT_EQ(cell->selectedIndex(), 1u);
    EXPECT_EQ(slider->value(), value) << "the thumb stays under the finger";
    EXPECT_EQ(intro(), "40%");
    // Six points past step 3 is still nearest to step 3. The release therefore has to pull the
    // value back to 0.75 and report 3.
    touchMove(thumbAt(3) + ui::Point(6, 0));  // off the step: snapped on release
    touchUp(thumbAt(3) + ui::Point(6, 0));
    EXPECT_FALSE(cell->isSelecting());
    EXPECT_EQ(reported, std::vector<std::uint32_t>{3});
    EXPECT_EQ(cell->selectedIndex(), 3u);
    EXPECT_NEAR(slider->value(), 0.75, 1e-6) << "snapped to the step";
    // The update refused during the drag is not replayed later; the device has to send its value
    // again, as this call does.
    cell->setSelectedIndex(0);
    EXPECT_EQ(intro(), "10%") << "device updates apply again";
}

TEST_F(SliderCell, ReleasingOnTheStartStepReportsNothing) {
    cell->setItems(kSteps);
    cell->setSelectedIndex(2);
    touchDown(thumbAt(2));
    // The drag goes to step 4 first, so the label really changes to the last item and the row must
    // bring it back afterwards.
    touchMove(thumbAt(4));
    EXPECT_EQ(intro(), "50%");
    // Five points short of step 2 still rounds to step 2, the index the drag began with. The value
    // snaps to 0.5, but as the index did not change there is nothing to report.
    touchMove(thumbAt(2) + ui::Point(-5, 0));
    touchUp(thumbAt(2) + ui::Point(-5, 0));
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(intro(), "30%");
    EXPECT_NEAR(slider->value(), 0.5, 1e-6);
}

// ---------------------------------------------------------------- number fields

TEST_F(OsdTopBarCells, TheNumberFieldsBorderIsBlueWhileEditedAndWhiteAfterEveryOutcome) {
    const ui::Color blue = UIColorZYRUIKit::zyrBrilliantBlueColor();
    // Both rows are used through their common base class, so the same editing rules are checked on
    // each.
    for (const char* identifier : {kZYROsdTopBarInputCell, kZYROsdTopBarSelectInputCell}) {
        SCOPED_TRACE(identifier);
        auto cell = shown<ZYROsdTopBarNumberFieldCell>(identifier);
        ASSERT_TRUE(cell);
        auto field = cell->inputField();
        // Settles before reading, so that the colour is the one left after pending work and
        // animations, not one from halfway through.
        auto border = [&] {
            settle();
            return field->layer()->borderColor();
        };
        EXPECT_EQ(border(), ui::Color::white());
        EXPECT_EQ(field->layer()->borderWidth(), 1.0);
        EXPECT_EQ(field->layer()->cornerRadius(), 5.0);
        EXPECT_EQ(field->inputType(), ZYRTextFieldInputUnsignedInt);
        // The limits decide the outcomes below: 42 lies within 10 to 100 and 7 does not.
        field->setMaxInputNum(100);
        field->setMinInputNum(10);
        field->setText("50");

        // These are declared inside the loop, so each identifier starts with empty records.
        std::vector<unsigned> events;
        std::vector<std::string> strings;
        ui::TableViewCell* from = nullptr;
        cell->setNotifyEvent([&](ui::TableViewCell& c, unsigned e) {
            from = &c;
            events.push_back(e);
        });
        // Receives accepted text alone, whereas the event callback also hears about the start of
        // editing and the refused endings.
        cell->setInputString([&](const std::string& s) { strings.push_back(s); });

        // One way to end an edit: the action that ends it and the event code the cell must send
        // for it. Code 0, sent when editing begins, is checked for each of them.
        struct Outcome {
            const char* what;
            std::function<void()> finish;
            unsigned event;
        };
        // The order matters. The first entry replaces "50" with "42", which makes "42" the last
        // good text. The second types "7", below the minimum of 10, and the third leaves with an
        // extra "1" that was never confirmed, so both must fall back to "42". Putting a refusal
        // first would change what the final checks should expect.
        const std::vector<Outcome> outcomes = {
            {"accepted", [&] { backspace(); backspace(); type("42"); pressReturn(); }, 1},
            {"rejected (below the minimum)", [&] { backspace(); backspace(); type("7"); pressReturn(); }, 2},
            {"left without return", [&] { type("1"); field->resignFirstResponder(); }, 3},
        };
        for (const auto& o : outcomes) {
            SCOPED_TRACE(o.what);
            tap(*field);
            EXPECT_TRUE(field->isFirstResponder());
            EXPECT_EQ(border(), blue) << "editing began";
            o.finish();
            EXPECT_EQ(border(), ui::Color::white());
            // Guards the index on the next line: the size is unsigned, so taking 2 from a smaller
            // one would wrap around to a huge position.
            ASSERT_GE(events.size(), 2u);
            // Each edit adds its beginning and its end, so the last two entries belong to the edit
            // just made.
            EXPECT_EQ(events[events.size() - 2], 0u);
            EXPECT_EQ(events.back(), o.event);
        }
        EXPECT_EQ(from, cell.get());
        // Three edits but one string: a refused or abandoned entry must not reach this callback.
        EXPECT_EQ(strings, std::vector<std::string>{"42"});
        EXPECT_EQ(field->text(), "42") << "the refused entries bring the last good text back";
        // The next identifier's cell is placed at the same spot, so this one is taken away before
        // the taps start again.
        cell->removeFromSuperview();
    }
}

TEST_F(OsdTopBarCells, TheFieldsBlocksDoNotKeepTheCellAlive) {
    // Watches the cell without owning it, while the field below is owned by the test and outlives
    // the inner scope.
    std::weak_ptr<ZYROsdTopBarInputCell> weak;
    std::shared_ptr<ZYRTextField> field;
    {
        auto cell = dequeue<ZYROsdTopBarInputCell>(kZYROsdTopBarInputCell);
        ASSERT_TRUE(cell);
        weak = cell;
        field = cell->inputField();
        // No cell can be dequeued after this, as the helper dereferences the table.
        table.reset();  // the table's reuse pool holds no cell it never handed out, but be sure
    }
    field->removeFromSuperview();
    // Fails if a block stored in the field holds its cell strongly: cell and field would then keep
    // each other alive. Blocks that refer back to the cell must therefore use a weak reference.
    EXPECT_TRUE(weak.expired());
    field->textFieldDidBeginEditing();  // the field outlives its cell: its blocks do nothing
    // The check is that the call above returns without crashing, so there is no value to compare.
    SUCCEED();
}

// ---------------------------------------------------------------- the pull-down row

TEST_F(OsdTopBarCells, TheOpenedListGetsTouchesOutsideTheCell) {
    // Placed at 250 instead of the usual 150, which leaves room above the cell for the list that
    // opens upwards.
    auto cell = shown<ZYROsdTopBarPickupCell>(kZYROsdTopBarPickupCell, 250);
    ASSERT_TRUE(cell);
    std::vector<std::uint32_t> chosen;
    int opened = 0;
    cell->setSelectChannelCompletion([&](std::uint32_t i) { chosen.push_back(i); });
    auto list = cell->pullDownView();
    // Counts openings separately from choices, so the setters below can be shown to cause neither.
    list->setPullDownCompletion([&] { ++opened; });
    cell->setPickupList({"CH1", "CH2", "CH3", "CH4", "CH5"});
    cell->setLabelText("Channel");
    EXPECT_EQ(cell->selectChannelLabel()->text(), "Channel");
    EXPECT_TRUE(chosen.empty() && opened == 0) << "setters never report";

    // Above the cell, where the opened list will reach: nothing of the cell while closed.
    ui::Rect button = list->frame();
    ui::Point above = {button.midX(), button.minY() - 2.5 * button.height()};
    // A negative y is outside the cell's bounds. Without that, the hit tests below would not show
    // that the cell reaches beyond its own edges.
    ASSERT_LT(above.y, 0);
    EXPECT_FALSE(cell->hitTest(above, nullptr));

    tap(*list->pullDownButton());
    settle();
    EXPECT_EQ(opened, 1);
    ASSERT_TRUE(list->isDroped());
    ASSERT_LT(list->frame().minY(), 0) << "the list reaches above its cell";
    // The same point that found nothing while the list was closed must now find the list or a view
    // inside it. Ordinary hit testing stops at a view's bounds, so the cell has to add this
    // itself.
    auto hit = cell->hitTest(above, nullptr);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit.get() == list.get() || hit->isDescendantOf(list.get()));

    // The pilot taps an item there: the cell reports its index.
    ui::Point inWindow = cell->convertPointTo(above, nullptr);
    // Asks from the window down, the way a real touch travels, so that the views around the cell
    // are shown to pass the point on too.
    auto item = window().hitTest(inWindow, nullptr);
    ASSERT_TRUE(item);
    tap(inWindow);
    settle();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], 1u) << "the second item lies there";
    EXPECT_EQ(list->selectedIndex(), 1u);
    EXPECT_FALSE(list->isDroped());

    // The point tested next lies on the closed button, inside the cell, so being hidden is the
    // reason for finding nothing.
    cell->setHidden(true);
    EXPECT_FALSE(cell->hitTest({button.midX(), button.midY()}, nullptr)) << "a hidden cell takes no touch";
}

// ---------------------------------------------------------------- reuse

// A panel fills a reused row with the device's values each time it makes it:
// nothing may come back as a change.
TEST_F(OsdTopBarCells, ProducingARowAgainReportsNothing) {
    int reports = 0;
    // Takes arguments of any type and number, so one counter fits completions that pass a bool, a
    // signed or an unsigned index.
    auto count = [&](auto...) { ++reports; };
    auto sw = dequeue<ZYROsdTopBarSwitchCell>(kZYROsdTopBarSwitchCell);
    auto select = dequeue<ZYROsdTopBarSelectCell>(kZYROsdTopBarSelectCell);
    auto segment = dequeue<ZYROsdTopBarSegmentCell>(kZYROsdTopBarSegmentCell);
    auto slider = dequeue<ZYROsdTopBarSliderCell>(kZYROsdTopBarSliderCell);
    auto pickup = dequeue<ZYROsdTopBarPickupCell>(kZYROsdTopBarPickupCell);
    ASSERT_TRUE(sw && select && segment && slider && pickup);
    // Done once, outside the loop: segments stay on the control, so adding them each round would
    // leave four.
    segment->segmentControl()->insertSegmentWithTitle("A", 0);
    segment->segmentControl()->insertSegmentWithTitle("B", 1);
    for (int round = 0; round < 2; ++round) {
        // In each round the completion is set before the values, so a setter that echoed would be
        // counted.
        sw->setSwitchCompletion(count);
        sw->setIsSwitchOn(round == 0);
        select->setSelectCompletion(count);
        // The values differ from round to round, 1 and then 0 here, because setting the same value
        // twice could hide an echo.
        select->setSelectedIndex(1 - round);
        segment->setSelectedCompletion(count);
        segment->setSelectedIndex(1 - round);
        slider->setSelectCompletion(count);
        // The second list is shorter but still holds the stored index 2, so this step does not
        // clamp it. The next line then selects index 1, which is the "b" checked at the end.
        slider->setItems(round == 0 ? kSteps : std::vector<std::string>{"a", "b", "c"});
        slider->setSelectedIndex(2 - round);
        pickup->setSelectChannelCompletion(count);
        pickup->setPickupList({"1", "2", "3"});
        pickup->pullDownView()->setSelectedIndex(2 - round);
    }
    EXPECT_EQ(reports, 0);
    EXPECT_FALSE(sw->isSwitchOn());
    EXPECT_EQ(select->selectedIndex(), 0u);
    EXPECT_EQ(segment->selectedIndex(), 0);
    EXPECT_EQ(slider->introLabel()->text(), "b");
}

// ---------------------------------------------------------------- picture

// Every row on a dark translucent panel as the settings panels show them.
TEST_F(OsdTopBarCells, GalleryOfEveryRow) {
    auto root = host->view();
    auto panel = [&](double x) {
        auto p = std::make_shared<ui::View>(ui::Rect(x, 8, 300, 359));
        // The host's view behind has the same colour, so blending at 0.9 still gives that colour,
        // and the brightness check can use it as its reference.
        p->setBackgroundColor(ui::Color::rgb(16, 19, 24).withAlpha(0.9));
        p->layer()->setCornerRadius(5);
        root->addSubview(p);
        return p;
    };
    auto left = panel(24), right = panel(343);
    // Running height shared by both columns through the reference captured below; it has to go
    // back to 0 before the second column begins.
    double y = 0;
    auto place = [&](const std::shared_ptr<ui::View>& side, const std::shared_ptr<ui::TableViewCell>& cell) {
        // Inside a lambda this ends just the lambda, not the test: the picture would lack the row
        // and the test would go on to the next one.
        ASSERT_TRUE(cell);
        cell->setFrame({0, y, 300, cell->frame().height()});
        side->addSubview(cell);
        // Each row adds its own height, so rows of different heights stack without gaps in the
        // order they are placed.
        y += cell->frame().height();
    };
    auto button = dequeue<ZYROsdTopBarButtonCell>(kZYROsdTopBarButtonCell);
    button->titleLabel()->setText("Format SD card");
    place(left, button);
    auto busy = dequeue<ZYROsdTopBarCustomButtonCell>(kZYROsdTopBarCustomButtonCell);
    busy->titleLabel()->setText("Restore defaults");
    busy->indicatorView()->startAnimating();
    place(left, busy);
    auto enter = dequeue<ZYROsdTopBarEnterCell>(kZYROsdTopBarEnterCell);
    enter->titleLabel()->setText("About");
    place(left, enter);
    auto info = dequeue<ZYROsdTopBarInfoCell>(kZYROsdTopBarInfoCell);
    info->titleLabel()->setText("Serial number");
    info->infoLabel()->setText("0A1B2C3D4E");
    place(left, info);
    auto contact = dequeue<ZYROsdTopBarContactCell>(kZYROsdTopBarContactCell);
    contact->contactNameLabel()->setText("E-mail");
    contact->contactValueLabel()->setText("support@example.com");
    place(left, contact);
    auto version = dequeue<ZYROsdTopBarVersionCell>(kZYROsdTopBarVersionCell);
    version->titleLabel()->setText("Flight controller");
    const char* names[] = {"Firmware", "Loader", "Hardware"};
    const char* values[] = {"1.2.3", "0.9.1", "V2"};
    // Puts the three name and value labels into rows, so the loop can fill them by index from the
    // two lists above.
    std::shared_ptr<ZYRLabel> pairs[][2] = {{version->versionName1(), version->versionValue1()},
                                            {version->versionName2(), version->versionValue2()},
                                            {version->versionName3(), version->versionValue3()}};
    for (int i = 0; i < 3; ++i) {
        pairs[i][0]->setText(names[i]);
        pairs[i][1]->setText(values[i]);
    }
    place(left, version);

    y = 0;
    auto sw = dequeue<ZYROsdTopBarSwitchCell>(kZYROsdTopBarSwitchCell);
    sw->titleLabel()->setText("Beginner mode");
    sw->setIsSwitchOn(true);
    place(right, sw);
    auto select = dequeue<ZYROsdTopBarSelectCell>(kZYROsdTopBarSelectCell);
    select->title()->setText("Units");
    select->firstLabel()->setText("Metric");
    select->secondLabel()->setText("Imperial");
    select->setSelectedIndex(1);
    place(right, select);
    auto segment = dequeue<ZYROsdTopBarSegmentCell>(kZYROsdTopBarSegmentCell);
    segment->titleLabel()->setText("Stick mode");
    // Titles count from 1 while segment positions count from 0, so index 1 selected below shows
    // "Mode 2".
    for (int i = 0; i < 3; ++i) segment->segmentControl()->insertSegmentWithTitle("Mode " + std::to_string(i + 1), i);
    segment->setSelectedIndex(1);
    place(right, segment);
    auto pickup = dequeue<ZYROsdTopBarPickupCell>(kZYROsdTopBarPickupCell);
    pickup->setLabelText("Channel");
    pickup->setPickupList({"Auto", "CH13", "CH14"});
    place(right, pickup);
    auto sliderCell = dequeue<ZYROsdTopBarSliderCell>(kZYROsdTopBarSliderCell);
    sliderCell->titleLabel()->setText("Low battery warning");
    sliderCell->setItems(kSteps);
    sliderCell->setSelectedIndex(2);
    place(right, sliderCell);
    auto input = dequeue<ZYROsdTopBarInputCell>(kZYROsdTopBarInputCell);
    input->titleLabel()->setText("Height limit");
    input->inputIntroLabel()->setText("20 - 500 m");
    input->inputField()->setText("120");
    place(right, input);
    auto selectInput = dequeue<ZYROsdTopBarSelectInputCell>(kZYROsdTopBarSelectInputCell);
    selectInput->firstLabel()->setText("Distance limit");
    selectInput->inputIntroLabel()->setText("15 - 5000 m");
    selectInput->inputField()->setText("500");
    place(right, selectInput);
    // Lets animations and pending work come to rest before the final layout, so that the picture
    // and the frames read below agree.
    settle();
    layout();

    auto picture = render();
    ASSERT_TRUE(picture);
    std::cout << "settings rows: " << writeScreenshot("settings_rows") << "\n";
    const double scale = ui::Screen::main().scale();
    // Frames are in points and the picture is in pixels: at a scale of 2, the point (100, 50) is
    // read at pixel (200, 100). Fractions are cut off.
    auto pixel = [&](ui::Point p) { return picture->pixel(int(p.x * scale), int(p.y * scale)); };
    // Spot checks of the look: light text on the dark panel, the switch's blue.
    auto bright = [&](const std::shared_ptr<ui::View>& v) {
        ui::Rect r = frameInWindow(*v);
        double best = 0;
        for (double x = r.minX(); x < r.maxX(); x += 1)
            best = std::max(best, colorDistance(pixel({x, r.midY()}), ui::Color::rgb(16, 19, 24)));
        return best;
    };
    EXPECT_GT(bright(info->titleLabel()), 0.6) << "white title";
    EXPECT_GT(bright(sliderCell->slider()), 0.6) << "the slider's thumb and track";
    ui::Rect s = frameInWindow(*sw->switchButton());
    // The pixel is taken 12 points in from the switch's left edge at mid height. The limit of 0.2
    // allows for small differences from blending and rounding.
    EXPECT_LT(colorDistance(pixel({s.minX() + 12, s.midY()}), ui::Color::rgb(0, 216, 255)), 0.2)
        << "the switch is on in the kit's blue";
}

}  // namespace
