// The firmware store: listing "FirmwareCache/", refused names, deletion kept
// inside the folder, and downloads against an HTTP server of the test's own
// on loopback (fresh, resumed with Range, a 200 restart, pause, cancel, errors).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "app/upgrade/ZYRFirmwareContainerWriter.h"
#include "app/upgrade/ZYRFirmwareManager.h"
#include "app/upgrade/ZYRUpgradeTransport.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "net/Http.h"
#include "net/testing/HttpTestServer.h"

namespace {

using net::testing::TestRequest;
using net::testing::TestResponse;

// Follows firmware packs through the store: files listed as packs, names turned into paths, packs
// deleted, and downloads run against servers of the test's own. The manager reports a download to
// a `Recorder`, which keeps the events in order, and a test pumps the main loop until the last of
// them marks an end. One manager runs one download at a time, so the next one comes after such an
// end or a pause. A file already stored under the pack's name is taken as the start of the
// download and continued from its length.
fnd::Data sampleContainer() {
    ZYRFirmwareContainerEntry a;
    a.moduleId = 3;
    a.version = {1, 0, 0, 1};
    a.image = fnd::Data(std::vector<std::uint8_t>(300, 0x5A));
    ZYRFirmwareContainerEntry b;
    b.moduleId = 4;
    b.image = fnd::Data::fromString("gimbal image");
    return ZYRWriteFirmwareContainer({a, b});
}

std::string storePath(const std::string& name) { return fnd::files::join(ZYRFirmwareManager::firmwaresDirectory(), name); }

// `url` is the address to download from or, for a deletion, the path of a stored file. Nothing is
// checked here, so packs that the manager must refuse can be built too.
std::shared_ptr<ZYRFirmwarePack> packOf(const std::string& url, const std::string& name) {
    auto pack = std::make_shared<ZYRFirmwarePack>();
    pack->setFirmwarePackURL(url);
    pack->setFirmwarePackName(name);
    return pack;
}

// Records what the manager reports. Fractions are kept apart from the events, since the number of
// progress calls depends on how the body arrives while the events can be compared exactly. The
// pack of the latest start is kept, and a completion or cancellation must name the same object.
class Recorder : public ZYRFirmwareManagerDelegate {
public:
    void firmwareManagerDidDownloadFirmwareStarted(ZYRFirmwareManager&, const std::shared_ptr<ZYRFirmwarePack>& p) override {
        events.push_back("started");
        pack = p;
    }
    void firmwareManagerDidDownloadFirmwareWithProgress(ZYRFirmwareManager&, float fraction) override {
        progress.push_back(fraction);
    }
    void firmwareManagerDidDownloadFirmwareCompleted(ZYRFirmwareManager&, const std::shared_ptr<ZYRFirmwarePack>& p) override {
        events.push_back("completed");
        EXPECT_EQ(p, pack);
    }
    void firmwareManagerDidDownloadFirmwareCanceled(ZYRFirmwareManager&, const std::shared_ptr<ZYRFirmwarePack>& p) override {
        events.push_back("canceled");
        EXPECT_EQ(p, pack);
    }
    void firmwareManagerDidDownloadFirmwareWithError(ZYRFirmwareManager&, const fnd::Error& e) override {
        events.push_back("error");
        error = e;
    }
    // True once the last event is a completion, a cancellation or an error. An end left from an
    // earlier download counts as well, so a test empties `events` before it starts another.
    bool ended() const { return !events.empty() && events.back() != "started"; }

    std::vector<std::string> events;
    std::vector<float> progress;
    std::shared_ptr<ZYRFirmwarePack> pack;
    std::optional<fnd::Error> error;
};

class FirmwareStore : public fnd::testing::AppTest {};

TEST_F(FirmwareStore, ListsTheConfigurationAsAnEmptyPackAndEveryOtherFileAsAContainer) {
    auto manager = ZYRFirmwareManager::create();
    const std::string folder = fnd::files::join(fnd::container::applicationSupportPath(), "FirmwareCache");
    // Has to come before `getFirmwarePacks`, which makes the folder.
    EXPECT_FALSE(fnd::files::exists(folder));
    EXPECT_TRUE(manager->getFirmwarePacks().empty());
    EXPECT_TRUE(fnd::files::isDirectory(folder)) << "made when asked for";
    EXPECT_EQ(ZYRFirmwareManager::firmwaresDirectory(), folder);

    const fnd::Data container = sampleContainer();
    // Content that is not XML still yields an entry for this name: a pack with state 0 and an
    // empty name and address.
    ASSERT_TRUE(fnd::files::writeAtomically(storePath("firmwareConfig.dat"), fnd::Data::fromString("<not xml").view()));
    ASSERT_TRUE(fnd::files::writeAtomically(storePath("pack.bin"), container.view()));
    fnd::files::createDirectories(storePath("folder"));
    const auto packs = manager->getFirmwarePacks();
    // Two packs from three entries, as the subfolder is skipped.
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_EQ(packs[0]->packState(), 0u);
    EXPECT_EQ(packs[0]->firmwarePackName(), "");
    EXPECT_EQ(packs[0]->firmwarePackURL(), "");
    EXPECT_FALSE(packs[0]->getSplitedFirmwareList());
    EXPECT_EQ(packs[1]->packState(), 2u);
    EXPECT_EQ(packs[1]->firmwarePackName(), "pack.bin");
    EXPECT_EQ(packs[1]->firmwarePackURL(), storePath("pack.bin"));
    EXPECT_EQ(packs[1]->firmwarePackSize(), container.size());
    ASSERT_TRUE(packs[1]->getSplitedFirmwareList());
    EXPECT_EQ(packs[1]->getSplitedFirmwareList()->size(), 2u);
}

TEST_F(FirmwareStore, NamesThatWouldLeaveTheFolderAreRefused) {
    auto manager = ZYRFirmwareManager::create();
    // Both kinds of slash are refused, as is `..` anywhere in a name, even in `x..bin`; the single
    // dots of `pack-1.2.bin` pass below. The last name holds a zero byte, and its length of 3 is
    // given because the string would otherwise end at `a`.
    const std::string bad[] = {"", ".", "..", "../x.bin", "a/b.bin", "/etc/passwd", "a\\b.bin", "..\\x.bin",
                               "x..bin", std::string("a\0b", 3)};
    for (const auto& name : bad) {
        auto pack = packOf("http://127.0.0.1:9/pack.bin", name);
        EXPECT_FALSE(ZYRFirmwareManager::firmwareFilePathOfPack(*pack)) << name;
        EXPECT_FALSE(manager->downloadFirmwarePack(pack)) << name;
    }
    EXPECT_FALSE(manager->downloadFirmwarePack(nullptr));
    EXPECT_EQ(manager->downloadingFirmwarePack(), nullptr);
    EXPECT_EQ(ZYRFirmwareManager::firmwareFilePathOfPack(*packOf("", "pack-1.2.bin")), storePath("pack-1.2.bin"));
}

TEST_F(FirmwareStore, DeletesOnlyRegularFilesInsideTheFolder) {
    namespace fs = std::filesystem;
    auto manager = ZYRFirmwareManager::create();
    const std::string outside = fnd::files::join(home(), "outside.bin");
    const auto makeFile = [](const std::string& path) {
        ASSERT_TRUE(fnd::files::writeAtomically(path, fnd::Data::fromString("x").view()));
    };
    makeFile(outside);
    makeFile(storePath("pack.bin"));
    // A link inside the store to a file outside it: neither the link nor its target may be
    // deleted.
    fs::create_symlink(outside, storePath("link.bin"));
    fnd::files::createDirectories(storePath("folder"));
    makeFile(storePath("folder/inner.bin"));

    const std::string kept[] = {outside, storePath("../../outside.bin"), storePath("link.bin"), storePath("folder"),
                                storePath("folder/inner.bin"), storePath("missing.bin")};
    // Each pack here is named `pack.bin` but has another path. The file of that name is still
    // there afterwards, so deletion goes by the path and not by the name.
    for (const auto& path : kept) manager->removeFirmwarePack(packOf(path, "pack.bin"));
    manager->removeFirmwarePack(nullptr);
    manager->removeFirmwarePack(packOf("", "pack.bin"));
    EXPECT_TRUE(fnd::files::exists(outside));
    EXPECT_TRUE(fs::is_symlink(storePath("link.bin")));
    EXPECT_TRUE(fnd::files::exists(storePath("folder/inner.bin")));
    EXPECT_TRUE(fnd::files::exists(storePath("pack.bin")));

    // A pack from the listing carries the path of its own file, so it can be deleted as it is.
    for (const auto& pack : manager->getFirmwarePacks())
        if (pack->firmwarePackName() == "pack.bin") manager->removeFirmwarePack(pack);
    EXPECT_FALSE(fnd::files::exists(storePath("pack.bin")));
}

// Joins a plain HTTP server, a manager and a recorder. Members are destroyed in reverse order of
// declaration, so the server outlives the fixture's hold on the manager that talks to it.
class FirmwareStoreDownload : public fnd::testing::RealTimeAppTest {
protected:
    // Plain HTTP is refused even on loopback unless this setting is on, so it is set before the
    // first download; the test with a TLS server switches it off again.
    void SetUp() override {
        RealTimeAppTest::SetUp();
        fnd::UserDefaults::standard().setBool(kZYRUpgradeLoopbackHTTPKey, true);  // the plain test server
        manager_ = ZYRFirmwareManager::create();
        recorder_ = std::make_shared<Recorder>();
        manager_->setDelegate(recorder_);
    }
    // Returns false when the manager refuses the pack or when no end is reported within 10 s. True
    // says only that the download ended; how it ended is in the recorder.
    bool downloadAndWait(const std::shared_ptr<ZYRFirmwarePack>& pack) {
        if (!manager_->downloadFirmwarePack(pack)) return false;
        return fnd::testing::pumpMainUntil([&] { return recorder_->ended(); }, 10);
    }
    std::optional<fnd::Data> stored(const std::string& name) { return fnd::files::readAll(storePath(name)); }

    net::testing::HttpTestServer server_;
    std::shared_ptr<ZYRFirmwareManager> manager_;
    std::shared_ptr<Recorder> recorder_;
    const fnd::Data container_ = sampleContainer();
};

TEST_F(FirmwareStoreDownload, AFreshDownloadIsListedAndReadable) {
    server_.get("/pack.bin", [&](const TestRequest&) {
        return TestResponse{200, "application/octet-stream", container_.toString(), {}, false, std::nullopt};
    });
    const auto pack = packOf(server_.url("pack.bin"), "pack.bin");
    ASSERT_TRUE(downloadAndWait(pack));
    // The pack stays the current one after its download; `isDownloading` is what tells that it is
    // over.
    EXPECT_EQ(manager_->downloadingFirmwarePack(), pack);
    EXPECT_EQ(recorder_->events, (std::vector<std::string>{"started", "completed"}));
    ASSERT_FALSE(recorder_->progress.empty());
    EXPECT_FLOAT_EQ(recorder_->progress.back(), 1.0f);
    EXPECT_EQ(stored("pack.bin"), container_);
    EXPECT_FALSE(manager_->isDownloading());
    EXPECT_FALSE(manager_->cancelDownloadFirmwarePack()) << "already finished";
    const auto packs = manager_->getFirmwarePacks();
    ASSERT_EQ(packs.size(), 1u);
    const auto list = packs[0]->getSplitedFirmwareList();
    ASSERT_TRUE(list);
    EXPECT_EQ(packs[0]->dataOfFirmware(*(*list)[1]), fnd::Data::fromString("gimbal image"));
}

TEST_F(FirmwareStoreDownload, APartialFileIsResumedWithARangeAndA200StartsItAgain) {
    server_.get("/ranged", [&](const TestRequest& r) { return TestResponse::ranged(r, container_.toString()); });
    server_.get("/whole", [&](const TestRequest&) {
        return TestResponse{200, "application/octet-stream", container_.toString(), {}, false, std::nullopt};
    });

    // These are the container's own first 50 bytes, so the request asks from offset 50 and the
    // answer completes them.
    ASSERT_TRUE(fnd::files::writeAtomically(storePath("resumed.bin"), container_.subdata(0, 50).view()));
    ASSERT_TRUE(downloadAndWait(packOf(server_.url("ranged"), "resumed.bin")));
    EXPECT_EQ(recorder_->events.back(), "completed");
    EXPECT_EQ(server_.requests().back().header("Range"), "bytes=50-");
    EXPECT_EQ(stored("resumed.bin"), container_);

    recorder_->events.clear();
    // 12 bytes that do not belong to the container. The request asks from offset 12, but the
    // server ignores the range and answers 200 with the whole body, so the old bytes must go
    // before the new ones are kept.
    ASSERT_TRUE(fnd::files::writeAtomically(storePath("restarted.bin"), fnd::Data::fromString("stale prefix").view()));
    ASSERT_TRUE(downloadAndWait(packOf(server_.url("whole"), "restarted.bin")));
    EXPECT_EQ(recorder_->events.back(), "completed");
    EXPECT_EQ(server_.requests().back().header("Range"), "bytes=12-");
    EXPECT_EQ(stored("restarted.bin"), container_) << "the 200 body alone, never appended";
    ASSERT_TRUE(manager_->getFirmwarePacks().at(1)->getSplitedFirmwareList());
}

TEST_F(FirmwareStoreDownload, PausedMidwayAndDownloadedAgainItContinues) {
    // The handler serves both requests; `exchange` returns true for the first alone, so only that
    // one stalls. The flag is atomic because the server may call the handler from a thread of its
    // own.
    std::atomic<bool> first{true};
    server_.get("/pack.bin", [&](const TestRequest& r) {
        TestResponse response = TestResponse::ranged(r, container_.toString());
        if (first.exchange(false)) response.stallAfter = 200;  // then silence: the pause comes mid-body
        return response;
    });
    const auto pack = packOf(server_.url("pack.bin"), "pack.bin");
    EXPECT_FALSE(manager_->pauseDownloadFirmwarePack()) << "nothing to pause";
    EXPECT_FALSE(manager_->cancelDownloadFirmwarePack()) << "nothing to cancel";
    ASSERT_TRUE(manager_->downloadFirmwarePack(pack));
    // Waits for 200 bytes on disk, not merely sent, because the length of the file decides where
    // the next request begins. The container has 433 bytes (119 + 2 + 300 + 12), so the download
    // is still unfinished.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return fnd::files::size(storePath("pack.bin")).value_or(0) >= 200; }));
    EXPECT_TRUE(manager_->isDownloading());
    EXPECT_FALSE(manager_->downloadFirmwarePack(packOf(server_.url("pack.bin"), "other.bin"))) << "one at a time";
    EXPECT_EQ(manager_->downloadingFirmwarePack(), pack);

    EXPECT_TRUE(manager_->pauseDownloadFirmwarePack());
    EXPECT_FALSE(manager_->isDownloading());
    EXPECT_FALSE(manager_->pauseDownloadFirmwarePack()) << "already paused";
    // Downloading the pack again continues the file; the paused one says nothing more.
    ASSERT_TRUE(downloadAndWait(pack));
    EXPECT_EQ(server_.requests().back().header("Range"), "bytes=200-");
    // The pause adds no event of its own: the second start follows the first directly.
    EXPECT_EQ(recorder_->events, (std::vector<std::string>{"started", "started", "completed"}));
    EXPECT_EQ(stored("pack.bin"), container_);
}

TEST_F(FirmwareStoreDownload, ACancelledDownloadSaysSoOnce) {
    server_.get("/pack.bin", [&](const TestRequest&) {
        server_.stall(10);
        return TestResponse::text("late");
    });
    const auto pack = packOf(server_.url("pack.bin"), "pack.bin");
    ASSERT_TRUE(manager_->downloadFirmwarePack(pack));
    // Cancels once the server has the request, so the download is under way and not merely queued.
    ASSERT_TRUE(server_.waitForRequests(1));
    EXPECT_TRUE(manager_->cancelDownloadFirmwarePack());
    EXPECT_FALSE(manager_->cancelDownloadFirmwarePack()) << "once";
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return recorder_->ended(); }));
    // The condition never holds, so this pumps for the full 0.2 s and lets a second report show
    // itself.
    fnd::testing::pumpMainUntil([] { return false; }, 0.2);
    EXPECT_EQ(recorder_->events, (std::vector<std::string>{"started", "canceled"}));
    EXPECT_FALSE(manager_->isDownloading());
}

// Containers come over verified https only: plain http to this machine
// without the setting, a certificate nobody vouches for and a host name the
// certificate does not name end with an error, and nothing is stored.
TEST_F(FirmwareStoreDownload, OnlyVerifiedHttpsContainersAreStored) {
    fnd::testing::TempDir dir;
    const auto identity = net::testing::makeSelfSignedIdentity(dir.path());
    net::testing::HttpTestServer tls(identity);
    // Both servers offer a whole container, so a download that skipped a check would succeed and
    // be stored.
    const auto whole = [&](const TestRequest&) {
        return TestResponse{200, "application/octet-stream", container_.toString(), {}, false, std::nullopt};
    };
    tls.get("/pack.bin", whole);
    server_.get("/pack.bin", whole);
    fnd::UserDefaults::standard().setBool(kZYRUpgradeLoopbackHTTPKey, false);
    const std::string localhost = "https://localhost:" + std::to_string(tls.port()) + "/pack.bin";
    const std::pair<std::string, int> cases[] = {
        {server_.url("pack.bin"), net::kErrorInsecure},
        {tls.url("pack.bin"), net::kErrorFailed},
        {localhost, net::kErrorFailed},
    };
    for (const auto& [url, code] : cases) {
        SCOPED_TRACE(url);
        // Only the last case gets the certificate as its authority, which leaves the host name as
        // the thing that does not match. The setting is not tied to the manager and lasts into the
        // next download, so the order counts: the case before must run without it.
        if (url == localhost) net::setCertificateAuthorityFile(identity.certificatePath);
        recorder_->events.clear();
        recorder_->error.reset();
        ASSERT_TRUE(downloadAndWait(packOf(url, "pack.bin")));
        EXPECT_EQ(recorder_->events, (std::vector<std::string>{"started", "error"}));
        ASSERT_TRUE(recorder_->error);
        EXPECT_EQ(recorder_->error->code, code);
        EXPECT_FALSE(fnd::files::exists(storePath("pack.bin")));
    }
    // No request reached a server: the refusals come before connecting or while the TLS connection
    // is being made.
    EXPECT_EQ(server_.requestCount() + tls.requestCount(), 0u);
    recorder_->events.clear();
    // The counterpart to the refusals: the same server and certificate, now with the authority set
    // and reached by the address the certificate names.
    ASSERT_TRUE(downloadAndWait(packOf(tls.url("pack.bin"), "pack.bin")));
    net::setCertificateAuthorityFile("");
    EXPECT_EQ(recorder_->events, (std::vector<std::string>{"started", "completed"}));
    EXPECT_EQ(stored("pack.bin"), container_);
}

TEST_F(FirmwareStoreDownload, FailuresAndInsecureAddressesEndWithAnError) {
    server_.get("/missing.bin", [](const TestRequest&) { return TestResponse::text("no", 404); });
    // The setting for plain HTTP is on here, yet it covers only HTTP to this machine: another host
    // and another scheme are both refused.
    const std::pair<std::string, int> cases[] = {
        {server_.url("missing.bin"), net::kErrorBadStatus},
        {"http://192.0.2.1/pack.bin", net::kErrorInsecure},      // not loopback: refused before connecting
        {"ftp://127.0.0.1/pack.bin", net::kErrorInsecure},
    };
    for (const auto& [url, code] : cases) {
        recorder_->events.clear();
        recorder_->error.reset();
        ASSERT_TRUE(downloadAndWait(packOf(url, "pack.bin"))) << url;
        EXPECT_EQ(recorder_->events, (std::vector<std::string>{"started", "error"})) << url;
        ASSERT_TRUE(recorder_->error) << url;
        EXPECT_EQ(recorder_->error->code, code) << url;
    }
    // Only the 404 case got to the server, and only once: a bad status is not tried again.
    EXPECT_EQ(server_.requestCount(), 1u);
}

}  // namespace
