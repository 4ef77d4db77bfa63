// The emulator against the application's USB and accessory links.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <fstream>

#include "ZYRMidware/ZYRComm/MFI/ZYRMFIEAAccessoryManager.h"
#include "ZYRMidware/ZYRComm/tests/support/Loopback.h"
#include "tools/emulator/src/EmulatorCommands.h"
#include "tools/emulator/tests/LinkFixture.h"
#include "tools/emulator/video/EmulatorVideoSource.h"

namespace {

using emulator::Channel;
const std::size_t kExpectedHelloSize = emulator::kExpectedHello.size();

class EmulatorUsbTest : public LinkFixture {};

TEST_F(EmulatorUsbTest, GreetedOnBothPortsAndBytesFlowBothWays) {
    startApp();
    startEmulator(true, false);
    ASSERT_TRUE(emu->waitForGreetCount(Channel::Command, 1, 10));
    ASSERT_TRUE(emu->waitForGreetCount(Channel::Video, 1, 10));
    ASSERT_TRUE(until([&] { return connected() && successes == 1; }));
    EXPECT_EQ(manager->serviceType(), 1u);
    EXPECT_EQ(emu->badHelloCount(), 0);

    const fnd::Data command = fnd::Data::fromString("\x55\x0d\x04command");
    ASSERT_TRUE(emu->sendCommandBytes(command));
    ASSERT_TRUE(until([&] { return delegate->commandSize() == command.size(); }));
    {
        std::lock_guard lock(delegate->m);
        EXPECT_EQ(delegate->command, command);
    }
    const fnd::Data video{0x00, 0x00, 0x00, 0x01, 0x09, 0x10};
    ASSERT_TRUE(emu->sendVideoBytes(video));
    ASSERT_TRUE(until([&] {
        std::lock_guard lock(sink->m);
        return sink->pushed == video;
    }));

    const fnd::Data out = fnd::Data::fromString("from the app");
    EXPECT_TRUE(manager->sendCommandData(out));
    ASSERT_TRUE(emu->waitForCommandBytes(out.size(), 5));
    EXPECT_EQ(emu->receivedCommandBytes(), out);
}

TEST_F(EmulatorUsbTest, BytesSentRightAfterConnectingAreNotDropped) {
    startApp();
    // A peer that sends at once, before it has even read the hello frame.
    const fnd::Data first = fnd::Data::fromString("first bytes of the connection");
    for (int round = 1; round <= 20; ++round) {
        int fd = loopback::connectTo(manager->usbService()->usbServer()->boundPort());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(loopback::sendAll(fd, first));
        ASSERT_TRUE(until([&] { return delegate->commandSize() == first.size() * static_cast<std::size_t>(round); }))
            << "round " << round;
        ::close(fd);
        ASSERT_TRUE(until([&] { return !connected(); }));
    }
}

TEST_F(EmulatorUsbTest, RetriesUntilTheAppListens) {
    // The emulator comes first; the app starts listening later.
    const int commandPort = loopback::freePort();
    const int videoPort = loopback::freePort();
    emulator::EmulatorOptions o;
    o.commandPort = commandPort;
    o.videoPort = videoPort;
    o.accessory = false;
    o.retrySeconds = 0.02;
    emu = std::make_unique<emulator::Emulator>(o);
    ASSERT_TRUE(emu->start());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(emu->isLinkUp());
    startApp(commandPort, videoPort);
    ASSERT_TRUE(emu->waitForGreetCount(Channel::Command, 1, 10));
    ASSERT_TRUE(until([&] { return connected(); }));
}

TEST_F(EmulatorUsbTest, DropAndReconnectAreAnnounced) {
    startApp();
    startEmulator(true, false);
    ASSERT_TRUE(until([&] { return connected() && emu->greetCount(Channel::Command) == 1; }));
    emu->dropLink();
    ASSERT_TRUE(until([&] { return !connected() && breaks >= 1; }));
    EXPECT_EQ(manager->serviceType(), 0u);
    EXPECT_FALSE(manager->sendCommandData(fnd::Data{1}));
    emu->reconnect();
    ASSERT_TRUE(emu->waitForGreetCount(Channel::Command, 2, 10));
    ASSERT_TRUE(until([&] { return connected() && successes == 2; }));
}

TEST_F(EmulatorUsbTest, TypedCommandsAndTheStatusLineWithTheBytesTheAppTook) {
    startApp();
    startEmulator(true, false);
    ASSERT_TRUE(until([&] { return connected() && emu->isChannelGreeted(Channel::Video); }));
    // The camera's stream as the emulator program sends it, a few pictures.
    EmulatorVideoSource::Options small;
    small.width = 320;
    small.height = 240;
    EmulatorVideoSource video(small);
    video.setChunkHandler([this](const std::uint8_t* bytes, std::size_t length) {
        EXPECT_TRUE(emu->sendVideoBytes(fnd::ByteView(bytes, length)));
    });
    for (int i = 0; i < 3; ++i) video.sendNextAccessUnit();
    const std::size_t videoBytes = emu->sentVideoByteCount();
    ASSERT_GT(videoBytes, 100u);
    ASSERT_TRUE(until([&] {
        std::lock_guard lock(sink->m);
        return sink->pushed.size() == videoBytes;
    }));
    ASSERT_TRUE(emu->sendCommandBytes(fnd::Data::fromString("0123456789")));
    EXPECT_TRUE(manager->sendCommandData(fnd::Data::fromString("from the app")));
    ASSERT_TRUE(emu->waitForCommandBytes(12, 5));

    emulator::EmulatorCommands commands(*emu, video);
    const std::string bytes = "sent 10 command / " + std::to_string(videoBytes) + " video bytes";
    EXPECT_EQ(commands.perform("status").line,
              "emulator: link up, greetings 1 command / 1 video, " + bytes + ", received 12 command bytes");
    EXPECT_EQ(commands.perform(" pause-video ").line, "emulator: video paused");
    EXPECT_TRUE(video.isPaused());
    EXPECT_EQ(commands.perform("drop").line, "emulator: link dropped until reconnect");
    ASSERT_TRUE(until([&] { return !connected() && !emu->isLinkUp(); }));
    EXPECT_FALSE(emu->sendVideoBytes(fnd::Data{0, 0, 0, 1}));  // not taken, not counted
    EXPECT_EQ(commands.statusLine(), "emulator: link down, greetings 1 command / 1 video, " + bytes +
                                         " (video paused), received 12 command bytes");
    EXPECT_EQ(commands.perform("reconnect").line, "emulator: reconnecting");
    ASSERT_TRUE(emu->waitForGreetCount(Channel::Command, 2, 10));
    EXPECT_EQ(commands.perform("resume-video").line, "emulator: video resumed");
    EXPECT_FALSE(video.isPaused());

    EXPECT_EQ(commands.perform(""), (emulator::EmulatorCommands::Reply{}));
    EXPECT_EQ(commands.perform("fly").line, std::string("emulator: unknown command \"fly\"; commands: ") +
                                                emulator::kCommandList);
    EXPECT_EQ(commands.perform("quit"), (emulator::EmulatorCommands::Reply{true, "emulator: quitting"}));
}

TEST_F(EmulatorUsbTest, BackgroundDropsTheLinkAndForegroundBringsItBack) {
    // Fixed numbers (free ones), so the foreground binds the same ports again.
    startApp(loopback::freePort(), loopback::freePort());
    startEmulator(true, false);
    ASSERT_TRUE(until([&] { return connected(); }));
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationDidEnterBackgroundNotification);
    EXPECT_FALSE(connected());
    EXPECT_GE(breaks, 1);
    ASSERT_TRUE(until([&] { return !emu->isLinkUp(); }));
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationWillEnterForegroundNotification);
    ASSERT_TRUE(emu->waitForGreetCount(Channel::Command, 2, 10));
    ASSERT_TRUE(until([&] { return connected(); }));
}

// Hundreds of reconnections leave no descriptor or thread behind, and each is greeted.
TEST_F(EmulatorUsbTest, ManyReconnectionsLeakNothing) {
    startApp();
    startEmulator(true, false);
    ASSERT_TRUE(until([&] {
        return connected() && emu->greetCount(Channel::Command) == 1 && emu->greetCount(Channel::Video) == 1;
    }));
    auto cycle = [&](int n) {
        emu->dropLink();
        if (!until([&] { return !connected(); })) {
            ADD_FAILURE() << "still connected";
            return false;
        }
        emu->reconnect();
        if (!emu->waitForGreetCount(Channel::Command, n, 10)) {
            ADD_FAILURE() << "command link not greeted: " << emu->greetCount(Channel::Command);
            return false;
        }
        if (!emu->waitForGreetCount(Channel::Video, n, 10)) {
            ADD_FAILURE() << "video link not greeted: " << emu->greetCount(Channel::Video);
            return false;
        }
        if (!until([&] { return connected(); })) {
            ADD_FAILURE() << "app not connected";
            return false;
        }
        return true;
    };
    int greeted = 1;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(cycle(++greeted));  // warm the queues' worker pools
    const int fds = loopback::openDescriptorCount();
    const int threads = loopback::threadCount();
    const int rounds = 300;
    for (int i = 0; i < rounds; ++i) ASSERT_TRUE(cycle(++greeted)) << "round " << i;
    EXPECT_EQ(emu->greetCount(Channel::Command), greeted);
    EXPECT_EQ(emu->greetCount(Channel::Video), greeted);
    EXPECT_EQ(emu->badHelloCount(), 0);
    // The success notice is posted on the link's thread and may trail the connected status.
    EXPECT_TRUE(until([&] { return successes == greeted; })) << successes << " of " << greeted;
    EXPECT_EQ(loopback::openDescriptorCount(), fds);
    // Queue worker pools may still grow by a few workers under load (they
    // are bounded by their width); a leak would grow with the 300 rounds.
    EXPECT_LE(loopback::threadCount(), threads + 4);
}

// Another peer (an emulator left from an earlier run) holds the application's
// one-client command port: the emulator says once who it is, keeps trying,
// and is greeted when the holder lets go.
TEST_F(EmulatorUsbTest, APortHeldByAnotherPeerIsNamedAndTakenWhenFreed) {
    startApp();
    const int port = manager->usbService()->usbServer()->boundPort();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = loopback::connectTo(port);
        const char ok = fd >= 0 && loopback::readFor(fd, kExpectedHelloSize, 5).size() == kExpectedHelloSize;
        [[maybe_unused]] auto n = ::write(ready[1], &ok, 1);
        for (;;) ::pause();
    }
    // Ended however the test ends.
    std::unique_ptr<void, std::function<void(void*)>> reaper(&ready, [holder](void*) {
        if (::kill(holder, SIGKILL) == 0) ::waitpid(holder, nullptr, 0);
    });
    ::close(ready[1]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ASSERT_TRUE(ok) << "the holder was not greeted";
    ASSERT_TRUE(until([&] { return connected(); }));

    fnd::testing::ConsoleCapture console;
    auto o = emulatorOptions(true, false);
    o.helloTimeoutSeconds = 0.3;
    emu = std::make_unique<emulator::Emulator>(o);
    ASSERT_TRUE(emu->start());
    ASSERT_TRUE(emu->waitUntil([&] { return emu->ungreetedCount() >= 3; }, 10));
    EXPECT_FALSE(emu->isChannelGreeted(Channel::Command));
    const std::string said = "command link: port " + std::to_string(port) + " is not greeting us";
    EXPECT_EQ(console.linesWith(said), 1) << console.text();
    std::string name;  // the holder is a fork of this test program
    std::getline(std::ifstream("/proc/self/comm"), name);
    EXPECT_EQ(console.linesWith("and pid " + std::to_string(holder) + " (" + name + ") holds its link"), 1)
        << console.text();

    reaper.reset();
    EXPECT_TRUE(emu->waitForGreetCount(Channel::Command, 1, 10));
    EXPECT_TRUE(until([&] { return connected(); }));
}

class EmulatorAccessoryTest : public LinkFixture {};

TEST_F(EmulatorAccessoryTest, SessionsOpenCarryBytesAndFollowThePlug) {
    int zyrConnected = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        ZYRAccessoryConnectedNotificationName, [&](const fnd::Notification&) { ++zyrConnected; });
    startApp();
    startEmulator(false, true);
    // Plugged in after start: announced through the folder watch.
    ASSERT_TRUE(until([&] { return connected() && successes == 1; }));
    EXPECT_EQ(manager->serviceType(), 16u);
    EXPECT_EQ(zyrConnected, 1);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(manager->mfiControlService()->status(), 0x63);
    ASSERT_TRUE(until([&] { return manager->mfiVideoService()->status() == 0x63; }));
    // The application's side opens first; the emulator's takes the session on its own thread.
    ASSERT_TRUE(until([&] {
        return emu->isAccessorySessionOpen(Channel::Command) && emu->isAccessorySessionOpen(Channel::Video);
    }));

    fnd::Data command(25000);
    for (std::size_t i = 0; i < command.size(); ++i) command[i] = static_cast<std::uint8_t>(i * 13);
    ASSERT_TRUE(emu->sendCommandBytes(command));
    ASSERT_TRUE(until([&] { return delegate->commandSize() == command.size(); }));
    {
        std::lock_guard lock(delegate->m);
        EXPECT_EQ(delegate->command, command);
        for (auto n : delegate->commandBlocks) EXPECT_LE(n, 10240u);
    }
    const fnd::Data video{0x00, 0x00, 0x00, 0x01, 0x09, 0x10, 0x42};
    ASSERT_TRUE(emu->sendVideoBytes(video));
    ASSERT_TRUE(until([&] {
        std::lock_guard lock(sink->m);
        return sink->pushed == video;
    }));

    const fnd::Data out = fnd::Data::fromString("app to accessory");
    EXPECT_TRUE(manager->sendCommandData(out));
    ASSERT_TRUE(emu->waitForCommandBytes(out.size(), 5));
    EXPECT_EQ(emu->receivedCommandBytes(), out);

    // Paused: what arrives meanwhile is dropped; resumed: bytes flow again.
    ASSERT_TRUE(manager->mfiControlService()->pause());
    ASSERT_TRUE(emu->sendCommandBytes(fnd::Data{0xEE, 0xEE}));
    ASSERT_TRUE(until([&] { return manager->mfiControlService()->bytesDroppedWhilePaused() == 2; }));
    ASSERT_TRUE(manager->mfiControlService()->resume());
    ASSERT_TRUE(emu->sendCommandBytes(fnd::Data{0x01}));
    ASSERT_TRUE(until([&] { return delegate->commandSize() == command.size() + 1; }));
    {
        std::lock_guard lock(delegate->m);
        EXPECT_EQ(delegate->command[command.size()], 0x01);
    }

    // Unplugged: the loss is announced, the session is closed.
    emu->dropLink();
    ASSERT_TRUE(until([&] { return !connected() && breaks >= 1; }));
    EXPECT_EQ(manager->mfiControlService()->status(), 0x01);
    EXPECT_FALSE(manager->sendCommandData(out));
    // Plugged in again: connected without a start.
    emu->reconnect();
    ASSERT_TRUE(until([&] { return connected() && successes == 2; }));
    EXPECT_EQ(zyrConnected, 2);
    EXPECT_EQ(manager->mfiControlService()->status(), 0x63);
}

TEST_F(EmulatorAccessoryTest, AccessoryThereBeforeStartConnectsOnceAndSurvivesTheBackground) {
    // Published before the app looks: found as already connected.
    emulator::EmulatorOptions o;
    o.usb = false;
    emu = std::make_unique<emulator::Emulator>(o);
    ASSERT_TRUE(emu->start());
    startApp();
    ASSERT_TRUE(until([&] { return connected(); }));
    ASSERT_TRUE(until([&] { return emu->isAccessorySessionOpen(Channel::Command); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    fnd::testing::pumpMain();
    EXPECT_EQ(successes, 1);

    // The background leaves the session open; the foreground reports it again.
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationDidEnterBackgroundNotification);
    EXPECT_FALSE(connected());
    EXPECT_TRUE(emu->isAccessorySessionOpen(Channel::Command));
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationWillEnterForegroundNotification);
    ASSERT_TRUE(until([&] { return connected() && successes == 2; }));
    EXPECT_TRUE(emu->isAccessorySessionOpen(Channel::Command));
}

// The USB threads ask the accessory's publisher about its sessions from
// their first greeting on (the video thread, while the command port greets
// nobody), so it is in place before they start: the thread checker's build
// reports the race otherwise.
TEST_F(EmulatorAccessoryTest, StartedWithOnlyItsVideoPortServedItsLinksComeUp) {
    startApp();
    auto o = emulatorOptions(true, true);
    o.commandPort = loopback::freePort();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        emu = std::make_unique<emulator::Emulator>(o);
        ASSERT_TRUE(emu->start());
        ASSERT_TRUE(until([&] { return emu->isChannelGreeted(Channel::Video) && emu->isLinkUp() && connected(); }));
        EXPECT_EQ(manager->serviceType(), 16u);
        emu->stop();
        emu.reset();
        ASSERT_TRUE(until([&] { return !connected(); }));
    }
}

// The emulator started before the application: the application takes the
// accessory it finds at once, while the emulator is also greeted on USB a
// moment later. Video and commands must come on the link the commands use.
TEST_F(EmulatorAccessoryTest, StartedFirstItsVideoComesOnTheLinkTheApplicationChose) {
    emulator::EmulatorOptions o;
    o.commandPort = loopback::freePort();
    o.videoPort = loopback::freePort();
    o.retrySeconds = 1.5;  // USB comes after the accessory is found
    emu = std::make_unique<emulator::Emulator>(o);
    ASSERT_TRUE(emu->start());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // its first USB attempts have failed
    startApp(o.commandPort, o.videoPort);
    ASSERT_TRUE(until([&] { return connected(); }));
    ASSERT_EQ(manager->serviceType(), 16u) << "the accessory was not the link found first";
    ASSERT_TRUE(until([&] { return emu->isChannelGreeted(Channel::Command) && emu->isChannelGreeted(Channel::Video); }));
    ASSERT_TRUE(until([&] { return emu->isAccessorySessionOpen(Channel::Video); }));
    EXPECT_EQ(emu->applicationTransport(), emulator::Transport::Unknown);

    const fnd::Data video{0x00, 0x00, 0x00, 0x01, 0x09, 0x10, 0x42};
    const fnd::Data command = fnd::Data::fromString("\x55\x0d\x04reply");
    auto arrive = [&](std::size_t round) {
        EXPECT_TRUE(emu->sendVideoBytes(video));
        EXPECT_TRUE(emu->sendCommandBytes(command));
        EXPECT_TRUE(until([&] {
            std::lock_guard lock(sink->m);
            return sink->pushed.size() == video.size() * round;
        })) << "video of round " << round;
        EXPECT_TRUE(until([&] { return delegate->commandSize() == command.size() * round; })) << "command of round " << round;
    };
    arrive(1);  // before the application has said a word
    EXPECT_TRUE(manager->sendCommandData(fnd::Data::fromString("request")));
    ASSERT_TRUE(until([&] { return emu->applicationTransport() == emulator::Transport::Accessory; }));
    arrive(2);
    EXPECT_EQ(emu->sentVideoByteCount(), 2 * video.size());
}

// An emulator of an earlier run still publishes when a new one starts: the
// new one publishes over it, and the old one's end leaves the new accessory
// in place, so the application moves over to it.
TEST_F(EmulatorAccessoryTest, ANewEmulatorRepublishesAndOutlastsTheEndOfAnOldOne) {
    startApp();
    auto old = std::make_unique<emulator::Emulator>(emulatorOptions(false, true));
    ASSERT_TRUE(old->start());
    ASSERT_TRUE(until([&] { return connected() && old->isAccessorySessionOpen(Channel::Command); }));
    startEmulator(false, true);
    old->stop();
    old.reset();
    ASSERT_TRUE(until([&] { return connected() && emu->isAccessorySessionOpen(Channel::Command); }));
    const fnd::Data command = fnd::Data::fromString("\x55\x0d\x04new");
    ASSERT_TRUE(emu->sendCommandBytes(command));
    EXPECT_TRUE(until([&] { return delegate->commandSize() == command.size(); }));
}

TEST_F(EmulatorAccessoryTest, SessionEndedByTheAccessoryIsReportedAndReopened) {
    startApp();
    startEmulator(false, true);
    ASSERT_TRUE(until([&] { return connected(); }));
    ASSERT_TRUE(until([&] { return emu->isAccessorySessionOpen(Channel::Command); }));
    // Withdrawn and published again at once: the session's end is the loss,
    // and the session is opened again.
    emu->dropLink();
    emu->reconnect();
    ASSERT_TRUE(until([&] { return connected() && successes >= 2; }));
    EXPECT_GE(breaks, 1);
}

}  // namespace
