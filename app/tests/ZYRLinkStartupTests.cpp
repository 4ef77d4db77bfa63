// Start-up of the device links on the fixed USB ports, the bytes' road from
// the link to the commands delegate (no screen on it), and the version record.
#include <gtest/gtest.h>

#include "ZYRMidware/ZYRComm/tests/support/Fakes.h"
#include "ZYRMidware/ZYRComm/tests/support/Loopback.h"
#include "app/ZYRLinkStartup.h"
#include "protocol/product/ZYRVersion.h"
#include "fnd/testing/Testing.h"

namespace {

// Stands in for the root controller and writes its two connection callbacks into the call log
// shared with the fake listeners and the notification observer, so that one list shows the order
// of all of them.
class RecordingRoot : public ZYRRootController {
public:
    explicit RecordingRoot(std::shared_ptr<fakes::CallLog> log) : log_(std::move(log)) {}
    void onCommConnectSuccessed() override { log_->add("root.success"); }
    void onCommConnectBroken() override { log_->add("root.broken"); }

private:
    std::shared_ptr<fakes::CallLog> log_;
};

// Tags the bytes with the callback they came through, so that data sent down the wrong route shows
// as a wrong kind and not just as missing.
class Sink : public ZYRCommandDelegate {
public:
    void receiveCommandData(const fnd::Data& d) override { add("command", d); }
    void receiveDownloadData(const fnd::Data& d) override { add("download", d); }
    void receiveUdtCameraCommandData(const fnd::Data& d) override { add("udt", d); }
    std::vector<std::pair<std::string, fnd::Data>> take() {
        // Copying and clearing under one lock means that bytes arriving between two polls are
        // neither lost nor handed out twice.
        std::lock_guard lock(m);
        auto out = got;
        got.clear();
        return out;
    }

private:
    void add(const char* kind, const fnd::Data& d) {
        std::lock_guard lock(m);
        got.emplace_back(kind, d);
    }
    std::mutex m;
    std::vector<std::pair<std::string, fnd::Data>> got;
};

class LinkStartupTest : public fnd::testing::RealTimeAppTest {
protected:
    // Runs also when an ASSERT has left the test early, so the fixed ports are given up before the
    // next test. After a full pass this is the second stop in a row, so stopping must bear
    // repetition.
    void TearDown() override {
        stopDeviceLinks();
        RealTimeAppTest::TearDown();
    }
};

TEST_F(LinkStartupTest, ListenersInOrderThenTheCommandsDelegateGetsTheBytes) {
    auto log = std::make_shared<fakes::CallLog>();
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        ZYRServiceNotificationSuccess, [&](const fnd::Notification& n) { log->add(n.name); },
        fnd::Delivery::MainQueue);
    auto root = std::make_shared<RecordingRoot>(log);
    auto sink = std::make_shared<Sink>();

    ZYRLinkStartupOptions options;
    options.rootController = root;
    options.commands = sink;
    options.listeners = {std::make_shared<fakes::Listener>(log, "product"),
                         std::make_shared<fakes::Listener>(log, "params")};
    auto manager = startDeviceLinks(options);
    EXPECT_EQ(manager->forcedServiceType(), 0u);
    EXPECT_EQ(manager->commandsDelegate(), sink);
    EXPECT_EQ(linkRootController(), root);
    EXPECT_TRUE(manager->hasStatus(ZYRServiceStatusBit::isConnecting));
    // ASSERT and not EXPECT, because the client below connects to this fixed port.
    ASSERT_EQ(manager->usbService()->usbServer()->boundPort(), 22345);
    ASSERT_EQ(manager->usbVideoService()->usbServer()->boundPort(), 22346);

    int rc = loopback::connectTo(22345);
    ASSERT_GE(rc, 0);
    // The link speaks first: the client has sent nothing yet when these 17 bytes are due.
    EXPECT_EQ(loopback::readFor(rc, 17, 5).size(), 17u);
    // Listeners and the notification arrive on the main thread, in that order.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] {
        // The size is read under the log's mutex. Four calls are one from the root, two from the
        // listeners and one from the notification.
        std::lock_guard lock(log->m);
        return manager->hasStatus(ZYRServiceStatusBit::isConnected) && log->calls.size() >= 4;
    }));
    EXPECT_EQ(log->take(), (std::vector<std::string>{"root.success", "product.success", "params.success",
                                                     ZYRServiceNotificationSuccess}));

    const fnd::Data bytes{0x55, 0x0E, 0x04, 0x66};
    ASSERT_TRUE(loopback::sendAll(rc, bytes));
    // The pump stops at the first arrival, so the checks below ask for the four bytes in one
    // piece.
    std::vector<std::pair<std::string, fnd::Data>> got;
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] {
        auto more = sink->take();
        got.insert(got.end(), more.begin(), more.end());
        return !got.empty();
    }));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, "command");
    EXPECT_EQ(got[0].second, bytes);

    // The client's socket is still open here, so the status has to clear through the stop itself
    // and not through a disconnect.
    stopDeviceLinks();
    EXPECT_FALSE(manager->hasStatus(ZYRServiceStatusBit::isConnected));
    EXPECT_FALSE(manager->usbService()->usbServer()->isServerRunning());
    ::close(rc);
}

// An unset version tests false, which keeps it apart from one that was set.
TEST(Version, FreshEntryIsEmpty) {
    ZYRVersion v;
    EXPECT_EQ(v.type(), 0u);
    EXPECT_EQ(v.subType(), 0);
    EXPECT_FALSE(v.hardwareVersion());
    EXPECT_FALSE(v.firmwareVersion());
    EXPECT_FALSE(v.loaderVersion());
    EXPECT_FALSE(v.firmwareBuildVersion());
    EXPECT_FALSE(v.loaderBuildVersion());
    v.setType(2);
    v.setFirmwareVersion("1.0.0");
    EXPECT_EQ(*v.firmwareVersion(), "1.0.0");
}

}  // namespace
