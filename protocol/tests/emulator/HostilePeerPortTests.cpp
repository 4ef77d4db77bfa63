// Hostile local peers on the USB ports. Any local program can connect to
// them and speak as the remote controller, so each attack runs against the
// application's link stack (service manager, both USB servers, the pack
// manager behind the root path) on loopback; afterwards the emulated remote
// controller must be served as before: its link comes up and a request is
// answered with its own reply. Descriptors, threads and resident memory are
// read from the process's own counters.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRCommandDelegate.h"
#include "ZYRMidware/ZYRComm/tests/support/Loopback.h"
#include "fnd/testing/Testing.h"
#include "protocol/frame/PackFrame.h"
#include "protocol/tests/emulator/LinkStack.h"

namespace {

using emulator::Channel;

long residentKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The descriptor count once it has held still for a moment: the emulator's
// sockets close on its own threads a little after a drop.
int settledDescriptorCount() {
    int last = loopback::openDescriptorCount();
    for (int same = 0, i = 0; same < 3 && i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const int now = loopback::openDescriptorCount();
        same = now == last ? same + 1 : 0;
        last = now;
    }
    return last;
}

fnd::Data randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    fnd::Data out;
    for (std::size_t i = 0; i < n; ++i) out.append(static_cast<std::uint8_t>(gen()));
    return out;
}

// A frame header with a right CRC-8 announcing `length` bytes (any length
// the 16-bit field holds, version bits included).
fnd::Data frameHeader(std::uint16_t lengthAndVersion) {
    PackHeader h;
    h.setRaw(lengthAndVersion);
    std::uint8_t bytes[4] = {h.SOF, h.lengthVersion[0], h.lengthVersion[1], 0};
    bytes[3] = packet_crc8(bytes, 3, zyr::pack::kPackCRC8Seed);
    return fnd::Data(bytes, sizeof bytes);
}

// --- attacks that end with the attacker gone ---

// What an attack gets of the fixture: the ports, greeted raw peers, and the
// video bytes that reached the sink since the attack began.
struct Target {
    int command, video;
    std::function<int(int)> open;
    std::function<void(int)> close;
    std::function<std::size_t()> videoBytes;
    std::function<bool(const fnd::Data&)> appSends;  // through the service manager
    std::function<bool()> linkUp;
};
using AttackRun = std::function<void(const Target&)>;

// Sends all bytes in chunks, pumping the main loop between them (the hand-off
// to the main queue is bounded elsewhere; here the link is under test).
bool sendPumped(int fd, const fnd::Data& bytes, std::size_t chunk = 4096) {
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        if (!loopback::sendAll(fd, bytes.view().subspan(at, std::min(chunk, bytes.size() - at)))) return false;
        fnd::testing::pumpMain();
    }
    return true;
}

// Headers that announce absurd, short or never-completed frames, each
// followed by a little filler; the last one is left unfinished at close.
fnd::Data absurdFrames() {
    fnd::Data out;
    const std::uint16_t lengths[] = {0x0000, 0x0001, 0x0003, 0x000C, 0x03FF, 0xFFFF, 0xFC0D, 0x0400, 0x07FF};
    for (int round = 0; round < 200; ++round)
        for (std::uint16_t l : lengths) {
            out.append(frameHeader(l).view());
            out.append(randomBytes(static_cast<std::size_t>(round % 40), static_cast<unsigned>(round)).view());
        }
    // Well-formed headers of the longest frame whose CRC-16 never matches.
    for (int i = 0; i < 64; ++i) {
        out.append(frameHeader(0x0400 | zyr::pack::kPackMaxLength).view());
        out.append(randomBytes(zyr::pack::kPackMaxLength - 4, 1000u + static_cast<unsigned>(i)).view());
    }
    out.append(frameHeader(0x0400 | zyr::pack::kPackMaxLength).view());
    out.append(randomBytes(100, 7).view());
    return out;
}

struct Attack {
    const char* name;
    AttackRun run;
    bool downloading = false;  // video bytes go to the download decoder
};
void PrintTo(const Attack& attack, std::ostream* os) { *os << attack.name; }

const Attack kAttacks[] = {
    {"RandomBytesOnTheCommandPort",
     [](const Target& p) {
         int fd = p.open(p.command);
         EXPECT_TRUE(sendPumped(fd, randomBytes(1 << 20, 1)));
         p.close(fd);
     }},
    {"AbsurdLengthsOnTheCommandPort",
     [](const Target& p) {
         int fd = p.open(p.command);
         EXPECT_TRUE(sendPumped(fd, absurdFrames()));
         p.close(fd);
     }},
    {"RandomBytesOnTheVideoPort",
     [](const Target& p) {
         int command = p.open(p.command);
         int video = p.open(p.video);
         EXPECT_TRUE(sendPumped(video, randomBytes(4 << 20, 2), 65536));
         // Video still in flight when the command link goes is dropped, rightly.
         EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return p.videoBytes() >= (4 << 20); }, 10)) << p.videoBytes();
         p.close(video);
         p.close(command);
     }},
    {"AbsurdLengthsOnTheVideoPortWhileDownloading",
     [](const Target& p) {
         int command = p.open(p.command);
         int video = p.open(p.video);
         EXPECT_TRUE(sendPumped(video, absurdFrames()));
         p.close(video);
         p.close(command);
     },
     true},
    {"PeerThatNeverReads",
     [](const Target& p) {
         int fd = p.open(p.command);
         int small = 4096;
         setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
         // The hello is read before the connect report reaches the main
         // thread; until then the application has no transport to send on.
         ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return p.linkUp(); }, 10));
         const fnd::Data chunk(64 * 1024);
         bool taken = true;
         for (int i = 0; i < 1000 && taken; ++i) taken = p.appSends(chunk);
         EXPECT_FALSE(taken) << "the socket never filled";
         // Later sends are not held for the wait again: the peer is gone.
         EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return !p.linkUp(); }, 5));
         EXPECT_FALSE(p.appSends(chunk));
         p.close(fd);
     }},
    {"ThousandConnectCycles",
     [](const Target& p) {
         for (int i = 0; i < 1000; ++i) {
             const int port = i % 2 ? p.video : p.command;
             switch (i % 4) {
                 case 0:
                 case 1:  // greeted, then gone
                     p.close(p.open(port));
                     break;
                 case 2: {  // gone before its hello, with a reset
                     int fd = loopback::connectTo(port);
                     ASSERT_GE(fd, 0);
                     linger l{1, 0};
                     setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                     ::close(fd);
                     break;
                 }
                 default: {  // a few bytes, then half closed
                     int fd = p.open(port);
                     loopback::sendAll(fd, frameHeader(0x03FF).view());
                     ::shutdown(fd, SHUT_WR);
                     p.close(fd);
                 }
             }
             if (i % 50 == 0) fnd::testing::pumpMain();
         }
     }},
};

class HostilePeerTest : public LinkStack<fnd::testing::RealTimeAppTest>,
                        public ::testing::WithParamInterface<Attack> {};

TEST_P(HostilePeerTest, LinkSurvivesAndServesTheRemoteControllerAfterwards) {
    // Warm up: one good session first, so that lazily made workers exist.
    letGoodPeerIn();
    goodPeerIsServed(1);
    goodPeerLeaves();
    const int fds = settledDescriptorCount();
    const int threads = loopback::threadCount();
    const long resident = residentKiB();

    const std::size_t videoBefore = sink->bytes;
    links->setIsDownload(GetParam().downloading);
    GetParam().run({commandPort, videoPort, [&](int port) { return peer(port); }, [&](int fd) { closePeer(fd); },
                    [&] { return sink->bytes - videoBefore; },
                    [&](const fnd::Data& d) { return links->sendCommandData(d); }, [&] { return connected(); }});
    ASSERT_FALSE(HasFatalFailure());
    links->setIsDownload(false);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !connected(); }, 5));

    letGoodPeerIn();
    goodPeerIsServed(2);
    goodPeerLeaves();
    fnd::testing::pumpMain();
    EXPECT_EQ(settledDescriptorCount(), fds);
    // The two servers' report queues may grow up to their widths on a slow
    // machine (a thread lost per cycle would be hundreds more).
    const int poolWidths = fnd::testing::scaledBound(2 * static_cast<int>(std::max(2u, std::thread::hardware_concurrency())));
    EXPECT_LE(loopback::threadCount(), threads + poolWidths);
    const long grown = residentKiB() - resident;
    RecordProperty("resident_growth_kib", static_cast<int>(grown));
    EXPECT_LT(grown, fnd::testing::scaledBound(16L * 1024)) << "KiB, from " << resident;
}

INSTANTIATE_TEST_SUITE_P(Attacks, HostilePeerTest, ::testing::ValuesIn(kAttacks),
                         [](const auto& attack) { return std::string(attack.param.name); });

// --- peers that hold the port: the give-way window runs on the manual clock ---

// Passes the command bytes on and counts them: the server counts what it read
// into its window on the same thread just after, so once they are counted
// here the clock may move on.
class CountingCommands final : public ZYRCommandDelegate {
public:
    explicit CountingCommands(std::shared_ptr<ZYRCommandDelegate> next) : next_(std::move(next)) {}
    void receiveCommandData(const fnd::Data& d) override {
        next_->receiveCommandData(d);
        bytes += d.size();
    }
    void receiveDownloadData(const fnd::Data& d) override { next_->receiveDownloadData(d); }
    void receiveUdtCameraCommandData(const fnd::Data& d) override { next_->receiveUdtCameraCommandData(d); }
    std::atomic<std::uint64_t> bytes{0};

private:
    std::shared_ptr<ZYRCommandDelegate> next_;
};

class QuietPeerTest : public LinkStack<fnd::testing::AppTest> {
protected:
    void SetUp() override {
        LinkStack::SetUp();
        counting = std::make_shared<CountingCommands>(commands);
        links->setCommandsDelegate(counting);
    }
    std::shared_ptr<CountingCommands> counting;

    // Advances the clock in steps, doing `step` before each, until `done`.
    bool stepUntil(const std::function<bool()>& done, const std::function<void()>& step, int steps) {
        for (int i = 0; i < steps && !done(); ++i) {
            step();
            // The server re-checks its window every 0.1 s of real time.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            advance(1.0);
        }
        return emu->waitUntil(done, fnd::testing::scaledBound(10.0));  // a hang guard
    }
};

TEST_F(QuietPeerTest, IdleAndTricklingClientsGiveWayToTheRemoteController) {
    struct Case {
        const char* name;
        bool trickle;  // one byte a second, else nothing at all
    };
    for (const Case c : {Case{"idle", false}, Case{"one byte a second", true}}) {
        SCOPED_TRACE(c.name);
        const int greetings = emu->greetCount(Channel::Command) + 1;
        const int command = peer(commandPort);
        const int video = peer(videoPort);
        letGoodPeerIn();
        // The remote controller is not served while the window has not run out.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(emu->greetCount(Channel::Command), greetings - 1);
        const std::uint8_t one = 0x55;
        ASSERT_TRUE(stepUntil(
            [&] {
                return emu->greetCount(Channel::Command) == greetings && emu->greetCount(Channel::Video) == greetings;
            },
            [&] {
                if (!c.trickle) return;
                loopback::sendAll(command, fnd::ByteView(&one, 1));
                loopback::sendAll(video, fnd::ByteView(&one, 1));
            },
            2 * static_cast<int>(ZYRUSBServer::kGiveWaySeconds) + 2));
        // The attacker was closed before the remote controller was let in.
        char b;
        EXPECT_EQ(::recv(command, &b, 1, MSG_DONTWAIT), 0);
        EXPECT_EQ(::recv(video, &b, 1, MSG_DONTWAIT), 0);
        closePeer(command);
        closePeer(video);
        goodPeerIsServed(greetings);
        goodPeerLeaves();
    }
}

TEST_F(QuietPeerTest, ATalkingRemoteControllerKeepsThePortAgainstAKnock) {
    letGoodPeerIn();
    goodPeerIsServed(1);
    // The test paces the pushes itself: one round a second of the manual
    // clock, several windows long.
    device->stopPushing();
    int knocker = peer(commandPort, false);
    for (int i = 0; i < 3 * static_cast<int>(ZYRUSBServer::kGiveWaySeconds); ++i) {
        const std::size_t before = emu->sentCommandByteCount();
        device->pushAll();
        // Sent, and read by the server into this window: waited for, not slept for.
        ASSERT_TRUE(emu->waitUntil(
            [&] { return emu->sentCommandByteCount() > before && counting->bytes >= emu->sentCommandByteCount(); },
            fnd::testing::scaledBound(10.0)));
        advance(1.0);
    }
    EXPECT_TRUE(loopback::readFor(knocker, 17, 0.3).empty()) << "the knocker was let in";
    EXPECT_EQ(emu->greetCount(Channel::Command), 1);
    EXPECT_TRUE(connected());
}

}  // namespace
