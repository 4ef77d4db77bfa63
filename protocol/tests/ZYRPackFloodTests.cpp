// A hostile local peer: floods of valid pushes and of damaged frames. The
// hand-off to the main queue stays bounded, replies are still matched, and
// the decoder's diagnostics stay a trickle.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRMidware/ZYRComm/tests/support/Loopback.h"
#include "fnd/Console.h"
#include "fnd/testing/Testing.h"
#include "protocol/ZYRPackCommandSink.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/tests/PackTestSupport.h"

using namespace packtest;
using namespace zyr::pack;

namespace {

// A push whose body is kept whole, whatever its length.
class FloodPushPack : public ZYRBasePack {
    ZYR_PACK_CLASS(FloodPushPack, ZYRBasePack)
};

// Every (set, id) is a FloodPushPack, but for the test request and its reply.
class FloodFactory final : public ZYRPackFactory {
public:
    const ZYRPackClass* packClassFor(std::uint8_t set, std::uint8_t id) const override {
        if (const ZYRPackClass* cls = known_.packClassFor(set, id)) return cls;
        return &FloodPushPack::staticPackClass();
    }

private:
    TestFactory known_;
};

constexpr long kMiB = 1 << 20;

// Push number n of (set, id), with a body of `bodyLength` bytes starting with n.
fnd::Data floodFrame(std::uint8_t set, std::uint8_t id, std::uint32_t n, int bodyLength) {
    auto p = ZYRBasePack::createRequest<FloodPushPack>();
    p->extHeader()->cmdSet = set;
    p->extHeader()->cmdID = id;
    p->extHeader()->setIsNeedRes(0);
    std::vector<std::uint8_t> body(static_cast<std::size_t>(bodyLength), 0xA5);
    for (int i = 0; i < 4; ++i) body[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    p->setBody(body.data(), bodyLength);
    return *p->encode();
}

// CPU time of the calling thread (its own counter, not the wall clock).
double threadCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::uint32_t numberOf(const ZYRPackPtr& p) {
    return static_cast<std::uint32_t>(p->u8At(0) | p->u8At(1) << 8 | p->u8At(2) << 16 | p->u8At(3) << 24);
}

class PackFloodTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        manager = std::make_shared<ZYRPackManager>();
        writer = std::make_shared<CaptureWriter>();
        manager->setPackFactory(std::make_shared<FloodFactory>());
        manager->setPackWriter(writer);
        target = std::make_shared<int>(0);
        manager->addListenPackClass(FloodPushPack::staticPackClass(), target,
                                    [this](const ZYRPackPtr& p) { heard.push_back(numberOf(p)); });
    }
    void TearDown() override {
        manager.reset();
        AppTest::TearDown();
    }
    // As the USB link hands bytes on: reads of at most 2048 bytes.
    void feedLikeTheLink(const fnd::Data& bytes) {
        for (std::size_t off = 0; off < bytes.size(); off += 2048)
            manager->receiveCommandBytes(bytes.bytes() + off, std::min<std::size_t>(2048, bytes.size() - off));
    }

    std::shared_ptr<ZYRPackManager> manager;
    std::shared_ptr<CaptureWriter> writer;
    std::shared_ptr<int> target;
    std::vector<std::uint32_t> heard;
};

}  // namespace

TEST_F(PackFloodTest, WaitingPushesAreBoundedTheNewestKeptAndARepliedRequestStillCompletes) {
    struct Case {
        const char* name;
        int classes;     // (set, id) pairs the flood cycles through
        int bodyLength;
        std::uint32_t frames;
        std::size_t kept;
    };
    const Case cases[] = {
        // 96 MiB of the largest frames, of one class: unbounded, well over 64 MB.
        {"one class", 1, 1023 - kPackMinLengthV1, 96 * 1024, ZYRPackManager::kMaxPendingPushesPerClass},
        // Fewer of each class than its limit, but over the total.
        {"many classes", 16 * 256, 40, 64 * 1024, ZYRPackManager::kMaxPendingPushes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        const long idle = fnd::testing::residentBytes();
        const std::uint64_t droppedBefore = manager->droppedPushCount();

        struct {
            unsigned state = 0;
            int calls = 0;
        } outcome;
        ASSERT_TRUE(manager->sendPack(ZYRBasePack::createRequest<TestGetPack>(), [&](const ZYRPackPtr&, unsigned s) {
            outcome.state = s;
            ++outcome.calls;
        }));
        const fnd::Data reply = replyTo<TestGetPack>(writer->frames.back(), 0, 0x2A);

        fnd::Data chunk;
        long peak = idle;
        for (std::uint32_t n = 0; n < c.frames; ++n) {
            const int k = static_cast<int>(n % static_cast<std::uint32_t>(c.classes));
            chunk.append(floodFrame(static_cast<std::uint8_t>(16 + k / 256), static_cast<std::uint8_t>(k % 256), n, c.bodyLength).view());
            if (n == c.frames / 2) chunk.append(reply.view());  // the device answers in the middle
            if (chunk.size() >= 4 * kMiB || n + 1 == c.frames) {
                feedLikeTheLink(chunk);
                chunk.clear();
                peak = std::max(peak, fnd::testing::residentBytes());
            }
        }
        // The main queue has not run at all meanwhile.
        EXPECT_EQ(manager->pendingPushCount(), c.kept);
        EXPECT_EQ(manager->droppedPushCount() - droppedBefore, c.frames - c.kept);
        if (fnd::testing::residentSizeIsMeasurable()) {
            EXPECT_LT(peak - idle, fnd::testing::scaledBound(64 * kMiB));
        }

        fnd::testing::pumpMain();
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.state, PackStateReplied);
        ASSERT_EQ(heard.size(), c.kept);
        EXPECT_EQ(heard.front(), c.frames - c.kept);  // the oldest went
        EXPECT_EQ(heard.back(), c.frames - 1);
        EXPECT_EQ(manager->pendingPushCount(), 0u);
        if (fnd::testing::residentSizeIsMeasurable()) {
            EXPECT_LT(fnd::testing::residentBytes() - idle, fnd::testing::scaledBound(64 * kMiB));
        }
    }
}

TEST_F(PackFloodTest, PushesOfAQuietClassOutliveAFloodOfAnother) {
    feedLikeTheLink(floodFrame(40, 1, 7, 8));
    fnd::Data flood;
    for (std::uint32_t n = 0; n < ZYRPackManager::kMaxPendingPushesPerClass + 500; ++n)
        flood.append(floodFrame(41, 1, 100 + n, 8).view());
    // The drops are told at once, then at most once a second (here: when
    // the backlog is gone a second later).
    const std::string console = fnd::testing::consoleOutputOf([&] {
        feedLikeTheLink(flood);
        fnd::testing::pumpMain();
        ASSERT_EQ(heard.size(), ZYRPackManager::kMaxPendingPushesPerClass + 1);
        EXPECT_EQ(heard.front(), 7u);
        EXPECT_EQ(heard[1], 100u + 500u);
        advance(1.0);
        feedLikeTheLink(floodFrame(40, 1, 8, 8));
        fnd::testing::pumpMain();
    });
    // Two lines (the first read over the limit, then the rest) that count all 500.
    std::istringstream lines(console);
    std::vector<unsigned long> counts;
    for (std::string line; std::getline(lines, line);) {
        unsigned long n = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "pack hand-off: %lu pushes dropped", &n), 1) << line;
        counts.push_back(n);
    }
    ASSERT_EQ(counts.size(), 2u) << console;
    EXPECT_EQ(counts[0] + counts[1], 500u);
}

constexpr double kFloodCpuBound = fnd::testing::scaledBound(2.0);

TEST_F(PackFloodTest, DamagedFloodsPrintAFewLinesAndASummaryASecond) {
    // Headers with a good CRC-8 announcing 1023 bytes, over and over: each
    // fails its CRC-16 and was hex-dumped whole.
    fnd::Data header{0x55, 0xFF, 0x07, 0};
    header[3] = packet_crc8(header.bytes(), 3, 0x77);
    ASSERT_EQ(frameLengthOfHeader(header.bytes()), 1023);
    fnd::Data headers;
    while (headers.size() < 256 * 1024) headers.append(header.view());
    const fnd::Data sofs(std::vector<std::uint8_t>(2 * kMiB, 0x55));
    const fnd::Data noise(std::vector<std::uint8_t>(kMiB, 0x00));

    for (const fnd::Data* flood : {&std::as_const(headers), &sofs, &noise}) {
        const double cpuBefore = threadCpuSeconds();
        std::string console = fnd::testing::consoleOutputOf([&] {
            for (int second = 0; second < 3; ++second) {
                feedLikeTheLink(*flood);
                advance(1.0);
            }
            feedLikeTheLink(*flood);
        });
        // A few lines and one summary a second, not megabytes.
        EXPECT_LT(console.size(), 64u * 1024) << console.substr(0, 300);
        EXPECT_NE(console.find("(repeated "), std::string::npos) << console.substr(0, 300);
        // Four passes over the flood cost this thread well under the seconds
        // that writing every diagnostic from it did (the sanitizers make
        // every pass a few times dearer).
        EXPECT_LT(threadCpuSeconds() - cpuBefore, kFloodCpuBound);
        manager->buffer().bytes.clear();
    }
    fnd::testing::pumpMain();
    EXPECT_TRUE(heard.empty());
}

// ---- the same over the real USB link on loopback -----------------------------

namespace {

class PackFloodLinkTest : public fnd::testing::RealTimeAppTest {};

// Frames that a request stream holds, cut from `bytes` (the rest stays).
std::vector<fnd::Data> takeFrames(fnd::Data& bytes) {
    std::vector<fnd::Data> frames;
    std::size_t pos = 0;
    while (bytes.size() - pos > 3) {
        if (bytes[pos] != kPackSOF) {
            ++pos;
            continue;
        }
        const int length = frameLengthOfHeader(bytes.bytes() + pos);
        if (length == 0) {
            ++pos;
            continue;
        }
        if (bytes.size() - pos < static_cast<std::size_t>(length)) break;
        frames.push_back(bytes.subdata(pos, static_cast<std::size_t>(length)));
        pos += static_cast<std::size_t>(length);
    }
    bytes.erase(0, pos);
    return frames;
}

}  // namespace

// 128 MiB while the main thread is held, then at least 2 s while it runs,
// until five requests have been answered during the flood (however slow the
// machine); ZYR_FLOOD_SECONDS=20 makes the second part the long manual run.
TEST_F(PackFloodLinkTest, AFloodingPeerLeavesMemoryBoundedAndRequestsAnswered) {
    const char* env = std::getenv("ZYR_FLOOD_SECONDS");
    const double seconds = env ? std::atof(env) : 2.0;
    auto packs = ZYRPackManager::sharedInstance();
    packs->setPackFactory(std::make_shared<FloodFactory>());
    ZYRServiceManager::Configuration config;
    config.usbPort = 0;
    config.usbVideoPort = 0;
    ZYRServiceManager::setDefaultConfiguration(config);
    auto links = ZYRServiceManager::sharedInstance();
    links->setServiceType(0);
    auto sink = std::make_shared<ZYRPackCommandSink>();
    links->setCommandsDelegate(sink);
    links->startListen();
    std::uint64_t heard = 0;
    auto target = std::make_shared<int>(0);
    packs->addListenPackClass(FloodPushPack::staticPackClass(), target, [&](const ZYRPackPtr&) { ++heard; });

    const int fd = loopback::connectTo(links->usbService()->usbServer()->boundPort());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(loopback::readFor(fd, 17, 5).size(), 17u);  // the hello
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return links->hasStatus(ZYRServiceStatusBit::isConnected); }));

    const long idle = fnd::testing::residentBytes();
    std::atomic<long> peak{idle};
    std::atomic<long> sentBytes{0};
    std::atomic<bool> peerDone{false};
    // The flood ends when the main thread, running again, has had its answers.
    std::atomic<std::chrono::steady_clock::time_point> end{std::chrono::steady_clock::time_point::max()};
    constexpr int kRepliesDuringTheFlood = 5;
    int replied = 0;
    bool waiting = false;  // out here: the last request may complete after the flood's scope
    bool enough = false;
    std::size_t backlog = 0;
    const std::string console = fnd::testing::consoleOutputOf([&] {
        // The peer: the largest push frames as fast as the link takes them,
        // answering each request it reads.
        std::thread peer([&] {
            fnd::Data block;
            for (std::uint32_t n = 0; n < 256; ++n) block.append(floodFrame(16, 1, n, 1023 - kPackMinLengthV1).view());
            fnd::Data requests;
            // A hang guard only.
            const auto limit = std::chrono::steady_clock::now() + fnd::testing::scaledBound(std::chrono::seconds(120));
            while (std::chrono::steady_clock::now() < std::min(limit, end.load())) {
                if (!loopback::sendAll(fd, block.view())) break;
                sentBytes += static_cast<long>(block.size());
                peak = std::max(peak.load(), fnd::testing::residentBytes());
                std::uint8_t buffer[4096];
                for (ssize_t r; (r = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
                    requests.append(buffer, static_cast<std::size_t>(r));
                for (const fnd::Data& request : takeFrames(requests))
                    loopback::sendAll(fd, replyTo<TestGetPack>(request, 0, 7).view());
            }
            peerDone = true;
        });
        // First the main thread is held (a busy screen, say): what the link
        // brings waits for it, up to the bound.
        while (sentBytes < 128 * kMiB && !peerDone) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        backlog = packs->pendingPushCount();
        const auto floodUntil = std::chrono::steady_clock::now() +
                                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double>(seconds));
        // Then it goes on: one request after another, each answered during the flood.
        enough = fnd::testing::pumpMainUntil([&] {
            if (!waiting) {
                waiting = true;
                packs->sendPack(ZYRBasePack::createRequest<TestGetPack>(), [&](const ZYRPackPtr&, unsigned state) {
                    if (state == PackStateReplied) ++replied;
                    waiting = false;
                });
            }
            if (replied >= kRepliesDuringTheFlood && std::chrono::steady_clock::now() >= floodUntil)
                end = std::chrono::steady_clock::now();
            return peerDone.load();
        }, seconds + fnd::testing::scaledBound(120.0));
        peer.join();
    });
    ::close(fd);
    // What the link still held reaches the main queue, and then the queue is empty.
    const bool drained = fnd::testing::pumpMainUntil([&] { return packs->pendingPushCount() == 0 && !links->usbService()->usbServer()->hasClient(); });
    fnd::testing::pumpMain();
    RecordProperty("sent_mib", static_cast<int>(sentBytes / kMiB));
    RecordProperty("peak_growth_mib", static_cast<int>((peak - idle) / kMiB));
    RecordProperty("console_bytes", static_cast<int>(console.size()));

    EXPECT_TRUE(enough);
    EXPECT_GE(sentBytes.load(), 128 * kMiB);  // far more than the bound, had it all been kept
    EXPECT_EQ(backlog, ZYRPackManager::kMaxPendingPushesPerClass);
    EXPECT_GE(replied, kRepliesDuringTheFlood);
    EXPECT_GT(heard, 0u);
    if (fnd::testing::residentSizeIsMeasurable()) {
        EXPECT_LT(peak - idle, fnd::testing::scaledBound(64 * kMiB));
        EXPECT_LT(fnd::testing::residentBytes() - idle, fnd::testing::scaledBound(64 * kMiB));
    }
    EXPECT_LT(console.size(), 1u << 20);
    EXPECT_TRUE(drained);
    EXPECT_EQ(packs->pendingPushCount(), 0u);
    links->stopListen();
}
