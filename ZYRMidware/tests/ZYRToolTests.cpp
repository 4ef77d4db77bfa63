/*
 * Checks small helpers that the rest of the program leans on: appending to named files, choosing a
 * language group, bounds-checked indexing, a shared box for a value and substring search. The file
 * and language tests run inside a test application because they depend on its documents folder and
 * singletons. The others need no such state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZYRMidware/ZYRTool/ZYRArraySafeIndex.h"
#include "ZYRMidware/ZYRTool/ZYRFileManager.h"
#include "ZYRMidware/ZYRTool/ZYRLocaleTool.h"
#include "ZYRMidware/ZYRTool/ZYRPointer.h"
#include "ZYRMidware/ZYRTool/ZYRStringContains.h"
#include "fnd/Container.h"
#include "fnd/DateFormatter.h"
#include "fnd/Files.h"
#include "fnd/Singleton.h"
#include "fnd/testing/Testing.h"

namespace {

class ZYRToolTest : public fnd::testing::AppTest {
protected:
    std::string documentText(const std::string& name) {
        auto bytes = fnd::files::readAll(fnd::files::join(fnd::container::documentsPath(), name));
        return bytes ? bytes->toString() : std::string("<missing>");
    }
    static void save(const std::string& text, const std::string& name) {
        ZYRFileManager::instance()->saveData(text.data(), static_cast<std::int32_t>(text.size()), name);
    }
};

TEST_F(ZYRToolTest, FileWriterAppendsAndKeepsFilesItSwitchesBackTo) {
    // Left from an earlier run: emptied when this run first opens it.
    ASSERT_TRUE(fnd::files::writeAtomically(fnd::files::join(fnd::container::documentsPath(), "a.txt"),
                                            fnd::Data::fromString("old run")));
    // The first save of the run empties the old file; the second finds it already opened and
    // appends.
    save("a1", "a.txt");
    save("a2", "a.txt");
    EXPECT_EQ(documentText("a.txt"), "a1a2");  // on disk when the call returns
    save("b1", "b.txt");
    save("b2", "b.txt");
    EXPECT_EQ(documentText("b.txt"), "b1b2");
    // Returning to a file must not empty it again, so the manager has to remember every file
    // opened in this run and not just the current one.
    save("a3", "a.txt");
    EXPECT_EQ(documentText("a.txt"), "a1a2a3");
    save("b3", "b.txt");
    EXPECT_EQ(documentText("b.txt"), "b1b2b3");
    EXPECT_EQ(ZYRFileManager::instance()->saveFileName(), "b.txt");

    // Nothing without a name or bytes.
    save("x", "");
    // A null pointer or a negative length is turned away, and the file stays as it was.
    ZYRFileManager::instance()->saveData(nullptr, 4, "b.txt");
    ZYRFileManager::instance()->saveData("x", -1, "b.txt");
    EXPECT_EQ(documentText("b.txt"), "b1b2b3");
    EXPECT_EQ(ZYRFileManager::fetchDocumentPath(), fnd::container::documentsPath());
}

TEST_F(ZYRToolTest, FileWriterSurvivesAFileThatCannotBeOpened) {
    save("x", "missing-folder/file.txt");
    // The failed open before this must not block the next save to a good name.
    save("y", "c.txt");
    EXPECT_EQ(documentText("c.txt"), "y");
}

TEST_F(ZYRToolTest, LanguageGroups) {
    struct Case {
        std::vector<std::string> languages;
        unsigned group;
    };
    // Only the first language counts, so en before ja gives 1. The match is on the whole code: ja
    // gives 3, but ja-JP falls back to 1.
    const Case cases[] = {
        {{"zh-HK"}, 1}, {{"en"}, 1}, {{"zh-Hant"}, 2}, {{"zh-Hans", "en"}, 2},
        {{"ja"}, 3},    {{"en", "ja"}, 1}, {{"ja-JP"}, 1},
    };
    for (const Case& c : cases) {
        fnd::setPreferredLanguagesForTesting(c.languages);
        EXPECT_EQ(currentLanguage(), c.group) << c.languages.front();
        // A fresh application decides again.
        fnd::SingletonRegistry::instance().resetAll();
    }
}

TEST_F(ZYRToolTest, LanguageGroupIsKeptOnceDecided) {
    fnd::setPreferredLanguagesForTesting({"ja"});
    EXPECT_EQ(currentLanguage(), 3u);
    // The group is decided on the first call and kept, so a later change of language has no effect
    // until the singletons are reset.
    fnd::setPreferredLanguagesForTesting({"zh-Hans"});
    EXPECT_EQ(currentLanguage(), 3u);
}

TEST(ZYRSafeIndexTest, OutOfRangeIsNull) {
    const std::vector<int> numbers{4, 5, 6};
    ASSERT_NE(objectAtSafeIndex(numbers, 2), nullptr);
    EXPECT_EQ(*objectAtSafeIndex(numbers, 2), 6);
    EXPECT_EQ(objectAtSafeIndex(numbers, 3), nullptr);
    EXPECT_EQ(objectAtSafeIndex(std::vector<int>{}, 0), nullptr);

    const std::vector<std::shared_ptr<std::string>> objects{std::make_shared<std::string>("a")};
    // For shared pointers one dereference already reaches the string, unlike a pointer to the
    // element itself.
    EXPECT_EQ(*objectAtSafeIndex(objects, 0), "a");
    EXPECT_EQ(objectAtSafeIndex(objects, 1), nullptr);
}

TEST(ZYRPointerTest, BoxKeepsAndReplacesItsObject) {
    auto box = ZYRPointer<>::pointerWithObject(fnd::Value(0));
    // Copies the handle and not the box, so a change through alias shows through box.
    auto alias = box;
    alias->setObject(fnd::Value(3));
    EXPECT_EQ(box->object(), fnd::Value(3));
    EXPECT_TRUE(ZYRPointer<>().object().isNull());

    auto shared = std::make_shared<std::string>("s");
    ZYRPointer<std::shared_ptr<std::string>> objectBox(shared);
    EXPECT_EQ(objectBox.object(), shared);
    objectBox.setObject(nullptr);
    // Replacing the object drops the box's reference, leaving the local one as the only owner.
    EXPECT_EQ(shared.use_count(), 1);
}

TEST(ZYRStringContainsTest, Contains) {
    EXPECT_TRUE(containsString("VideoPreviewer", "Preview"));
    // The search is case-sensitive.
    EXPECT_FALSE(containsString("VideoPreviewer", "preview"));
}

}  // namespace
