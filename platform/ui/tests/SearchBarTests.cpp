// The search bar: the delegate's order over one editing session, the search
// key that leaves the keyboard to the delegate, a refused end, and its
// layout properties.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/ClassRegistry.h"
#include "ui/Keyboard.h"
#include "ui/LayoutResource.h"
#include "ui/SearchBar.h"
#include "ui/TextField.h"
#include "ui/testing/ScreenTest.h"

namespace search_bar_tests {

using namespace ui;

// Follows a search bar through editing sessions and compares the delegate calls with an expected
// list. Recorder writes down each call as a short string, with the text where there is one, and
// its two flags decide whether editing may end and whether the search key gives up the keyboard.
// The fixture owns the recorder and hands it to a new bar on each bar() call. Tests clear the list
// between steps so that a comparison covers one step only.
class Recorder : public SearchBarDelegate {
public:
    std::vector<std::string> calls;
    bool allowEnd = true, resignOnSearch = false;
    bool searchBarShouldBeginEditing(SearchBar&) override {
        calls.push_back("shouldBegin");
        return true;
    }
    void searchBarTextDidBeginEditing(SearchBar&) override { calls.push_back("didBegin"); }
    bool searchBarShouldEndEditing(SearchBar&) override {
        calls.push_back("shouldEnd");
        return allowEnd;
    }
    void searchBarTextDidEndEditing(SearchBar&) override { calls.push_back("didEnd"); }
    void searchBarTextDidChange(SearchBar&, const std::string& text) override { calls.push_back("change:" + text); }
    void searchBarSearchButtonClicked(SearchBar& bar) override {
        calls.push_back("search:" + bar.text());
        // Resigning from inside the callback makes the bar call back into this object, so the
        // search entry is written first and shouldEnd and didEnd follow it.
        if (resignOnSearch) bar.resignFirstResponder();
    }
};

class SearchBarTest : public ui::testing::ScreenTest {
protected:
    std::shared_ptr<SearchBar> bar() {
        auto b = std::make_shared<SearchBar>(Rect{20, 20, 300, 44});
        b->setDelegate(recorder);
        showView(b);
        layout();
        return b;
    }
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(SearchBarTest, ASessionReachesTheDelegateInOrderAndTheSearchKeyLeavesTheKeyboardToIt) {
    auto b = bar();
    EXPECT_EQ(b->searchField()->frame().height(), 28);
    EXPECT_EQ(b->searchField()->returnKeyType(), ReturnKeyType::Search);
    tap(*b);
    EXPECT_TRUE(b->isEditing());
    EXPECT_TRUE(b->hasKeyboard());
    type("alps");
    pressReturn();
    // The search key alone keeps the keyboard.
    EXPECT_TRUE(b->isEditing());
    // The typed word arrives as one change that carries the field's text.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"shouldBegin", "didBegin", "change:alps", "search:alps"}));
    recorder->calls.clear();
    recorder->resignOnSearch = true;
    // The text is still there from the first press, so the same search is reported again, this
    // time followed by the end of editing.
    pressReturn();
    EXPECT_FALSE(b->isEditing());
    EXPECT_FALSE(b->hasKeyboard());
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"search:alps", "shouldEnd", "didEnd"}));
    // Set by the program: no delegate call.
    recorder->calls.clear();
    b->setText("lake");
    EXPECT_EQ(b->text(), "lake");
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(SearchBarTest, ARefusedEndKeepsEditingAndABarWithoutDelegateStillWorks) {
    auto b = bar();
    recorder->allowEnd = false;
    EXPECT_TRUE(b->becomeFirstResponder());
    // The delegate's refusal comes back as false, and the bar stays in its editing state.
    EXPECT_FALSE(b->resignFirstResponder());
    EXPECT_TRUE(b->isEditing());
    recorder->allowEnd = true;
    EXPECT_TRUE(b->resignFirstResponder());
    EXPECT_FALSE(b->isEditing());
    // Not editing: resigning is harmless.
    EXPECT_TRUE(b->resignFirstResponder());

    // With no delegate to ask, the bar may both begin and end editing.
    b->setDelegate({});
    tap(*b);
    type("x");
    pressReturn();
    EXPECT_EQ(b->text(), "x");
    EXPECT_TRUE(b->resignFirstResponder());
    // A delegate gone before the bar: nothing is called.
    auto other = std::make_shared<SearchBar>(Rect{0, 0, 100, 44});
    {
        // The inner scope ends the test's only reference to this recorder, so the delegate is
        // released before the bar is ever shown or edited.
        auto gone = std::make_shared<Recorder>();
        other->setDelegate(gone);
    }
    showView(other);
    EXPECT_TRUE(other->becomeFirstResponder());
    EXPECT_TRUE(other->resignFirstResponder());
}

TEST_F(SearchBarTest, ItsLayoutPropertiesSetTheField) {
    // The loader looks classes up by name, so the registration has to come before the layout is
    // read.
    ClassRegistry::shared().registerClass<SearchBar>("SearchBar");
    const auto loaded = LayoutResource::loadFromString(
        R"({"format": 1, "objects": [{"class": "SearchBar", "frame": [0, 0, 320, 44], "placeholder": "Search",
            "text": "sky", "barTintColor": "#101418", "fieldColor": "#202428", "textColor": "white"}]})",
        "searchBarTest");
    ASSERT_TRUE(loaded) << (loaded.error ? loaded.error->description() : "");
    auto b = std::dynamic_pointer_cast<SearchBar>(loaded.contentView());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->placeholder(), "Search");
    EXPECT_EQ(b->text(), "sky");
    EXPECT_EQ(b->barTintColor(), Color::hex(0x101418));
    // The background is optional, so the expected colour is wrapped to compare like with like; an
    // unset background would fail.
    EXPECT_EQ(b->searchField()->backgroundColor(), std::optional<Color>(Color::hex(0x202428)));
    EXPECT_EQ(b->searchField()->textColor(), Color::white());
}

}  // namespace search_bar_tests
