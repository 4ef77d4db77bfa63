// The accessory link services against real publishers on local sockets: a
// hostile or merely restarted accessory side must never leave them down.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ZYRMidware/ZYRComm/MFI/ZYRMFIService.h"
#include "ZYRMidware/ZYRComm/tests/support/ServiceRecorder.h"
#include "accessory/AccessoryManager.h"
#include "accessory/AccessoryPublisher.h"
#include "fnd/Container.h"
#include "fnd/testing/Testing.h"

namespace {

const std::vector<std::string> kLinkProtocols = {"com.zyr.protocol", "com.zyr.video"};

class MFIServiceHostilePeerTest : public fnd::testing::RealTimeAppTest {
protected:
    void SetUp() override {
        RealTimeAppTest::SetUp();
        folder = fnd::container::accessoryRuntimePath();
        manager = accessory::AccessoryManager::shared();
        // The test decides when the folder is looked at.
        manager->setScanInterval(1000);
    }
    void startServices() {
        for (const auto& p : kLinkProtocols) {
            auto service = ZYRMFIService::create(p, p == "com.zyr.video");
            auto recorder = std::make_shared<ServiceRecorder>();
            service->setDelegate(recorder);
            service->start();
            services.push_back(service);
            recorders.push_back(recorder);
        }
    }
    void TearDown() override {
        for (auto& s : services) s->shutdown();
        services.clear();
        RealTimeAppTest::TearDown();
    }

    // Both services connected, with their sessions on `publisher`.
    bool bothUpOn(accessory::AccessoryPublisher& publisher) {
        return fnd::testing::pumpMainUntil([&] {
            for (std::size_t i = 0; i < services.size(); ++i)
                if (!services[i]->hasStatus(ZYRServiceStatusBit::isConnected) ||
                    !publisher.isSessionOpen(kLinkProtocols[i]))
                    return false;
            return true;
        });
    }
    bool bothClosedOn(accessory::AccessoryPublisher& publisher) {
        return fnd::testing::pumpMainUntil([&] {
            for (const auto& p : kLinkProtocols)
                if (publisher.isSessionOpen(p)) return false;
            return true;
        });
    }

    std::string folder;
    std::shared_ptr<accessory::AccessoryManager> manager;
    std::vector<std::shared_ptr<ZYRMFIService>> services;
    std::vector<std::shared_ptr<ServiceRecorder>> recorders;
};

TEST_F(MFIServiceHostilePeerTest, ReplacedAccessoryIsOpenedWhateverTheOrderOfArrivalAndDeparture) {
    startServices();
    auto first = std::make_unique<accessory::AccessoryPublisher>(folder, "RC", kLinkProtocols);
    ASSERT_TRUE(first->publish());
    manager->rescan();
    ASSERT_TRUE(bothUpOn(*first));

    // Replaced in one step, as the emulator does with a folder of an earlier
    // run: the old folder goes and the new one comes within one look, while
    // the old sockets stay open.
    auto second = std::make_unique<accessory::AccessoryPublisher>(folder, "RC", kLinkProtocols);
    ASSERT_TRUE(second->publish());
    manager->rescan();
    EXPECT_TRUE(bothUpOn(*second));
    EXPECT_TRUE(bothClosedOn(*first));

    // The new one first, in a look of its own; the old one's folder goes in
    // the next look, its sockets still open.
    auto third = std::make_unique<accessory::AccessoryPublisher>(folder, "RC2", kLinkProtocols);
    ASSERT_TRUE(third->publish());
    manager->rescan();
    std::filesystem::remove_all(second->folderPath());
    manager->rescan();
    EXPECT_TRUE(bothUpOn(*third));
    EXPECT_TRUE(bothClosedOn(*second));

    // Another name arriving and the old folder going within one look.
    auto fourth = std::make_unique<accessory::AccessoryPublisher>(folder, "RC3", kLinkProtocols);
    ASSERT_TRUE(fourth->publish());
    std::filesystem::remove_all(third->folderPath());
    manager->rescan();
    EXPECT_TRUE(bothUpOn(*fourth));
    EXPECT_TRUE(bothClosedOn(*third));
}

TEST_F(MFIServiceHostilePeerTest, StaleFolderOfAnEarlierRunReplacedByTheEmulatorIsOpened) {
    // Sockets nobody listens on any more, there before the first look.
    { accessory::UnacceptingAccessory earlierRun(folder, "RC", kLinkProtocols); }
    startServices();
    ASSERT_EQ(manager->connectedAccessories().size(), 1u);
    // The opens are refused and tried again.
    fnd::testing::pumpMainUntil([] { return false; }, 0.2);
    for (const auto& s : services) EXPECT_FALSE(s->hasStatus(ZYRServiceStatusBit::isConnected));

    accessory::AccessoryPublisher emulator(folder, "RC", kLinkProtocols);
    ASSERT_TRUE(emulator.publish());
    manager->rescan();
    EXPECT_TRUE(bothUpOn(emulator));
    // Never up before, so never reported broken. A retry of the stale path may
    // reach the new sockets before the rescan reopens them as the new accessory,
    // so a loaded machine can see the connection made twice.
    // The status is set before the delegate hears of it.
    for (const auto& r : recorders) {
        EXPECT_TRUE(fnd::testing::pumpMainUntil([&] {
            std::lock_guard lock(r->m);
            return r->eventCount(ZYRServiceEventConnected) >= 1u;
        }));
        std::lock_guard lock(r->m);
        EXPECT_EQ(r->eventCount(ZYRServiceEventBroken), 0u);
    }
}

}  // namespace
