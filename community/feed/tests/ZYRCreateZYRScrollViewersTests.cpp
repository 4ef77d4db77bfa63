// The photo and video viewers: the photo's picture from the web fakes and the
// notification it posts, the video's player page and the player it opens.
#include <gtest/gtest.h>

#include <string>

#include "community/account/tests/CommunityFakesTest.h"
#include "community/feed/ZYRCreateZYRScrollPhotoImageView.h"
#include "community/feed/ZYRCreateZYRScrollPhotoView.h"
#include "community/feed/ZYRCreateZYRScrollVideoView.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Observation.h"
#include "fnd/UserDefaults.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/testing/ScreenTest.h"
#include "web/ImageLoader.h"
#include "web/URLCache.h"
#include "web/WebView.h"

namespace scroll_viewers_tests {

// The search goes on one character after each match, so overlapping matches count as well: "aa"
// occurs twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Sets only the two fields the player page is built from; the others keep their defaults.
std::shared_ptr<ZYRCreateZYRVideoModel> videoOf(const std::string& embedURL, const std::string& resourceID) {
    auto model = std::make_shared<ZYRCreateZYRVideoModel>();
    model->embed_url = fnd::Value(embedURL);
    model->resource_id = fnd::Value(resourceID);
    return model;
}

// Shows one photo viewer over the fakes and counts the notifications it posts in `posted`.
class PhotoViewer : public community_fakes_testing::CommunityFakesTest {
protected:
    void SetUp() override {
        CommunityFakesTest::SetUp();
        // A picture left in memory by an earlier test could appear at once, and the checks made
        // before the picture arrives would fail.
        web::clearImageMemoryCache();
        // Observed before the viewer exists, so no post is missed. The observer writes to this
        // fixture, which is why the observation is kept in a member and ended in TearDown.
        observation = fnd::NotificationCenter::defaultCenter().addObserver(
            kZYRFinishLoadingImageNotification, [this](const fnd::Notification&) { ++posted; });
        viewer = ZYRCreateZYRScrollPhotoView::load();
        ASSERT_TRUE(viewer);
        showView(viewer);
        layout();
    }
    void TearDown() override {
        // Work still running finishes first, while the viewer and the observer are there to
        // receive it. The base class goes last because the viewer depends on what it set up.
        drain();
        observation.reset();
        viewer.reset();
        CommunityFakesTest::TearDown();
    }
    // The load call takes no address and works from the model, so the model has to be set first.
    void loadPhoto(const std::string& url) {
        auto model = std::make_shared<ZYRCreateZYRPhotoModel>();
        model->original_url = fnd::Value(url);
        viewer->setPhotoModel(model);
        viewer->loadImageInImageView();
    }
    // The path is added as it stands, without a leading slash, as the base setting ends in one.
    std::string pictureURL(const std::string& path) {
        return fakes_->settings().at("ZYRCommunityBaseURL") + path;
    }

    std::shared_ptr<ZYRCreateZYRScrollPhotoView> viewer;
    fnd::Observation observation;
    int posted = 0;
};

// Shows one video viewer at a fixed size, as the player page's width and height are worked out
// from it.
class VideoViewer : public community_fakes_testing::CommunityFakesTest {
protected:
    void SetUp() override {
        CommunityFakesTest::SetUp();
        viewer = ZYRCreateZYRScrollVideoView::load();
        ASSERT_TRUE(viewer);
        // 640 by 360 gives a player of 624 by 344, 16 less each way, which are the numbers in the
        // expected page below.
        viewer->setFrame({0, 0, 640, 360});
        showView(viewer);
        layout();
    }
    void TearDown() override {
        drain();
        viewer.reset();
        CommunityFakesTest::TearDown();
    }
    std::shared_ptr<ZYRCreateZYRScrollVideoView> viewer;
};

}  // namespace scroll_viewers_tests

using scroll_viewers_tests::PhotoViewer;
using scroll_viewers_tests::VideoViewer;

// The notification follows the image being set and not the download: setting the same image again
// posts once more, while setting null posts nothing.
TEST_F(PhotoViewer, FinishLoadingImageAfterThePictureAndOnEachSetButNeverOnClearing) {
    ASSERT_TRUE(viewer->photoImageView());
    EXPECT_FALSE(viewer->checkIfImageViewHasImage());
    loadPhoto(pictureURL("pictures/photos/7/original.jpg"));
    auto indicator = viewer->loadingIndicatorView();
    ASSERT_TRUE(indicator);
    EXPECT_FALSE(indicator->isHidden());
    // Checked before any wait, so the notification cannot belong to the start of the load.
    EXPECT_EQ(posted, 0);
    ASSERT_TRUE(waitFor([&] { return viewer->checkIfImageViewHasImage(); }));
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(indicator->isHidden());
    EXPECT_EQ(viewer->photoImageView()->image()->pixelWidth(), 1600);

    // The image is held here so that the very same one can be set again without another load.
    const auto image = viewer->photoImageView()->image();
    viewer->photoImageView()->setImage(image);
    EXPECT_EQ(posted, 2);
    viewer->photoImageView()->setImage(nullptr);
    EXPECT_EQ(posted, 2);
    EXPECT_FALSE(viewer->checkIfImageViewHasImage());
}

TEST_F(PhotoViewer, AFailedPictureHidesTheIndicatorAndPostsNothing) {
    // Two ways to have no picture: no address at all, and an address for a photo the fakes do not
    // have.
    for (const std::string& url : {std::string(), pictureURL("pictures/photos/9999/original.jpg")}) {
        loadPhoto(url);
        ASSERT_TRUE(waitFor([&] { return viewer->loadingIndicatorView()->isHidden(); })) << url;
        // The indicator may hide before everything has settled, so a late picture or notification
        // gets its chance to appear before the checks.
        drain();
        EXPECT_FALSE(viewer->checkIfImageViewHasImage()) << url;
    }
    EXPECT_EQ(posted, 0);
}

TEST_F(VideoViewer, ThePlayerPageForEachKindOfAddress) {
    // The fakes' settings carry a host of their own under this key. Without the entry the viewer
    // falls back to the default host that the expected addresses name.
    fnd::UserDefaults::standard().removeObject("ZYRYoukuPlayerHost");  // the default host
    // `src` is the address expected inside the attribute, already escaped. Only an address ending
    // in lower-case ".swf" is replaced by the player host with the resource id; ".SWF" is kept,
    // "sw" is shorter than the ending, and an empty address stays empty whatever the resource.
    struct Case {
        std::string embed, resource, src;
    } cases[] = {
        {"http://v.example/player.swf", "XNz1", "http://player.video2.example/embed/XNz1"},
        {"http://v.example/player.SWF", "XNz1", "http://v.example/player.SWF"},
        {"", "XNz1", ""},
        {"sw", "XNz1", "sw"},
        {"https://v.example/embed/5?a=1&b=2", "x", "https://v.example/embed/5?a=1&amp;b=2"},
        // Service data cannot end the attribute or add one.
        {"http://v.example/x\" onload=\"alert(1)<b>", "x", "http://v.example/x&quot; onload=&quot;alert(1)&lt;b&gt;"},
        {"http://v.example/p.swf", "a b onload=x", "http://player.video2.example/embed/a%20b%20onload%3Dx"},
        {"http://v.example/p.swf", "\"><script>", "http://player.video2.example/embed/%22%3E%3Cscript%3E"},
    };
    for (const auto& c : cases) {
        const std::string page = viewer->getPlayableVideoHTMLWithVideoModel(*scroll_viewers_tests::videoOf(c.embed, c.resource));
        EXPECT_EQ(page, "<iframe width=\"624\" height=\"344\" src=\"" + c.src +
                            "\" frameborder=\"0\" allowfullscreen></iframe>")
            << c.embed;
        // These counts hold whatever the data contains: a quote or angle bracket let through would
        // add an attribute or a tag and raise one of them.
        EXPECT_EQ(scroll_viewers_tests::occurrences(page, "<iframe"), 1u) << c.embed;
        EXPECT_EQ(scroll_viewers_tests::occurrences(page, " src="), 1u) << c.embed;
        EXPECT_EQ(scroll_viewers_tests::occurrences(page, "<"), 2u) << c.embed;  // the iframe's two tags
    }
    // Each side loses 16 and its fraction: 100.9 gives 84 and 50.2 gives 34. Rounding to the
    // nearest would make the width 85.
    EXPECT_EQ(ZYRCreateZYRScrollVideoView::playableVideoHTML(*scroll_viewers_tests::videoOf("sw", ""), 100.9, 50.2),
              "<iframe width=\"84\" height=\"34\" src=\"sw\" frameborder=\"0\" allowfullscreen></iframe>");
}

TEST_F(VideoViewer, TheFrameOpensTheSecondSitesPlayerAndClearingEmptiesTheCache) {
    auto web = viewer->videoWebView();
    ASSERT_TRUE(web);
    EXPECT_FALSE(web->isOpaque());
    viewer->setVideoModel(scroll_viewers_tests::videoOf("http://v.example/player.swf", "res1007"));
    viewer->loadVideoInWebView();
    // Not loading is also true before a load has begun, so the frame has to be there as well.
    ASSERT_TRUE(waitFor([&] { return !web->isLoading() && web->frameBoxes().size() == 1; }));
    const std::string src = web->frameBoxes()[0].src;
    // The setting ends in a slash, and the resource id takes the place of the .swf address.
    EXPECT_EQ(src, fakes_->settings().at("ZYRYoukuPlayerHost") + "embed/res1007");
    auto box = web->rectOfLink(src);
    ASSERT_TRUE(box);
    // The box is in the web view's own coordinates, so the point, 10 in from the corner to land
    // inside the frame, is converted before the tap.
    tap(web->convertPointTo({box->origin.x + 10, box->origin.y + 10}, nullptr));
    ASSERT_TRUE(waitFor([&] { return !web->isLoading() && web->pageText().find("res1007") != std::string::npos; }));
    EXPECT_EQ(web->currentAddress(), src);
    // Makes sure there is something to clear; otherwise the zero count below would prove nothing.
    EXPECT_GT(web::URLCache::shared().count(), 0u);

    viewer->clearCacheAndLoadDefaultURL();
    EXPECT_EQ(web::URLCache::shared().count(), 0u);
    // The cache is empty at once, but the blank page is a load of its own and has to be waited
    // for.
    ASSERT_TRUE(waitFor([&] { return !web->isLoading(); }));
    EXPECT_EQ(web->currentAddress(), "about:blank");
    EXPECT_EQ(web->pageText(), "");
}
