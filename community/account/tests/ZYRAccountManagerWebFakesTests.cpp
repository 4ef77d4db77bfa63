// A sign-in against the web fakes in-process, as scripts/run plays the
// community service: their certificate trusted, their addresses as settings.
#include <gtest/gtest.h>

#include <algorithm>

#include "community/account/ZYRAccountManager.h"
#include "community/account/ZYRLoginView.h"
#include "community/account/tests/CommunityFakesTest.h"
#include "community/account/tests/CommunityServiceTest.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "fnd/SecureStore.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Strings.h"
#include "ui/Window.h"
#include "ZYRWidget/AdvanceTextField.h"
#include "webfakes/WebFakes.h"

namespace account_web_fakes_tests {

using community_service_testing::PostedValues;

class AccountWithTheFakes : public community_fakes_testing::CommunityFakesTest {
protected:
    fnd::Array lastRequests(int count) { return requests(count); }
};

TEST_F(AccountWithTheFakes, ThePilotSignsInAndAWrongPasswordIsRefused) {
    auto account = ZYRAccountManager::sharedManager();
    PostedValues posted(kZYRAccountManagerNotification);
    auto sign = [&](const std::string& password) {
        // The callback holds its own reference to the pair, which starts as false and a null
        // model. If the wait below runs out, sign returns just that, so a false first value alone
        // does not prove a refusal.
        auto out = std::make_shared<std::pair<bool, std::shared_ptr<ZYRLoginModel>>>();
        bool done = false;
        account->vistraneLoginWithEmail("pilot@zyr.example", password,
                                        [out, &done](bool ok, const std::optional<fnd::Error>&, std::shared_ptr<ZYRLoginModel> m) {
                                            *out = {ok, std::move(m)};
                                            done = true;
                                        });
        // This is EXPECT_TRUE because ASSERT_TRUE expands to a bare return, which cannot compile
        // in a lambda that returns a value.
        EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return done; }, fnd::testing::scaledBound(10.0)));
        return *out;
    };
    const auto [refused, record] = sign("wrong-password");
    EXPECT_FALSE(refused);
    // The model has to be present even on a refusal: it carries the status, and a null one means
    // that no answer came. The assertion also guards the dereference that follows.
    ASSERT_TRUE(record);
    EXPECT_EQ(record->status, 305);
    EXPECT_FALSE(account->isUserLogin());

    ASSERT_TRUE(sign("secret12").first);
    // The sign-in callback alone is not enough to go on, as the checks below read the profile and
    // the avatar. The test therefore also waits until two notifications have been collected.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return posted.values().size() >= 2; }, fnd::testing::scaledBound(10.0)));
    EXPECT_EQ(account->token().size(), 32u);
    EXPECT_EQ(account->userProfile().getStringValueByIndex(ZYRProfileKeyEmail), "pilot@zyr.example");
    EXPECT_EQ(account->userProfile().getCountryName(), "Germany");
    ASSERT_TRUE(account->avatar());
    EXPECT_EQ(account->avatar()->pixelWidth(), 256);
    // The stored token must match the one in memory, and the avatar must be on disk as well as
    // loaded.
    EXPECT_EQ(fnd::SecureStore::get(kZYRLoginInfoKey, kZYRLoginInfoTokenKey), account->token());
    EXPECT_TRUE(fnd::files::exists(fnd::files::join(fnd::container::documentsPath(), kZYRUserAvatarFileName)));

    // What the service was asked: the sign-in's two fields, then the profile and the avatar.
    const fnd::Array requests = lastRequests(3);
    // Three requests cover the successful attempt only, leaving out the earlier refused one. The
    // size is asserted before indexing.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0]["path"], fnd::Value("api/sign_in"));
    EXPECT_EQ(requests[0]["form"].dictionary().keys(), (std::vector<std::string>{"email", "password"}));
    // The sign-in must come first, but the other two may arrive in either order. Sorting puts
    // "api/profiles/my" before "avatar/x256", since 'p' precedes 'v'.
    std::vector<std::string> later{requests[1]["path"].string(), requests[2]["path"].string()};
    std::sort(later.begin(), later.end());
    EXPECT_EQ(later, (std::vector<std::string>{"api/profiles/my", "avatar/x256"}));
}

// The fakes' certificate not trusted (the system store in its place): the
// sign-in view says the service could not be reached, and nobody is signed in.
TEST_F(AccountWithTheFakes, AnUntrustedServiceIsANetworkFailureOnTheView) {
    // Set before the tap, so that the sign-in request is made under the changed trust setting.
    net::setCertificateAuthorityFile("");
    auto view = ZYRView::create<ZYRLoginView>();
    ASSERT_TRUE(view);
    view->setFrame(window().bounds());
    showView(view);
    layout();
    view->emailTextField()->setText("pilot@zyr.example");
    view->passwordTextField()->setText("secret12");
    tap(*view->loginButton());
    const std::string expected = ui::localizedString("login_failed_by_network");
    // Gives an empty string while no alert is visible. The wait ends on any title, so a wrong
    // message fails the comparison with its text shown instead of timing out.
    auto shown = [] {
        auto a = ui::AlertView::visibleAlert();
        return a ? a->title() : std::string();
    };
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !shown().empty(); }, fnd::testing::scaledBound(10.0)));
    EXPECT_EQ(shown(), expected);
    EXPECT_FALSE(ZYRAccountManager::sharedManager()->isUserLogin());
}

}  // namespace account_web_fakes_tests
