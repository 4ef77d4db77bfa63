// The academy's content manager against a configuration server on loopback:
// the request, the merge rules, the notifications, the list files, manual
// downloads with resume, thumbnails and covers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRUIKit.h"
#include "community/academy/tests/AcademyServerTest.h"
#include "fnd/Files.h"
#include "fnd/KeyedArchive.h"
#include "pdf/testing/PdfWriter.h"
#include "ui/Image.h"
#include "ui/Screen.h"

namespace college_manager_tests {

using academy_testing::AcademyServerTest;
using academy_testing::CollegeNotices;
using academy_testing::EntryJson;
using academy_testing::replyOf;
using net::testing::TestRequest;
using net::testing::TestResponse;

// Neighbouring numbers that pin the unread threshold: kNew is expected to be unread, and kOld, one
// less, is not. They are bare digits, so an entry sends them as JSON numbers unless quoted() wraps
// them.
constexpr const char* kNew = "1421300000000";
constexpr const char* kOld = "1421299999999";

// Nothing is escaped, so the text must not contain quotes or backslashes.
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Keeps the list's order, so one comparison checks both the selection and the sorting. GUIDs come
// out signed: 4294967295 reads as -1.
std::vector<int> guidsOf(const auto& list) {
    std::vector<int> out;
    for (const auto& item : list) out.push_back(item->guid());
    return out;
}

// A missing file and an empty one both give "", so tests that need the difference ask
// fnd::files::exists as well.
std::string fileText(const std::string& path) {
    auto bytes = fnd::files::readAll(path);
    return bytes ? bytes->toString() : std::string();
}

// Makes the parent folder first, so a test can write before any manager has stored something
// there. A failed assertion leaves this helper only; the calling test runs on.
void writeText(const std::string& path, const std::string& text) {
    fnd::files::createDirectories(fnd::files::deletingLastPathComponent(path));
    ASSERT_TRUE(fnd::files::writeAtomically(path, fnd::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
}

std::string collegeFile(const std::string& name) { return fnd::files::join(ZYRCollegeContentModel::getCollegePath(), name); }

// 2 MiB + 3 bytes that differ from place to place (a shifted copy shows).
std::string sampleBody() {
    // 2097155 bytes. The seed is fixed, so every call returns the same bytes and a downloaded file
    // can be compared with a fresh copy.
    std::string body((2u << 20) + 3, '\0');
    std::uint32_t x = 777;
    for (char& c : body) {
        // The 32-bit product wraps on purpose. The low bits of such a generator repeat after short
        // runs, so the byte is taken from bits 23 to 30.
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 23);
    }
    return body;
}

std::string pngOf(int width, int height, ui::Color color) {
    // Scale 1 makes the size in points equal to the size in pixels.
    const auto png = ui::Image::solid(color, ui::Size{double(width), double(height)}, 1)->pngData();
    return std::string(png.begin(), png.end());
}

class CollegeManager : public AcademyServerTest {
protected:
    // A manual of the server's file `name`, as a merge makes it.
    std::shared_ptr<ZYRCollegeDocumentModel> manualOf(const std::string& name, int guid = 7) {
        // Sets just the GUID and the address. downloadDoc fills in the local name, built from
        // both: GUID 7 and guide.pdf give 7_guide.pdf.
        auto doc = std::make_shared<ZYRCollegeDocumentModel>();
        doc->setGuid(guid);
        doc->setDetailUrl(fileURL(name));
        return doc;
    }

    struct Download {
        std::vector<float> progress;
        std::vector<int> results;
    };
    std::shared_ptr<Download> startDownload(ZYRCollegeContentManager& manager, const ZYRCollegeDocumentModelPtr& doc) {
        // Both callbacks share ownership of the record, so one that comes late still has somewhere
        // to write, even when the test has dropped its own pointer.
        auto out = std::make_shared<Download>();
        manager.downloadDoc(doc, [out](float p) { out->progress.push_back(p); },
                            [out](int result) { out->results.push_back(result); });
        return out;
    }
    // Waits for the download's end (status leaves 1).
    void waitForEnd(const ZYRCollegeDocumentModelPtr& doc) {
        // Watches the status and not the completion, because a finished download reports its
        // result one second later on the manual clock. Callers use advance(1) before they read
        // results.
        ASSERT_TRUE(waitFor([&] { return doc->status() != kZYRCollegeDocDownloading; }));
        drain();
    }
};

// ---------------------------------------------------------------- the request and the notifications

TEST_F(CollegeManager, TheListRequestCarriesOnlyTheAppIdAndIsPlainHttp) {
    auto manager = freshManager();
    refresh(*manager);
    const auto requests = server().requests();
    ASSERT_EQ(requests.size(), 1u);
    const TestRequest& r = requests[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/orivane/config");
    EXPECT_EQ(r.target, "/orivane/config?appid=501");
    // Together with the target above, this rules out any further parameter.
    EXPECT_EQ(r.query.size(), 1u);
    EXPECT_EQ(r.param("appid"), "501");
    EXPECT_TRUE(r.body.empty());
    for (const char* header : {"Authorization", "Cookie", "Range"}) EXPECT_EQ(r.header(header), "") << header;
    EXPECT_EQ(manager->refreshCount(), 1);
    // The setting points at the local server, so the built-in address is compared as text and not
    // contacted.
    EXPECT_EQ(std::string(kZYRAcademyDefaultConfigURL), "http://academy.zyr.example:8080/");
}

TEST_F(CollegeManager, NotificationsAre2Then3ThenUnreadAndFailuresPostNothing) {
    auto manager = freshManager();
    // Created after the manager, so it records what the refreshes post and nothing from the
    // manager's start.
    CollegeNotices notices;
    setReply(replyOf({{"1", "-", kNew}}, {{"2", "-", kOld}}));
    refresh(*manager);
    // Video 1 is new and manual 2 is old, so one item becomes unread and the closing 0 is posted
    // once.
    EXPECT_EQ(notices.values(), (std::vector<int>{2, 3, 0}));
    EXPECT_EQ(ZYRCollegeContentManager::unreadCount(), 1);

    // Both members missing: both lists stay and both notices come, nothing unread added.
    notices.clear();
    // With video 1 read, neither kept list holds an unread item, so a 0 after the next refresh
    // would have no cause.
    manager->getVideoList()[0]->setUnread(false);
    // The second level is an object here, which makes the reply valid although it names neither
    // list. Text in that place, as in a case below, makes the whole reply fail.
    setReply(R"({"x":{"y":{"other":[]}}})");
    refresh(*manager);
    EXPECT_EQ(notices.values(), (std::vector<int>{2, 3}));
    EXPECT_EQ(guidsOf(manager->getVideoList()), std::vector<int>{1});

    // A failed request and replies of other shapes: nothing posted, lists kept.
    struct Bad {
        const char* why;
        std::string body;
        int status;
    };
    // One manager goes through all these replies, so the video and the manual from the first
    // refresh must survive each of them. The HTTP 500 carries a well-formed body, which leaves the
    // status as the sole reason to refuse it.
    for (const Bad& bad : std::vector<Bad>{{"HTTP 500", replyOf({}, {}), 500},
                                           {"an array", "[1,2]", 200},
                                           {"an empty object", "{}", 200},
                                           {"a first value that is an array", R"({"x":[{"video":[]}]})", 200},
                                           {"a second level that is text", R"({"x":{"y":"video"}})", 200},
                                           {"not JSON", "video", 200}}) {
        notices.clear();
        setReply(bad.body, bad.status);
        refresh(*manager);
        EXPECT_TRUE(notices.values().empty()) << bad.why;
        EXPECT_EQ(manager->getVideoList().size(), 1u) << bad.why;
        EXPECT_EQ(manager->getDocumentList().size(), 1u) << bad.why;
    }
}

TEST_F(CollegeManager, AReplyOverFourMiBIsRefused) {
    auto manager = freshManager();
    CollegeNotices notices;
    // The padding alone is 4194304 bytes and the JSON around it takes the reply past 4 MiB. The
    // reply is otherwise valid and has a video list, so its size is what stops the notices.
    setReply(R"({"x":{"y":{"video":[],"pad":")" + std::string(4u << 20, 'a') + "\"}}}");
    refresh(*manager);
    EXPECT_TRUE(notices.values().empty());
}

// ---------------------------------------------------------------- the merge

TEST_F(CollegeManager, MergeCases) {
    const std::string thumbA = quoted("http://pictures.example/a.png"), thumbB = quoted("https://pictures.example/b.png");
    const std::string urlA = quoted("http://files.example/a.pdf"), urlB = quoted("http://files.example/b.pdf");
    using Manager = ZYRCollegeContentManager;
    // A case runs on one manager: the first reply, then between if it is set, then the remaining
    // replies, then check. What between changes is thus the state that the second merge meets.
    struct Case {
        const char* name;
        std::string language;
        std::vector<std::string> replies;  // sent one after the other
        std::function<void(Manager&)> between;  // after the first reply
        std::function<void(Manager&)> check;
    };
    // The index is a place in the sorted list, larger GUIDs first, so 0 is the largest GUID and
    // not the first entry sent.
    auto video = [](Manager& m, int i) { return m.getVideoList().at(std::size_t(i)); };
    auto doc = [](Manager& m, int i) { return m.getDocumentList().at(std::size_t(i)); };
    const std::vector<Case> cases{
        {"the language ignores case; entries without one count for every language", "zh",
         {replyOf({{"1", "ZH"}, {"2", "en"}, {"3", "-"}, {"4", ""}, {"5", "de"}},
                  {{"1", "zh"}, {"2", "en"}, {"3", "-"}})},
         nullptr,
         [](Manager& m) {
             // Video 1 matches although it says "ZH". Video 4 sends an empty language and video 3
             // sends none, and both are taken for zh.
             EXPECT_EQ(guidsOf(m.getVideoList()), (std::vector<int>{4, 3, 1}));
             EXPECT_EQ(guidsOf(m.getDocumentList()), (std::vector<int>{3, 1}));
         }},
        {"a language with nothing of its own falls back to en", "fr",
         {replyOf({{"1", "en"}, {"2", "de"}, {"3", "EN"}}, {{"1", "de"}})},
         nullptr,
         [](Manager& m) {
             // The fallback is decided for each list by itself: the videos find two English
             // entries, while the manuals offer only German and stay empty.
             EXPECT_EQ(guidsOf(m.getVideoList()), (std::vector<int>{3, 1}));
             EXPECT_TRUE(m.getDocumentList().empty());
         }},
        {"a language-free entry keeps the fallback away", "fr",
         {replyOf({{"1", "en"}, {"3", "-"}}, {})},
         nullptr,
         [](Manager& m) { EXPECT_EQ(guidsOf(m.getVideoList()), std::vector<int>{3}); }},
        {"the unread threshold, its numbers as numbers and strings, and a negative time", "en",
         {replyOf({{"1", "-", kOld}, {"2", "-", kNew}, {"3", "-", quoted(kNew)}, {"4", "-", "-5"}, {"5", "-", quoted("-5")}},
                  {{"1", "-", kOld}, {"2", "-", kNew}, {"3", "-", quoted(kOld)}, {"4", "-", "-5"}, {"5", "-", quoted("-5")}})},
         nullptr,
         [&](Manager& m) {
             // Videos compare signed: -5 is old; manuals unsigned: -5 is new.
             const std::vector<bool> videos{false, true, true, false, false}, manuals{false, true, false, true, true};
             // GUID i + 1 sits at index 4 - i, because the list runs from 5 down to 1.
             for (int i = 0; i < 5; ++i) {
                 EXPECT_EQ(video(m, 4 - i)->unread(), videos[std::size_t(i)]) << "video " << i + 1;
                 EXPECT_EQ(doc(m, 4 - i)->unread(), manuals[std::size_t(i)]) << "manual " << i + 1;
             }
             // Index 0 is GUID 5. Its -5 is stored as the unsigned 18446744073709551611, which is
             // why the signed comparison calls it old and the unsigned one new.
             EXPECT_EQ(video(m, 0)->createTime(), static_cast<std::uint64_t>(-5));
             EXPECT_EQ(video(m, 3)->createTime(), 1421300000000u);
             // Two videos and three manuals, following the tables above.
             EXPECT_EQ(Manager::unreadCount(), 2 + 3);
         }},
        {"GUIDs sort as unsigned 32-bit numbers, larger first", "en",
         {replyOf({{"5"}, {"4294967295"}, {quoted("7")}, {"2147483648"}}, {{"-1"}, {"3"}})},
         nullptr,
         [](Manager& m) {
             // 4294967295 and 2147483648 read back as -1 and INT32_MIN. A signed sort would put
             // them last; the unsigned one puts them first. The quoted "7" is accepted like a
             // number.
             EXPECT_EQ(guidsOf(m.getVideoList()), (std::vector<int>{-1, INT32_MIN, 7, 5}));
             // -1 has the same 32 bits as 4294967295 and so comes before 3.
             EXPECT_EQ(guidsOf(m.getDocumentList()), (std::vector<int>{-1, 3}));
         }},
        {"a known item keeps its unread mark and picture; a video's changed thumbnails drop it", "en",
         {replyOf({{"1", "-", kNew, "\"one\"", thumbA, urlA}, {"2", "-", kNew, "\"two\"", thumbA, urlA}},
                  {{"1", "-", kNew, "\"m\"", thumbA, urlA}}),
          replyOf({{"1", "-", kNew, "\"one again\"", thumbA, urlB}, {"2", "-", kNew, "\"two\"", thumbB, urlA},
                   {"3", "-", kNew}},
                  {{"1", "-", kNew, "\"m\"", thumbB, urlA}})},
         [](Manager& m) {
             // Read marks and pictures are not part of a reply, so finding them after the second
             // merge proves that they were carried over from the known items.
             for (const auto& v : m.getVideoList()) {
                 v->setUnread(false);
                 v->setThumbnailImage(ui::Image::solid(ui::Color(1, 0, 0), {4, 4}));
             }
             m.getDocumentList()[0]->setUnread(false);
             m.getDocumentList()[0]->setThumbnailImage(ui::Image::solid(ui::Color(1, 0, 0), {4, 4}));
         },
         [&](Manager& m) {
             // Indices 0, 1 and 2 are GUIDs 3, 2 and 1 in the checks below.
             ASSERT_EQ(guidsOf(m.getVideoList()), (std::vector<int>{3, 2, 1}));
             EXPECT_TRUE(video(m, 0)->unread());  // new
             EXPECT_FALSE(video(m, 1)->unread());
             EXPECT_FALSE(video(m, 2)->unread());
             EXPECT_FALSE(video(m, 1)->thumbnailImage());  // its "thumbnails" changed
             EXPECT_TRUE(video(m, 2)->thumbnailImage());   // only its "url" changed
             // A kept item still takes its text and addresses from the new reply; what it holds on
             // to is the read mark and, with unchanged thumbnails, the picture.
             EXPECT_EQ(video(m, 2)->localizedDesc(), "one again");
             EXPECT_EQ(video(m, 2)->detailUrl(), "http://files.example/b.pdf");
             EXPECT_EQ(video(m, 1)->thumbnailUrl(), "https://pictures.example/b.png");
             EXPECT_FALSE(doc(m, 0)->unread());
             EXPECT_TRUE(doc(m, 0)->thumbnailImage());  // a manual's cover stays
         }},
        {"a downloaded manual keeps its file while its url stays; a changed url lets it go", "en",
         {replyOf({}, {{"1", "-", kNew, "\"a\"", "", urlA}, {"2", "-", kNew, "\"b\"", "", urlA}, {"3", "-", kNew, "\"c\"", "", urlA}}),
          replyOf({}, {{"1", "-", kNew, "\"a\"", "", urlA}, {"2", "-", kNew, "\"b\"", "", urlB}, {"3", "-", kNew, "\"c\"", "", urlA}})},
         [](Manager& m) {
             for (const auto& d : m.getDocumentList()) {
                 const std::string name = std::to_string(d->guid()) + "_a.pdf";
                 d->setLocalFilePath(name);
                 d->setStatus(kZYRCollegeDocDownloaded);
                 // Manual 3 is marked as downloaded but gets no file, so the next merge has to
                 // look at the disk to notice.
                 if (d->guid() != 3) writeText(collegeFile(name), "%PDF");
             }
         },
         [&](Manager& m) {
             ASSERT_EQ(guidsOf(m.getDocumentList()), (std::vector<int>{3, 2, 1}));
             // Manual 1 has the same url and its file is there, so both status and path stay.
             EXPECT_EQ(doc(m, 2)->status(), kZYRCollegeDocDownloaded);
             EXPECT_EQ(doc(m, 2)->localFilePath(), "1_a.pdf");
             EXPECT_EQ(doc(m, 1)->localFilePath(), "");  // url changed: the path goes, the status stays
             EXPECT_EQ(doc(m, 1)->status(), kZYRCollegeDocDownloaded);
             // Manual 3 has the same url but no file: the status goes back while the path remains.
             EXPECT_EQ(doc(m, 0)->status(), kZYRCollegeDocNotDownloaded);  // its file is gone
             EXPECT_EQ(doc(m, 0)->localFilePath(), "3_a.pdf");
         }},
        {"only http and https addresses are taken; others leave the entry out", "en",
         {replyOf({{"1", "-", "", "\"a\"", quoted("ftp://x.example/a.png")},
                   {"2", "-", "", "\"b\"", "", quoted("javascript:alert(1)")},
                   {"3", "-", "", "\"c\"", "", "42"},
                   {"4", "-", "", "\"d\"", quoted("HTTPS://x.example/d.png"), quoted("http://x.example/d")},
                   {"5", "-", "", "\"e\"", "null", quoted("")},
                   {"6", "-", "", "\"f\"", quoted("file:///etc/passwd")}},
                  {{"1", "-", "", "\"m\"", "", quoted("file:///etc/passwd")}, {"2", "-", "", "\"n\"", "", quoted("http:///x")}})},
         nullptr,
         [](Manager& m) {
             // Video 5 stays because null and "" count as having no address, and video 4 because
             // the scheme may be in capitals. One refused address drops the whole entry, even when
             // the other field is empty. The manuals go for a file scheme and for an http address
             // without a host.
             EXPECT_EQ(guidsOf(m.getVideoList()), (std::vector<int>{5, 4}));
             EXPECT_EQ(m.getVideoList()[0]->detailUrl(), "");
             // The address is stored as it was sent, capitals included.
             EXPECT_EQ(m.getVideoList()[1]->thumbnailUrl(), "HTTPS://x.example/d.png");
             EXPECT_TRUE(m.getDocumentList().empty());
         }},
        {"entries that are not objects are skipped", "en",
         {R"({"a":{"b":{"video":[1,"x",null,[],{"GUID":9}],"document":"none"}}})"},
         nullptr,
         [](Manager& m) {
             // The one object in the array has no language and therefore counts for en. Text in
             // place of the manuals' array is treated as an empty list.
             EXPECT_EQ(guidsOf(m.getVideoList()), std::vector<int>{9});
             EXPECT_TRUE(m.getDocumentList().empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager for each case, with the phone language that the case needs.
        auto manager = freshManager(c.language);
        for (std::size_t i = 0; i < c.replies.size(); ++i) {
            setReply(c.replies[i]);
            refresh(*manager);
            // Runs after the first reply has landed, when there are items to change.
            if (i == 0 && c.between) c.between(*manager);
        }
        c.check(*manager);
    }
}

TEST_F(CollegeManager, ThePhoneLanguageIsCutAtItsDash) {
    // Each call drops the earlier manager, so the language is read anew each time.
    EXPECT_EQ(freshManager("zh-Hans")->currentCountryCode(), "zh");
    EXPECT_EQ(freshManager("en-US")->currentCountryCode(), "en");
    EXPECT_EQ(freshManager("de")->currentCountryCode(), "de");
}

// ---------------------------------------------------------------- the list files

TEST_F(CollegeManager, ListFilesRoundTripWithTheirKeysAndCovers) {
    auto manager = freshManager();
    // A real PDF, because the load further down has to draw a cover from it.
    const std::string manual = pdf::testing::pdfBytes(pdf::testing::a4Pages("Manual"));
    setReply(replyOf({{"11", "-", kNew, "\"Video eleven\"", quoted("http://p.example/11.png"), quoted("http://v.example/11")},
                      {"12", "-", kOld, "\"Video twelve\""}},
                     {{"21", "-", kNew, "\"Manual\"", "", quoted("http://m.example/x/manual.pdf")},
                      {"22", "-", kNew, "\"Lost\"", "", quoted("http://m.example/lost.pdf")}}));
    refresh(*manager);
    ASSERT_EQ(manager->getVideoList().size(), 2u);
    ASSERT_EQ(manager->getDocumentList().size(), 2u);
    // Index 1 is the smaller GUID in both lists: video 11 here and manual 21 below, with 12 and 22
    // at index 0.
    manager->getVideoList()[1]->setThumbnailImage(ui::Image::solid(ui::Color(0, 1, 0), {8, 6}));
    writeText(collegeFile("21_manual.pdf"), manual);
    manager->getDocumentList()[1]->setLocalFilePath("21_manual.pdf");
    manager->getDocumentList()[1]->setStatus(kZYRCollegeDocDownloaded);
    // Saved as downloaded although the file does not exist, to see that loading corrects the
    // status.
    manager->getDocumentList()[0]->setLocalFilePath("22_lost.pdf");  // no file
    manager->getDocumentList()[0]->setStatus(kZYRCollegeDocDownloaded);
    // Has to follow the changes above, since the files are read back directly afterwards.
    manager->saveToDisk();

    // The keys as written.
    const auto videos = fnd::archive::readFile(collegeFile(kZYRCollegeVideosFileName));
    ASSERT_TRUE(videos);
    const fnd::Value& first = (*videos)["root"][std::size_t(1)];
    // These key names are the format on disk. Renaming one would make the loader miss that value
    // in lists saved earlier.
    EXPECT_EQ(first["guid"].toInt(), 11);
    EXPECT_EQ(first["createtime"].toUInt(), 1421300000000u);
    EXPECT_EQ(first["thumnailurl"].toString(), "http://p.example/11.png");
    EXPECT_EQ(first["detailurl"].toString(), "http://v.example/11");
    EXPECT_EQ(first["localizeddesc"].toString(), "Video eleven");
    EXPECT_TRUE(first["unread"].toBool());
    // The picture is stored as PNG bytes; rfind with position 0 tests the beginning of the data
    // only.
    EXPECT_EQ(first["thumbnailimage"].data().toString().rfind("\x89PNG", 0), 0u);
    EXPECT_FALSE(first.dictionary().contains("localfilepath"));
    // Video 12 has no picture, and its record leaves the key out instead of storing an empty
    // value.
    EXPECT_FALSE((*videos)["root"][std::size_t(0)].dictionary().contains("thumbnailimage"));
    const auto documents = fnd::archive::readFile(collegeFile(kZYRCollegeDocumentsFileName));
    ASSERT_TRUE(documents);
    EXPECT_EQ((*documents)["root"][std::size_t(1)]["localfilepath"].toString(), "21_manual.pdf");

    // No refresh follows, so what this manager holds comes from the files just written.
    auto loaded = freshManager();
    ASSERT_EQ(guidsOf(loaded->getVideoList()), (std::vector<int>{12, 11}));
    ASSERT_EQ(guidsOf(loaded->getDocumentList()), (std::vector<int>{22, 21}));
    const auto& v = loaded->getVideoList()[1];
    EXPECT_EQ(v->localizedDesc(), "Video eleven");
    EXPECT_EQ(v->thumbnailUrl(), "http://p.example/11.png");
    EXPECT_EQ(v->detailUrl(), "http://v.example/11");
    EXPECT_EQ(v->createTime(), 1421300000000u);
    EXPECT_TRUE(v->unread());
    ASSERT_TRUE(v->thumbnailImage());
    EXPECT_EQ(v->thumbnailImage()->pixelWidth(), 8);
    EXPECT_EQ(v->thumbnailImage()->pixel(3, 3), ui::Color(0, 1, 0));
    EXPECT_FALSE(loaded->getVideoList()[0]->unread());
    EXPECT_FALSE(loaded->getVideoList()[0]->thumbnailImage());
    const auto& kept = loaded->getDocumentList()[1];
    EXPECT_EQ(kept->status(), kZYRCollegeDocDownloaded);
    EXPECT_TRUE(kept->thumbnailImage()) << "a cover is drawn for a downloaded manual without one";
    // Manual 22 was saved as downloaded, but its file is not there.
    EXPECT_EQ(loaded->getDocumentList()[0]->status(), kZYRCollegeDocNotDownloaded);
    EXPECT_FALSE(loaded->getDocumentList()[0]->thumbnailImage());
    // Video 11 and manuals 21 and 22 carry kNew; video 12 carries kOld and is not counted.
    EXPECT_EQ(ZYRCollegeContentManager::unreadCount(), 3);
}

TEST_F(CollegeManager, AListFileWithAForeignElementIsIgnored) {
    ZYRCollegeDocumentModel manual;
    manual.setGuid(3);
    ZYRCollegeContentModel video;
    video.setGuid(4);
    // A valid video record in which just the class name is changed, so nothing else can be the
    // reason for refusing it.
    fnd::Dictionary other = video.encodeWithCoder();
    other.set("$class", "NSString");
    struct Files {
        const char* why;
        fnd::Array documents, videos;
        std::size_t documentCount, videoCount;
    };
    // One wrong element empties its whole list: a manual followed by a video gives 0 manuals, not
    // 1. The rule is looser for videos, where a manual's record is accepted and the count is 2.
    for (const Files& f : std::vector<Files>{
             {"our own", {manual.encodeWithCoder()}, {video.encodeWithCoder()}, 1, 1},
             {"a video among the manuals", {manual.encodeWithCoder(), video.encodeWithCoder()}, {}, 0, 0},
             {"a manual among the videos is a content record too", {}, {video.encodeWithCoder(), manual.encodeWithCoder()}, 0, 2},
             {"another class", {}, {video.encodeWithCoder(), other}, 0, 0},
             {"a record without its GUID", {}, {fnd::Dictionary{{"$class", "ZYRCollegeContentModel"}}}, 0, 0},
         }) {
        SCOPED_TRACE(f.why);
        fnd::files::createDirectories(ZYRCollegeContentModel::getCollegePath());
        // Both files are written in each round, so neither list can come from the case before.
        ASSERT_TRUE(fnd::archive::writeFile(collegeFile(kZYRCollegeDocumentsFileName), {{"root", f.documents}}));
        ASSERT_TRUE(fnd::archive::writeFile(collegeFile(kZYRCollegeVideosFileName), {{"root", f.videos}}));
        // Loading happens as the manager is made, so the files have to be in place first.
        auto manager = freshManager();
        EXPECT_EQ(manager->getDocumentList().size(), f.documentCount);
        EXPECT_EQ(manager->getVideoList().size(), f.videoCount);
    }
    // A file that cannot be read as an archive gives an empty list and no failure.
    writeText(collegeFile(kZYRCollegeVideosFileName), "not an archive");
    EXPECT_TRUE(freshManager()->getVideoList().empty());
}

// ---------------------------------------------------------------- manual downloads

TEST_F(CollegeManager, AResumedDownloadAsksForTheRestReportsProgressAndEndsOneSecondLater) {
    const std::string body = sampleBody();
    setFile("guide.pdf", body);
    auto manager = freshManager();
    auto doc = manualOf("guide.pdf");
    // 2097155 / 4 rounds down to 524288 bytes.
    const std::size_t s = body.size() / 4;
    // The partial has the final name plus ".tmp" and holds the true beginning of the file, so
    // resuming can give the exact body.
    writeText(collegeFile("7_guide.pdf.tmp"), body.substr(0, s));

    auto download = startDownload(*manager, doc);
    // Checked before any waiting: status, name and session are set by the time downloadDoc
    // returns.
    EXPECT_EQ(doc->status(), kZYRCollegeDocDownloading);
    EXPECT_EQ(doc->localFilePath(), "7_guide.pdf");
    EXPECT_TRUE(doc->downloadSession());
    waitForEnd(doc);
    EXPECT_EQ(doc->status(), kZYRCollegeDocDownloaded);
    EXPECT_FALSE(doc->downloadSession());
    const auto requests = server().requests();
    ASSERT_EQ(requests.size(), 1u);
    // The range starts at the first missing byte, "bytes=524288-", and is left open at the end.
    EXPECT_EQ(requests[0].header("Range"), "bytes=" + std::to_string(s) + "-");
    EXPECT_EQ(fileText(collegeFile("7_guide.pdf")), body);
    EXPECT_FALSE(fnd::files::exists(collegeFile("7_guide.pdf.tmp")));

    // (received + S) / (E + S): from S / size up to 1, rising.
    ASSERT_GE(download->progress.size(), 2u);
    // The bytes already on disk count from the start, so the first report is about 0.25 and not
    // near 0. The small margin allows for float rounding.
    EXPECT_GE(download->progress.front(), float(s) / float(body.size()) - 1e-6f);
    EXPECT_LT(download->progress.front(), 1.0f);
    EXPECT_TRUE(std::is_sorted(download->progress.begin(), download->progress.end()));
    EXPECT_FLOAT_EQ(download->progress.back(), 1.0f);

    // The completion comes a second later, on the main queue.
    EXPECT_TRUE(download->results.empty());
    // Stopping at 0.999 and then adding 0.001 pins the delay to one second from both sides.
    advance(0.999);
    EXPECT_TRUE(download->results.empty());
    advance(0.001);
    EXPECT_EQ(download->results, std::vector<int>{0});

    // Downloaded: a second request is not started.
    auto again = startDownload(*manager, doc);
    // 1 means that nothing was started. It arrives without moving the clock, unlike the result of
    // a finished download.
    EXPECT_EQ(again->results, std::vector<int>{1});
}

TEST_F(CollegeManager, ACancelledDownloadReportsOneAndResumesFromItsPartial) {
    const std::string body = sampleBody();
    setFile("guide.pdf", body);
    // The server sends 1048577 bytes and then holds back the rest, so the download cannot finish
    // before it is cancelled.
    setStallAfter(body.size() / 2);
    auto manager = freshManager();
    auto doc = manualOf("guide.pdf");
    auto download = startDownload(*manager, doc);
    const std::string partial = collegeFile("7_guide.pdf.tmp");
    // Watches the file instead of the progress, because the bytes on disk decide where the next
    // attempt resumes.
    ASSERT_TRUE(waitFor([&] { return fnd::files::size(partial).value_or(0) == body.size() / 2; }));
    manager->cancelDownloadDoc(doc);
    EXPECT_EQ(doc->status(), kZYRCollegeDocNotDownloaded);
    // The status changes at once, but the result takes a few turns of the main queue. The clock is
    // not advanced, so a cancel is reported without the one-second delay.
    ASSERT_TRUE(waitFor([&] { return !download->results.empty(); }));
    EXPECT_EQ(download->results, std::vector<int>{1});
    // The partial must keep its full length, or the resumed request below would ask for a
    // different range.
    EXPECT_EQ(fnd::files::size(partial), body.size() / 2);
    EXPECT_EQ(manager->downloadOperationCount(), 0u);

    // The stall stays in force until it is cleared and would hold up the second attempt too.
    setStallAfter(std::nullopt);
    auto resumed = startDownload(*manager, doc);
    waitForEnd(doc);
    advance(1);
    EXPECT_EQ(resumed->results, std::vector<int>{0});
    // The last request is the resumed one; it continues at byte 1048577, where the partial ends.
    EXPECT_EQ(server().requests().back().header("Range"), "bytes=" + std::to_string(body.size() / 2) + "-");
    EXPECT_EQ(fileText(collegeFile("7_guide.pdf")), body);
}

TEST_F(CollegeManager, CancelAllStopsEveryDownloadAndDropsTheQueue) {
    const std::string body = sampleBody();
    setFile("a.pdf", body);
    setFile("b.pdf", body);
    // Both bodies are far longer than 1000 bytes, so neither download can end by itself.
    setStallAfter(1000);
    auto manager = freshManager();
    auto a = manualOf("a.pdf", 1), b = manualOf("b.pdf", 2);
    auto first = startDownload(*manager, a), second = startDownload(*manager, b);
    EXPECT_EQ(manager->downloadOperationCount(), 2u);
    // Waits until both requests have reached the server, so that the cancel meets running
    // transfers and not ones that are still queued.
    ASSERT_TRUE(server().waitForRequests(2));
    manager->cancelAllDownload();
    // The count drops to 0 before the results come in, so it does not wait for the transfers to
    // wind down.
    EXPECT_EQ(manager->downloadOperationCount(), 0u);
    ASSERT_TRUE(waitFor([&] { return !first->results.empty() && !second->results.empty(); }));
    EXPECT_EQ(first->results, std::vector<int>{1});
    EXPECT_EQ(second->results, std::vector<int>{1});
    EXPECT_EQ(a->status(), kZYRCollegeDocNotDownloaded);
    EXPECT_EQ(b->status(), kZYRCollegeDocNotDownloaded);
}

TEST_F(CollegeManager, DownloadEndings) {
    const std::string body = sampleBody();
    setFile("guide.pdf", body);
    struct Case {
        const char* name;
        std::string partial;               // written first ("" none)
        std::string oldFinal;              // a file at the final path ("" none)
        bool wholeFile = false;            // the server ignores Range
        std::string file = "guide.pdf";    // what is asked for
        // Defaults to the manager's own limit; the last case lowers it to 1048576 bytes, about
        // half of the 2097155 that the server sends.
        std::uint64_t cap = ZYRCollegeContentManager::kMaxDocumentBytes;
        int result;
        bool partialAfter;                 // the partial file is there afterwards
    };
    const std::vector<Case> cases{
        {"a 200 to a resumed request replaces the stale prefix", std::string(5000, 'x'), "", true, "guide.pdf",
         ZYRCollegeContentManager::kMaxDocumentBytes, 0, false},
        {"a file of that name already there is replaced", "", "an older manual", false, "guide.pdf",
         ZYRCollegeContentManager::kMaxDocumentBytes, 0, false},
        {"a partial of 0 bytes is overwritten", std::string(), "", false, "guide.pdf",
         ZYRCollegeContentManager::kMaxDocumentBytes, 0, false},
        {"404 fails with 2 and keeps the partial", "abc", "", false, "missing.pdf",
         ZYRCollegeContentManager::kMaxDocumentBytes, 2, true},
        {"past the cap it fails with 2 and the partial goes", "", "", false, "guide.pdf", 1u << 20, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto manager = freshManager();
        manager->setMaxDocumentBytes(c.cap);
        // Clears partials and final files left by the last case. writeText makes the folder again
        // where a case needs one.
        fnd::files::remove(ZYRCollegeContentModel::getCollegePath());
        setWholeFile(c.wholeFile);
        auto doc = manualOf(c.file);
        const std::string name = "7_" + c.file;
        // An empty partial normally means that no file is written. The case with a 0-byte file is
        // recognised by its name, so the two texts must change together.
        if (!c.partial.empty() || c.name == std::string("a partial of 0 bytes is overwritten"))
            writeText(collegeFile(name + ".tmp"), c.partial);
        if (!c.oldFinal.empty()) writeText(collegeFile(name), c.oldFinal);
        // The server and its request list last through all cases, so the new request is counted
        // from here.
        const std::size_t before = server().requestCount();
        auto download = startDownload(*manager, doc);
        waitForEnd(doc);
        // A success reports after one second, so the clock must move before results are read; the
        // failing cases go the same way.
        advance(1);
        EXPECT_EQ(download->results, std::vector<int>{c.result});
        // Shows what a later attempt could resume from: a 404 leaves "abc" in place, while going
        // past the cap removes the partial.
        EXPECT_EQ(fnd::files::exists(collegeFile(name + ".tmp")), c.partialAfter);
        if (c.result == 0) {
            EXPECT_EQ(doc->status(), kZYRCollegeDocDownloaded);
            EXPECT_EQ(fileText(collegeFile(name)), body);
        } else {
            EXPECT_EQ(doc->status(), kZYRCollegeDocNotDownloaded);
            // A failed download must leave nothing under the final name, where it would look like
            // a complete manual.
            EXPECT_FALSE(fnd::files::exists(collegeFile(name)));
        }
        const auto requests = server().requests();
        ASSERT_EQ(requests.size(), before + 1);
        // Range is sent exactly when the partial has bytes. The 0-byte partial asks for the whole
        // file, as if there were none.
        EXPECT_EQ(requests.back().header("Range").empty(), c.partial.empty());
    }
}

TEST_F(CollegeManager, ADownloadThatCannotStartReportsOneAtOnce) {
    auto manager = freshManager();
    auto noUrl = std::make_shared<ZYRCollegeDocumentModel>();
    auto downloaded = manualOf("guide.pdf");
    downloaded->setStatus(kZYRCollegeDocDownloaded);
    // Three reasons not to start: no manual at all, a manual without an address, and one that is
    // already downloaded.
    for (const auto& doc : {ZYRCollegeDocumentModelPtr(), noUrl, downloaded}) {
        auto download = startDownload(*manager, doc);
        // Read straight after the call, with no pumping and no clock step, so the callback has run
        // before downloadDoc returns.
        EXPECT_EQ(download->results, std::vector<int>{1});
    }
    EXPECT_EQ(server().requestCount(), 0u);
}

// ---------------------------------------------------------------- thumbnails

TEST_F(CollegeManager, ThumbnailsFinishFailOrDoNotStart) {
    const std::string png = pngOf(12, 9, ui::Color(0, 0, 1));
    // The picture is captured by value because the handler stays with the server until TearDown,
    // after this function's locals are gone.
    server().get("/pictures/ok.png", [png](const TestRequest&) {
        return TestResponse{200, "image/png", png, {}, false, std::nullopt, std::nullopt};
    });
    auto manager = freshManager();
    struct Case {
        const char* name;
        std::string url;
        int result;
        bool image;
    };
    // The results are 0 for a picture, 2 for a failed request and 1 when there is nothing to ask
    // for.
    for (const Case& c : std::vector<Case>{{"a picture", server().url("pictures/ok.png"), 0, true},
                                           {"404", server().url("pictures/missing.png"), 2, false},
                                           {"no address", "", 1, false}}) {
        SCOPED_TRACE(c.name);
        auto item = std::make_shared<ZYRCollegeContentModel>();
        item->setThumbnailUrl(c.url);
        std::vector<int> results;
        ui::ImagePtr got;
        // The callback refers to locals of this round, so the round must not end before it has
        // run; the wait below sees to that.
        manager->downloadThumbnail(item, [&](int result, ui::ImagePtr image) {
            results.push_back(result);
            got = image;
        });
        ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
        // Draining before the comparison lets a second callback show up, as the list must hold
        // exactly one result.
        drain();
        EXPECT_EQ(results, std::vector<int>{c.result});
        EXPECT_EQ(bool(got), c.image);
        EXPECT_EQ(bool(item->thumbnailImage()), c.image);
        if (c.image) {
            EXPECT_EQ(item->thumbnailImage()->pixel(5, 5), ui::Color(0, 0, 1));
        }
    }
}

// ---------------------------------------------------------------- covers

TEST_F(CollegeManager, CoversFillOnAPadAndFitElsewhere) {
    auto manager = freshManager();
    // A wide page: red above, blue below.
    pdf::testing::Page page;
    page.title = "";
    // Twice as wide as high, while the cover is higher than wide, so filling and fitting give
    // clearly different pictures.
    page.cropBox = ui::Rect{{0, 0}, {400, 200}};
    page.top = ui::Color(1, 0, 0);
    page.bottom = ui::Color(0, 0, 1);
    writeText(collegeFile("5_wide.pdf"), pdf::testing::pdfBytes({page}));
    ZYRCollegeDocumentModel doc;
    doc.setLocalFilePath("5_wide.pdf");
    // To fill, the page is scaled by 165 / 200 = 0.825 to a width of 330 and cut to 116. To fit,
    // it is scaled by 116 / 400 = 0.29 to a height of 58, which covers y from 53.5 to 111.5 when
    // centred.
    const ui::Size size{116, 165};
    // Allows 0.05 on each channel, alpha included, for rounding while drawing.
    auto near = [](ui::Color a, ui::Color b) {
        return std::abs(a.r - b.r) < 0.05 && std::abs(a.g - b.g) < 0.05 && std::abs(a.b - b.b) < 0.05 &&
               std::abs(a.a - b.a) < 0.05;
    };
    const ui::Color red(1, 0, 0), blue(0, 0, 1), clear(0, 0, 0, 0);
    struct Case {
        ui::ScreenType type;
        bool fills;
    };
    for (const Case& c : {Case{ui::ScreenType::IPad, true}, Case{ui::ScreenType::IPhone6, false}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        ui::Screen::main().configure(c.type);
        // The caches may still answer for the previous screen type, so they are cleared after the
        // change and before the cover is drawn.
        UIDeviceZYRUIKit::resetCaches();
        const double scale = ui::Screen::main().scale();
        auto cover = manager->imageFromPDFWithDocument(doc, size);
        ASSERT_TRUE(cover);
        // The size is given in points, and the image must have that many points times the screen's
        // scale in pixels.
        EXPECT_EQ(cover->pixelWidth(), int(116 * scale));
        EXPECT_EQ(cover->pixelHeight(), int(165 * scale));
        EXPECT_DOUBLE_EQ(cover->scale(), scale);
        // Takes points and converts them, so the same places are sampled at any scale.
        const auto at = [&](double x, double y) { return cover->pixel(int(x * scale), int(y * scale)); };
        // Filled: the page's height covers the image; fitted: its width does, centred, clear above and below.
        EXPECT_TRUE(near(at(58, 10), c.fills ? red : clear));
        EXPECT_TRUE(near(at(58, 155), c.fills ? blue : clear));
        // 72.5 and 92.5 lie within the 58-point band of the fitted page, either side of the line
        // where red meets blue, so both modes agree here.
        EXPECT_TRUE(near(at(58, 82.5 - 10), red));
        EXPECT_TRUE(near(at(58, 82.5 + 10), blue));
        // Close to the left edge: the page spans the full width in both modes.
        EXPECT_TRUE(near(at(2, 82.5 - 10), red));
    }
    // Sets the phone screen for the checks below, whichever type the loop ended with.
    ui::Screen::main().configure(ui::ScreenType::IPhone6);
    UIDeviceZYRUIKit::resetCaches();

    // None for a zero size, a missing, broken or locked file, no page or an empty crop box.
    EXPECT_FALSE(manager->imageFromPDFWithDocument(doc, {0, 165}));
    EXPECT_FALSE(manager->imageFromPDFWithDocument(doc, {116, 0}));
    writeText(collegeFile("6_broken.pdf"), "%PDF-1.4 not really");
    writeText(collegeFile("7_none.pdf"), pdf::testing::pdfBytes({}));
    pdf::testing::Page empty;
    // A box of 300 by 0 has no area to scale into the cover.
    empty.cropBox = ui::Rect{{0, 0}, {300, 0}};
    writeText(collegeFile("8_empty.pdf"), pdf::testing::pdfBytes({empty}));
    writeText(collegeFile("9_locked.pdf"), fileText(pdf::testing::lockedFixturePath()));
    // "" is a manual that has no local file name, and 4_missing.pdf names a file that is not
    // written here.
    for (const char* name : {"", "4_missing.pdf", "6_broken.pdf", "7_none.pdf", "8_empty.pdf", "9_locked.pdf"}) {
        ZYRCollegeDocumentModel other;
        other.setLocalFilePath(name);
        EXPECT_FALSE(manager->imageFromPDFWithDocument(other, size)) << name;
    }
}

}  // namespace college_manager_tests
