// The application-driven firmware transfer, byte for byte against a device
// of the test's own on the shared pack manager (manual clock), and end to
// end against the emulator's ground converter in the same process.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/upgrade/ZYRFirmware.h"
#include "app/upgrade/ZYRFirmwareContainerWriter.h"
#include "app/upgrade/ZYRFirmwarePack.h"
#include "app/upgrade/ZYRUpgradeManager.h"
#include "crypto/Md5.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "protocol/params/tests/emulator/EmulatorPackLink.h"
#include "tools/emulator/protocol/EmulatorTransfer.h"

namespace {

using paramtest::SentFrame;

// Keeps what the manager tells its delegate so that tests can compare whole sequences afterwards.
// Tests that run several upgrades reset it in place with `*events = UpgradeEvents{}`, which keeps
// the object the manager already holds as delegate; replacing the shared_ptr would need a new
// setDelegate.
struct UpgradeEvents final : ZYRUpgradeManagerDelegate {
    std::vector<std::size_t> statusCounts;
    std::vector<std::size_t> requestCounts;
    int prepared = 0;
    std::vector<std::uint32_t> startedSizes;
    std::vector<int> progress;
    bool ended = false;
    std::optional<fnd::Error> error;
    std::function<void(std::size_t)> onProgress;  // with the number of progress calls so far

    void upgradeManagerDidReceivedSkyModuleUpgradeRequest(ZYRUpgradeManager&, const ZYRUpgradeModuleList& m) override {
        requestCounts.push_back(m.size());
    }
    void upgradeManagerDidUpdateSkyModulesStatus(ZYRUpgradeManager&, const ZYRModuleStatusList& s) override {
        statusCounts.push_back(s.size());
    }
    void upgradeManagerDidPrepareUpgradeModules(ZYRUpgradeManager&, const ZYRFirmwareList* list) override {
        EXPECT_EQ(list, nullptr);
        ++prepared;
    }
    void upgradeManagerDidStartUpgradeModule(ZYRUpgradeManager&, const std::shared_ptr<ZYRFirmware>& f) override {
        startedSizes.push_back(f->firmwareSize());
    }
    void upgradeManagerDidUpgradModule(ZYRUpgradeManager&, const std::shared_ptr<ZYRFirmware>&, std::int32_t p) override {
        progress.push_back(p);
        // Called after the push, so the count it gets includes the current call: the first
        // progress report passes 1. The emulator test relies on this to act at a fixed point of
        // the transfer.
        if (onProgress) onProgress(progress.size());
    }
    void upgradeManagerDidEndUpgradeModuleWithError(ZYRUpgradeManager&, const std::optional<fnd::Error>& e) override {
        ended = true;
        error = e;
    }
};

// Counts up from `first` and wraps at 256, so neighbouring bytes differ and a block cut at the
// wrong offset shows up in a comparison. With first = 7, byte 249 is 0 and the count goes on from
// there.
fnd::Data upgradeBytes(std::size_t n, std::uint8_t first = 1) {
    fnd::Data d(n);
    for (std::size_t i = 0; i < n; ++i) d.mutableBytes()[i] = static_cast<std::uint8_t>(first + i);
    return d;
}

fnd::Data u16le(std::uint16_t v) { return fnd::Data{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }

// The expected body of one block packet: encryption byte, four-byte index, two-byte block size,
// then the payload filled with zeros to the full size. A 2-byte payload with s = 4 gives 7 + 4 =
// 11 bytes, and the size field still says 4, not 2.
fnd::Data blockBody(std::uint8_t enc, std::uint32_t index, std::uint16_t s, const fnd::Data& payload) {
    fnd::Data b{enc};
    b.append(paramtest::u32le(index).view());
    b.append(u16le(s).view());
    b.append(payload.view());
    while (b.size() < 7u + s) b.append(std::uint8_t{0});
    return b;
}

// What the device does with one request: answer with a result and body, or drop it.
struct Answer {
    // Defaults to success, so a rule that returns `{}` acknowledges the request with result 0 and
    // an empty body.
    std::optional<std::uint8_t> result = std::uint8_t{0};
    fnd::Data body;
    bool drop = false;
};
using AnswerRule = std::function<Answer(const SentFrame&)>;

// A device that answers enter and finish, is ready at once and grants S.
Answer cooperative(const SentFrame& f, std::uint16_t s) {
    // Readiness is read from the second body byte, hence two bytes here; a one-byte reply counts
    // as not ready, as the failure cases below show. Command 8 grants the block size S, low byte
    // first, and the remaining commands need just the success result.
    if (f.ext.cmdID == 12) return {0, fnd::Data{0, 1}};
    if (f.ext.cmdID == 8) return {0, u16le(s)};
    return {};
}

class UpgradeManagerTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_unique<paramtest::Device>();
        manager = ZYRUpgradeManager::create();
        events = std::make_shared<UpgradeEvents>();
        manager->setDelegate(events);
    }

    // Writes the entries to a numbered file of their own, so two packs in one test don't overwrite
    // each other. The pack is given the path, not the bytes, which lets a test damage or remove
    // the file after this returns.
    std::shared_ptr<ZYRFirmwarePack> packOf(const std::vector<ZYRFirmwareContainerEntry>& entries) {
        const std::string path = fnd::files::join(home(), "pack-" + std::to_string(++packs) + ".bin");
        EXPECT_TRUE(ZYRWriteFirmwareContainerFile(path, entries));
        auto pack = std::make_shared<ZYRFirmwarePack>();
        pack->setFirmwarePackURL(path);
        return pack;
    }

    // Answers every request by `rule` until the upgrade ends, moving the
    // clock on while nothing is left to answer (time-outs, the poll delay).
    void serve(const AnswerRule& rule, int maxTicks = 20000) {
        // The header has no step expression because only passes that move the clock count as
        // ticks. The default limit of 20000 ticks is 2000 s of manual time.
        for (int tick = 0; tick < maxTicks && !events->ended;) {
            // Goes back to the loop condition after a load, because a failed image check can end
            // the upgrade without a packet.
            if (awaitImage()) continue;
            // Taken afresh on each pass, since a reply can make the manager send its next packet
            // at once.
            const auto frames = device->sent();
            if (answered < frames.size()) {
                // Answering frames uses no ticks, so the tick limit alone would not stop a manager
                // that keeps sending as fast as it is answered. This bound does.
                ASSERT_LT(answered, 20000u) << "the transfer does not end";
                const SentFrame f = frames[answered++];
                const Answer a = rule(f);
                if (!a.drop) device->reply(f, a.result, a.body);
                continue;
            }
            advance(0.1);
            ++tick;
        }
    }

    // An image being read off the main thread: waits (real time, the clock
    // stands) until its result is back on the main queue.
    bool awaitImage() {
        // Returns whether there was a load to wait for. Time-outs can't run out during the wait,
        // because only real time passes and the manual clock is not advanced.
        if (!manager->isLoadingFirmware()) return false;
        EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return !manager->isLoadingFirmware(); }));
        return true;
    }

    std::vector<SentFrame> sent(std::uint8_t id) const { return device->sent(0, id); }

    std::unique_ptr<paramtest::Device> device;
    std::shared_ptr<ZYRUpgradeManager> manager;
    std::shared_ptr<UpgradeEvents> events;
    // Index of the next frame in the device's log that serve() has to answer. It lasts across
    // calls, so it must go back to 0 whenever device->clear() empties the log; otherwise the first
    // new frames would be skipped.
    std::size_t answered = 0;
    int packs = 0;
};

TEST(ZYRUpgradeRecordsTest, ModuleAndStatusRecordsReadTheirFields) {
    // A module record is exactly ten bytes: id, type code, four version bytes and a little-endian
    // size, so 0x10, 0x20, 0, 1 reads as 0x01002010. Nine and eleven bytes are both refused below.
    auto m = ZYRUpgradeModule::initWithData(fnd::Data{0x13, 2, 1, 2, 3, 4, 0x10, 0x20, 0, 1}.view());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->moduleId(), 0x13);
    EXPECT_EQ(m->firmwareType(), 1u);
    EXPECT_EQ(m->firmwareVersion(), "1.2.3.4");
    EXPECT_EQ(m->firmwareSize(), 0x01002010u);
    EXPECT_EQ(m->moduleName(), "Flight controller");  // low bits 3
    // An id without a known name is shown whole and in decimal, 0x20 as 32. The spelling of the
    // text is part of what is compared.
    EXPECT_EQ(ZYRUpgradeModule::moduleNameFromId(0x20), "Unknow device:32");
    EXPECT_FALSE(ZYRUpgradeModule::initWithData(fnd::Data(9).view()));
    EXPECT_FALSE(ZYRUpgradeModule::initWithData(fnd::Data(11).view()));
    // Codes 1 to 3 map to types 0 to 2. Everything else tried, including 0 just below the range,
    // falls to type 3 and does not wrap.
    const std::pair<std::uint8_t, std::uint32_t> types[] = {{1, 0}, {2, 1}, {3, 2}, {0, 3}, {4, 3}};
    for (auto [code, type] : types) EXPECT_EQ(ZYRUpgradeModule::typeOfFirmware(code), type) << int(code);

    // A status record has eight bytes, with the status in byte 6 and the progress in byte 7.
    // Status bytes above 3 read as 3; 0x80 and 0xFF are here because they would turn negative if
    // taken as signed.
    const std::pair<std::uint8_t, int> statuses[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {0xFF, 3}, {0x80, 3}};
    for (auto [byte, status] : statuses) {
        auto s = ZYRModuleStatus::initWithData(fnd::Data{5, 3, 0, 0, 0, 0, byte, 37}.view());
        ASSERT_TRUE(s);
        EXPECT_EQ(s->upgradeStatus(), status) << int(byte);
        EXPECT_EQ(s->upgradeProgress(), 37);
        EXPECT_EQ(s->firmwareType(), 2u);
    }
    EXPECT_FALSE(ZYRModuleStatus::initWithData(fnd::Data(7).view()));
}

TEST_F(UpgradeManagerTest, StatusPushesOfElevenAndSevenBytes) {
    ASSERT_TRUE(manager->setUpgradeMode(ZYRUpgradeManager::kModeSky));
    // Eleven bytes are one eight-byte record, status 1 at 50 percent, and three left over. The
    // remainder is ignored and does not spoil the record before it.
    device->push(1, 0, 66, fnd::Data{5, 3, 0, 0, 0, 0, 1, 50, 9, 9, 9});  // one record and a remainder
    EXPECT_EQ(events->statusCounts, (std::vector<std::size_t>{1}));
    EXPECT_EQ(manager->upgradeMode(), ZYRUpgradeManager::kModeSky);  // still upgrading
    // The seven bytes are one short of a record. A list with no records must not be taken for "all
    // modules idle", which would end the sky mode here.
    device->push(1, 0, 66, fnd::Data{5, 3, 0, 0, 0, 0, 0});  // no record: nothing changes
    EXPECT_EQ(events->statusCounts.size(), 1u);
    EXPECT_EQ(manager->upgradeMode(), ZYRUpgradeManager::kModeSky);
    // Sixteen bytes are two records, both with status 0. With no module still at work, the manager
    // leaves the sky mode by itself.
    device->push(1, 0, 66, fnd::Data{5, 3, 0, 0, 0, 0, 0, 100, 6, 3, 0, 0, 0, 0, 0, 100});
    EXPECT_EQ(events->statusCounts, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(manager->upgradeMode(), ZYRUpgradeManager::kModeNone);
}

TEST_F(UpgradeManagerTest, DispatchInModesTwoAndOneAndIsUpgradingClears) {
    std::vector<bool> results;
    auto record = [&](bool ok) { results.push_back(ok); };
    // A new manager has no mode chosen yet, so the start is refused through the callback at once
    // and no packet goes out.
    manager->startUpgrade(record);  // mode 2
    EXPECT_EQ(results, (std::vector<bool>{false}));
    EXPECT_EQ(device->count(), 0u);

    // The aircraft's request: two modules, mode 1.
    auto request = std::make_shared<ZYRCommonUpgradePushRequestPack>();
    fnd::Data body = fnd::Data{3, 1, 1, 0, 0, 0, 0, 1, 0, 0};
    body.append(fnd::Data{1, 1, 1, 0, 0, 0, 0, 2, 0, 0}.view());
    request->setBody(body.bytes(), static_cast<int>(body.size()));
    manager->onReceiveUpgradeRequest(request);
    EXPECT_EQ(events->requestCounts, (std::vector<std::size_t>{2}));
    EXPECT_EQ(manager->upgradeMode(), ZYRUpgradeManager::kModeSky);

    manager->startUpgrade(record);
    fnd::testing::pumpMain();
    auto actions = sent(65);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].ext.receiverType(), 1);  // the camera
    // Command 65 carries a single action byte: 1 starts, 2 pauses and 3 terminates, as the bodies
    // checked further down show.
    EXPECT_EQ(actions[0].body, fnd::Data{1});
    device->reply(actions[0], 0, {});
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    EXPECT_TRUE(manager->isUpgrading());
    manager->startUpgrade(record);  // refused while upgrading
    EXPECT_EQ(results.back(), false);

    // A refused pause changes nothing; a good terminate ends the upgrade.
    manager->pauseUpgrade(record);
    device->reply(sent(65).back(), 1, {});
    EXPECT_EQ(sent(65).back().body, fnd::Data{2});
    EXPECT_EQ(results.back(), false);
    EXPECT_TRUE(manager->isUpgrading());
    manager->terminateUpgrade(record);
    EXPECT_EQ(sent(65).back().body, fnd::Data{3});
    device->reply(sent(65).back(), 0, {});
    EXPECT_EQ(results.back(), true);
    EXPECT_FALSE(manager->isUpgrading());

    // Started again, then ended by the aircraft's notice (answered with its sequence number).
    manager->startUpgrade(record);
    device->reply(sent(65).back(), 0, {});
    ASSERT_TRUE(manager->isUpgrading());
    auto notice = std::make_shared<ZYRCommonUpgradeCompletedPack>();
    // A number the manager would hardly choose by itself, so finding it in the answer shows that
    // it was copied from the notice. The notice's one body byte, 7, comes out as the error code.
    notice->extHeader()->setSeqNum(0x1234);
    notice->setBody(fnd::Data{7}.bytes(), 1);
    manager->onReceiveUpgradeCompleted(notice);
    fnd::testing::pumpMain();
    EXPECT_FALSE(manager->isUpgrading());
    ASSERT_TRUE(events->error);
    EXPECT_EQ(events->error->domain, "UpgradeErrorDomain");
    EXPECT_EQ(events->error->code, 7);
    auto answers = sent(67);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].ext.seqNum(), 0x1234);
    EXPECT_TRUE(answers[0].ext.isResponse());

    // The status push of all-idle modules also clears it (mode back to 2).
    manager->startUpgrade(record);
    device->reply(sent(65).back(), 0, {});
    ASSERT_TRUE(manager->isUpgrading());
    device->push(1, 0, 66, fnd::Data{5, 3, 0, 0, 0, 0, 0, 100});
    EXPECT_FALSE(manager->isUpgrading());
    // Choosing another mode is accepted again, now that the status push has taken the manager out
    // of the sky mode.
    EXPECT_TRUE(manager->setUpgradeMode(ZYRUpgradeManager::kModeGround));
}

// In ground mode these three actions are answered with false at once and send nothing. Starting
// also fails until a file path has been set.
TEST_F(UpgradeManagerTest, GroundCancelPauseAndTerminateAnswerNo) {
    ASSERT_TRUE(manager->setUpgradeMode(ZYRUpgradeManager::kModeGround));
    std::vector<bool> results;
    auto record = [&](bool ok) { results.push_back(ok); };
    manager->cancelUpgrade(record);
    manager->pauseUpgrade(record);
    manager->terminateUpgrade(record);
    EXPECT_EQ(results, (std::vector<bool>{false, false, false}));
    manager->startUpgrade(record);  // no local file named
    EXPECT_EQ(results.back(), false);
    EXPECT_EQ(device->count(), 0u);
}

// Ten bytes in blocks of four leave a short last block, while eight divide evenly; together they
// cover the padding and the missing empty block. The different encryption values show that each
// image's packets carry its own.
TEST_F(UpgradeManagerTest, TenAndEightByteImagesInBlocksOfFour) {
    const fnd::Data ten = upgradeBytes(10, 0x10), eight = upgradeBytes(8, 0x40);
    ZYRFirmwareContainerEntry a, b;
    a.moduleId = 3;
    a.typeFlag = 0x10;  // encryption 1
    a.image = ten;
    b.moduleId = 4;
    b.image = eight;
    manager->startUpgradeWithFirmwarePack(packOf({a, b}));
    serve([](const SentFrame& f) { return cooperative(f, 4); });

    ASSERT_TRUE(events->ended);
    // The streamed code is evaluated only if the expectation fails, which is when the optional
    // holds an error, so reading it is valid.
    EXPECT_FALSE(events->error) << events->error->code;
    EXPECT_EQ(events->prepared, 1);
    EXPECT_EQ(events->startedSizes, (std::vector<std::uint32_t>{10, 8}));
    // Progress is the part of the current image in percent and starts over for the next: 4 and 8
    // of 10 bytes give 40 and 80, 4 of 8 give 50. Neither image reports 100 in a plain run.
    EXPECT_EQ(events->progress, (std::vector<int>{0, 0, 0, 40, 80, 0, 0, 0, 50}));

    // Every transfer packet goes to the ground converter.
    for (const auto& f : device->sent()) EXPECT_EQ(f.ext.receiverType(), 16) << int(f.ext.cmdID);
    const auto enters = sent(7), receives = sent(8), blocks = sent(9), finishes = sent(10);
    ASSERT_EQ(enters.size(), 2u);
    EXPECT_EQ(enters[0].body, (fnd::Data{1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(enters[1].body, fnd::Data(9));
    ASSERT_EQ(receives.size(), 2u);
    // The body is the encryption byte, the image size in four little-endian bytes and eight zeros,
    // 13 bytes in all. The size is the true one, 10, not the 12 bytes that three padded blocks
    // carry.
    EXPECT_EQ(receives[0].body, (fnd::Data{1, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(receives[1].body, (fnd::Data{0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(blocks[0].body, blockBody(1, 0, 4, ten.subdata(0, 4)));
    EXPECT_EQ(blocks[1].body, blockBody(1, 1, 4, ten.subdata(4, 4)));
    EXPECT_EQ(blocks[2].body, blockBody(1, 2, 4, ten.subdata(8, 2)));  // padded with two zeros
    EXPECT_EQ(blocks[3].body, blockBody(0, 0, 4, eight.subdata(0, 4)));
    EXPECT_EQ(blocks[4].body, blockBody(0, 1, 4, eight.subdata(4, 4)));  // no empty third block
    ASSERT_EQ(finishes.size(), 2u);
    // A finish body is the encryption byte and the 16-byte MD5 of the image without the padding of
    // its last block. Hashing the padded blocks would give another digest for the ten-byte image.
    fnd::Data finish0{1}, finish1{0};
    const auto d0 = crypto::md5(ten.view()), d1 = crypto::md5(eight.view());
    finish0.append(d0.data(), d0.size());
    finish1.append(d1.data(), d1.size());
    EXPECT_EQ(finishes[0].body, finish0);
    EXPECT_EQ(finishes[1].body, finish1);

    // Order: enter, readiness, receive, blocks, finish for each image.
    std::string road;
    for (const auto& f : device->sent()) road += std::to_string(f.ext.cmdID) + " ";
    EXPECT_EQ(road, "7 12 8 9 9 9 10 7 12 8 9 9 10 ");
}

TEST_F(UpgradeManagerTest, ResyncMovesToTheBlockAfterTheDevicesIndex) {
    const fnd::Data image = upgradeBytes(32);
    ZYRFirmwareContainerEntry e;
    e.image = image;
    manager->startUpgradeWithFirmwarePack(packOf({e}));
    bool resynced = false;
    serve([&](const SentFrame& f) -> Answer {
        // Compares the index in body bytes 1 to 4, after the encryption byte. The flag limits the
        // resync to once; without it block 5 would be turned back each time it came round and the
        // transfer would not end.
        if (f.ext.cmdID == 9 && f.body.subdata(1, 4) == paramtest::u32le(5) && !resynced) {
            resynced = true;
            return {240, paramtest::u32le(2)};
        }
        return cooperative(f, 4);
    });
    ASSERT_TRUE(events->ended);
    EXPECT_FALSE(events->error);
    std::vector<std::uint32_t> indexes;
    for (const auto& b : sent(9)) indexes.push_back(b.body[1] | b.body[2] << 8 | b.body[3] << 16 | b.body[4] << 24);
    // 32 bytes in blocks of 4 are blocks 0 to 7. Result 240 with index 2 means that block 2 is the
    // last one held, so sending goes on at 3, and blocks 3 to 5 appear twice.
    EXPECT_EQ(indexes, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7}));
}

TEST_F(UpgradeManagerTest, ResyncIndexPastTheEndGoesToFinish) {
    ZYRFirmwareContainerEntry e;
    e.image = upgradeBytes(10);
    manager->startUpgradeWithFirmwarePack(packOf({e}));
    serve([](const SentFrame& f) -> Answer {
        // The largest index also tests the arithmetic: index + 1 kept in 32 bits would wrap to 0
        // and send block 0 again. The single block sent shows that the manager goes on to finish
        // instead.
        if (f.ext.cmdID == 9) return {240, paramtest::u32le(0xFFFFFFFF)};  // S × index far past the end
        return cooperative(f, 4);
    });
    ASSERT_TRUE(events->ended);
    EXPECT_FALSE(events->error);
    EXPECT_EQ(sent(9).size(), 1u);
    EXPECT_EQ(sent(10).size(), 1u);
    // Moving past the end is reported as 100, not as a figure beyond it.
    EXPECT_EQ(events->progress.back(), 100);
}

// Each step has its own error code: 0 enter, 1 receive, 2 blocks, 3 finish, 4 readiness. As 0 is a
// real failure, success is told by the missing error and not by its code. Steps are tried four
// times, while readiness is polled up to 50 times.
TEST_F(UpgradeManagerTest, StepFailuresEndWithTheirCodes) {
    struct Case {
        const char* name;
        AnswerRule rule;
        std::int64_t code;
        std::uint8_t countedID;
        std::size_t count;
    };
    // One step answered this way, the others as a cooperative device answers them.
    auto when = [](std::uint8_t id, Answer answer) -> AnswerRule {
        // Captures by value, because the rule is stored in the table and runs long after this
        // call's arguments are gone.
        return [id, answer](const SentFrame& f) { return f.ext.cmdID == id ? answer : cooperative(f, 4); };
    };
    // A reply that arrives but can't be used, such as S = 0, a body that is too short or a
    // refusal, costs one try just like a time-out. The block cases count four packets because
    // block 0 is repeated and block 1 is not sent.
    const Case cases[] = {
        {"enter times out four times", when(7, {.drop = true}), 0, 7, 4},
        {"never ready: 50 polls", when(12, {.drop = true}), 4, 12, 50},
        {"readiness replies too short to carry the bit", when(12, {0, fnd::Data{1}}), 4, 12, 50},
        {"receive answers S = 0", when(8, {0, u16le(0)}), 1, 8, 4},
        {"receive answers one byte", when(8, {0, fnd::Data{4}}), 1, 8, 4},
        {"receive refused", when(8, {3, u16le(4)}), 1, 8, 4},
        {"blocks refused", when(9, {1, {}}), 2, 9, 4},
        {"a resync reply without its index", when(9, {240, fnd::Data{1, 0}}), 2, 9, 4},
        {"finish times out", when(10, {.drop = true}), 3, 10, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log, the answer index and the events are cleared together with the change of
        // manager, so the counts below belong to this case alone.
        device->clear();
        answered = 0;
        *events = UpgradeEvents{};
        manager = ZYRUpgradeManager::create();
        manager->setDelegate(events);
        ZYRFirmwareContainerEntry e;
        e.image = upgradeBytes(10);
        ZYRFirmwareContainerEntry second = e;  // never reached
        manager->startUpgradeWithFirmwarePack(packOf({e, second}));
        const fnd::Micros started = clock().now();
        serve(c.rule);
        ASSERT_TRUE(events->ended);
        ASSERT_TRUE(events->error);
        EXPECT_EQ(events->error->domain, "UpgradeErrorDomain");
        EXPECT_EQ(events->error->code, c.code);
        EXPECT_EQ(sent(c.countedID).size(), c.count);
        // The pack holds two images, so a single start shows that a failure ends the whole upgrade
        // and does not move on to the next image.
        EXPECT_EQ(events->startedSizes.size(), 1u);
        // Two cases poll 50 times; asking the rule again picks the one whose replies are dropped,
        // since only there does each poll last its full time-out.
        if (c.code == 4 && sent(12).size() == 50 && c.rule(sent(12)[0]).drop) {
            // 50 waits of 2 s and 49 pauses of 0.1 s between them.
            EXPECT_GE(clock().now() - started, fnd::secondsToMicros(50 * 2.0 + 49 * 0.1));
            // The lower bound is 100 + 4.9 = 104.9 s. The extra 6 s, 60 ticks, allow for serve()
            // moving the clock in steps of 0.1 s, which can make each wait end a little late.
            EXPECT_LT(clock().now() - started, fnd::secondsToMicros(50 * 2.0 + 49 * 0.1 + 60 * 0.1));
        }
    }
}

TEST_F(UpgradeManagerTest, DamagedOrUnreadableImagesEndWithCode256) {
    ZYRFirmwareContainerEntry e;
    e.image = upgradeBytes(10);
    {
        SCOPED_TRACE("an image whose bytes are not its MD5's");
        auto pack = packOf({e});
        auto bytes = fnd::files::readAll(pack->firmwarePackURL());
        ASSERT_TRUE(bytes);
        bytes->mutableBytes()[bytes->size() - 1] ^= 0xFF;  // the image's last byte; the header stays good
        ASSERT_TRUE(fnd::files::writeAtomically(pack->firmwarePackURL(), bytes->view()));
        manager->startUpgradeWithFirmwarePack(pack);
        // No serve() is needed, as the failure comes from the image check, before any packet that
        // would want an answer. That also leaves `answered` at 0 for the second part.
        awaitImage();
        ASSERT_TRUE(events->ended);
        ASSERT_TRUE(events->error);
        EXPECT_EQ(events->error->code, ZYRUpgradeManager::kErrorImageData);
        EXPECT_EQ(device->count(), 0u);  // nothing sent
    }
    {
        SCOPED_TRACE("the container gone before the second image's turn");
        *events = UpgradeEvents{};
        auto pack = packOf({e, e});
        manager->startUpgradeWithFirmwarePack(pack);
        serve([&](const SentFrame& f) {
            // Removes the file while the first image's finish is still unanswered. The second
            // image then fails, which shows that an image is read when its turn comes and not when
            // the pack is started.
            if (f.ext.cmdID == 10) fnd::files::remove(pack->firmwarePackURL());
            return cooperative(f, 4);
        });
        ASSERT_TRUE(events->error);
        EXPECT_EQ(events->error->code, ZYRUpgradeManager::kErrorImageData);
        EXPECT_EQ(events->startedSizes.size(), 1u);
        EXPECT_EQ(sent(7).size(), 1u);
    }
}

TEST_F(UpgradeManagerTest, GroundUpgradeSendsALocalFile) {
    const fnd::Data image = upgradeBytes(9);
    const std::string path = fnd::files::join(home(), "ground.bin");
    ASSERT_TRUE(fnd::files::writeAtomically(path, image.view()));
    ASSERT_TRUE(manager->setUpgradeMode(ZYRUpgradeManager::kModeGround));
    manager->setGroundUpgradeFilePath(path);
    std::optional<bool> started;
    manager->startUpgrade([&](bool ok) { started = ok; });
    // The callback reports that the start was accepted. It comes before the file has been sent, so
    // the outcome of the transfer has to be taken from the delegate.
    EXPECT_EQ(started, true);
    serve([](const SentFrame& f) { return cooperative(f, 8); });
    ASSERT_TRUE(events->ended);
    EXPECT_FALSE(events->error);
    ASSERT_EQ(sent(9).size(), 2u);
    // Nine bytes at S = 8 make two blocks, the second with one image byte and seven zeros. A plain
    // file has no container entry, and its packets carry encryption 0.
    EXPECT_EQ(sent(9)[1].body, blockBody(0, 1, 8, image.subdata(8, 1)));
    const auto digest = crypto::md5(image.view());
    EXPECT_EQ(sent(10)[0].body.subdata(1, 16), fnd::Data(fnd::ByteView(digest.data(), digest.size())));
}

// An image is read and checked off the main thread: the first packet goes
// out only once the result is back on the main queue, and an image over the
// limit is refused without being read.
TEST_F(UpgradeManagerTest, ImagesAreCheckedOffTheMainThreadAndLargeOnesRefused) {
    ZYRFirmwareContainerEntry e;
    e.image = upgradeBytes(10);
    manager->startUpgradeWithFirmwarePack(packOf({e}));
    EXPECT_TRUE(manager->isLoadingFirmware());
    EXPECT_TRUE(events->startedSizes.empty());
    EXPECT_EQ(device->count(), 0u) << "nothing goes out before the check";
    serve([](const SentFrame& f) { return cooperative(f, 4); });
    ASSERT_TRUE(events->ended);
    EXPECT_FALSE(events->error);

    // A container whose entry claims 300 MiB, the file sparse up to its end.
    const std::string path = fnd::files::join(home(), "large.bin");
    auto bytes = ZYRWriteFirmwareContainer({e});
    ZYRFirmwareEntry entry;
    // Copied out, changed and copied back, because an entry inside a byte buffer need not be
    // aligned for direct access.
    std::memcpy(&entry, bytes.bytes() + kZYRFirmwareFileHeaderSize, sizeof entry);
    entry.mDataLength = 300u << 20;
    std::memcpy(bytes.mutableBytes() + kZYRFirmwareFileHeaderSize, &entry, sizeof entry);
    // The checksum covers the header with its one entry and is stored right behind it, low byte
    // first. It must be computed after the length is changed; otherwise the header would be
    // rejected and the size limit not reached.
    const std::uint16_t crc = ZYRFirmwareHeaderCRC(fnd::ByteView(bytes.bytes(), ZYRFirmwareHeaderLength(1)));
    bytes.mutableBytes()[ZYRFirmwareHeaderLength(1)] = static_cast<std::uint8_t>(crc);
    bytes.mutableBytes()[ZYRFirmwareHeaderLength(1) + 1] = static_cast<std::uint8_t>(crc >> 8);
    ASSERT_TRUE(fnd::files::writeAtomically(path, bytes.view()));
    // Gives the file its claimed length, so the refusal can't be put down to missing data. The sum
    // is made in 64 bits to keep a large offset and length from wrapping.
    std::filesystem::resize_file(path, entry.mDataOffset + std::uint64_t{entry.mDataLength});
    auto pack = std::make_shared<ZYRFirmwarePack>();
    pack->setFirmwarePackURL(path);
    ASSERT_EQ(pack->getSplitedFirmwareList()->at(0)->firmwareSize(), 300u << 20);
    EXPECT_FALSE(pack->dataOfFirmware(*pack->getSplitedFirmwareList()->at(0)));
    *events = UpgradeEvents{};
    device->clear();
    answered = 0;
    manager->startUpgradeWithFirmwarePack(pack);
    awaitImage();
    ASSERT_TRUE(events->ended);
    ASSERT_TRUE(events->error);
    EXPECT_EQ(events->error->code, ZYRUpgradeManager::kErrorImageData);
    EXPECT_EQ(device->count(), 0u);
}

// The ground file: only a regular file of at most the limit starts.
TEST_F(UpgradeManagerTest, GroundUpgradeRefusesWhatIsNotARegularFileOrTooLarge) {
    const std::string large = fnd::files::join(home(), "large.bin");
    ASSERT_TRUE(fnd::files::writeAtomically(large, fnd::Data{}.view()));
    // One byte over the limit, the smallest size that must be refused. Resizing an empty file
    // avoids writing that much data.
    std::filesystem::resize_file(large, std::uint64_t{kZYRFirmwareMaxImageSize} + 1);
    // The first path is the home directory itself, which exists but is not a regular file. Both
    // are refused inside startUpgrade, before a background read begins, so the callback is enough
    // and no delegate is set.
    for (const std::string& path : {home(), large}) {
        manager = ZYRUpgradeManager::create();
        ASSERT_TRUE(manager->setUpgradeMode(ZYRUpgradeManager::kModeGround));
        manager->setGroundUpgradeFilePath(path);
        std::optional<bool> started;
        manager->startUpgrade([&](bool ok) { started = ok; });
        EXPECT_EQ(started, false) << path;
        EXPECT_FALSE(manager->isLoadingFirmware()) << path;
    }
}

// The application against the emulator's ground converter.
class UpgradeEmulatorTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_shared<emulator::EmulatorProtocolDevice>();
        device->setRunLoop(fnd::RunLoop::mainShared());
        emulatortest::linkToSharedPackManager(*device);
        converter = emulator::EmulatorTransfer::install(*device);
        manager = ZYRUpgradeManager::create();
        events = std::make_shared<UpgradeEvents>();
        manager->setDelegate(events);
    }
    // The pack manager is shared by the whole process, so the writer that leads to this test's
    // device has to be taken off it or it would stay for the next test. The upgrade manager goes
    // first, while the link is still in place.
    void TearDown() override {
        manager.reset();
        ZYRPackManager::sharedInstance()->setPackWriter(nullptr);
        AppTest::TearDown();
    }
    void runUntilEnded() {
        // Needs no answering loop like serve(), since the linked emulator replies by itself. The
        // limit is 5000 steps of 0.1 s, or 500 s of manual time.
        for (int i = 0; i < 5000 && !events->ended; ++i) {
            if (manager->isLoadingFirmware()) {
                ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !manager->isLoadingFirmware(); }));
            }
            advance(0.1);
        }
    }

    std::shared_ptr<emulator::EmulatorProtocolDevice> device;
    std::shared_ptr<emulator::EmulatorTransfer> converter;
    std::shared_ptr<ZYRUpgradeManager> manager;
    std::shared_ptr<UpgradeEvents> events;
};

TEST_F(UpgradeEmulatorTest, ImagesReachTheConverterWholeAndChecked) {
    converter->setReadyAfter(3);
    converter->setBlockSize(100);
    const fnd::Data image = upgradeBytes(1234, 7);
    ZYRFirmwareContainerEntry e;
    e.moduleId = 3;
    e.image = image;
    auto pack = std::make_shared<ZYRFirmwarePack>();
    const std::string path = fnd::files::join(home(), "emu.bin");
    ASSERT_TRUE(ZYRWriteFirmwareContainerFile(path, {e}));
    pack->setFirmwarePackURL(path);

    // A resync backwards part way (after blocks 0-5): the blocks after the index come again.
    events->onProgress = [&](std::size_t calls) {
        // Tests for exactly 8, so the resync is ordered once; `>=` would order it again on each
        // later report.
        if (calls == 8) converter->setResync(2);
    };
    manager->startUpgradeWithFirmwarePack(pack);
    runUntilEnded();
    ASSERT_TRUE(events->ended);
    EXPECT_FALSE(events->error);
    const auto s = converter->state();
    // Three polls are answered with not ready and the fourth with ready.
    EXPECT_EQ(s.polls, 4);
    EXPECT_EQ(s.imageSize, 1234u);
    // Counts each image byte once: neither the repeated blocks nor the 66 padding bytes of the
    // last block, which holds 34 bytes, are included.
    EXPECT_EQ(s.bytesReceived, 1234u);
    ASSERT_TRUE(s.md5);
    EXPECT_EQ(*s.md5, crypto::md5(image.view()));
    EXPECT_EQ(s.finishResult, 0);
    // Blocks 0 to 5 are taken, 6 is turned back with index 2, and 3 to 12 follow: 6 + 1 + 10 = 17.
    EXPECT_EQ(device->requestCount(0, 9), 13u + 4u);  // 13 blocks, the refused one and 3, 4, 5 again
}

TEST_F(UpgradeEmulatorTest, ConverterThatIsNeverReadyEndsWithCode4) {
    // A negative value keeps the converter from ever becoming ready, so the manager's own limit of
    // 50 polls has to end the upgrade.
    converter->setReadyAfter(-1);
    ZYRFirmwareContainerEntry e;
    e.image = upgradeBytes(10);
    const std::string path = fnd::files::join(home(), "emu.bin");
    ASSERT_TRUE(ZYRWriteFirmwareContainerFile(path, {e}));
    auto pack = std::make_shared<ZYRFirmwarePack>();
    pack->setFirmwarePackURL(path);
    manager->startUpgradeWithFirmwarePack(pack);
    runUntilEnded();
    ASSERT_TRUE(events->error);
    EXPECT_EQ(events->error->code, 4);
    EXPECT_EQ(converter->state().polls, 50);
}

}  // namespace
