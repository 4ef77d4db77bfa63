/*
 * Drives the main status model with hand-made pushes and connection notifications and checks the
 * two things it keeps: the status rows and the list of version entries. The rows exist only while
 * the flight controller is connected; a push clears its module's row and several seconds of
 * silence mark it again, with the announcements counted by the fixture. The version list is
 * checked on its own, without device traffic.
 */
#include <gtest/gtest.h>

#include "fnd/NotificationCenter.h"
#include "fnd/testing/Testing.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "protocol/product/ZYRMainModelManager.h"
#include "protocol/product/ZYRProductManager.h"

namespace {

using paramtest::Device;

class MainModelTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_unique<Device>();
        model = ZYRMainModelManager::sharedInstance();
        token = fnd::NotificationCenter::defaultCenter().addObserver(kZYRMainStatusChangeNotification,
                                                                     [this](const fnd::Notification&) { ++changes; });
    }
    void mcConnected(bool connected) {
        fnd::Dictionary info;
        info.set("isConnected", fnd::Value(connected));
        fnd::NotificationCenter::defaultCenter().post(kZYRDeviceConnectionNotification, std::any(std::string("MC")), info);
    }
    void cameraStatus() {
        fnd::Data body(34);
        device->push(1, 2, 128, body);
    }
    // Usable only while the status exists and for a watched type: the status is dereferenced
    // unchecked, and at() throws for an unknown type.
    const ZYRStatus& entry(std::uint32_t type) { return *(*model->status())[model->statusMapDict().at(type)]; }

    std::unique_ptr<Device> device;
    std::shared_ptr<ZYRMainModelManager> model;
    fnd::Observation token;
    int changes = 0;
};

TEST_F(MainModelTest, FollowsTheFlightControllerAndCountsSilence) {
    cameraStatus();
    EXPECT_FALSE(model->status());  // nothing while the controller is away
    mcConnected(true);
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->size(), 10u);
    EXPECT_EQ(changes, 1);
    for (const auto& s : *model->status()) EXPECT_EQ(s->indicatorType, 1u);
    EXPECT_EQ(model->statusMapDict().at(14), 7u);

    cameraStatus();
    EXPECT_EQ(entry(1).indicatorType, 0u);
    EXPECT_EQ(changes, 2);
    // Four seconds without a push keep the row at 0 and the fifth turns it to 1, with one more
    // notification: changes goes from 2 to 3.
    advance(4.0);
    EXPECT_EQ(entry(1).indicatorType, 0u);
    advance(1.0);
    EXPECT_EQ(entry(1).indicatorType, 1u);
    EXPECT_EQ(changes, 3);

    // A motor controller is not watched.
    device->push(12, 0, 241, paramtest::u32le(0));
    EXPECT_EQ(changes, 3);
    device->push(6, 0, 241, paramtest::u32le(0));
    EXPECT_EQ(entry(6).indicatorType, 0u);

    mcConnected(false);
    EXPECT_FALSE(model->status());
}

TEST_F(MainModelTest, VersionsKeepOneEntryPerModuleAndTheAppFirst) {
    model->resetVersion();
    ASSERT_EQ(model->versions().size(), 1u);
    EXPECT_EQ(model->versions()[0]->type(), 2u);
    auto mc1 = std::make_shared<ZYRVersion>();
    mc1->setType(3);
    auto rc = std::make_shared<ZYRVersion>();
    rc->setType(6);
    auto mc2 = std::make_shared<ZYRVersion>();
    mc2->setType(3);
    model->addVersionObject(mc1);
    model->addVersionObject(rc);
    model->addVersionObject(mc2);
    auto v = model->versions();
    ASSERT_EQ(v.size(), 3u);
    // The second type 3 entry does not join the first: the old one goes and the new one stands at
    // the end, after type 6.
    EXPECT_EQ(v[2], mc2);
    auto shown = model->displayVersions();
    // The type 6 entry stays in the list but is left out of the displayed ones.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->type(), 2u);
    EXPECT_EQ(shown[1], mc2);
    model->resetVersion();
    EXPECT_EQ(model->versions().size(), 1u);
}

}  // namespace
