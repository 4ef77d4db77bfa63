// The first video site's upload client against the in-process web fakes over
// loopback TLS, with a photo library of the test's own: the copy's chunks and
// progress, what the site is sent, the free-space check, cancels, failures,
// and the temporary files each upload leaves (none).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "community/account/tests/CommunityFakesTest.h"
#include "community/sharing/ZYRYoutubeAPIClient.h"
#include "crypto/Md5.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "fnd/UserDefaults.h"
#include "net/Http.h"
#include "photos/PhotoLibrary.h"
#include "ui/AlertView.h"
#include "ui/Strings.h"

namespace youtube_client_tests {

// A fixed, recognisable text, so the tests can compute the digest expected in the request log and
// search the console for the token itself.
constexpr const char* kToken = "ya29-client-test-token";

// The standard fixes the sequence of mt19937 for a given seed, so a film is the same in every run.
// Tests use different seeds for different films, and the MD5 then tells which of them arrived.
std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>(random() & 0xFF);
    return out;
}

std::string md5Hex(const std::string& bytes) {
    return crypto::toHex(crypto::md5(fnd::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
}

// Gives an empty string when the settings file cannot be read, so a caller needs no check of its
// own.
std::string bundleSetting(const std::string& key) {
    const auto plist = fnd::plist::readFile(fnd::bundle::pathForResource("ZYRConfig", "plist"));
    return plist ? (*plist)[key].toString() : std::string();
}

// The share activity's part: it records the values and frees the client on
// the end values, as the activity does.
class Recorder final : public UpdateProgressBarDelegate {
public:
    // The order inside matters: the value is recorded and, on an end value, the client is freed
    // before onValue runs. A hook therefore finds its own value at the back of the list and can
    // already start another upload.
    void updateProgressValue(float value) override {
        values.push_back(value);
        if (value == 1.0f || value == -1.0f) ZYRYoutubeAPIClient::sharedClient()->setIsUploading(false);
        if (onValue) onValue(value);
    }
    // Looks only at the newest value, so a test with several rounds has to clear the list first;
    // otherwise the end value of the last round would end the next wait at once.
    bool ended() const { return !values.empty() && (values.back() == 1.0f || values.back() == -1.0f); }
    // The values of the copy: above 0, at most 0.2, before any of the sending.
    std::vector<float> copyValues() const {
        std::vector<float> out;
        // The comparison leaves out the starting 0.0 and the failing -1.0 but takes in 0.2f, the
        // value reported when the whole film has been copied.
        for (float v : values)
            if (v > 0 && v <= 0.2f) out.push_back(v);
        return out;
    }
    std::vector<float> values;
    // May be left empty. Tests use it to act in the middle of an upload, such as cancelling it or
    // shortening the film at a chosen value.
    std::function<void(float)> onValue;
};

// The fixture gives the shared client a token, a form and a Recorder as its delegate. An upload
// reports 0.0, then values up to 0.2 while the film is copied and up to 0.99 while it is sent, and
// ends with 1.0 or -1.0. Tests read those values together with the fakes' request log, the alert
// on screen and the temporary folder.
class YoutubeClientTest : public community_fakes_testing::CommunityFakesTest {
protected:
    void SetUp() override {
        CommunityFakesTest::SetUp();
        fnd::UserDefaults::standard().setString(kZYRYouTubeDeveloperKeyKey, bundleSetting(kZYRYouTubeDeveloperKeyKey));
        client = ZYRYoutubeAPIClient::sharedClient();
        recorder = std::make_shared<Recorder>();
        auto service = std::make_shared<ZYRYoutubeService>();
        service->setAuthorizationToken(kToken);
        client->setYoutubeService(service);
        client->setDelegate(recorder);
        client->setStartUpload(true);
        // The title contains characters that XML reserves, so it comes back unchanged from the
        // site only if it is escaped on the way out.
        client->setTitleStr("Lake & hills <4K>");
        client->setDescStr("At dusk");
        client->setKeywordsStr("drone, lake");
        client->setCategoryStr("Travel");
    }
    void TearDown() override {
        drain();
        client.reset();
        CommunityFakesTest::TearDown();
    }

    // A film of the library, named as the pilot saved it.
    photos::Asset addFilm(const std::string& bytes, const std::string& name = "clip.MOV") {
        const std::string path = fnd::files::join(sources_.path(), name);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the library reads it.
        std::ofstream(path, std::ios::binary) << bytes;
        fnd::OptionalError error;
        auto asset = photos::Library::shared()->writeVideoAtPath(path, &error);
        EXPECT_TRUE(asset) << (error ? error->description() : "");
        return asset ? *asset : photos::Asset{};
    }
    // Publishes as the share form does and waits for the end value.
    void publish(const photos::Asset& asset) {
        // A cancel leaves its flag set, and resetUploadData() does not clear it either, so it is
        // cleared here before the asset is handed over and published.
        client->setBCancelUpload(false);
        client->uploadVideoALAsset(asset);
        client->publishVideo();
        EXPECT_TRUE(waitFor([&] { return recorder->ended(); })) << testing::PrintToString(recorder->values);
        // The end value can come before the job has left the queue, so the checks on leftover
        // files wait for that too.
        waitForJobs();
    }
    void waitForJobs() {
        EXPECT_TRUE(waitFor([&] { return client->queuedJobCount() == 0; }));
        drain();
    }
    // The copies left in the container's tmp/.
    static std::vector<std::string> temporaryFiles() {
        std::vector<std::string> out;
        // Other files may lie in the same folder, so only names that start with "tmp-" count;
        // rfind with position 0 matches nowhere but at the start.
        for (const auto& name : fnd::files::list(fnd::container::tmpPath()))
            if (name.rfind("tmp-", 0) == 0) out.push_back(name);
        return out;
    }
    // The film PUTs the site received.
    std::vector<fnd::Value> uploads() {
        std::vector<fnd::Value> out;
        for (const auto& r : requests(256))
            if (r["method"].string() == "PUT") out.push_back(r);
        return out;
    }
    // An upload posts its description and then puts the film, so the newest POST describes the
    // latest upload. Without one the result is a null value, and the comparisons on it fail.
    fnd::Value lastEntry() {
        const auto all = requests(256);
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if ((*it)["method"].string() == "POST") return *it;
        return {};
    }
    static std::string alertTitle() {
        auto alert = ui::AlertView::visibleAlert();
        // An empty title stands for no visible alert, which is how the tests check that nothing
        // was shown.
        return alert ? alert->title() : std::string();
    }
    static std::vector<std::string> alertButtons() {
        std::vector<std::string> out;
        if (auto alert = ui::AlertView::visibleAlert())
            for (int i = 0; i < alert->numberOfButtons(); ++i) out.push_back(alert->buttonTitleAtIndex(i));
        return out;
    }
    static void dismissAlert() {
        // An alert left on screen would be read as the next case's alert, so the looping tests
        // dismiss it after each round.
        if (auto alert = ui::AlertView::visibleAlert()) alert->dismiss(false);
    }

    fnd::testing::TempDir sources_;
    std::shared_ptr<ZYRYoutubeAPIClient> client;
    std::shared_ptr<Recorder> recorder;
};

TEST_F(YoutubeClientTest, AFilmIsCopiedInChunksThroughTheTmpFolderAndSentWhole) {
    // With chunks of 131072 bytes, 300000 bytes make two full chunks and a rest of 37856, so the
    // copy reports three times.
    const std::string film = randomBytes(300000, 7);
    const auto asset = addFilm(film);
    std::vector<std::uint64_t> copied;  // the copy's size at each report: the chunks written at once
    // Reads the size of the copy during each report. This shows that the bytes of a chunk are in
    // the file before its progress is announced.
    recorder->onValue = [&](float v) {
        if (v > 0 && v <= 0.2f) copied.push_back(fnd::files::size(client->temporaryFilePath()).value_or(0));
    };
    publish(asset);

    ASSERT_FALSE(recorder->values.empty());
    EXPECT_EQ(recorder->values.front(), 0.0f);
    EXPECT_EQ(recorder->copyValues(), (std::vector<float>{static_cast<float>(0.2 * 131072 / 300000),
                                                          static_cast<float>(0.2 * 262144 / 300000), 0.2f}));
    // The same values as plain numbers, 0.2 * 131072 / 300000 = 0.0874 and twice that, so the
    // expectation does not rest on the formula alone.
    EXPECT_NEAR(recorder->copyValues()[0], 0.0874, 1e-4);
    EXPECT_NEAR(recorder->copyValues()[1], 0.1748, 1e-4);
    EXPECT_EQ(copied, (std::vector<std::uint64_t>{131072, 262144, 300000}));
    // Sending rises to at most 0.99; 1.0 once, last, from the site's answer.
    const auto sending = std::vector<float>(recorder->values.begin() + 4, recorder->values.end() - 1);
    // The range skips the first four values, the 0.0 and three from the copy, and the final 1.0.
    // Equal neighbours are allowed; a step back is not.
    EXPECT_TRUE(std::is_sorted(sending.begin(), sending.end()));
    for (float v : sending) EXPECT_TRUE(v > 0.2f && v <= 0.99f) << v;
    EXPECT_EQ(recorder->values.back(), 1.0f);
    EXPECT_FALSE(client->isUploading());

    const auto sent = uploads();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["upload"]["md5"].string(), md5Hex(film));
    EXPECT_EQ(sent[0]["upload"]["bytes"].toInt(), 300000);
    EXPECT_EQ(sent[0]["upload"]["outcome"].string(), "kept");
    const auto entry = lastEntry();
    EXPECT_EQ(entry["entry"]["title"].string(), "Lake & hills <4K>");
    EXPECT_EQ(entry["entry"]["description"].string(), "At dusk");
    EXPECT_EQ(entry["entry"]["keywords"].string(), "drone, lake");
    EXPECT_EQ(entry["entry"]["category"]["term"].string(), "Travel");
    // The log shows a digest of the token, its first eight hexadecimal digits, so the expected
    // text is built in the same way.
    EXPECT_EQ(entry["headers"]["Authorization"].string(), "Bearer " + md5Hex(kToken).substr(0, 8));
    EXPECT_EQ(entry["path"].string(), "resumable/feeds/api/users/default/uploads");
    EXPECT_TRUE(temporaryFiles().empty());
    // The ticket outlives a finished upload, and resetUploadData() leaves it in place as well.
    EXPECT_TRUE(client->ticket());
}

TEST_F(YoutubeClientTest, TheNameGivesTheTypeAndTheAccessControlThePrivacy) {
    struct Case {
        std::string name;  // the library's name of the film
        int accessControl;
        std::string type;
        bool isPrivate;
        bool unlisted;
    };
    const Case cases[] = {
        {"clip.MOV", ZYRYoutubeAccessControlPrivate, "video/quicktime", true, false},
        {"clip.mov", ZYRYoutubeAccessControlUnlisted, "video/quicktime", false, true},
        {"clip", ZYRYoutubeAccessControlPublic, "video/mp4", false, false},
        {"clip.mp4", ZYRYoutubeAccessControlPublic, "video/mp4", false, false},
    };
    unsigned seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the end value of the previous case would satisfy the wait in publish()
        // immediately.
        recorder->values.clear();
        const std::string film = randomBytes(5000, seed++);
        // The film without an extension enters the library as clip.mp4, and its name is then
        // changed in this test's own Asset only, which is the one passed to the client.
        auto asset = addFilm(film, c.name == "clip" ? "clip.mp4" : c.name);
        asset.originalName = c.name;  // the library takes only films with a movie's extension
        client->setAccessControl(c.accessControl);
        publish(asset);
        ASSERT_EQ(recorder->values.back(), 1.0f);
        const auto entry = lastEntry();
        EXPECT_EQ(entry["headers"]["Slug"].string(), c.name);
        EXPECT_EQ(entry["entry"]["private"].toBool(), c.isPrivate);
        // The accessControl element belongs to unlisted films alone; a private film is marked by
        // its private element, and a public one has neither.
        EXPECT_EQ(!entry["entry"]["accessControl"].isNull(), c.unlisted);
        if (c.unlisted) {
            EXPECT_EQ(entry["entry"]["accessControl"]["permission"].string(), "denied");
        }
        EXPECT_EQ(uploads().back()["upload"]["type"].string(), c.type);
        EXPECT_EQ(uploads().back()["upload"]["md5"].string(), md5Hex(film));
    }
    EXPECT_TRUE(temporaryFiles().empty());
}

// Measured where the copy goes; a film as large as the room passes, one byte
// more (or a query that failed) is refused before anything is copied or sent.
TEST_F(YoutubeClientTest, TheFreeSpaceOfTheTmpFolderDecides) {
    const std::string film = randomBytes(20000, 3);
    const auto asset = addFilm(film);
    std::vector<std::string> measured;
    struct Case {
        const char* what;
        std::optional<std::uint64_t> free;
        bool passes;
    };
    const Case cases[] = {{"as large as the room", 20000, true},
                          {"one byte too large", 19999, false},
                          {"the query failed", std::nullopt, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        recorder->values.clear();
        const std::size_t before = requestCount();
        // The limit is copied into the lambda under its own name, while measured is captured by
        // reference to collect the folders over all cases.
        client->setFreeSpaceProvider([&, free = c.free](const std::string& folder) {
            measured.push_back(folder);
            return free;
        });
        publish(asset);
        if (c.passes) {
            EXPECT_EQ(recorder->values.back(), 1.0f);
            EXPECT_EQ(alertTitle(), "");
        } else {
            // No value lies between the start and the failure, so the film was refused before its
            // first chunk was copied.
            EXPECT_EQ(recorder->values, (std::vector<float>{0.0f, -1.0f}));
            EXPECT_EQ(alertTitle(), ui::localizedString("disk_is_full"));
            EXPECT_EQ(alertButtons(), (std::vector<std::string>{ui::localizedString("Cancel")}));
            EXPECT_EQ(requestCount(), before);
            dismissAlert();
        }
        EXPECT_TRUE(temporaryFiles().empty());
    }
    ASSERT_FALSE(measured.empty());
    for (const auto& folder : measured) EXPECT_EQ(folder, fnd::container::tmpPath());
    // The provider of the last case is still in place and gives no value, which the client turns
    // into -1.
    EXPECT_EQ(client->freeSpace(), -1);
    // Removing the provider brings back the real measurement. It also frees the client, which the
    // tests share, from a lambda that refers to this test's local list.
    client->setFreeSpaceProvider(nullptr);
    EXPECT_GT(client->freeSpace(), 0);
}

TEST_F(YoutubeClientTest, ACancelWhileCopyingLeavesNothingAndSaysNothing) {
    const auto asset = addFilm(randomBytes(300000, 4));
    recorder->onValue = [&](float v) {
        // Cancels from inside the report, so the job has to notice the flag between two chunks.
        if (v > 0) client->cancelUpload();  // at the first chunk's report
    };
    client->uploadVideoALAsset(asset);
    client->publishVideo();
    // Waits for the queue and not for an end value, because a cancelled upload sends none and
    // publish() would wait in vain.
    waitForJobs();
    EXPECT_EQ(recorder->values, (std::vector<float>{0.0f, static_cast<float>(0.2 * 131072 / 300000)}));
    EXPECT_TRUE(client->bCancelUpload());
    EXPECT_FALSE(client->ticket());
    EXPECT_TRUE(temporaryFiles().empty());
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_EQ(alertTitle(), "");
}

// All bytes handed over is not success: the site's failing answer after them
// gives -1.0, and 1.0 is never shown.
TEST_F(YoutubeClientTest, FailuresOfTheSiteAlertAndReportMinusOne) {
    const auto asset = addFilm(randomBytes(40000, 5));
    const std::string developerKey = bundleSetting(kZYRYouTubeDeveloperKeyKey);
    fnd::testing::ConsoleCapture console;
    const char* const commands[] = {"youtube fail-at meta 500", "youtube fail-at meta 200", "youtube fail-at put 500",
                                    "youtube drop-after 1000", "youtube token none"};
    for (const char* line : commands) {
        SCOPED_TRACE(line);
        // All three switches go back to normal before the one under test is set, so a failure can
        // be traced to the command named in the trace.
        command("youtube fail-at off");
        command("youtube drop-after off");
        command("youtube token any");
        command(line);
        recorder->values.clear();
        publish(asset);
        EXPECT_EQ(recorder->values.back(), -1.0f);
        // The site fails after some or all of the bytes were sent, and even then the progress may
        // not pass the limit for sending.
        for (float v : recorder->values) EXPECT_LE(v, 0.99f);
        EXPECT_EQ(alertTitle(), ui::localizedString("youtube_uploadFailed"));
        EXPECT_EQ(alertButtons(), (std::vector<std::string>{ui::localizedString("OK")}));
        dismissAlert();
        EXPECT_TRUE(temporaryFiles().empty());
        EXPECT_FALSE(client->isUploading());
    }
    const auto put = uploads();
    ASSERT_FALSE(put.empty());
    // The log spans all rounds. The two rounds that fail at the metadata end before a film is
    // sent, so the first PUT belongs to the third command.
    EXPECT_EQ(put.front()["upload"]["outcome"].string(), "fail-at put 500");
    // One line for each of the five commands, which also proves that the capture holds text worth
    // searching for the secrets below.
    EXPECT_GE(console.linesWith("youtube: the upload failed"), 5);
    EXPECT_EQ(console.text().find(kToken), std::string::npos);
    EXPECT_EQ(console.text().find(developerKey), std::string::npos);
}

// A film the library says is longer than it is: the short chunk ends the
// job as a failure, never as a shorter upload.
TEST_F(YoutubeClientTest, AShortChunkEndsTheUploadAsFailed) {
    const auto asset = addFilm(randomBytes(300000, 6));
    recorder->onValue = [&](float v) {
        // Only the first report, 0.0874, lies below 0.1. The library's file is then cut to 200000
        // bytes, so the second chunk finds 68928 bytes after offset 131072 where it expects
        // 131072.
        if (v > 0 && v < 0.1f) std::filesystem::resize_file(asset.path, 200000);
    };
    publish(asset);
    EXPECT_EQ(recorder->values, (std::vector<float>{0.0f, static_cast<float>(0.2 * 131072 / 300000), -1.0f}));
    EXPECT_EQ(alertTitle(), ui::localizedString("youtube_uploadFailed"));
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(YoutubeClientTest, AFilmMissingFromTheLibraryFails) {
    auto asset = addFilm(randomBytes(1000, 8));
    // Only the library's entry goes; the test still holds its Asset, as a form opened before the
    // removal would, and publishes with it.
    ASSERT_TRUE(photos::Library::shared()->removeAsset(asset.id));
    publish(asset);
    EXPECT_EQ(recorder->values, (std::vector<float>{0.0f, -1.0f}));
    EXPECT_EQ(alertTitle(), ui::localizedString("youtube_uploadFailed"));
    EXPECT_EQ(requestCount(), 0u);
}

// secureOnly: a plain-http upload host is refused before any I/O.
TEST_F(YoutubeClientTest, APlainHttpUploadHostIsRefused) {
    fnd::UserDefaults::standard().setString(kZYRYouTubeUploadURLKey, "http://uploads.youtube.example/");
    publish(addFilm(randomBytes(1000, 14)));
    EXPECT_EQ(recorder->values.back(), -1.0f);
    EXPECT_EQ(alertTitle(), ui::localizedString("youtube_uploadFailed"));
    // The film may have been copied by then, but no request reached the fakes, and the copy must
    // be removed all the same.
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(YoutubeClientTest, APublishWhileUploadingQueuesNothing) {
    client->uploadVideoALAsset(addFilm(randomBytes(1000, 9)));
    // The flag is set by hand to stand for a running upload, so nothing else can queue a job or
    // report a value.
    client->setIsUploading(true);
    client->publishVideo();
    EXPECT_EQ(client->queuedJobCount(), 0u);
    EXPECT_TRUE(recorder->values.empty());
    EXPECT_EQ(client->temporaryFilePath(), "");
    // The refused call must not clear the flag, which belongs to the upload already running.
    EXPECT_TRUE(client->isUploading());
}

TEST_F(YoutubeClientTest, ResetUploadDataForgetsTheAlbumSideOnly) {
    // A real upload comes first, so that there are a ticket and an asset whose survival can be
    // checked.
    publish(addFilm(randomBytes(1000, 10)));
    auto model = std::make_shared<ZYRAlbumModel>();
    client->setCurrentAlbumModel(model);
    client->setIsUploading(true);
    client->setBCancelUpload(true);
    const auto ticket = client->ticket();
    ASSERT_TRUE(ticket);

    client->resetUploadData();
    EXPECT_FALSE(client->startUpload());
    EXPECT_FALSE(client->isUploading());
    EXPECT_FALSE(client->currentAlbumModel());
    EXPECT_FALSE(client->videoUploadView());
    // The cancel flag is kept on purpose by this check: an upload cancelled before the reset must
    // still see that it was cancelled.
    EXPECT_TRUE(client->bCancelUpload());
    EXPECT_EQ(client->ticket(), ticket);
    EXPECT_TRUE(client->uploadAsset());
    EXPECT_EQ(client->titleStr(), "Lake & hills <4K>");
    EXPECT_EQ(client->keywordsStr(), "drone, lake");
    EXPECT_EQ(client->categoryStr(), "Travel");
}

// A cancel while sending: the ticket dropped, the copy removed, and its
// ending (the cancelled request) reports nothing.
TEST_F(YoutubeClientTest, ACancelWhileSendingIsSilent) {
    command("youtube slow 100000");
    const auto asset = addFilm(randomBytes(300000, 11));
    recorder->onValue = [&](float v) {
        // Values above 0.2 come from the sending phase, so the copy is complete and a request is
        // under way when the cancel arrives.
        if (v > 0.2f) client->cancelUpload();
    };
    client->uploadVideoALAsset(asset);
    client->publishVideo();
    ASSERT_TRUE(waitFor([&] { return !recorder->values.empty() && recorder->values.back() > 0.2f; }));
    drain();
    // Checked after drain(): had the cancelled request reported its ending, the last value would
    // be -1.0.
    EXPECT_GT(recorder->values.back(), 0.2f);
    EXPECT_LE(recorder->values.back(), 0.99f);
    EXPECT_FALSE(client->ticket());
    EXPECT_TRUE(temporaryFiles().empty());
    EXPECT_EQ(alertTitle(), "");
}

// An upload left sending when the pilot dismissed it (no cancel) and the next
// one begun: the first one's ending tells nobody and removes only its own
// copy, so the second one's film is sent whole.
TEST_F(YoutubeClientTest, ASupersededUploadEndsWithoutTouchingTheNext) {
    command("youtube slow 400000");
    // Different seeds and sizes give the two films different MD5s, so the log shows which of them
    // arrived whole.
    const std::string first = randomBytes(300000, 12), second = randomBytes(200000, 13);
    const auto firstAsset = addFilm(first), secondAsset = addFilm(second, "second.mov");
    std::string firstCopy;
    bool restarted = false;
    recorder->onValue = [&](float v) {
        // The hook also runs for the second upload, whose values pass 0.2 too; without the flag it
        // would start yet another one.
        if (restarted || v <= 0.2f) return;
        restarted = true;
        // Read before the restart, because the client then takes a new path for the second copy.
        firstCopy = client->temporaryFilePath();
        // The reset has to come before publishVideo(), which queues nothing while the client is
        // marked as uploading.
        client->resetUploadData();
        client->uploadVideoALAsset(secondAsset);
        client->publishVideo();
    };
    client->uploadVideoALAsset(firstAsset);
    client->publishVideo();
    ASSERT_TRUE(waitFor([&] { return recorder->ended(); }));
    waitForJobs();
    // The end value belongs to the second upload, and the first may still be sending. The wait
    // goes on until its PUT has a result in the log.
    ASSERT_TRUE(waitFor([&] { return uploads().size() == 2 && !uploads()[0]["upload"].isNull(); }));
    drain();

    // Both films arrive, but only the second upload may report success, so 1.0 appears once.
    EXPECT_EQ(std::count(recorder->values.begin(), recorder->values.end(), 1.0f), 1);
    EXPECT_EQ(recorder->values.back(), 1.0f);
    EXPECT_NE(firstCopy, client->temporaryFilePath());
    std::vector<std::string> kept;
    for (const auto& put : uploads()) kept.push_back(put["upload"]["md5"].string());
    // Either upload may finish first, so both lists are sorted and compared without regard to
    // order.
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> films{md5Hex(first), md5Hex(second)};
    std::sort(films.begin(), films.end());
    EXPECT_EQ(kept, films);
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST(YoutubeEntry, TextsAreEscapedAndTheMimeTypeFollowsTheName) {
    ZYRYoutubeUploadEntry entry;
    // The text holds the five characters that XML escapes and a control character. The expected
    // title closes right after the last &apos;, so the control character must be dropped.
    entry.mediaGroup.title = "a & b <c> \"d\" 'e'\x01";
    // Spaces around a keyword and empty entries disappear, so the four commas' worth of pieces
    // shrink to "drone, lake".
    entry.mediaGroup.keywords = " drone ,, lake,";
    const std::string xml = entry.atomXML();
    EXPECT_NE(xml.find("a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;</media:title>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<media:keywords>drone, lake</media:keywords>"), std::string::npos) << xml;
    // An entry left at its defaults is public, so neither of the two restricting elements may
    // appear.
    EXPECT_EQ(xml.find("private"), std::string::npos);
    EXPECT_EQ(xml.find("accessControl"), std::string::npos);
    // Only the last extension counts, in any case of letters. "mov" has no dot and so no
    // extension, "clip.mov.mp4" ends in mp4, and ".mov" counts as a QuickTime film though nothing
    // stands before the dot.
    for (const auto& [name, type] : std::vector<std::pair<std::string, std::string>>{
             {"clip.MOV", "video/quicktime"}, {"clip.mOv", "video/quicktime"}, {"clip", "video/mp4"},
             {"mov", "video/mp4"}, {"clip.mov.mp4", "video/mp4"}, {".mov", "video/quicktime"}})
        EXPECT_EQ(ZYRYoutubeAPIClient::mimeTypeForFileName(name), type) << name;
}

}  // namespace youtube_client_tests
