// The second video site's client against the in-process web fakes over
// loopback TLS, with a photo library of the test's own: the sign-in, the
// temporary copy, the upload through our upload library and the re-export.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "av/Asset.h"
#include "community/sharing/ZYRAlbumUploadView.h"
#include "community/account/tests/CommunityFakesTest.h"
#include "community/sharing/YoukuUploader.h"
#include "community/sharing/ZYRYoukuAPIClient.h"
#include "crypto/Md5.h"
#include "fnd/Container.h"
#include "fnd/Date.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "fnd/PropertyList.h"
#include "fnd/RunLoop.h"
#include "fnd/SecureStore.h"
#include "fnd/UserDefaults.h"
#include "net/Http.h"
#include "photos/PhotoLibrary.h"
#include "ui/Slider.h"
#include "ui/Strings.h"

namespace youkuClientTests {

// Film sizes in these tests are built from the uploader's own slice size, so kSlice + 1000 stays
// one full slice and a short one if that constant changes.
constexpr std::size_t kSlice = YoukuUploader::kSliceBytes;

// The film is a fixed pattern, so its MD5 can be computed again at will. The term i * 31 alone
// would repeat every 256 bytes and hide a shift by that much; i / 4099 adds one more after every
// 4099 bytes. Byte 1 is 31, and byte 4099 is (127069 + 1) & 0xFF = 94 instead of 93.
std::vector<std::uint8_t> filmBytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 31 + i / 4099) & 0xFF);
    return bytes;
}

std::string md5Hex(const std::vector<std::uint8_t>& bytes) {
    return crypto::toHex(crypto::md5(fnd::ByteView(bytes.data(), bytes.size())));
}

// Keeps the order of the logged array, so a comparison with an expected list catches two swapped
// form fields as well as a lost one.
std::vector<std::string> names(const fnd::Value& array) {
    std::vector<std::string> out;
    for (const auto& v : array.array()) out.push_back(v.toString());
    return out;
}

// Reads the secure store directly instead of asking the client, so a test can tell the token on
// file from the one in memory. The two differ after a refresh.
std::optional<std::string> storedToken() {
    return fnd::SecureStore::get(kZYRYoukuAccessTokenService, kZYRYoukuAccessTokenAccount);
}

// The fixture holds the shared client and collects what it reports through its two callbacks. A
// typical test signs in, adds a film, fills in the client's record with describe(), has the film
// copied to the temporary folder, uploads that copy and waits for the end, then compares the
// fakes' request log and the temporary folder with what it expects.
class YoukuClientTest : public community_fakes_testing::CommunityFakesTest {
protected:
    void SetUp() override {
        CommunityFakesTest::SetUp();
        // The application's placeholders, which the fakes take, as the app registers them.
        const auto config = fnd::plist::readFile(fnd::bundle::pathForResource("ZYRConfig", "plist"));
        // Stops SetUp here when the settings cannot be read, before the loop below dereferences
        // config.
        ASSERT_TRUE(config && config->isDictionary());
        for (const char* key : {kZYRYoukuClientIDKey, kZYRYoukuClientSecretKey, kZYRYoukuRedirectURLKey})
            fnd::UserDefaults::standard().setString(key, (*config)[key].toString());
        client_ = ZYRYoukuAPIClient::sharedClient();
        client_->setUploadYoukuFailed([this](const fnd::Dictionary& failure) {
            failures_.push_back(failure);
            // This works as a latch: one report off the main thread turns the flag false for the
            // rest of the test, whatever comes after it.
            failureOnMain_ = failureOnMain_ && fnd::RunLoop::isMainThread();
        });
        // Counted apart from failures_, because a refused token is reported here and must leave
        // the failure list empty.
        client_->setUploadYoukuOnLoginAgain([this] { ++loginAgain_; });
    }
    void TearDown() override {
        // Reports still queued are let through first, while the members their callbacks write to
        // through the captured this still exist.
        drain();
        client_.reset();
        CommunityFakesTest::TearDown();
    }

    // A code as the sign-in page catches it from the authorize redirect.
    std::string authorizationCode() {
        // Plays the part of the sign-in page: it requests the address that grants access and cuts
        // the code out of the redirect it gets back. The result is empty when no redirect or no
        // code came, and the EXPECT below has then already marked a missing redirect.
        net::Request r;
        r.url = fnd::UserDefaults::standard().stringForKey(YoukuUploader::kAPIBaseURLKey) + kZYRYoukuAuthorizePath + "/allow";
        r.query = {{"response_type", "code"},
                   {"client_id", fnd::UserDefaults::standard().stringForKey(kZYRYoukuClientIDKey)},
                   {"state", "s1"},
                   {"redirect_uri", fnd::UserDefaults::standard().stringForKey(kZYRYoukuRedirectURLKey)}};
        // The redirect has to be the final answer here. If it were followed, its Location header,
        // the one place the code is read from, would not reach the callback.
        r.followRedirects = false;
        r.secureOnly = true;
        std::optional<std::string> location;
        net::send(r, [&](const net::Response& response, const std::optional<fnd::Error>&) {
            location = response.header("Location");
        });
        EXPECT_TRUE(waitFor([&] { return location.has_value(); }));
        const auto at = location ? location->find("code=") : std::string::npos;
        // The 5 is the length of "code=", so a match at position 20 copies from position 25. At
        // most 32 characters are taken, which leaves out parameters that follow a code of that
        // length; substr stops at the end of a shorter text.
        return at == std::string::npos ? std::string() : location->substr(at + 5, 32);
    }
    // The code exchange's answer.
    std::optional<bool> exchange(const std::string& code) {
        // The client keeps the callback after this method has returned, so the result lives in
        // shared memory and not on this stack frame. An empty optional means no answer came, which
        // is different from false.
        auto done = std::make_shared<std::optional<bool>>();
        // The code has to be set before the request, because the request takes no argument and
        // builds its form from what the client holds.
        client_->setAuthorizationCode(code);
        client_->setRequestAccessTokenFinish([done](bool ok) { *done = ok; });
        client_->requestAccessToken();
        EXPECT_TRUE(waitFor([&] { return done->has_value(); }));
        return *done;
    }
    // The comparison with true also fails when no answer came. ASSERT leaves only this helper, so
    // the calling test runs on after a failed sign-in, though it is marked as failed.
    void signIn() { ASSERT_EQ(exchange(authorizationCode()), true); }

    // A film of `size` bytes in the test's library (a film of 0 bytes is
    // written with one and then emptied in the library's folder).
    photos::Asset addFilm(std::size_t size, const std::string& name = "clip.MOV") {
        const std::string path = fnd::files::join(folder_.path(), name);
        // The size must still be the caller's for the check further down, so only the written
        // bytes are raised to one, not the variable itself.
        const auto bytes = filmBytes(size == 0 ? 1 : size);
        EXPECT_TRUE(fnd::files::writeAtomically(path, fnd::ByteView(bytes.data(), bytes.size())));
        fnd::OptionalError error;
        auto asset = photos::Library::shared()->writeVideoAtPath(path, &error);
        EXPECT_TRUE(asset) << (error ? error->message : "full");
        if (asset && size == 0) {
            // Overwrites the library's own file at asset->path, not the source written above, so
            // the library goes on listing a film that now has no bytes.
            EXPECT_TRUE(fnd::files::writeAtomically(asset->path, fnd::ByteView()));
        }
        // A failed write has been noted by the EXPECT above; the caller then gets a default asset
        // instead of a dereferenced empty optional.
        return asset.value_or(photos::Asset{});
    }
    // The copy's answer (none when it never answers).
    std::optional<bool> copy(const std::string& url, bool thenUpload) {
        auto done = std::make_shared<std::optional<bool>>();
        // The callback is handed to the client itself, so it holds the client weakly. A strong
        // pointer could make the client keep itself alive.
        std::weak_ptr<ZYRYoukuAPIClient> weak = client_;
        client_->videoAssetURLToTempFile(url, [done, weak, thenUpload](bool ok) {
            *done = ok;
            // As the share form's finish block: the upload starts whatever the answer.
            auto client = weak.lock();
            // The upload is started inside the callback, using the record whose file name the copy
            // has just set. With thenUpload false the test can inspect the copy before it starts
            // the upload itself.
            if (client && thenUpload) client->uploadVideoToYoukuWithModel(client->uploadYoukuModel());
        });
        // The result of waitFor is left unchecked because running out of time is a valid outcome
        // here: the caller sees an empty optional, and a comparison with true fails on it.
        waitFor([&] { return done->has_value(); });
        return *done;
    }
    // Changes the client's current record in place and leaves its file name alone, so it can be
    // called before the copy is made. Leaving out publicType stores no value, and the create
    // request then has no public_type field at all.
    void describe(const std::string& title, std::optional<std::string> publicType = std::nullopt) {
        auto& record = *client_->uploadYoukuModel();
        record.setTitle(title);
        record.setTheDescription("");
        record.setTag("");
        record.setPublicType(std::move(publicType));
    }
    // The overlay of the film's album cell, as the cell hands it over.
    std::shared_ptr<ZYRAlbumUploadView> showOverlay(const photos::Asset& film) {
        auto overlay = ZYRView::create<ZYRAlbumUploadView>();
        EXPECT_TRUE(overlay) << ZYRView::lastLayoutError();
        auto item = std::make_shared<ZYRAlbumModel>();
        item->setContentUrl(film.url);
        // These three calls tie the client to the overlay: progress reports change the overlay
        // only once it has been set. The overlay is returned so that a test can go on reading it
        // after the client has been reset.
        client_->setStartUpload(true);
        client_->setCurrentAlbumModel(item);
        client_->setVideoUploadView(overlay);
        return overlay;
    }
    // Until the upload library has nothing running and its last reports landed.
    void waitForUploadEnd() {
        // Asks the upload library and not the client, because the client's own isUploading stays
        // set after a failure and this wait would then run out.
        EXPECT_TRUE(waitFor([] { return !YoukuUploader::sharedInstance()->isUploading(); }));
        drain();
    }
    // Lists the whole folder, whoever wrote to it. Tests therefore take a list beforehand and
    // compare, instead of expecting an empty folder.
    static std::vector<std::string> temporaryFiles() { return fnd::files::list(fnd::container::tmpPath()); }
    // The requests of the fakes' log to that path, oldest first.
    std::vector<fnd::Value> requestsTo(const std::string& path) {
        std::vector<fnd::Value> out;
        for (const auto& r : requests(256))
            if (r["path"].toString() == path) out.push_back(r);
        return out;
    }

    std::shared_ptr<ZYRYoukuAPIClient> client_;
    std::vector<fnd::Dictionary> failures_;
    // Starts as true, so it proves something only in a test that has also checked that failures
    // arrived.
    bool failureOnMain_ = true;
    int loginAgain_ = 0;
};

TEST_F(YoukuClientTest, TheCodeExchangeSendsItsFormInOrderAndKeepsTheToken) {
    const std::string code = authorizationCode();
    // Checked before the table is built, since an empty code would turn the second case into a
    // repeat of the first.
    ASSERT_EQ(code.size(), 32u);
    struct Case {
        const char* what;
        std::string code;
        std::vector<std::string> order;
        bool ok;
    };
    // Without a code the form ends after grant_type; the site refuses it.
    const Case cases[] = {
        {"no code", "", {"client_id", "client_secret", "grant_type"}, false},
        {"a code", code, {"client_id", "client_secret", "grant_type", "code", "redirect_uri"}, true},
    };
    // The order of the cases matters. The refused one comes first, while the client still has no
    // token; after a successful exchange the old token would stay and the check for an empty one
    // would fail.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(exchange(c.code), c.ok);
        const fnd::Value sent = lastRequest();
        EXPECT_EQ(sent["path"].toString(), kZYRYoukuTokenPath);
        EXPECT_EQ(names(sent["order"]), c.order);
        EXPECT_EQ(sent["form"]["grant_type"].toString(), "authorization_code");
        EXPECT_EQ(client_->access_token().empty(), !c.ok);
    }
    const std::string token = client_->access_token();
    // Memory and store must agree at this point, because the comparison after the refresh uses
    // this token as the stored one.
    EXPECT_EQ(storedToken(), token);
    EXPECT_EQ(client_->tokenExpires_in(), 3600);
    EXPECT_EQ(client_->token_type(), "bearer");
    EXPECT_EQ(client_->refresh_token().size(), 32u);

    // A refresh replaces the token in memory only.
    auto refreshed = std::make_shared<std::optional<bool>>();
    client_->setRefreshAccessTokenFinish([refreshed](bool ok) { *refreshed = ok; });
    client_->refreshAccessToken();
    ASSERT_TRUE(waitFor([&] { return refreshed->has_value(); }));
    EXPECT_EQ(*refreshed, true);
    EXPECT_EQ(names(lastRequest()["order"]),
              (std::vector<std::string>{"client_id", "client_secret", "grant_type", "refresh_token"}));
    // Both halves are needed: the first shows that the refresh took effect, the second that the
    // store still holds the token of the code exchange, which is what a newly created client would
    // read.
    EXPECT_NE(client_->access_token(), token);
    EXPECT_EQ(storedToken(), token);
}

TEST_F(YoukuClientTest, ARefusedOrTokenlessReplyReportsNoAndStoresNothing) {
    // A successful sign-in comes first so that there is a token to lose. Each bad reply must then
    // leave that same token both in memory and in the store.
    signIn();
    const std::string token = client_->access_token();
    // A 200 without "access_token" once counted as a sign-in and stored nothing as the token.
    for (const char* reply : {"no-token", "fail"}) {
        SCOPED_TRACE(reply);
        command(std::string("youku token-reply ") + reply);
        EXPECT_EQ(exchange(authorizationCode()), false);
        EXPECT_EQ(client_->access_token(), token);
        EXPECT_EQ(storedToken(), token);
    }
}

TEST_F(YoukuClientTest, AfterARestartTheClientIsSignedInExactlyWhenTheStoreHoldsAToken) {
    auto& defaults = fnd::UserDefaults::standard();
    // In these cases, stored is the entry in the secure store and legacy the one under the
    // defaults key. An empty optional writes no entry, while an empty string writes an entry
    // without a token; the two reach the same signed-out state by different ways.
    struct Case {
        const char* what;
        std::optional<std::string> stored, legacy;
        std::string token;
    };
    const Case cases[] = {
        {"stored", std::string("a1b2"), std::nullopt, "a1b2"},
        {"signed out", std::string(""), std::nullopt, ""},
        {"none", std::nullopt, std::nullopt, ""},
        {"moved from the defaults", std::nullopt, std::string("c3d4"), "c3d4"},
        {"an empty one moved", std::string("a1b2"), std::string(""), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left behind, including a token that was moved into the
        // store, so that each case begins with just its own entries.
        fnd::SecureStore::remove(kZYRYoukuAccessTokenService, kZYRYoukuAccessTokenAccount);
        if (c.stored) fnd::SecureStore::set(kZYRYoukuAccessTokenService, kZYRYoukuAccessTokenAccount, *c.stored);
        if (c.legacy) defaults.setString(kZYRYoukuAccessTokenDefaultsKey, *c.legacy);
        // A new client is created because the shared one has read its token already. In the last
        // case the empty text from the defaults wins over the stored "a1b2", so both the client
        // and the store end up empty.
        auto restarted = ZYRYoukuAPIClient::create();
        EXPECT_EQ(restarted->access_token(), c.token);
        EXPECT_TRUE(defaults.objectForKey(kZYRYoukuAccessTokenDefaultsKey).isNull());
        if (c.legacy) {
            EXPECT_EQ(storedToken(), c.legacy);
        }
    }
}

TEST_F(YoukuClientTest, AFilmIsCopiedUploadedInSlicesAndItsCopyRemoved) {
    signIn();
    // One full slice and 1000 bytes more make two slices, at offsets 0 and kSlice, so the test
    // covers both a full slice and a short last one.
    const auto bytes = filmBytes(kSlice + 1000);
    const auto film = addFilm(bytes.size());
    // Taken after the film has been added, so that only files made by the copy and the upload can
    // make a difference.
    const auto before = temporaryFiles();
    auto overlay = showOverlay(film);
    // Empty description and tags go as empty texts: such a record once never started.
    describe("Over the lake", "friend");
    // The name is worked out before the copy and later compared to the last digit, so the test
    // needs the clock to read the same here as when the copy is named.
    const std::string expectedName =
        fnd::format("%f.MOV", fnd::Date::now().timeIntervalSince1970() - 978307200.0);

    // The copy is made without an upload, since its name, folder and size can be checked only
    // while the file still exists.
    ASSERT_EQ(copy(film.url, false), true);
    const std::string copied = client_->uploadYoukuModel()->fileName();
    EXPECT_EQ(fnd::files::lastPathComponent(copied), expectedName);
    EXPECT_EQ(fnd::files::deletingLastPathComponent(copied), fnd::container::tmpPath());
    EXPECT_EQ(fnd::files::size(copied), bytes.size());
    client_->uploadVideoToYoukuWithModel(client_->uploadYoukuModel());
    // Read straight after the call, without waiting: the client must count as busy as soon as the
    // start has returned.
    EXPECT_TRUE(client_->isUploading());
    waitForUploadEnd();

    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(overlay->currentStatus(), ZYRAlbumUploadStatusSuccessful);
    EXPECT_DOUBLE_EQ(overlay->progressView()->value(), 100);
    EXPECT_FALSE(client_->isUploading());
    EXPECT_TRUE(client_->startUpload()) << "the pilot dismisses the overlay";
    EXPECT_EQ(temporaryFiles(), before);
    // The name is cleared together with the file, so the record does not go on naming a copy that
    // no longer exists.
    EXPECT_TRUE(client_->uploadYoukuModel()->fileName().empty());

    const auto created = requestsTo("v2/uploads/create.json");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(names(created[0]["order"]),
              (std::vector<std::string>{"client_id", "access_token", "title", "tags", "description", "file_name",
                                        "file_size", "file_md5", "public_type"}));
    const fnd::Value& form = created[0]["form"];
    EXPECT_EQ(form["file_name"].toString(), expectedName);
    EXPECT_EQ(form["file_size"].toString(), std::to_string(bytes.size()));
    EXPECT_EQ(form["file_md5"].toString(), md5Hex(bytes));
    EXPECT_EQ(form["public_type"].toString(), "friend");
    EXPECT_EQ(form["description"].toString(), "");
    std::vector<unsigned long long> offsets;
    for (const auto& slice : requestsTo("upload/slice")) offsets.push_back(slice["slice"]["offset"].toUInt());
    EXPECT_EQ(offsets, (std::vector<unsigned long long>{0, kSlice}));
    const auto committed = requestsTo("v2/uploads/commit.json");
    ASSERT_EQ(committed.size(), 1u);
    // The create form repeats the MD5 that the client computed, while this one is logged with the
    // commit. A match here shows that the slices make up the whole film again.
    EXPECT_EQ(committed[0]["upload"]["md5"].toString(), md5Hex(bytes));
    EXPECT_EQ(committed[0]["upload"]["outcome"].toString(), "kept");
}

TEST_F(YoukuClientTest, PublicTypeNoneLeavesItOutAndAnEmptyFilmUploadsEmpty) {
    signIn();
    const auto film = addFilm(0);
    auto overlay = showOverlay(film);
    describe("Nothing yet");
    // A film of 0 bytes gives an empty copy, and the copy still answers YES.
    ASSERT_EQ(copy(film.url, true), true);
    // The upload was started from the copy's callback, so this wait covers create and commit
    // together.
    waitForUploadEnd();
    EXPECT_EQ(overlay->currentStatus(), ZYRAlbumUploadStatusSuccessful);
    const auto created = requestsTo("v2/uploads/create.json");
    ASSERT_EQ(created.size(), 1u);
    const auto order = names(created[0]["order"]);
    EXPECT_EQ(std::count(order.begin(), order.end(), "public_type"), 0);
    EXPECT_EQ(created[0]["form"]["file_size"].toString(), "0");
    // No bytes means no slice request, yet the commit must still follow; without it the empty film
    // would not be finished.
    EXPECT_TRUE(requestsTo("upload/slice").empty());
    EXPECT_EQ(requestsTo("v2/uploads/commit.json").size(), 1u);
}

TEST_F(YoukuClientTest, TheProgressBlockDrivesTheOverlayOnlyWhileOneIsSet) {
    // The test calls the block directly with chosen percentages, so no upload runs and each effect
    // can be tied to one value.
    const auto& progress = YoukuUploader::sharedInstance()->progressBlock();
    ASSERT_TRUE(progress);
    // No overlay: nothing changes, isUploading included.
    client_->setIsUploading(true);
    // With an overlay set, -1 and 100 would both clear isUploading, so these values would show a
    // block that acts without one.
    for (int p : {-1, 100, 40}) progress(p);
    EXPECT_TRUE(client_->isUploading());

    auto overlay = showOverlay(addFilm(10));
    struct Case {
        int percent;
        unsigned status;
        bool uploading;
    };
    // The cases build on each other. 37 keeps the flag that was set before the loop, -1 clears it,
    // and 0 then shows the uploading status without setting the flag again. The bar reads 0 after
    // -1, not the 37 it had before.
    const Case cases[] = {
        {37, ZYRAlbumUploadStatusUploading, true},
        {-1, ZYRAlbumUploadStatusFailed, false},
        {0, ZYRAlbumUploadStatusUploading, false},
        {100, ZYRAlbumUploadStatusSuccessful, false},
    };
    client_->setIsUploading(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        progress(c.percent);
        EXPECT_EQ(overlay->currentStatus(), c.status);
        EXPECT_EQ(client_->isUploading(), c.uploading);
        EXPECT_DOUBLE_EQ(overlay->progressView()->value(), c.percent < 0 ? 0 : c.percent);
    }
}

TEST_F(YoukuClientTest, ASecondStartIsIgnoredAndItsFreshCopyRemoved) {
    signIn();
    const auto film = addFilm(3000);
    const auto before = temporaryFiles();
    describe("First");
    ASSERT_EQ(copy(film.url, false), true);
    auto record = client_->uploadYoukuModel();
    // Saved now, because the record's file name is cleared when the upload ends.
    const std::string running = record->fileName();
    client_->uploadVideoToYoukuWithModel(record);
    ASSERT_TRUE(client_->isUploading());
    // The same record again, then another record with a copy of its own.
    client_->uploadVideoToYoukuWithModel(record);
    // A different record with a one-byte file of its own separates two rules: the ignored start
    // removes the file of the record it was given, while repeating the running record must not
    // remove the file being sent.
    auto other = std::make_shared<ZYRUploadYoukuModel>();
    other->setTitle("Second");
    const std::string fresh = fnd::files::join(fnd::container::tmpPath(), "second.MOV");
    ASSERT_TRUE(fnd::files::writeAtomically(fresh, fnd::ByteView(reinterpret_cast<const std::uint8_t*>("x"), 1)));
    other->setFileName(fresh);
    client_->uploadVideoToYoukuWithModel(other);
    EXPECT_FALSE(fnd::files::exists(fresh));
    EXPECT_TRUE(fnd::files::exists(running));
    waitForUploadEnd();
    EXPECT_EQ(requestsTo("v2/uploads/create.json").size(), 1u);
    EXPECT_EQ(requestsTo("v2/uploads/commit.json").size(), 1u);
    EXPECT_EQ(temporaryFiles(), before);
}

TEST_F(YoukuClientTest, ARecordWithoutTitleOrCopyReportsMoreInfoRequiredAndLeavesBothSitesFree) {
    signIn();
    const auto film = addFilm(2000);
    const auto before = temporaryFiles();
    struct Case {
        const char* what;
        std::string title;
        bool copied;
    };
    const Case cases[] = {{"no title", "", true}, {"no copy", "Lake", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        failures_.clear();
        describe(c.title);
        // The first case may leave a file name on the shared record; without this line the second
        // case would not really be one without a copy.
        client_->uploadYoukuModel()->setFileName("");
        if (c.copied) {
            ASSERT_EQ(copy(film.url, false), true);
        }
        client_->uploadVideoToYoukuWithModel(client_->uploadYoukuModel());
        EXPECT_FALSE(client_->isUploading());
        ASSERT_EQ(failures_.size(), 1u);
        EXPECT_EQ(failures_[0]["desc"].toString(), ui::localizedString("more_info_required"));
        // If the text equalled its own key, the comparison above could pass without a real message
        // for the user.
        EXPECT_NE(failures_[0]["desc"].toString(), "more_info_required");
        EXPECT_EQ(temporaryFiles(), before) << "a refused start keeps no copy";
    }
    // Gives a request that was wrongly started time to reach the log before the log is checked for
    // being empty.
    drain();
    EXPECT_TRUE(requestsTo("v2/uploads/create.json").empty());
}

TEST_F(YoukuClientTest, AFilmThatCannotBeReadWholeEndsTheCopyWithNoAndNoFile) {
    // A file that says 4096 bytes and gives a few: what a failed read leaves,
    // which once ended the copy as its end did and answered YES.
    const std::string shortFile = "/sys/devices/system/cpu/online";
    // The test depends on a system file that reports 4096 bytes but yields fewer, so it is skipped
    // wherever that file is absent or reports another size.
    if (fnd::files::size(shortFile) != 4096u) GTEST_SKIP() << "no " << shortFile << " here";
    const auto film = addFilm(5000);
    const auto before = temporaryFiles();
    describe("Broken");
    // Plants an old name so that the check below can tell a failed copy that clears the name from
    // one that leaves it untouched.
    client_->uploadYoukuModel()->setFileName("/stale/earlier-copy.MOV");
    // The link can be created only once the path is free. After that the library still finds the
    // film at its usual path, but reading it gives less than its reported size.
    ASSERT_TRUE(fnd::files::remove(film.path));
    std::filesystem::create_symlink(shortFile, film.path);
    EXPECT_EQ(copy(film.url, false), false);
    EXPECT_EQ(temporaryFiles(), before);
    EXPECT_TRUE(client_->uploadYoukuModel()->fileName().empty()) << "an earlier copy's name is not sent";

    // A film that is not in the library answers nothing at all (the copies
    // take turns: the next one's answer comes after it).
    auto missing = std::make_shared<int>(0);
    // The counter is shared with the callback, so even an answer arriving after the test has ended
    // would write to valid memory.
    client_->videoAssetURLToTempFile("assets-library://asset/asset.MOV?id=0&ext=MOV", [missing](bool) { ++*missing; });
    const auto good = addFilm(10, "good.mov");
    EXPECT_EQ(copy(good.url, false), true);
    EXPECT_EQ(*missing, 0);
}

TEST_F(YoukuClientTest, TheSitesRefusalsReachTheClientOnTheMainThread) {
    signIn();
    const auto film = addFilm(4000);
    const auto before = temporaryFiles();
    struct Case {
        const char* command;
        bool loginAgain;
    };
    // A refused token must ask for a new login and report no failure; an error at a slice or at
    // the commit must do the opposite. The table checks both sides of that split.
    const Case cases[] = {
        {"youku refuse-token", true}, {"youku fail-at slice", false}, {"youku fail-at commit", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        failures_.clear();
        loginAgain_ = 0;
        // A failed round leaves the client marked as uploading, and a start in that state is
        // ignored, so without this reset the next case would send nothing.
        client_->resetUploadData();
        auto overlay = showOverlay(film);
        describe("Refused");
        command(c.command);
        ASSERT_EQ(copy(film.url, true), true);
        waitForUploadEnd();
        EXPECT_EQ(loginAgain_, c.loginAgain ? 1 : 0);
        ASSERT_EQ(failures_.size(), c.loginAgain ? 0u : 1u);
        if (!c.loginAgain) {
            EXPECT_EQ(failures_[0]["code"].toInt(), 1000);
            EXPECT_FALSE(failures_[0]["desc"].toString().empty());
            // A failure leaves isUploading set until the pilot dismisses the overlay.
            EXPECT_TRUE(client_->isUploading());
        }
        EXPECT_NE(overlay->currentStatus(), ZYRAlbumUploadStatusSuccessful);
        EXPECT_EQ(temporaryFiles(), before);
    }
    // Checked after the loop, since the first case reports no failure and would prove nothing
    // about the thread.
    EXPECT_TRUE(failureOnMain_);
}

TEST_F(YoukuClientTest, ACancelledUploadReportsNothingMoreAndKeepsNoCopy) {
    signIn();
    // Two full slices, so that sending takes more than one request and the cancel comes before the
    // commit.
    const auto film = addFilm(2 * kSlice);
    const auto before = temporaryFiles();
    auto overlay = showOverlay(film);
    describe("Cancelled");
    ASSERT_EQ(copy(film.url, true), true);
    ASSERT_TRUE(client_->isUploading());
    // The album's cancel block: the library's cancel, then the reset.
    client_->cancelUpload();
    client_->resetUploadData();
    // Checked before drain(), so the copy must be gone when the two calls return and not at some
    // later time.
    EXPECT_EQ(temporaryFiles(), before);
    EXPECT_FALSE(YoukuUploader::sharedInstance()->isUploading());
    drain();
    EXPECT_TRUE(failures_.empty());
    // The cancel leaves the overlay at its last status; neither success nor failure may arrive
    // through a late report.
    EXPECT_EQ(overlay->currentStatus(), ZYRAlbumUploadStatusUploading);
    EXPECT_TRUE(requestsTo("v2/uploads/commit.json").empty());

    // The next upload goes through.
    showOverlay(film);
    ASSERT_EQ(copy(film.url, true), true);
    waitForUploadEnd();
    // The cancelled upload made no commit, so the single one in the log belongs to this second
    // upload.
    EXPECT_EQ(requestsTo("v2/uploads/commit.json").size(), 1u);
    EXPECT_EQ(temporaryFiles(), before);
}

TEST_F(YoukuClientTest, SecretsNeverReachTheConsole) {
    // Created before the sign-in, so whatever the code exchange prints is searched too.
    fnd::testing::ConsoleCapture console;
    signIn();
    const std::string refresh = client_->refresh_token();
    const auto film = addFilm(1500);
    describe("Quiet");
    // Failures are provoked on purpose, at the create request and later at the token request,
    // because they are what gets logged.
    command("youku fail-at create");
    ASSERT_EQ(copy(film.url, true), true);
    waitForUploadEnd();
    command("youku token-reply fail");
    EXPECT_EQ(exchange(authorizationCode()), false);
    ASSERT_FALSE(failures_.empty());
    const std::string text = console.text();
    // Shows that the capture works and that the failures were printed. With an empty text the
    // searches below would succeed without testing anything.
    EXPECT_NE(text.find("youku:"), std::string::npos) << "the failures are logged";
    const std::string secret = fnd::UserDefaults::standard().stringForKey(kZYRYoukuClientSecretKey);
    for (const std::string& s : {secret, client_->access_token(), refresh}) {
        // An empty string is found at position 0 of every text, so a missing secret would be
        // mistaken for a leaked one.
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(text.find(s), std::string::npos) << "a secret in the console";
    }
}

TEST_F(YoukuClientTest, TheReexportWritesAShortClipIntoTheLibrary) {
    const std::string clip = fnd::bundle::pathForResource("blank", "mov");
    ASSERT_FALSE(clip.empty());
    fnd::OptionalError error;
    const auto film = photos::Library::shared()->writeVideoAtPath(clip, &error);
    ASSERT_TRUE(film);
    const auto before = temporaryFiles();
    // Holds three outcomes: no value while no answer has come, an empty string for a refusal, and
    // otherwise the new film's URL.
    auto written = std::make_shared<std::optional<std::string>>();
    client_->setWriteVideoToLibraryCompletion([written](bool ok, const std::string& url) {
        *written = ok ? url : std::string();
    });
    client_->reexportVideoFileWithContentUrl(film->url);
    ASSERT_TRUE(waitFor([&] { return written->has_value(); }));
    ASSERT_FALSE((*written)->empty());
    // The result must be a library entry of its own, not the source film's URL handed back.
    EXPECT_NE(**written, film->url);
    const auto copy = photos::Library::shared()->assetForURL(**written);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->type, photos::AssetType::Video);
    auto movie = av::Asset::open(copy->path);
    ASSERT_TRUE(movie);
    // Opening the file and finding one video track shows that a readable movie was written, which
    // the library entry alone would not prove.
    EXPECT_EQ(movie->tracksWithMediaType(av::MediaType::Video).size(), 1u);
    EXPECT_EQ(temporaryFiles(), before);
}

}  // namespace youkuClientTests
