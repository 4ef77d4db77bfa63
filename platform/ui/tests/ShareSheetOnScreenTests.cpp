// The application's share sheet: the custom activities that can perform as
// buttons over the window, a tap choosing one (it performs) or none, the
// offer recorded as the default backend does, a newer offer closing the one shown.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/ActionSheet.h"
#include "ui/Button.h"
#include "ui/ShareSheet.h"
#include "ui/View.h"
#include "ui/ViewController.h"
#include "ui/testing/ScreenTest.h"

namespace onscreenshare {

// Puts a share sheet on screen through a backend that draws it as an action sheet, and checks what
// a tap performs and answers. Site is an activity with a fixed willingness to perform and a
// counter of how often it did. The fixture installs the backend, offers the same three activities
// each time and collects the completion answers in order. An empty answer means that no activity
// was chosen.
class Site : public ui::ShareActivity {
public:
    Site(std::string title, bool canPerform, ui::ImagePtr image = nullptr)
        : title_(std::move(title)), canPerform_(canPerform), image_(std::move(image)) {}
    // The type is the title plus a suffix, so the recorded offers and the answers can be predicted
    // from the titles.
    std::string activityType() const override { return title_ + "Activity"; }
    std::string activityTitle() const override { return title_; }
    ui::ImagePtr activityImage() const override { return image_; }
    // The items are not looked at; the constructor's flag alone decides whether this activity gets
    // a button.
    bool canPerformWithItems(const std::vector<ui::ShareItem>&) const override { return canPerform_; }
    void performActivity() override { ++performed; }
    int performed = 0;

private:
    std::string title_;
    bool canPerform_;
    ui::ImagePtr image_;
};

class OnScreenShareSheet : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        backend = std::make_shared<ui::OnScreenShareSheetBackend>();
        // The backend is set on the ShareSheet class, not on one sheet, so TearDown resets it to
        // keep it out of later tests.
        ui::ShareSheet::setBackend(backend);
        root = std::make_shared<ui::ViewController>();
        show(root);
        icon = ui::Image::solid(ui::Color::rgb(255, 0, 0), {8, 8});
        youtube = std::make_shared<Site>("YouTube", true, icon);
        youku = std::make_shared<Site>("Youku", true);
        never = std::make_shared<Site>("Never", false);
    }
    void TearDown() override {
        ui::ShareSheet::setBackend(nullptr);
        ScreenTest::TearDown();
    }
    // The activity that cannot perform stands between the other two, so leaving it out must close
    // the gap without changing their order. The caller gets the sheet back to ask whether it is
    // still presented.
    std::shared_ptr<ui::ShareSheet> offer() {
        auto s = std::make_shared<ui::ShareSheet>(std::vector<ui::ShareItem>{ui::ShareItem::ofURL("assets-library://1?ext=MOV")},
                                                  std::vector<std::shared_ptr<ui::ShareActivity>>{youku, never, youtube});
        s->setCompletion([this](const std::optional<std::string>& type, bool) { answers.push_back(type); });
        s->present(*root, true);
        settle();
        return s;
    }
    // Finds a button by its identifier, which matches its title. Null means no panel or no such
    // button, so a test that taps the result needs the button to be there.
    std::shared_ptr<ui::Button> button(const std::string& id) {
        auto panel = backend->shownPanel();
        if (!panel) return nullptr;
        // The static cast is unchecked and relies on the backend's panel being an ActionSheet.
        for (const auto& b : std::static_pointer_cast<ui::ActionSheet>(panel)->buttons())
            if (b->accessibilityIdentifier() == id) return b;
        return nullptr;
    }
    std::shared_ptr<ui::OnScreenShareSheetBackend> backend;
    std::shared_ptr<ui::ViewController> root;
    ui::ImagePtr icon;
    std::shared_ptr<Site> youtube, youku, never;
    std::vector<std::optional<std::string>> answers;
};

TEST_F(OnScreenShareSheet, ShowsTheActivitiesThatCanPerformAndATapChoosesOne) {
    auto sheet = offer();
    ASSERT_TRUE(backend->shownPanel());
    auto panel = std::static_pointer_cast<ui::ActionSheet>(backend->shownPanel());
    // Two activities that can perform, plus the Cancel button at the end.
    ASSERT_EQ(panel->numberOfButtons(), 3);
    EXPECT_EQ(panel->buttonTitleAtIndex(0), "Youku");
    EXPECT_EQ(panel->buttonTitleAtIndex(1), "YouTube");
    EXPECT_EQ(panel->buttonTitleAtIndex(2), "Cancel");
    EXPECT_EQ(button("YouTube")->imageForState(ui::ControlStateNormal), icon);
    EXPECT_FALSE(button("Youku")->imageForState(ui::ControlStateNormal));
    EXPECT_FALSE(button("Never"));
    // Recorded as the default backend does.
    ASSERT_EQ(ui::ShareSheet::recordingBackend(), backend);
    ASSERT_EQ(backend->offers().size(), 1u);
    // The record leaves out the activity that cannot perform, as the panel does, and Cancel is not
    // listed because it is no activity.
    EXPECT_EQ(backend->offers()[0].activityTypes, (std::vector<std::string>{"YoukuActivity", "YouTubeActivity"}));
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(sheet->isPresented());

    tap(*button("YouTube"));
    settle();
    EXPECT_FALSE(backend->shownPanel());
    EXPECT_EQ(youtube->performed, 1);
    EXPECT_EQ(youku->performed, 0);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], std::optional<std::string>("YouTubeActivity"));
    EXPECT_FALSE(sheet->isPresented());
}

TEST_F(OnScreenShareSheet, CancelAndANewerOfferAnswerNone) {
    auto first = offer();
    tap(*button("Cancel"));
    settle();
    EXPECT_FALSE(backend->shownPanel());
    ASSERT_EQ(answers.size(), 1u);
    // Tests whether the optional holds a value: cancelling still calls the completion, but with no
    // type.
    EXPECT_FALSE(answers[0]);

    // A newer offer takes the place of one still shown: the older is answered none.
    auto second = offer();
    auto third = offer();
    // The first answer came from Cancel, the second from the sheet just replaced; the third sheet
    // has not answered yet.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[1]);
    EXPECT_FALSE(second->isPresented());
    EXPECT_TRUE(third->isPresented());
    tap(*button("Youku"));
    settle();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[2], std::optional<std::string>("YoukuActivity"));
    EXPECT_EQ(youku->performed, 1);
    EXPECT_EQ(youtube->performed + never->performed, 0);
    // Offers are counted when presented, whatever became of them: one cancelled, one replaced, one
    // performed.
    EXPECT_EQ(backend->offers().size(), 3u);
}

}  // namespace onscreenshare
