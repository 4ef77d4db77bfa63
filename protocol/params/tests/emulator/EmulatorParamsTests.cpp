// The store and the product registry against the emulated modules' parameter
// table, in-process on the manual clock: the application's frames go into
// the emulated device and its frames come back through the pack manager.

#include <gtest/gtest.h>

#include <cstring>

#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/ZYRPackWriter.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/product/ZYRProductManager.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "protocol/params/tests/emulator/EmulatorPackLink.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

namespace {

// Joins the shared store and registry to an emulated device without sockets. Time moves only
// through advance(), so request counts and push counts can be checked exactly.
class EmulatorParamsTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_shared<emulator::EmulatorProtocolDevice>();
        table = emulator::EmulatorParameterTable::create();
        // A failing ASSERT here ends SetUp, and the test body is then skipped.
        ASSERT_GT(table->size(), 80u);
        emulator::installParameterTable(*device, table);
        emulatortest::linkToSharedPackManager(*device);
        // The provider is in place before the registry is fetched, so the registry finds it from
        // its first use.
        ZYRProductManager::setServiceTypeProvider([] { return 1u; });
        store = ZYRDataManager::sharedInstance();
        products = ZYRProductManager::sharedInstance();
    }
    // Subscriptions and pushes stop first, so nothing new is sent while the rest is taken down.
    // The fixture then gives up its references to the shared objects before the base class cleans
    // up.
    void TearDown() override {
        table->stopSubscriptions();
        table->setPushSink(nullptr);
        device->stopPushing();
        ZYRProductManager::setServiceTypeProvider(nullptr);
        store.reset();
        products.reset();
        AppTest::TearDown();
    }
    std::shared_ptr<emulator::EmulatorProtocolDevice> device;
    std::shared_ptr<emulator::EmulatorParameterTable> table;
    std::shared_ptr<ZYRDataManager> store;
    std::shared_ptr<ZYRProductManager> products;
    // Stands for the screen that writes; it lives as long as the fixture, so a write's completion
    // still finds its target.
    std::shared_ptr<int> screen = std::make_shared<int>(0);
};

TEST_F(EmulatorParamsTest, WrittenValuesAreReadBackFromTheTable) {
    struct Case {
        const char* name;
        fnd::Value number;
        fnd::Data expected;
    };
    // The expected bytes show the width in the table: the height limit 250 takes two little-endian
    // bytes, FA 00, the others one.
    const Case cases[] = {
        {kParam_Camera_ISO, fnd::Value(5), {5}},
        {kParam_MC_IOCMode, fnd::Value(2), {2}},
        {kParam_RC_GimbalControlMode, fnd::Value(2), {2}},
        {kParam_MC_g_config_flying_limit_max_height_0, fnd::Value(250), {0xFA, 0}},
        {kParam_DM368_IsMetric, fnd::Value(0), {0}},
        {kParam_OFDM_MCS, fnd::Value(3), {3}},
    };
    for (const auto& c : cases) {
        // A counter instead of a flag, so that a completion called twice would fail the test.
        int written = 0;
        ZYRDataManager::writeByName(c.name, c.number, screen, [&](const std::shared_ptr<ZYRParamValue>&, ParamState s) {
            EXPECT_EQ(s, ParamStateSuccess) << c.name;
            ++written;
        });
        fnd::testing::pumpMain();
        EXPECT_EQ(written, 1) << c.name;
        EXPECT_EQ(table->value(c.name), c.expected) << c.name;
        // Forget it, then read it back from the device.
        ZYRDataManager::paramValueByName(c.name)->reset();
        fnd::Data read;
        // The lambda refers to locals of this pass. The observation is declared after read and is
        // therefore destroyed before it.
        fnd::Observation reading =
            ZYRDataManager::readByName(c.name, [&](const std::shared_ptr<ZYRParamValue>& v, ParamState s) {
                EXPECT_EQ(s, ParamStateSuccess) << c.name;
                read = v->dataValue();
            });
        fnd::testing::pumpMain();
        EXPECT_EQ(read, c.expected) << c.name;
    }
}

TEST_F(EmulatorParamsTest, RefusedWriteKeepsTheDevicesValue) {
    table->setValue(kParam_Camera_AELock, fnd::Data{0});
    // The device's result code 3 must reach the writer as ParamStateFailed.
    table->setWriteResult(kParam_Camera_AELock, 3);
    // Starts as success, so the check below passes only if the completion really ran and reported
    // the failure.
    ParamState state = ParamStateSuccess;
    ZYRDataManager::writeByName(kParam_Camera_AELock, fnd::Value(1), screen,
                                [&](const std::shared_ptr<ZYRParamValue>&, ParamState s) { state = s; });
    fnd::testing::pumpMain();
    EXPECT_EQ(state, ParamStateFailed);
    EXPECT_EQ(table->value(kParam_Camera_AELock), fnd::Data{0});
}

TEST_F(EmulatorParamsTest, GroupSubscriptionPushesAtTheSubscribedRate) {
    int pushes = 0;
    int n = 0;
    fnd::Observation group = ZYRDataManager::autoRefreshByParamNames(
        {kParam_MC_IMU_Data_gyro_tempX_0, kParam_MC_imu_app_temp_cali_temp_ready_0}, 2, 1,
        [&](const std::shared_ptr<ZYRParamValue>&, ParamState s) {
            if (s == ParamStateSuccess) ++pushes;
        },
        &n);
    // The call reports through n how many of the names it took into the group.
    EXPECT_EQ(n, 2);
    fnd::testing::pumpMain();
    EXPECT_EQ(table->subscribedGroupCount(), 1u);
    advance(0.5);
    fnd::testing::pumpMain();
    EXPECT_EQ(pushes, 2);  // the first push brings both values
    EXPECT_FLOAT_EQ(static_cast<float>(ZYRDataManager::paramValueByName(kParam_MC_IMU_Data_gyro_tempX_0)->numberValue().toDouble()),
                    41.5f);
    // Little-endian, these bytes are the float 0x42280000: exponent 132 - 127 = 5 and mantissa
    // 1.3125, so 1.3125 * 32 = 42.
    table->setValue(kParam_MC_IMU_Data_gyro_tempX_0, fnd::Data{0, 0, 0x28, 0x42});  // 42.0
    advance(0.5);
    fnd::testing::pumpMain();
    // The second push carries both values again, but the ready flag is unchanged and its
    // subscriber is not called, so the count goes from 2 to 3.
    EXPECT_EQ(pushes, 3);  // only the changed one
}

TEST_F(EmulatorParamsTest, GroundRadioVersionChoosesTheProduct) {
    table->setGroundRadioProductCode(2);
    // The first two transmissions are lost: the manager's own resends recover.
    auto lost = std::make_shared<int>(2);
    // Returning true consumes the request without a reply, which looks like a lost frame to the
    // application; false lets it go on to be answered. The counter is shared because the handler
    // may be copied.
    device->addRequestHandler([lost](const emulator::EmulatorProtocolDevice::Request& request, emulator::EmulatorProtocolDevice&) {
        if (request.ext.cmdSet != 0 || request.ext.cmdID != 1 || *lost == 0) return false;
        --*lost;
        return true;
    });
    products->onCommConnectSuccessed();
    fnd::testing::pumpMain();
    // No version reply has arrived yet, so the first product is still current.
    EXPECT_EQ(products->currentProductType(), 1u);
    advance(1.6);
    fnd::testing::pumpMain();
    // Two lost transmissions and the answered one make three; consumed requests count too.
    EXPECT_EQ(device->requestCount(0, 1), 3u);
    EXPECT_EQ(products->currentProductType(), 2u);
    EXPECT_EQ(fnd::UserDefaults::standard().integerForKey(kZYRLastProductKey), 2);
}

TEST_F(EmulatorParamsTest, StartupListFillsTheCache) {
    store->runCmdToLoadControlStateData();
    fnd::testing::pumpMain();
    // The list is the store's own, so a name added there is checked here without a change to the
    // test.
    for (const auto& name : store->controlStateCommands()) {
        EXPECT_TRUE(ZYRDataManager::paramValueByName(name)->isInit()) << name;
    }
    EXPECT_EQ(ZYRDataManager::paramValueByName(kParam_Camera_VideoFormat)->dataValue()[0], 10);
}

}  // namespace
