// The logic singletons: one instance each through the registry, and
// creating them creates nothing but the pack manager their listeners need
// (the start-up order stays the root controller's to decide).
#include <gtest/gtest.h>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "aircraft/gimbal/ZYRGimbalLogic.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "fnd/Singleton.h"
#include "fnd/testing/Testing.h"
#include "media/ZYRPlaybackLogic.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRRadioLogic.h"
#include "remote/ZYRRCLogic.h"

namespace {

class LogicSingletons : public fnd::testing::AppTest {};

template <class T>
void expectOneInstance() {
    auto first = T::sharedInstance();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, T::sharedInstance());
    EXPECT_NE(dynamic_cast<ZYRLogic*>(first.get()), nullptr);
}

TEST_F(LogicSingletons, OneEachAndNothingElse) {
    expectOneInstance<ZYRRadioLogic>();
    expectOneInstance<ZYRPlaybackLogic>();
    auto& registry = fnd::SingletonRegistry::instance();
    EXPECT_FALSE(registry.exists<ZYRPackManager>());
    // The remote-controller, gimbal and flight-controller logic listen to
    // their pushes: the pack manager only.
    expectOneInstance<ZYRRCLogic>();
    EXPECT_TRUE(registry.exists<ZYRPackManager>());
    expectOneInstance<ZYRGimbalLogic>();
    expectOneInstance<ZYRMCLogic>();
    EXPECT_FALSE(registry.exists<ZYRProductManager>());
    EXPECT_FALSE(registry.exists<ZYRDataManager>());
    EXPECT_FALSE(registry.exists<ZYRServiceManager>());
}

}  // namespace
