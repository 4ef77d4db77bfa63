// The waveform cache manager: file names, queueing and the start-up clean-up.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/FilmMusic/VEWaveformXMLManager.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "fnd/Container.h"
#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"

namespace vewaveformtest {

// A 0.1 s mono 16-bit WAV of silence at 8 kHz: a song the asset reader opens.
void writeWav(const std::string& path) {
    const std::uint32_t rate = 8000, samples = 800, dataBytes = samples * 2;
    std::vector<std::uint8_t> bytes;
    // Copies exactly four characters, so the string's terminator stays out and every tag passed in
    // must be four long; this is why "fmt " carries a space.
    auto text = [&](const char* s) { bytes.insert(bytes.end(), s, s + 4); };
    auto u32 = [&](std::uint32_t v) {
        // Low byte first, as WAV headers need: 8000 is 0x1F40 and goes out as 40 1F 00 00.
        for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        bytes.push_back(std::uint8_t(v));
        bytes.push_back(std::uint8_t(v >> 8));
    };
    text("RIFF");
    // The RIFF size leaves out its own tag and size field: 36 header bytes plus 1600 of samples
    // give 1636, in a file of 1644 bytes.
    u32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);
    u32(rate);
    // Bytes per second: 8000 samples of two bytes make 16000. The next two fields, two bytes per
    // frame and 16 bits per sample, have to agree with it.
    u32(rate * 2);
    u16(2);
    u16(16);
    text("data");
    u32(dataBytes);
    bytes.resize(bytes.size() + dataBytes, 0);
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the function returns.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::shared_ptr<VEMusicSegment> song(const std::string& URL) {
    auto m = std::make_shared<VEMusicSegment>();
    m->setURL(URL);
    return m;
}

// Holds the manager's queue until released, so that a request stays pending.
// Running, not waiting, once `close` returns: a cancel cannot take it away.
// Opened at the latest when it goes, so that a failed test does not hang.
class QueueGate {
public:
    ~QueueGate() { open(); }
    // Returns only when the queued operation has started, so the queue must be free to run it;
    // behind another blocked operation this would wait for ever.
    void close(dispatch::OperationQueue& queue) {
        // The operation holds its own reference to the state, which therefore outlives the gate if
        // the gate is destroyed while the operation is still waking up.
        queue.addOperation([state = state_] {
            std::unique_lock<std::mutex> hold(state->lock);
            state->running = true;
            state->changed.notify_all();
            // Waiting gives the lock up, which lets close() see `running` and open() set its flag.
            // The predicate also covers an open() that came first and guards against spurious
            // wake-ups.
            state->changed.wait(hold, [&] { return state->open; });
        });
        std::unique_lock<std::mutex> hold(state_->lock);
        state_->changed.wait(hold, [this] { return state_->running; });
    }
    void open() {
        {
            // The flag changes under the lock; otherwise the wake-up could fall between the
            // waiter's check of `open` and its going to sleep, and be lost. A second call, such as
            // the destructor's, changes nothing.
            std::lock_guard<std::mutex> hold(state_->lock);
            state_->open = true;
        }
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        bool running = false, open = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class VEWaveformXMLManagerTest : public fnd::testing::RealTimeAppTest {
protected:
    void SetUp() override {
        RealTimeAppTest::SetUp();
        // The tests put files here through std::ofstream, which does not create missing
        // directories.
        std::filesystem::create_directories(VEWaveformXMLManager::waveformDirectory());
        songPath_ = fnd::container::documentsPath() + "/song.wav";
        writeWav(songPath_);
    }
    // The clean-up maps "_" back to "/": the live song's path must hold none.
    bool songPathMapsBack() const { return songPath_.find('_') == std::string::npos; }
    std::string songURL() const { return "file://" + songPath_; }
    void touch(const std::string& path) { std::ofstream(path) << "<plist/>"; }
    std::string songPath_;
};

TEST_F(VEWaveformXMLManagerTest, ACacheFileIsNamedAfterTheSongURLWithSlashesTurnedToUnderscores) {
    // Each slash becomes one underscore, so "//" gives "__", while ':', '?' and '=' pass through
    // unchanged.
    EXPECT_EQ(VEWaveformXMLManager::cacheFileNameForURL("ipod-library://item/item.mp3?id=12"),
              "ipod-library:__item_item.mp3?id=12.plist");
    EXPECT_EQ(VEWaveformXMLManager::cachePathForURL("ipod-library://item/item.mp3?id=12"),
              fnd::container::cachesPath() + "/Waveform/ipod-library:__item_item.mp3?id=12.plist");
}

TEST_F(VEWaveformXMLManagerTest, ASecondRequestWhilePendingQueuesNothing) {
    VEWaveformXMLManager manager;
    // Declared after the manager, so it is destroyed first: when an assertion leaves the test
    // early, the gate opens before the manager and its queue go away.
    QueueGate gate;
    gate.close(manager.XMLGeneratorQueue());
    // Covers both kinds of duplicate: the same URL twice within one call, then again in a later
    // call while the first is still pending.
    manager.chechAndUpdateXMLFilesWithSegment({song(songURL()), song(songURL())});
    manager.chechAndUpdateXMLFilesWithSegment({song(songURL())});
    EXPECT_EQ(manager.MusicURLGenerotingArray(), std::vector<std::string>{songURL()});
    EXPECT_EQ(manager.XMLGeneratorQueue().operationCount(), 2u) << "the gate and one generator";

    // A song that cannot be opened is logged and gets no operation.
    ZYRLogCenter::defaultCenter()->reloadLogString();
    manager.chechAndUpdateXMLFilesWithSegment({song("file:///no/such/song.mp3")});
    EXPECT_NE(ZYRLogCenter::defaultCenter()->logContent().find("create asset failed"), std::string::npos);
    EXPECT_EQ(manager.XMLGeneratorQueue().operationCount(), 2u);

    // The gate has to open before the wait below, since its own operation counts as unfinished
    // until then.
    gate.open();
    manager.XMLGeneratorQueue().waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(manager.MusicURLGenerotingArray().empty()) << "done: off the pending list";
    // The operation wrote the linear rendering: 0.1 s at 8 kHz is six values of silence.
    auto file = fnd::plist::readFile(VEWaveformXMLManager::cachePathForURL(songURL()));
    ASSERT_TRUE(file) << "the file is there once the operation finished";
    EXPECT_EQ((*file)["songData"].data(), fnd::Data(12));
    EXPECT_EQ((*file)["sampleCount"].toInt(-1), 6);
    EXPECT_EQ((*file)["sampleMax"].toInt(-1), 0);

    // A song whose cache file exists is left alone.
    manager.chechAndUpdateXMLFilesWithSegment({song(songURL())});
    EXPECT_TRUE(manager.MusicURLGenerotingArray().empty());
}

TEST_F(VEWaveformXMLManagerTest, TheCleanUpCancelsWhatWaitsAndDeletesOnlyTheCachesOfGoneSongs) {
    // With an underscore in the path, /a_b/song.wav would map back to /a/b/song.wav, the song
    // would look gone and its cache would be deleted, failing the test for no fault of the
    // manager.
    if (!songPathMapsBack()) GTEST_SKIP() << "the container's path holds '_': " << songPath_;
    const std::string dir = VEWaveformXMLManager::waveformDirectory();
    const std::string live = VEWaveformXMLManager::cachePathForURL(songURL());
    const std::string gone = VEWaveformXMLManager::cachePathForURL("file://" + fnd::container::documentsPath() + "/gone.mp3");
    const std::string ipod = VEWaveformXMLManager::cachePathForURL("ipod-library://item/item.mp3?id=12");
    std::filesystem::create_directories(dir + "/old");
    const std::string nested = dir + "/old/" + VEWaveformXMLManager::cacheFileNameForURL("file:///gone/too.mp3");
    const std::string other = dir + "/notes.txt";
    // A song file that is there but no media: not "not found", so kept.
    touch(fnd::container::documentsPath() + "/notes.dat");
    const std::string unreadable =
        VEWaveformXMLManager::cachePathForURL("file://" + fnd::container::documentsPath() + "/notes.dat");
    for (const auto& path : {live, gone, ipod, nested, other, unreadable}) touch(path);

    VEWaveformXMLManager manager;
    QueueGate gate;
    // With the queue held, the generator requested below cannot start, so the clean-up finds it
    // still waiting and can cancel it.
    gate.close(manager.XMLGeneratorQueue());
    // A song that already has a cache file gets no generator, so the file is taken away for the
    // request and put back afterwards for the clean-up to judge.
    std::filesystem::remove(live);
    manager.chechAndUpdateXMLFilesWithSegment({song(songURL())});
    touch(live);
    ASSERT_EQ(manager.MusicURLGenerotingArray().size(), 1u);

    ZYRLogCenter::defaultCenter()->reloadLogString();
    manager.checkAndDeleteXMLFileThatWithoutSource();
    EXPECT_TRUE(manager.MusicURLGenerotingArray().empty());
    EXPECT_EQ(manager.XMLGeneratorQueue().operationCount(), 2u) << "the gate and the clean-up; the generator went";
    gate.open();
    manager.XMLGeneratorQueue().waitUntilAllOperationsAreFinished();

    EXPECT_TRUE(std::filesystem::exists(live)) << "its song still opens";
    EXPECT_FALSE(std::filesystem::exists(gone));
    EXPECT_FALSE(std::filesystem::exists(ipod)) << "no such song on this machine";
    EXPECT_FALSE(std::filesystem::exists(nested)) << "sub-folders are searched";
    EXPECT_TRUE(std::filesystem::exists(other)) << "only .plist entries";
    EXPECT_TRUE(std::filesystem::exists(unreadable));
    const std::string log = ZYRLogCenter::defaultCenter()->logContent();
    std::size_t deletions = 0;
    // Resuming one character past each hit finds the next one. The three expected are gone, ipod
    // and nested, so an extra deletion shows up even for a file not checked above.
    for (auto at = log.find("delete music plist file"); at != std::string::npos;
         at = log.find("delete music plist file", at + 1))
        ++deletions;
    EXPECT_EQ(deletions, 3u) << log;
}

}  // namespace vewaveformtest
