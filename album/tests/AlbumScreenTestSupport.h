/*
 * Supplies the fakes and helpers the album tests are built from. The photo helpers write real
 * assets through the shared library and file them under a named album. The sharing fakes keep what
 * they are handed in public fields and log cancels and resets in one list owned by the provider,
 * so a test can check order across both upload clients. ScopedProvider installs such a provider
 * for a scope, and AlbumScreenTest drives the screen until a condition holds.
 */
#pragma once
// What the album grid's tests share: recordings made with the real pool
// recorder from the H.264 fixture, pictures and films put into the test's
// photo library, a small community provider (share activities, upload
// clients, overlays) that records what the screen asks of it, and a user
// centre that counts its calls.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZYRWidget/ZYRViewController.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "media/ZYRAlbumContentManager.h"
#include "media/ZYRAlbumSharing.h"
#include "photos/PhotoLibrary.h"
#include "records/ZYRFlightRecordUserCenter.h"
#include "ui/Image.h"
#include "ui/View.h"
#include "ui/testing/ScreenTest.h"
#include "video/VideoPoolWriter.h"
#include "video/tests/VideoPoolTestSupport.h"

namespace album_testing {

// ---- Recordings

using videotest::recordPool;

// The content URL the album gives a pool's recording item.
inline std::string poolURL(const std::string& poolFileName) {
    // Joined from the same cache folder the writer context reports, so tests can look up an item
    // by its file name alone.
    return fnd::files::join(VideoPoolWriterContext::VideoCachePath(), poolFileName);
}

// ---- The photo library

inline std::vector<std::uint8_t> jpegBytes(std::uint8_t shade) {
    // One byte per channel: 32 x 24 pixels x 4 = 3072 bytes, each set to shade, which gives a
    // plain grey.
    std::vector<std::uint8_t> rgba(std::size_t(32 * 24 * 4), shade);
    // The fill also wrote shade into the alpha bytes at 3, 7, 11 and so on; they are set back to
    // 255 to make the picture opaque.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return ui::Image::fromRGBA(rgba.data(), 32, 24)->jpegData(0.5);
}

// Adds the asset to the album of that name (made when missing).
inline void addToAlbum(const photos::Asset& asset, const std::string& albumName) {
    // Returns void because ASSERT_ macros need it. A failed assertion leaves only this helper: the
    // test is marked failed, but its caller runs on.
    auto lib = photos::Library::shared();
    fnd::OptionalError error;
    auto album = lib->albumNamed(albumName);
    // Reuses an existing album, so several assets added under one name end up together.
    if (!album) album = lib->createAlbum(albumName, &error);
    ASSERT_TRUE(album) << (error ? error->description() : "");
    ASSERT_TRUE(lib->addAsset(asset.id, album->id, &error));
}

// A picture in the album; its asset.
inline photos::Asset addPhoto(const std::string& albumName, std::uint8_t shade = 120) {
    fnd::OptionalError error;
    auto asset = photos::Library::shared()->writeImageData(jpegBytes(shade), "jpg", &error);
    // EXPECT rather than ASSERT, since the function returns a value. On failure the caller gets an
    // empty asset and the test is already marked failed.
    EXPECT_TRUE(asset) << (error ? error->description() : "");
    if (!asset) return {};
    addToAlbum(*asset, albumName);
    return *asset;
}

// A film in the album (a movie file the library takes; its pictures are not read).
inline photos::Asset addFilm(const std::string& albumName, const std::string& name) {
    const std::string path = fnd::files::join(fnd::container::tmpPath(), name + ".mov");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before the library is given its path. Calling again with the same name overwrites
    // the file.
    std::ofstream(path, std::ios::binary) << "not really a movie, but a movie file";
    fnd::OptionalError error;
    auto asset = photos::Library::shared()->writeVideoAtPath(path, &error);
    EXPECT_TRUE(asset) << (error ? error->description() : "");
    if (!asset) return {};
    addToAlbum(*asset, albumName);
    return *asset;
}

// ---- The community

class FakeOverlay : public ZYRAlbumUploadOverlay {
public:
    // A real 40 x 40 view, so the screen can place it in its layout.
    FakeOverlay() : view_(std::make_shared<ui::View>(ui::Rect{0, 0, 40, 40})) {}
    std::shared_ptr<ui::View> view() override { return view_; }
    // Kept, not run: a test calls cancel itself to play the user's tap on the overlay.
    void setCancelUploadProgress(std::function<void()> action) override { cancel = std::move(action); }
    void setUploadState(int s) override { state = s; }
    std::shared_ptr<ui::View> view_;
    std::function<void()> cancel;
    int state = 0;
};

// Stands in for a share activity. Performing it does nothing; a test reads the model, the
// presenter and the number of setupUI calls instead.
class FakeActivity : public ZYRAlbumSiteActivity {
public:
    explicit FakeActivity(std::string type) : type_(std::move(type)) {}
    std::string activityType() const override { return type_; }
    std::string activityTitle() const override { return type_; }
    void performActivity() override {}
    void setAssetModel(ZYRAlbumModelPtr model) override { model_ = std::move(model); }
    ZYRAlbumModelPtr assetModel() const override { return model_; }
    void setPresentingController(std::weak_ptr<ui::ViewController> c) override { presenter = std::move(c); }
    void setupUI() override { ++setups; }
    std::weak_ptr<ui::ViewController> presenter;
    int setups = 0;

private:
    std::string type_;
    ZYRAlbumModelPtr model_;
};

// An upload client whose state the test sets by hand through current and uploading. Only
// cancelUpload and resetUploadData are logged, under the client's name, for example
// "youku.cancel".
class FakeUploadClient : public ZYRAlbumUploadClient {
public:
    explicit FakeUploadClient(std::vector<std::string>& calls, std::string name) : calls_(calls), name_(std::move(name)) {}
    ZYRAlbumModelPtr currentAlbumModel() const override { return current; }
    // Despite its name it starts nothing; it reports the uploading flag.
    bool startUpload() const override { return uploading; }
    std::shared_ptr<ZYRAlbumUploadOverlay> videoUploadView() const override { return overlay; }
    void setVideoUploadView(std::shared_ptr<ZYRAlbumUploadOverlay> o) override { overlay = std::move(o); }
    // Clears the flag but keeps current, while resetUploadData does the reverse. A test can
    // therefore tell which of the two the screen called from the state as well as from the log.
    void cancelUpload() override {
        calls_.push_back(name_ + ".cancel");
        uploading = false;
    }
    void resetUploadData() override {
        calls_.push_back(name_ + ".reset");
        current.reset();
    }
    void setFailureBlock(std::function<void(const fnd::Dictionary&)> block) override { failure = std::move(block); }

    ZYRAlbumModelPtr current;
    bool uploading = false;
    std::shared_ptr<ZYRAlbumUploadOverlay> overlay;
    std::function<void(const fnd::Dictionary&)> failure;

private:
    // A reference to the provider's list, so the client must not be used after the provider is
    // gone.
    std::vector<std::string>& calls_;
    std::string name_;
};

class FakeSharingProvider : public ZYRAlbumSharingProvider {
public:
    static constexpr const char* kYouku = "com.zyr.activity.youku";
    static constexpr const char* kYouTube = "com.zyr.activity.youtube";

    // Makes a new activity on each call and keeps it in activities, whereas uploadClient hands out
    // the same two clients every time. Any site other than Youku is treated as YouTube.
    std::shared_ptr<ZYRAlbumSiteActivity> makeActivity(ZYRVideoSite site) override {
        auto a = std::make_shared<FakeActivity>(site == ZYRVideoSite::Youku ? kYouku : kYouTube);
        activities.push_back(a);
        return a;
    }
    std::shared_ptr<ZYRAlbumUploadClient> uploadClient(ZYRVideoSite site) override {
        return site == ZYRVideoSite::Youku ? youku : youtube;
    }
    std::shared_ptr<ZYRAlbumUploadOverlay> makeUploadOverlay() override {
        auto o = std::make_shared<FakeOverlay>();
        overlaysMade.push_back(o);
        return o;
    }
    std::shared_ptr<ui::ViewController> makeCommentViewController() override { return nullptr; }

    // Must stay declared above the two clients: members are built in declaration order, and both
    // clients take a reference to this list.
    std::vector<std::string> calls;
    std::shared_ptr<FakeUploadClient> youku = std::make_shared<FakeUploadClient>(calls, "youku");
    std::shared_ptr<FakeUploadClient> youtube = std::make_shared<FakeUploadClient>(calls, "youtube");
    std::vector<std::shared_ptr<FakeActivity>> activities;
    std::vector<std::shared_ptr<FakeOverlay>> overlaysMade;
};

// Sets the provider for a test's life.
class ScopedProvider {
public:
    explicit ScopedProvider(std::shared_ptr<ZYRAlbumSharingProvider> p) { ZYRAlbumSharing::setProvider(std::move(p)); }
    // Sets no provider rather than restoring an earlier one, so these scopes should not be nested.
    ~ScopedProvider() { ZYRAlbumSharing::setProvider(nullptr); }
    // A copy's destructor would clear the provider while the first object was still in scope.
    ScopedProvider(const ScopedProvider&) = delete;
    ScopedProvider& operator=(const ScopedProvider&) = delete;
};

// ---- The user centre

class FakeAlbumUserCenter : public ZYRViewController, public ZYRFlightRecordUserCenter {
public:
    std::string className() const override { return "FakeAlbumUserCenter"; }
    std::shared_ptr<ZYRFlightRecordReaderBinary> userCenterflightRecordReader() const override { return nullptr; }
    void updateNewFlightNotify() override {}
    void backHomeMethod() override { ++backHomes; }
    // Keeps each value in order, so a test can see a hide followed by a show and not just the
    // final state.
    void hideBottomTabBarView(bool hide) override { barHides.push_back(hide); }
    std::shared_ptr<ui::View> bottomBarView() const override { return nullptr; }
    std::shared_ptr<ui::View> userCenterView() override { return view(); }
    void checkAccountTokenValid() override {}
    std::string accountDisplayName() const override { return {}; }
    ui::ImagePtr accountAvatar() const override { return nullptr; }
    int backHomes = 0;
    std::vector<bool> barHides;
};

// The album's screens on the manual clock; the content manager answers from
// its own queue, so a wait turns the clock and the layout until it has.
class AlbumScreenTest : public ui::testing::ScreenTest {
protected:
    // Each round moves the manual clock by 0.01 s, so 100 rounds pass one second of screen time
    // however long they really take. The limit is measured on the real clock, because the manual
    // one moves only when stepped.
    bool waitFor(const std::function<bool()>& done, double realSeconds = 30) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        while (std::chrono::steady_clock::now() < end) {
            step(0.01);
            layout();
            if (done()) return true;
            // Gives the content manager's own queue real time to work, which stepping the manual
            // clock does not.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // One last check, for a condition met just as time ran out; with realSeconds at 0 it is
        // the only check.
        return done();
    }
};

}  // namespace album_testing
