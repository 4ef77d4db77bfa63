// The content manager against the academy of the in-process web fakes: the
// list as the fakes serve it, a manual downloaded whole after a stale partial
// and drawn as a cover, a thumbnail.
#include <gtest/gtest.h>

#include <memory>

#include "community/academy/ZYRCollegeContentManager.h"
#include "community/academy/tests/AcademyFakes.h"
#include "fnd/DateFormatter.h"
#include "fnd/Files.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "net/Http.h"
#include "webfakes/WebFakes.h"

namespace college_fakes_tests {

class CollegeWithFakes : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        fakes_ = std::make_unique<webfakes::WebFakes>(webfakes::Options{folder_.path()});
        fnd::UserDefaults::standard().setString(kZYRAcademyConfigURLKey, fakes_->settings().at(kZYRAcademyConfigURLKey));
        fnd::setPreferredLanguagesForTesting({"de-DE"});
    }
    void TearDown() override {
        fakes_.reset();
        AppTest::TearDown();
    }
    void command(const std::string& line) { academy_testing::fakesCommand(*fakes_, line); }
    static bool waitFor(const std::function<bool()>& done) { return academy_testing::waitForMain(done); }
    static void drain() { academy_testing::drainTransfers(); }

    fnd::testing::TempDir folder_;
    std::unique_ptr<webfakes::WebFakes> fakes_;
};

TEST_F(CollegeWithFakes, TheListAManualItsCoverAndAThumbnail) {
    auto manager = ZYRCollegeContentManager::sharedManager();
    manager->refreshContent();
    ASSERT_TRUE(waitFor([&] { return !manager->getVideoList().empty(); }));
    // German and the entries for every language, larger GUIDs first.
    std::vector<int> videos, manuals;
    for (const auto& v : manager->getVideoList()) videos.push_back(v->guid());
    for (const auto& d : manager->getDocumentList()) manuals.push_back(d->guid());
    EXPECT_EQ(videos, (std::vector<int>{105, 104}));
    EXPECT_EQ(manuals, (std::vector<int>{205, 204}));
    EXPECT_GT(ZYRCollegeContentManager::unreadCount(), 0);

    // A stale partial and a server that answers whole: the file is the manual, not an append.
    command("academy whole-file on");
    const auto doc = manager->getDocumentList()[1];
    const std::string name = "204_204.pdf";
    fnd::files::createDirectories(ZYRCollegeContentModel::getCollegePath());
    ASSERT_TRUE(fnd::files::writeAtomically(fnd::files::join(ZYRCollegeContentModel::getCollegePath(), name + ".tmp"),
                                            fnd::ByteView(reinterpret_cast<const std::uint8_t*>("stale"), 5)));
    int result = -1;
    manager->downloadDoc(doc, nullptr, [&](int r) { result = r; });
    ASSERT_TRUE(waitFor([&] { return doc->status() != kZYRCollegeDocDownloading; }));
    drain();
    advance(1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(doc->localFilePath(), name);
    const auto bytes = fnd::files::readAll(doc->localFileFullPath());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->toString().rfind("%PDF-", 0), 0u);
    EXPECT_TRUE(manager->imageFromPDFWithDocument(*doc, kZYRCollegeCoverSize));

    // A locked manual downloads but gives no cover.
    command("academy locked 205");
    const auto locked = manager->getDocumentList()[0];
    manager->downloadDoc(locked, nullptr, nullptr);
    ASSERT_TRUE(waitFor([&] { return locked->status() != kZYRCollegeDocDownloading; }));
    EXPECT_EQ(locked->status(), kZYRCollegeDocDownloaded);
    EXPECT_FALSE(manager->imageFromPDFWithDocument(*locked, kZYRCollegeCoverSize));

    int thumbnail = -1;
    manager->downloadThumbnail(manager->getVideoList()[0], [&](int r, ui::ImagePtr) { thumbnail = r; });
    ASSERT_TRUE(waitFor([&] { return thumbnail != -1; }));
    EXPECT_EQ(thumbnail, 0);
    EXPECT_EQ(manager->getVideoList()[0]->thumbnailImage()->pixelWidth(), 320);
    drain();
    advance(1);
}

}  // namespace college_fakes_tests
