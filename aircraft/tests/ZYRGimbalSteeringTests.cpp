// Gimbal speed steering: the logic's clamp, its 0.1 s timer and the speed
// commands it writes (real frames), the attitude copy, and the pad's ring
// constraint and normalised offset, on the manual clock.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "aircraft/ZYRAircraftClasses.h"
#include "aircraft/gimbal/ZYRGimbalControlView.h"
#include "aircraft/gimbal/ZYRGimbalLogic.h"
#include "ZYRWidget/ZYRWidgetClasses.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "ui/LayoutResource.h"
#include "ui/testing/ScreenTest.h"

namespace {

using paramtest::Device;

constexpr std::uint8_t kSetGimbal = 4, kGimbalSpeed = 12, kGimbalAttitude = 5;

class GimbalSteeringTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        device = std::make_unique<Device>();
        logic = ZYRGimbalLogic::sharedInstance();
        fnd::testing::pumpMain();
        device->clear();
    }
    void TearDown() override {
        logic.reset();
        device.reset();
        ScreenTest::TearDown();
    }
    std::vector<paramtest::SentFrame> speeds() const { return device->sent(kSetGimbal, kGimbalSpeed); }

    std::unique_ptr<Device> device;
    std::shared_ptr<ZYRGimbalLogic> logic;
};

TEST_F(GimbalSteeringTest, OffsetsAreClampedAndWrittenAsTruncatedSpeeds) {
    struct Row {
        ui::Point offset;
        ui::Point stored;
        std::initializer_list<std::uint8_t> body;
    };
    const Row rows[] = {
        {{2, -3}, {1, -1}, {0x1C, 0x02, 0, 0, 0x1C, 0x02, 0x80}},
        {{-1, 1}, {-1, 1}, {0xE4, 0xFD, 0, 0, 0xE4, 0xFD, 0x80}},
        {{0.3333, 0}, {0.3333, 0}, {179, 0, 0, 0, 0, 0, 0x80}},  // 179.98 truncated
        {{0.5, 0}, {0.5, 0}, {0x0E, 0x01, 0, 0, 0, 0, 0x80}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.offset.x << ", " << row.offset.y);
        device->clear();
        logic->setControlOffsetPoint(row.offset);
        EXPECT_DOUBLE_EQ(logic->controlOffsetPoint().x, row.stored.x);
        EXPECT_DOUBLE_EQ(logic->controlOffsetPoint().y, row.stored.y);
        logic->controlGimbalAction();
        auto sent = speeds();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].body, fnd::Data(row.body));
    }
}

TEST_F(GimbalSteeringTest, OneTimerSendsEveryTenthOfASecondAndTheStopClearsTheEnableBit) {
    logic->setControlOffsetPoint({0, -0.5});
    logic->startControlGimbal();
    logic->startControlGimbal();  // one timer only
    step(0.05);
    EXPECT_TRUE(speeds().empty());  // the first command at the first tick
    step(0.3);
    auto sent = speeds();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].body, paramtest::bytesOf({0, 0, 0, 0, 0x0E, 0x01, 0x80}));

    logic->setControlOffsetPoint({1, 0});  // read at the next tick
    step(0.1);
    EXPECT_EQ(speeds().back().body, paramtest::bytesOf({0x1C, 0x02, 0, 0, 0, 0, 0x80}));

    device->clear();
    logic->stopControlGimbal();
    EXPECT_FALSE(logic->isControllingGimbal());
    ASSERT_EQ(speeds().size(), 1u);
    EXPECT_EQ(speeds()[0].body, paramtest::bytesOf({0x1C, 0x02, 0, 0, 0, 0, 0x00}));
    logic->stopControlGimbal();  // not steering: nothing
    step(0.5);
    EXPECT_EQ(speeds().size(), 1u);
}

TEST_F(GimbalSteeringTest, APressEndingBeforeTheFirstTickSendsOnlyTheStop) {
    logic->setControlOffsetPoint({-0.5, 0});
    logic->startControlGimbal();
    step(0.05);
    logic->stopControlGimbal();
    auto sent = speeds();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, paramtest::bytesOf({0xF2, 0xFE, 0, 0, 0, 0, 0}));
}

TEST_F(GimbalSteeringTest, TheAttitudePushIsCopiedWithAShortBodyZeroFilled) {
    EXPECT_EQ(logic->currentGimbalState(), nullptr);
    GimbalData g{};
    g.pitchAngleValue = -450;
    g.gimbalRollAdjustRad = 12;
    g.yawAngleOppositeDrone = 300;
    device->push(4, kSetGimbal, kGimbalAttitude, fnd::Data(&g, sizeof g));
    ASSERT_NE(logic->currentGimbalState(), nullptr);
    EXPECT_EQ(logic->currentGimbalState()->pitchAngleValue, -450);
    EXPECT_EQ(logic->currentGimbalState()->yawAngleOppositeDrone, 300);
    device->push(4, kSetGimbal, kGimbalAttitude, fnd::Data(&g, 4));
    EXPECT_EQ(logic->currentGimbalState()->pitchAngleValue, -450);
    EXPECT_EQ(logic->currentGimbalState()->gimbalRollAdjustRad, 0);
    EXPECT_EQ(logic->currentGimbalState()->yawAngleOppositeDrone, 0);
}

TEST_F(GimbalSteeringTest, ThePadKeepsTheDotInsideItsRingOnlyWithBoundsAndNormalisesByItsSize) {
    registerZYRWidgetClasses();
    auto pad = ZYRView::create<ZYRGimbalControlView>();
    ASSERT_TRUE(pad) << ZYRView::lastLayoutError();
    ASSERT_TRUE(pad->pointView());
    EXPECT_EQ(pad->alpha(), 0.0);
    EXPECT_FALSE(pad->isUserInteractionEnabled());
    pad->setFrame(ui::Rect(0, 0, 100, 80));
    showView(pad);

    struct Row {
        bool bounds;
        ui::Point in, out;
    };
    const Row rows[] = {
        {true, {60, 80}, {30, 40}}, {true, {70, 0}, {50, 0}},  {true, {0, -90}, {0, -50}},
        {true, {30, 30}, {30, 30}}, {false, {60, 80}, {60, 80}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.bounds << " " << row.in.x << ", " << row.in.y);
        pad->setShowBounds(row.bounds);
        pad->setPointOffset(row.in);
        EXPECT_NEAR(pad->pointOffset().x, row.out.x, 1e-9);
        EXPECT_NEAR(pad->pointOffset().y, row.out.y, 1e-9);
        EXPECT_NEAR(pad->floatPointOffset().x, row.out.x / 100.0, 1e-9);
        EXPECT_NEAR(pad->floatPointOffset().y, row.out.y / 80.0, 1e-9);
        EXPECT_NEAR(pad->pointView()->center().x, 50 + row.out.x, 1e-9);
        EXPECT_NEAR(pad->pointView()->center().y, 40 + row.out.y, 1e-9);
    }
    EXPECT_DOUBLE_EQ(pad->layer()->borderWidth(), 0.0);
    pad->setShowBounds(true);
    EXPECT_DOUBLE_EQ(pad->layer()->borderWidth(), 2.0);
    EXPECT_DOUBLE_EQ(pad->layer()->cornerRadius(), 50.0);
}

TEST_F(GimbalSteeringTest, APadNamedInAScreenLayoutLoadsItsOwnDot) {
    registerZYRWidgetClasses();
    ZYRRegisterAircraftClasses();
    auto r = ui::LayoutResource::loadFromString(
        R"({"format": 1, "objects": [{"class": "View", "frame": [0, 0, 400, 300], "subviews": [
            {"class": "ZYRGimbalControlView", "id": "pad", "frame": [100, 100, 150, 150]}]}]})",
        "GimbalPadScreen");
    ASSERT_TRUE(r.contentView()) << (r.error ? r.error->message : "");
    ASSERT_EQ(r.contentView()->subviews().size(), 1u);
    auto pad = std::dynamic_pointer_cast<ZYRGimbalControlView>(r.contentView()->subviews()[0]);
    ASSERT_TRUE(pad);
    ASSERT_TRUE(pad->pointView());
    EXPECT_EQ(pad->frame(), ui::Rect(100, 100, 150, 150));
    EXPECT_EQ(pad->alpha(), 0.0);
    showView(r.contentView());
    pad->setPointOffset({20, -10});
    EXPECT_NEAR(pad->pointView()->center().x, 95, 1e-9);
    EXPECT_NEAR(pad->pointView()->center().y, 65, 1e-9);
}

}  // namespace
