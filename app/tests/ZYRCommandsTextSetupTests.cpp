// The command sets' texts in the running application: the hooks the start-up installs.
#include <gtest/gtest.h>

#include "app/ZYRCommandsTextSetup.h"
#include "fnd/testing/Testing.h"
#include "protocol/commands/NSString+ZYRCameraPushStatusInfo.h"
#include "protocol/commands/ZYRCommandsText.h"

namespace {

class CommandsTextSetup : public fnd::testing::AppTest {
protected:
    void TearDown() override {
        ZYRCommandsText::resetProviders();
        fnd::testing::AppTest::TearDown();
    }
};

TEST_F(CommandsTextSetup, TextsComeFromTheStringTableAndValuesFromTheRegistryAndTheStore) {
    EXPECT_EQ(stringWithSDState(8, true), "");  // no hook: the empty text
    ZYRInstallCommandsTextProviders();
    EXPECT_EQ(stringWithSDState(8, true), "SD card full");
    EXPECT_EQ(stringWithSDState(0, false), "No SD card");
    EXPECT_EQ(ZYRCommandsText::mcHideVersion(), -1);  // no flight controller yet
    EXPECT_FALSE(ZYRCommandsText::multiControlModeEnable().has_value());  // never read
}

}  // namespace
