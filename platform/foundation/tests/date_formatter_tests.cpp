/*
 * Checks how patterns turn a moment into text, how a moment splits into local components, and how
 * locale variables become a list of preferred languages. The time zone and the environment belong
 * to the whole process, so each fixture fixes them before a test and sets them again afterwards.
 * That makes the expected strings independent of the machine. Most tests walk a table and name the
 * failing row in the message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "fnd/DateFormatter.h"
#include "fnd/testing/Testing.h"

using fnd::Date;
using fnd::DateFormatter;

namespace {

class DateFormatterTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The zone is pinned after the base set-up, so the expected hours hold everywhere. A test
        // may switch zones midway, since TearDown sets the zone again.
        fnd::setTimeZoneForTesting("UTC");
    }
    void TearDown() override {
        fnd::setTimeZoneForTesting("");
        AppTest::TearDown();
    }
};

// Local components of the moment given in UTC (the fixture's zone).
Date utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    // The components are read in the zone in force at the call. After a switch of zone the same
    // arguments give another moment.
    return Date::fromLocal(y, mo, d, h, mi, s, ms);
}

}  // namespace

TEST_F(DateFormatterTest, LogAndFilePatterns) {
    const Date d = utc(2015, 6, 1, 14, 5, 9, 120);
    // hh is the twelve-hour clock, so 14:05 prints as 02:05, while HH further down gives 14. YYYY
    // is the week-based year, which equals the calendar year on a June day.
    EXPECT_EQ(DateFormatter("YYYY-MM-dd hh:mm:ss.SSS").format(d), "2015-06-01 02:05:09.120");
    EXPECT_EQ(DateFormatter("YYYY-MM-dd[hh][mm][ss][SSS]").format(d), "2015-06-01[02][05][09][120]");
    EXPECT_EQ(DateFormatter("YYYY-MM-dd[hh][mm][ss](SSS)").format(d), "2015-06-01[02][05][09](120)");
    EXPECT_EQ(DateFormatter("yyyy_MM_dd_HH_mm_ss").format(d), "2015_06_01_14_05_09");
    // The test clock's wall start is this very moment.
    EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm:ss.SSS").format(Date(1433167509.120)), "2015-06-01 14:05:09.120");
}

TEST_F(DateFormatterTest, WeekBasedYearDiffersAtTheYearsEdges) {
    struct Case {
        Date date;
        const char* weekYear;
        const char* calendarYear;
    };
    // A week runs from Monday to Sunday and belongs to the year that holds its Thursday. The week
    // of Monday 29 December 2014 has its Thursday on 1 January 2015, so all its days print 2015.
    // Friday 1 January 2016 follows a Thursday in 2015 and prints 2015.
    const Case cases[] = {
        {utc(2014, 12, 31, 23, 59, 59), "2015", "2014"},  // Wednesday; the week holds 1 January 2015
        {utc(2014, 12, 29), "2015", "2014"},              // Monday of that week
        {utc(2014, 12, 28), "2014", "2014"},              // Sunday before it
        {utc(2016, 1, 1), "2015", "2016"},                // Friday in the last week of 2015
        {utc(2016, 1, 4), "2016", "2016"},
        {utc(2020, 12, 31), "2020", "2020"},              // 2020 has 53 weeks
        {utc(2021, 1, 3), "2020", "2021"},
        {utc(2015, 6, 1), "2015", "2015"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateFormatter("YYYY").format(c.date), c.weekYear) << c.date.timeIntervalSince1970();
        EXPECT_EQ(DateFormatter("yyyy").format(c.date), c.calendarYear) << c.date.timeIntervalSince1970();
    }
}

TEST_F(DateFormatterTest, TwelveHourClockHasNoDayHalf) {
    // Midnight and noon both print 12, and 00 does not occur with hh. Hours 1 and 13 give the same
    // text, so hh alone cannot be read back.
    const struct {
        int hour;
        const char* twelve;
        const char* twentyFour;
    } cases[] = {{0, "12", "00"}, {1, "01", "01"}, {11, "11", "11"}, {12, "12", "12"}, {13, "01", "13"}, {23, "11", "23"}};
    for (const auto& c : cases) {
        const Date d = utc(2015, 6, 1, c.hour, 30);
        EXPECT_EQ(DateFormatter("hh").format(d), c.twelve) << c.hour;
        EXPECT_EQ(DateFormatter("HH").format(d), c.twentyFour) << c.hour;
    }
}

TEST_F(DateFormatterTest, LiteralsAndCounts) {
    const Date d = utc(2015, 6, 1, 4, 5, 9, 7);
    // Text between single quotes is copied as it stands, which keeps the h after HH from being
    // read as a pattern. A doubled quote gives one quote mark, both inside quoted text and outside
    // it.
    EXPECT_EQ(DateFormatter("'at' HH'h' 'o''clock' ''").format(d), "at 04h o'clock '");
    EXPECT_EQ(DateFormatter("d/M/yy H:m:s").format(d), "1/6/15 4:5:9");
    // The number of S letters is the number of fraction digits, cut and not rounded: 7 ms is .007,
    // so SS gives 00 and not 01. The fourth digit is filled with a zero.
    EXPECT_EQ(DateFormatter("S|SS|SSS|SSSS").format(d), "0|00|007|0070");
    EXPECT_EQ(DateFormatter("MMM MMMM EEE EEEE").format(d), "Jun June Mon Monday");
    EXPECT_EQ(DateFormatter("中文 [x] #").format(d), "中文 [x] #");
    EXPECT_EQ(DateFormatter("'unterminated").format(d), "unterminated");
    EXPECT_EQ(DateFormatter("").format(d), "");
}

TEST_F(DateFormatterTest, MillisecondsAreNotLostToRounding) {
    // 09.120 is stored as 09.1199998...; it must still print 120.
    EXPECT_EQ(DateFormatter("ss.SSS").format(Date(1433167509.120)), "09.120");
    // The fraction must not round up and carry into second 10.
    EXPECT_EQ(DateFormatter("ss.SSS").format(Date(1433167509.999)), "09.999");
    // Half a second before 1970 belongs to the previous day. The split has to round down: cutting
    // toward zero would give second 0 instead of 59 with 500 ms left over.
    EXPECT_EQ(DateFormatter("HH:mm:ss.SSS").format(Date(-0.5)), "23:59:59.500");
    EXPECT_EQ(DateFormatter("yyyy").format(Date(std::nan(""))), "1970");  // no undefined conversion
    EXPECT_EQ(DateFormatter("yyyy-MM-dd").format(Date::distantFuture()), "4001-01-01");
}

TEST_F(DateFormatterTest, LocalComponentsFollowTheZone) {
    const Date d(1433167509.120);  // 2015-06-01 14:05:09.120 UTC, a Monday
    auto c = fnd::localComponents(d);
    EXPECT_EQ(c.year, 2015);
    EXPECT_EQ(c.month, 6);
    EXPECT_EQ(c.day, 1);
    EXPECT_EQ(c.hour, 14);
    EXPECT_EQ(c.minute, 5);
    EXPECT_EQ(c.second, 9);
    EXPECT_EQ(c.millisecond, 120);
    // Weekdays count from Sunday as 1, so Monday is 2.
    EXPECT_EQ(c.weekday, 2);

    fnd::setTimeZoneForTesting("Asia/Shanghai");
    c = fnd::localComponents(d);
    EXPECT_EQ(c.hour, 22);
    EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm").format(d), "2015-06-01 22:05");
    // Shanghai is eight hours ahead: 14:05 plus 3 plus 8 hours passes local midnight, so the day
    // changes along with the hour.
    EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm").format(Date(1433167509.120 + 3 * 3600)), "2015-06-02 01:05");
}

namespace {

// Clears the variables that choose the language, so the settings of the machine running the tests
// do not leak in. The changes affect the whole process, so no other thread may use the environment
// meanwhile.
class PreferredLanguagesTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        for (const char* v : kVars) {
            const char* old = std::getenv(v);
            // The text is copied because the pointer from getenv may not survive the unsetenv that
            // follows. An empty optional marks a variable that was not set, which differs from one
            // set to an empty text, and TearDown restores each accordingly.
            saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
            ::unsetenv(v);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        AppTest::TearDown();
    }
    static constexpr const char* kVars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

TEST_F(PreferredLanguagesTest, FromTheLocaleVariables) {
    struct Case {
        const char* var;
        const char* value;
        std::vector<std::string> expected;
    };
    // Encoding and modifier are dropped. For Chinese the region decides: CN and SG give Hans, TW
    // gives Hant, and HK keeps its region, as GB does for English. LANGUAGE holds a list parted by
    // colons: in zh_CN:en_US:en:zh the last two add nothing new, so two entries remain, and the
    // empty entry after "ja:" is skipped.
    const Case cases[] = {
        {"LANG", "zh_CN.UTF-8", {"zh-Hans"}},
        {"LANG", "zh_SG", {"zh-Hans"}},
        {"LANG", "zh_TW.UTF-8", {"zh-Hant"}},
        {"LANG", "zh_HK.UTF-8", {"zh-HK"}},
        {"LANG", "ja_JP.UTF-8", {"ja"}},
        {"LANG", "en_US.UTF-8", {"en"}},
        {"LANG", "en_GB.UTF-8", {"en-GB"}},
        {"LANG", "de_DE.UTF-8@euro", {"de"}},
        {"LANG", "C", {"en"}},
        {"LC_MESSAGES", "ja_JP", {"ja"}},
        {"LC_ALL", "zh_TW", {"zh-Hant"}},
        {"LANGUAGE", "zh_CN:en_US:en:zh", {"zh-Hans", "en"}},
        {"LANGUAGE", "ja:", {"ja"}},
    };
    // Each row removes its variable again. Otherwise a variable of higher rank would hide the one
    // set by a later row.
    for (const auto& c : cases) {
        ::setenv(c.var, c.value, 1);
        EXPECT_EQ(fnd::preferredLanguages(), c.expected) << c.var << "=" << c.value;
        ::unsetenv(c.var);
    }
    EXPECT_EQ(fnd::preferredLanguages(), std::vector<std::string>{"en"});  // nothing set
}

// Each step adds a variable and leaves the earlier ones set, so a new answer proves its rank: LANG
// is lowest, then LC_MESSAGES, LC_ALL and LANGUAGE.
TEST_F(PreferredLanguagesTest, OrderOfTheVariables) {
    ::setenv("LANG", "ja_JP.UTF-8", 1);
    ::setenv("LC_MESSAGES", "zh_TW.UTF-8", 1);
    EXPECT_EQ(fnd::preferredLanguages().front(), "zh-Hant");
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    EXPECT_EQ(fnd::preferredLanguages().front(), "en");
    ::setenv("LANGUAGE", "zh_CN", 1);
    EXPECT_EQ(fnd::preferredLanguages().front(), "zh-Hans");
}

TEST_F(PreferredLanguagesTest, TestOverrideEndsWithTheTest) {
    ::setenv("LANG", "ja_JP.UTF-8", 1);
    fnd::setPreferredLanguagesForTesting({"zh-Hant", "en"});
    EXPECT_EQ(fnd::preferredLanguages(), (std::vector<std::string>{"zh-Hant", "en"}));
    // An empty list ends the override, and the variables decide again.
    fnd::setPreferredLanguagesForTesting({});
    EXPECT_EQ(fnd::preferredLanguages(), std::vector<std::string>{"ja"});
    fnd::setPreferredLanguagesForTesting({"ko"});
    // The reset drops an override still in force, so a test that leaves one behind does not change
    // the language of the next.
    fnd::testing::resetApplication();
    EXPECT_EQ(fnd::preferredLanguages(), std::vector<std::string>{"ja"});
}
