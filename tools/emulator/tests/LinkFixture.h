#pragma once
// The application's service manager on system-given ports with the
// emulator connected to it, in one process.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRMidware/ZYRComm/tests/support/Fakes.h"
#include "fnd/NotificationCenter.h"
#include "fnd/testing/Testing.h"
#include "tools/emulator/src/Emulator.h"

class LinkFixture : public fnd::testing::RealTimeAppTest {
protected:
    // Starts the manager listening; ports 0 let the system choose.
    void startApp(int usbPort = 0, int usbVideoPort = 0) {
        ZYRServiceManager::Configuration c;
        c.usbPort = usbPort;
        c.usbVideoPort = usbVideoPort;
        ZYRServiceManager::setDefaultConfiguration(c);
        manager = ZYRServiceManager::sharedInstance();
        manager->setServiceType(0);
        log = std::make_shared<fakes::CallLog>();
        listener = std::make_shared<fakes::Listener>(log, "root");  // held weakly by its observation
        tokens.push_back(manager->observeCommStatus(listener));
        delegate = std::make_shared<fakes::CommandDelegate>();
        manager->setCommandsDelegate(delegate);
        sink = std::make_shared<fakes::VideoSink>();
        manager->setVideoSink(sink);
        auto& center = fnd::NotificationCenter::defaultCenter();
        for (const char* name : {ZYRServiceNotificationSuccess, ZYRServiceNotificationFailed, ZYRServiceNotificationBroken})
            tokens.push_back(center.addObserver(name, [this](const fnd::Notification& n) {
                if (n.name == ZYRServiceNotificationSuccess) ++successes;
                if (n.name == ZYRServiceNotificationBroken) ++breaks;
            }));
        manager->startListen();
    }
    emulator::EmulatorOptions emulatorOptions(bool usb, bool accessory) {
        emulator::EmulatorOptions o;
        o.commandPort = manager->usbService()->usbServer()->boundPort();
        o.videoPort = manager->usbVideoService()->usbServer()->boundPort();
        o.usb = usb;
        o.accessory = accessory;
        o.retrySeconds = 0.02;
        return o;
    }
    void startEmulator(bool usb, bool accessory) {
        emu = std::make_unique<emulator::Emulator>(emulatorOptions(usb, accessory));
        ASSERT_TRUE(emu->start());
    }
    bool connected() { return manager->hasStatus(ZYRServiceStatusBit::isConnected); }
    // Pumps the main loop (the accessory folder is watched from it).
    // Real time, so scaled as every bound in the sanitizer build: a reconnect there, at two tests a core,
    // once took longer than 10 s.
    bool until(const std::function<bool()>& done, double seconds = 10) {
        return fnd::testing::pumpMainUntil(done, fnd::testing::scaledBound(seconds));
    }
    void TearDown() override {
        if (emu) emu->stop();
        emu.reset();
        tokens.clear();
        if (manager) manager->stopListen();
        manager.reset();
        ZYRServiceManager::setDefaultConfiguration({});
        RealTimeAppTest::TearDown();
    }

    std::shared_ptr<ZYRServiceManager> manager;
    std::shared_ptr<fakes::CallLog> log;
    std::shared_ptr<fakes::CommandDelegate> delegate;
    std::shared_ptr<fakes::VideoSink> sink;
    std::shared_ptr<fakes::Listener> listener;
    std::vector<fnd::Observation> tokens;
    std::atomic<int> successes{0};
    std::atomic<int> breaks{0};
    std::unique_ptr<emulator::Emulator> emu;
};
