// The film export's alert: its look, the percentage shown on the main queue
// (truncated: 0.999 shows 99), and the cancel told to the screen as index 0
// before the alert closes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRViewController.h"
#include "editor/ZYRVEFilmExportView.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace {

struct ExportAlertCalls : ZYRAlertViewDelegate {
    std::vector<std::pair<int, unsigned>> clicks;  // the alert's tag, the index
    void ZYR_alertViewClickedButtonAtIndex(ZYRAlertView& alertView, unsigned index) override {
        clicks.emplace_back(alertView.tag(), index);
    }
};

class FilmExportViewTest : public ui::testing::ScreenTest {};

TEST(ZYRVEFilmExportView, PercentIsTruncated) {
    struct Case {
        float progress;
        const char* text;
    };
    for (const auto& c : std::vector<Case>{{0, "0%"}, {0.0049f, "0%"}, {0.5f, "50%"}, {0.999f, "99%"}, {1.0f, "100%"}})
        EXPECT_EQ(ZYRVEFilmExportView::percentText(c.progress), c.text) << c.progress;
    for (const char* key : {"ve_compose_title", "ve_compose_percent", "ve_compose_cancel"})
        EXPECT_NE(ui::localizedString(key, ""), "") << key;
}

TEST_F(FilmExportViewTest, ShowsTheProgressOnTheMainQueueAndCancelsAsIndexZero) {
    show(std::make_shared<ZYRViewController>());
    auto view = ZYRVEFilmExportView::create();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->layer()->cornerRadius(), 5);
    EXPECT_TRUE(view->clipsToBounds());
    EXPECT_EQ(view->cancelBtn()->currentTitle(), ui::localizedString("ve_compose_cancel"));
    auto calls = std::make_shared<ExportAlertCalls>();
    view->setDelegate(calls);
    view->setTag(ZYRVEFilmExportView::kTag);
    view->updateUI();
    view->show();
    settle();
    EXPECT_EQ(view->progressLabel()->text(), "0%");

    view->setProgressValue(0.999f);
    view->updateUI();
    EXPECT_EQ(view->progressLabel()->text(), "0%");  // not before the main queue runs
    step(0.01);
    EXPECT_EQ(view->progressLabel()->text(), "99%");
    EXPECT_NEAR(view->progressView()->progress(), 0.999, 1e-6);

    tap(*view->cancelBtn());
    EXPECT_EQ(calls->clicks, (std::vector<std::pair<int, unsigned>>{{1, 0}}));
    settle();
    EXPECT_FALSE(ZYRAlertView::visibleAlertView());
}

TEST_F(FilmExportViewTest, AProgressForAViewThatIsGoneShowsNothing) {
    auto view = ZYRVEFilmExportView::create();
    ASSERT_TRUE(view);
    view->setProgressValue(0.5f);
    view->updateUI();
    view.reset();
    step(0.01);  // the queued update finds no view (the sanitizer run checks)
}

}  // namespace
