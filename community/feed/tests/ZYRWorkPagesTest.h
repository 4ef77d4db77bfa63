#pragma once
// The community's work pages over the user centre against the web fakes:
// the feed's lists, a signed-in account, the status-bar notifications heard
// and the usage events logged.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "ZYRWidget/ZYRTabBarViewController.h"
#include "analytics/Analytics.h"
#include "community/account/ZYRAccountManager.h"
#include "community/account/tests/CommunityFakesTest.h"
#include "community/feed/ZYRCreateZYRModel.h"
#include "community/usercenter/ZYRUserCenterController.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Observation.h"
#include "fnd/SecureStore.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "web/ImageLoader.h"

namespace work_pages_testing {

class WorkPagesTest : public community_fakes_testing::CommunityFakesTest {
protected:
    void SetUp() override {
        CommunityFakesTest::SetUp();
        web::clearImageMemoryCache();
        auto& centre = fnd::NotificationCenter::defaultCenter();
        hidden_ = centre.addObserver(kZYRUserCenterStatusBarHiddenNotification,
                                     [this](const fnd::Notification&) { statusBar.push_back("hidden"); });
        shown_ = centre.addObserver(kZYRUserCenterStatusBarShownNotification,
                                    [this](const fnd::Notification&) { statusBar.push_back("shown"); });
    }
    void TearDown() override {
        drain();
        hidden_.reset();
        shown_.reset();
        userCentre.reset();
        CommunityFakesTest::TearDown();
    }
    void signIn() {
        command("community token valid");
        fnd::SecureStore::set(kZYRLoginInfoKey, kZYRLoginInfoTokenKey, "w0rkPag3sT0ken");
        ASSERT_TRUE(ZYRAccountManager::sharedManager()->isUserLogin());
    }
    // The user centre on a screen of `type`, the page's view laid over it.
    void showOver(ui::ScreenType type, ui::ViewController& page) {
        setScreenType(type);
        userCentre = ZYRUserCenterController::instantiate();
        ASSERT_TRUE(userCentre);
        show(userCentre);
        const auto& view = page.view();
        view->setFrame(userCentre->view()->bounds());
        userCentre->view()->addSubview(view);
        layout();
        statusBar.clear();  // the centre's own, as it appeared: the page's are the test's
    }
    template <class Record>
    std::shared_ptr<std::vector<std::shared_ptr<Record>>> list(int count) {
        auto out = std::make_shared<std::vector<std::shared_ptr<Record>>>();
        bool done = false;
        auto take = [&](const std::vector<std::shared_ptr<const Record>>& records, const std::optional<fnd::Error>&) {
            for (const auto& r : records) out->push_back(std::make_shared<Record>(*r));
            done = true;
        };
        if constexpr (std::is_same_v<Record, ZYRCreateZYRVideoModel>)
            ZYRCreateZYRModel::createZYRVideosWithPageNum("1", std::to_string(count), "latest", take);
        else
            ZYRCreateZYRModel::createZYRPhotosWithPageNum("1", std::to_string(count), "latest", take);
        EXPECT_TRUE(waitFor([&] { return done; }));
        EXPECT_EQ(out->size(), static_cast<std::size_t>(count));
        return out;
    }
    // The service's like and favourite requests, oldest first: "POST api/photos/57/likes/add".
    std::vector<std::string> mediaRequests() {
        std::vector<std::string> out;
        for (const auto& r : requests(256)) {
            const std::string target = r["target"].string();
            if (target.find("/likes/") == std::string::npos && target.find("/favorites/") == std::string::npos) continue;
            out.push_back(r["method"].string() + " " + target.substr(0, target.find('?')));
        }
        return out;
    }
    // `count` like and favourite requests went out and their replies landed.
    bool mediaReplied(std::size_t count) {
        if (!waitFor([&] { return mediaRequests().size() == count && net::activeTransferCount() == 0; })) return false;
        fnd::testing::pumpMainUntil([] { return false; }, 0.1);  // the replies' blocks on the main queue
        return true;
    }
    // Scroll events every 10 points from the pager's offset to `x`, checking after each.
    template <class Check>
    void scrollTo(ui::ScrollView& pager, double x, Check check) {
        double at = pager.contentOffset().x;
        while (at != x) {
            at = x > at ? std::min(x, at + 10) : std::max(x, at - 10);
            pager.setContentOffset({at, 0});
            check();
        }
    }
    std::vector<std::string> eventNames() {
        std::vector<std::string> out;
        for (const auto& e : sink.events()) out.push_back(e.name);
        return out;
    }
    static std::string text(const std::shared_ptr<ui::Label>& label) { return label ? label->text() : "(none)"; }

    std::shared_ptr<ZYRUserCenterController> userCentre;
    std::vector<std::string> statusBar;
    analytics::RecordingSink sink;

private:
    fnd::Observation hidden_, shown_;
};

}  // namespace work_pages_testing
