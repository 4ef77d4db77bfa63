#pragma once
// The application's link stack (pack manager, service manager, both USB
// servers on system-given ports, the root path into the pack manager) with
// the emulated remote controller beside it, not yet started. For tests of
// the pack manager over the real loopback link.

#include <atomic>
#include <memory>
#include <vector>

#include <unistd.h>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRMidware/ZYRComm/tests/support/Loopback.h"
#include "fnd/testing/Testing.h"
#include "protocol/ZYRPackCommandSink.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/src/Emulator.h"

// Counts the video bytes and keeps none, so memory shows only the link's own.
class CountingVideoSink : public ZYRVideoSink {
public:
    void push(const std::uint8_t*, int length) override { bytes += static_cast<std::size_t>(length); }
    std::atomic<std::size_t> bytes{0};
};

// Base: fnd::testing::RealTimeAppTest, or AppTest for time-outs on the manual clock.
template <class Base>
class LinkStack : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        packs = ZYRPackManager::sharedInstance();
        ZYRServiceManager::Configuration c;
        c.usbPort = 0;
        c.usbVideoPort = 0;
        ZYRServiceManager::setDefaultConfiguration(c);
        links = ZYRServiceManager::sharedInstance();
        links->setServiceType(0);
        commands = std::make_shared<ZYRPackCommandSink>();
        links->setCommandsDelegate(commands);
        sink = std::make_shared<CountingVideoSink>();
        links->setVideoSink(sink);
        links->startListen();
        commandPort = links->usbService()->usbServer()->boundPort();
        videoPort = links->usbVideoService()->usbServer()->boundPort();
        ASSERT_GT(commandPort, 0);
        ASSERT_GT(videoPort, 0);

        device = std::make_shared<emulator::EmulatorProtocolDevice>();
        emulator::EmulatorOptions o;
        o.commandPort = commandPort;
        o.videoPort = videoPort;
        o.accessory = false;
        o.retrySeconds = 0.02;
        emu = std::make_unique<emulator::Emulator>(o, device);
    }
    void TearDown() override {
        for (int fd : peers) ::close(fd);
        if (emu) emu->stop();
        emu.reset();
        if (links) links->stopListen();
        links.reset();
        packs.reset();
        commands.reset();
        device.reset();
        ZYRServiceManager::setDefaultConfiguration({});
        Base::TearDown();
    }

    bool connected() { return links->hasStatus(ZYRServiceStatusBit::isConnected); }

    struct Answer {
        ZYRPackPtr reply;
        unsigned state = 0;
    };
    // Sends the request and pumps the main loop until it completes (5 s at most).
    Answer ask(const ZYRPackPtr& request) {
        Answer answer;
        EXPECT_TRUE(packs->sendPack(request, [&](const ZYRPackPtr& r, unsigned s) {
            answer.reply = r;
            answer.state = s;
        }));
        EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return answer.state != 0; }, 5));
        return answer;
    }

    // A raw peer on a port, greeted (or not yet, when it is to wait).
    int peer(int port, bool expectHello = true) {
        int fd = loopback::connectTo(port);
        EXPECT_GE(fd, 0) << "port " << port;
        if (fd < 0) return -1;
        peers.push_back(fd);
        if (expectHello) {
            EXPECT_EQ(loopback::readFor(fd, 17, 5).size(), 17u) << "no hello on port " << port;
        }
        return fd;
    }
    void closePeer(int fd) {
        std::erase(peers, fd);
        ::close(fd);
    }

    // The emulator starts, or connects again after goodPeerLeaves().
    void letGoodPeerIn() {
        if (emu->isRunning()) {
            emu->reconnect();
        } else {
            ASSERT_TRUE(emu->start());
        }
    }
    // The emulator has its `greetings`-th hello on both ports, the link is
    // up and a request is answered with its own reply.
    void goodPeerIsServed(int greetings) {
        ASSERT_TRUE(emu->waitForGreetCount(emulator::Channel::Command, greetings, 10)) << emu->greetCount(emulator::Channel::Command);
        ASSERT_TRUE(emu->waitForGreetCount(emulator::Channel::Video, greetings, 10)) << emu->greetCount(emulator::Channel::Video);
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return connected(); }, 10));
        EXPECT_EQ(emu->badHelloCount(), 0);

        auto request = ZYRCommonGetVersionPack::versionPackFor_Camera();
        const auto [reply, state] = ask(request);
        ASSERT_EQ(state, PackStateReplied);
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(reply->cmdSet(), request->cmdSet());
        EXPECT_EQ(reply->extHeader()->cmdID, request->extHeader()->cmdID);
        EXPECT_EQ(reply->seqNum(), request->seqNum());
        EXPECT_EQ(reply->bodyLength(), 29);
    }
    void goodPeerLeaves() {
        emu->dropLink();
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !connected(); }, 5));
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !links->usbService()->usbServer()->hasClient() &&
                                                              !links->usbVideoService()->usbServer()->hasClient(); },
                                                5));
    }

    std::shared_ptr<ZYRPackManager> packs;
    std::shared_ptr<ZYRServiceManager> links;
    std::shared_ptr<ZYRPackCommandSink> commands;
    std::shared_ptr<CountingVideoSink> sink;
    std::shared_ptr<emulator::EmulatorProtocolDevice> device;
    std::unique_ptr<emulator::Emulator> emu;
    int commandPort = 0;
    int videoPort = 0;
    std::vector<int> peers;
};

