/*
 * Checks the path of a log entry from the call to its outputs: the console, the text kept in
 * memory, a notification and the files on disk. Filters and switches decide which of these an
 * entry reaches. Expected lines are built from the current test date after logging, which works
 * because the test clock moves only when a test advances it. The later tests cover the helpers
 * underneath: the scrambling table, the text validators, the MD5 hash and the plain file append.
 */
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ZYRMidware/ZYRTool/ZYRDateTool.h"
#include "ZYRMidware/ZYRTool/ZYRLogScrambler.h"
#include "ZYRMidware/ZYRTool/ZYRStringTool.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/DateFormatter.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/testing/Testing.h"

namespace {

// Fixes the time zone to UTC so that formatted dates do not depend on the machine, and collects
// the text of each log notification in notes. The observer refers to the fixture, so its token is
// reset in TearDown before the rest is taken down.
class ZYRLogCenterTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        fnd::setTimeZoneForTesting("UTC");
        token = fnd::NotificationCenter::defaultCenter().addObserver(
            kZYRLogNotification, [this](const fnd::Notification& note) {
                // objectAs gives a null pointer when the note carries no string; the marker text
                // then makes the comparison fail readably.
                const std::string* text = note.objectAs<std::string>();
                notes.push_back(text ? *text : "<no text>");
            });
    }
    void TearDown() override {
        token.reset();
        fnd::setTimeZoneForTesting("");
        AppTest::TearDown();
    }
    std::string fileText(const std::string& path) {
        auto bytes = fnd::files::readAll(path);
        return bytes ? bytes->toString() : std::string("<missing>");
    }

    fnd::Observation token;
    std::vector<std::string> notes;
};

TEST_F(ZYRLogCenterTest, StartUpFilterKeepsTaggedEntriesOutButEchoesThem) {
    auto center = ZYRLogCenter::defaultCenter();
    // With this set the entry tagged MFi stays out of the text while the untagged one gets in.
    // Both still reach the console.
    center->setFilterSet(ZYRLogTagSet{""});
    center->setIsAutoSave(false);

    const bool consoleWasOn = fnd::consoleEnabled();
    fnd::setConsoleEnabled(true);
    ::testing::internal::CaptureStderr();
    center->log("link up", "MFi");
    ZYRLog("plain %@ %d", "entry", 7);
    // Flushed before the capture ends, so that both lines are in the captured text.
    fnd::consoleFlush();
    const std::string console = ::testing::internal::GetCapturedStderr();
    fnd::setConsoleEnabled(consoleWasOn);

    EXPECT_EQ(console, "<MFi>: link up\nplain entry 7\n");
    const std::string text = center->logContent();
    EXPECT_EQ(text.find("link up"), std::string::npos);
    // "<date>: content\n" with the date in the log-line pattern.
    EXPECT_EQ(text, logString(fnd::Date::now()) + ": plain entry 7\n");
    // One note for two calls: the entry that was filtered out posts none.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], text);
}

TEST_F(ZYRLogCenterTest, FilterStringAndNotificationSwitch) {
    auto center = ZYRLogCenter::defaultCenter();
    // The filter string is looked for in the content. Both entries carry the tag MC, but only the
    // one containing GPS reaches the text and posts a note.
    center->setFilterString(std::string("GPS"));
    center->log("GPS fix 9", "MC");
    center->log("battery 80", "MC");
    EXPECT_NE(center->logContent().find(" <MC>: GPS fix 9\n"), std::string::npos);
    EXPECT_EQ(center->logContent().find("battery"), std::string::npos);
    EXPECT_EQ(notes.size(), 1u);

    // This switch stops only the notification; the next entry still lands in the text.
    center->setIsLogToNotification(false);
    center->log("GPS lost", "MC");
    EXPECT_EQ(notes.size(), 1u);
    EXPECT_NE(center->logContent().find("GPS lost"), std::string::npos);

    center->reloadLogString();
    EXPECT_EQ(center->logContent(), "");
}

TEST_F(ZYRLogCenterTest, AutoClearEmptiesTheTextOnlyOnceItIsLongerThanTheLimit) {
    auto center = ZYRLogCenter::defaultCenter();
    center->setIsLogToNotification(false);
    const std::string prefix = logString(fnd::Date::now()) + ": ";
    // One entry that makes the text exactly 5000 characters long.
    const std::string content(5000 - prefix.size() - 1, 'x');
    center->log(content);
    ASSERT_EQ(center->logContent().size(), 5000u);

    // 5000 is not over the limit, so this entry is appended: 25 for the prefix, 6 for the word and
    // 1 for the line break give 5032.
    center->log("second");
    EXPECT_EQ(center->logContent().size(), 5000u + prefix.size() + 7);
    // The length is checked before appending. 5032 is over the limit, so the old text goes first
    // and this entry stands alone.
    center->log("third");
    EXPECT_EQ(center->logContent(), prefix + "third\n");

    // Zero turns the clearing off. 400 entries of 66 characters add 26400, far beyond what the
    // earlier limit would have let build up.
    center->setAutoClearLength(0);
    for (int i = 0; i < 400; ++i) center->log(content.substr(0, 40));
    EXPECT_GT(center->logContent().size(), 10000u);
}

TEST_F(ZYRLogCenterTest, FileNamesUseTheCalendarYearAndTheTwentyFourHourClock) {
    struct Case {
        fnd::Date date;
        const char* file;
        const char* format;
        const char* log;
    };
    // The first and last dates show the same time on a twelve-hour clock, so only a 24-hour
    // pattern tells 14 from 02. The last one also needs its 7 milliseconds padded to 007.
    const Case cases[] = {
        {fnd::Date::fromLocal(2015, 6, 1, 14, 5, 9, 120), "2015-06-01[14][05][09](120)",
         "2015-06-01[14][05][09][120]", "2015-06-01 14:05:09.120"},
        // Its week belongs to 2015; the name must still say 2014.
        {fnd::Date::fromLocal(2014, 12, 31, 23, 59, 59, 999), "2014-12-31[23][59][59](999)",
         "2014-12-31[23][59][59][999]", "2014-12-31 23:59:59.999"},
        {fnd::Date::fromLocal(2015, 6, 1, 2, 5, 9, 7), "2015-06-01[02][05][09](007)",
         "2015-06-01[02][05][09][007]", "2015-06-01 02:05:09.007"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileString(c.date), c.file);
        EXPECT_EQ(formatString(c.date), c.format);
        EXPECT_EQ(logString(c.date), c.log);
    }
    // Runs twelve hours apart get different names.
    EXPECT_NE(fileString(fnd::Date::fromLocal(2015, 6, 1, 2, 0, 0)),
              fileString(fnd::Date::fromLocal(2015, 6, 1, 14, 0, 0)));
    // The test clock starts at 1 June 2015 02:05:09.120 UTC.
    EXPECT_EQ(formatDate(), "2015-06-01[02][05][09][120]");
}

TEST_F(ZYRLogCenterTest, AutoSavedTagSetWritesItsOwnFile) {
    auto center = ZYRLogCenter::defaultCenter();
    const ZYRLogTagSet tags{"A"};
    center->autoSaveLog(tags);
    EXPECT_TRUE(center->isAutoSaveLog(ZYRLogTagSet{"A"}));  // another, equal set
    EXPECT_FALSE(center->isAutoSaveLog(ZYRLogTagSet{"B"}));
    // No set at all stands for the default file, which follows setIsAutoSave and not the list of
    // saved tag sets.
    EXPECT_FALSE(center->isAutoSaveLog(std::nullopt));
    center->setIsAutoSave(true);
    EXPECT_TRUE(center->isAutoSaveLog(std::nullopt));

    const std::string path = center->filePathForFilterSet(tags);
    // File names carry the start of the run and not the time of the entry, so one run keeps
    // writing to the same files.
    const std::string stamp = fileString(center->startRunDate());
    EXPECT_EQ(path, fnd::files::join(fnd::container::documentsPath(), stamp + "(A).txt"));
    EXPECT_EQ(center->defaultLogPath(), fnd::files::join(fnd::container::documentsPath(), stamp + ".txt"));
    // The tags come out in sorted order, so equal sets give the same name however they were
    // written.
    EXPECT_EQ(center->filePathForFilterSet(ZYRLogTagSet{"B", "A"}),
              fnd::files::join(fnd::container::documentsPath(), stamp + "(A)(B).txt"));
    // The default file has no path here; it is reached through defaultLogPath.
    EXPECT_EQ(center->filePathForFilterSet(std::nullopt), "");

    center->log("untagged");
    center->log("for A", "A");
    center->log("for B", "B");
    const std::string line = logString(fnd::Date::now());
    using namespace std::string_literals;
    // The s suffix keeps the zero byte in the expected string; a plain literal would be cut off at
    // it.
    EXPECT_EQ(fileText(path), line + " <A>: for A\n\0"s);
    // Every entry goes to the default file, each ending in a line break
    // and a zero byte.
    EXPECT_EQ(fileText(center->defaultLogPath()),
              line + ": untagged\n\0"s + line + " <A>: for A\n\0"s + line + " <B>: for B\n\0"s);

    // An equal set is enough to stop the saving; it need not be the object that started it.
    center->stopAutoSave(ZYRLogTagSet{"A"});
    EXPECT_FALSE(center->isAutoSaveLog(tags));
    center->log("after stop", "A");
    EXPECT_EQ(fileText(path).find("after stop"), std::string::npos);
}

TEST_F(ZYRLogCenterTest, EntriesFromManyThreadsNeverInterleaveInTheFile) {
    auto center = ZYRLogCenter::defaultCenter();
    center->setIsAutoSave(true);
    // notes has no lock, so notifications are off before four threads start logging.
    center->setIsLogToNotification(false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            // Each thread fills its entries with its own letter, so text from another thread would
            // stand out.
            for (int i = 0; i < 50; ++i) ZYRLog("thread %d entry %d %@", t, i, std::string(100, 'a' + t));
        });
    }
    for (auto& th : threads) th.join();
    const std::string text = fileText(center->defaultLogPath());
    const std::string prefix = logString(fnd::Date::now()) + ": thread ";
    std::size_t count = 0, start = 0;
    // Every entry ends in a zero byte, so the text is cut there and start moves just past it.
    for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1, ++count) {
        const std::string entry = text.substr(start, end - start);
        ASSERT_EQ(entry.rfind(prefix, 0), 0u) << entry;
        // The thread number is the single digit after the prefix: 2 gives the letter c.
        const char letter = static_cast<char>('a' + (entry[prefix.size()] - '0'));
        // The last 101 characters are the 100 letters and the line break.
        EXPECT_EQ(entry.substr(entry.size() - 101), std::string(100, letter) + "\n");
    }
    // Nothing may follow the last zero byte, or an entry was left unfinished.
    EXPECT_EQ(start, text.size());
    EXPECT_EQ(count, 200u);
}

TEST_F(ZYRLogCenterTest, ScrambledFilesHoldOneCodePerByte) {
    auto center = ZYRLogCenter::defaultCenter();
    center->setIsAutoSave(true);
    center->setIsEncry(true);
    center->log("hi");
    const auto bytes = fnd::files::readAll(center->defaultLogPath());
    ASSERT_TRUE(bytes);
    using namespace std::string_literals;
    const std::string plain = logString(fnd::Date::now()) + ": hi\n\0"s;
    // Each byte is stored as a 16-bit code, low byte first. The 29 bytes of this entry, zero byte
    // included, become 58.
    ASSERT_EQ(bytes->size(), plain.size() * 2);
    const ZYRLogScrambler& table = ZYRLogScrambler::shared(center->defaultLogPath());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const auto code = static_cast<std::uint16_t>((*bytes)[2 * i] | ((*bytes)[2 * i + 1] << 8));
        // A byte has 256 possible codes, so the test decodes what was written instead of
        // predicting the codes.
        EXPECT_EQ(table.byteForCode(code), static_cast<std::uint8_t>(plain[i])) << i;
    }
}

TEST(ZYRLogScramblerTest, EveryCodeBelongsToExactlyOneEntry) {
    ZYRLogScrambler scrambler(ZYRLogScrambler::seedForPath("/docs/2015-06-01[14][05][09](120).txt"));
    std::vector<int> uses(65536, 0);
    for (int row = 0; row < 256; ++row) {
        for (int entry = 0; entry < 256; ++entry) {
            const std::uint16_t c = scrambler.code(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(entry));
            ++uses[c];
            EXPECT_EQ(scrambler.byteForCode(c), row);
        }
    }
    // 256 rows of 256 entries make 65536 codes. Each value used exactly once means that every
    // 16-bit code decodes to one byte and no other.
    for (int n : uses) ASSERT_EQ(n, 1);
    // Same seed, same table.
    ZYRLogScrambler again(ZYRLogScrambler::seedForPath("2015-06-01[14][05][09](120)"));
    // The seed depends on the file name without folder and extension, so the bare name yields the
    // same table as the full path above.
    EXPECT_EQ(again.code(7, 9), scrambler.code(7, 9));
}

TEST(ZYRStringToolTest, Validators) {
    struct Case {
        const char* text;
        bool isInt, isUnsignedInt;
    };
    // The signed check takes an optional minus and any number of digits, even none, so the empty
    // text and a lone minus pass. The unsigned check wants at least one digit.
    for (const Case& c : {Case{"", true, false}, Case{"-", true, false}, Case{"-12", true, false},
                          Case{"12", true, true}, Case{"1-2", false, false}, Case{"a", false, false},
                          Case{"1.0", false, false}}) {
        EXPECT_EQ(isIntValue(c.text), c.isInt) << c.text;
        EXPECT_EQ(isUnsignedIntValue(c.text), c.isUnsignedInt) << c.text;
    }
    struct FloatCase {
        const char* text;
        int digits;
        bool isFloat, isUnsignedFloat;
    };
    // The number is the most decimals allowed, and -1 sets no limit. A trailing point passes even
    // with 0 decimals, but 1.5 does not. The unsigned check also needs a digit before the point,
    // so .5 fails it.
    for (const FloatCase& c : {FloatCase{"-12.34", 2, true, false}, FloatCase{"12.", 2, true, true},
                               FloatCase{"1.234", 2, false, false}, FloatCase{"1.23", 2, true, true},
                               FloatCase{"-1", 0, true, false}, FloatCase{"1.", 0, true, true},
                               FloatCase{"1.5", 0, false, false}, FloatCase{"1.23456", -1, true, true},
                               FloatCase{".5", -1, true, false}, FloatCase{"", 1, true, false},
                               FloatCase{"1..2", -1, false, false}}) {
        EXPECT_EQ(isFloatValueWithDigitNum(c.text, c.digits), c.isFloat) << c.text << " " << c.digits;
        EXPECT_EQ(isUnsignedFloatValueWithDigitNum(c.text, c.digits), c.isUnsignedFloat) << c.text << " " << c.digits;
    }
    EXPECT_TRUE(isMatchWithRegularExpression("abc123", "[a-z]+[0-9]+"));
    // The pattern must cover the whole text; the trailing x is enough to fail.
    EXPECT_FALSE(isMatchWithRegularExpression("abc123x", "[a-z]+[0-9]+"));
    EXPECT_TRUE(containSubString("ZYRMCLogic", "MC"));
    EXPECT_FALSE(containSubString("ZYRMCLogic", "RC"));
    EXPECT_TRUE(containSubString("abc", ""));
}

TEST(ZYRStringToolTest, Md5HashIsTheDigestsFirstWordLittleEndian) {
    // MD5("") = d41d8cd98f00b204e9800998ecf8427e, MD5("abc") = 900150983cd24fb0...
    EXPECT_EQ(md5Hash(""), 0xd98c1dd4u);
    // The first four digest bytes are 90 01 50 98; read with the lowest byte first they give
    // 0x98500190.
    EXPECT_EQ(md5Hash("abc"), 0x98500190u);
    EXPECT_EQ(fnd::Data(md5Digest("abc").data(), 16).toHex(), "900150983cd24fb0d6963f7d28e17f72");
}

class ZYRAppendToFileTest : public fnd::testing::AppTest {};

TEST_F(ZYRAppendToFileTest, AppendsTextAndAZeroByte) {
    const std::string path = fnd::files::join(fnd::container::documentsPath(), "append.txt");
    appendToFile("one", path);
    appendToFile("two", path);
    using namespace std::string_literals;
    auto bytes = fnd::files::readAll(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->toString(), "one\0two\0"s);
    // Missing path or an unopenable file: nothing, no crash.
    appendToFile("x", "");
    // The parent in this path is the regular file written above, so the open has to fail.
    appendToFile("x", fnd::files::join(path, "not-a-folder/file.txt"));
}

}  // namespace
