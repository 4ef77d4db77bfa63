// The account as the flight records need it: the token and the profile read
// from the container at creation, and the user centre's reader made with the
// account's e-mail and display name when its view loads.
#include <gtest/gtest.h>

#include "community/account/ZYRAccountManager.h"
#include "ZYRWidget/ZYRViewController.h"
#include "community/usercenter/ZYRUserCenterController.h"
#include "fnd/SecureStore.h"
#include "fnd/UserDefaults.h"
#include "records/ZYRFlightRecordReaderBinary.h"
#include "fnd/testing/Testing.h"
#include "ui/testing/ScreenTest.h"

namespace {

// The two halves of an account are kept apart: the token in the secure store, the archived profile
// in the user defaults, both under the login info key. Call it before the first use of the
// manager, which reads them at creation.
void signIn(const std::string& email, const std::string& showName) {
    fnd::SecureStore::set(kZYRLoginInfoKey, kZYRLoginInfoTokenKey, "token-1");
    fnd::Dictionary profile{{ZYRProfileModel::profileKey(ZYRProfileKeyEmail), fnd::Value(email)},
                            {"show_name", fnd::Value(showName)}};
    fnd::Dictionary saved{{kZYRLoginInfoProfileKey, fnd::Value(ZYRProfileModel(profile).archive())}};
    fnd::UserDefaults::standard().setObject(kZYRLoginInfoKey, fnd::Value(saved));
}

class AccountManagerTest : public ui::testing::ScreenTest {};

TEST_F(AccountManagerTest, LoadsTheSavedTokenAndProfileAtCreation) {
    signIn("pilot@zyr.example", "Sky@pilot");
    auto account = ZYRAccountManager::sharedManager();
    EXPECT_TRUE(account->isUserLogin());
    EXPECT_EQ(account->token(), "token-1");
    EXPECT_EQ(account->userProfile().getStringValueByIndex(ZYRProfileKeyEmail), "pilot@zyr.example");
    // The saved show name \"Sky@pilot\" comes back as \"Sky\": the part from the @ on is dropped.
    EXPECT_EQ(account->userProfile().getStringValueByIndex(ZYRProfileKeyUsername), "Sky");
    // An index without a value gives an empty result, not an error.
    EXPECT_FALSE(account->userProfile().getStringValueByIndex(10));
    account->logout();
    EXPECT_FALSE(account->isUserLogin());
    EXPECT_FALSE(account->userProfile().getStringValueByIndex(ZYRProfileKeyEmail));
}

TEST_F(AccountManagerTest, WithoutASavedAccountNobodyIsSignedIn) {
    // Two things are wrong at once: no token is stored and the profile cannot be unpacked. The
    // manager must still come up, signed out and with an empty profile.
    fnd::UserDefaults::standard().setObject(kZYRLoginInfoKey, fnd::Value(fnd::Dictionary{{kZYRLoginInfoProfileKey, fnd::Value("not an archive")}}));
    auto account = ZYRAccountManager::sharedManager();
    EXPECT_FALSE(account->isUserLogin());
    EXPECT_FALSE(account->userProfile().getStringValueByIndex(ZYRProfileKeyUsername));
}

TEST_F(AccountManagerTest, TheUserCentreStartsTheScanWithTheAccount) {
    signIn("pilot@zyr.example", "Sky");
    auto root = std::make_shared<ZYRViewController>();
    show(root);
    auto center = ZYRUserCenterController::instantiate();
    ASSERT_TRUE(center);
    // No reader exists until presenting the controller loads its view.
    EXPECT_FALSE(center->userCenterflightRecordReader());
    root->present(center, false);
    layout();
    auto reader = center->userCenterflightRecordReader();
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->userEmail(), "pilot@zyr.example");
    // The scan may still be running or be done already, so the test asks only that it has left the
    // created state.
    EXPECT_NE(reader->loadFlightRecordThreadStatus(), ZYRFlightRecordReaderBinary::ScanCreated);
    ASSERT_TRUE(fnd::testing::pumpMainUntil(
        [&] { return reader->loadFlightRecordThreadStatus() == ZYRFlightRecordReaderBinary::ScanFinished; }));
    // The test saves no flights, yet the finished scan holds one overview, with the account's show
    // name as its aircraft name.
    ASSERT_EQ(reader->overviewModelArray().size(), 1u);
    EXPECT_EQ(reader->overviewModelArray()[0]->aircraftName, "Sky");
    // Going home drops the controller's reader; the local pointer still holds its own reference.
    center->backHomeMethod();
    EXPECT_FALSE(center->userCenterflightRecordReader());
}

}  // namespace
