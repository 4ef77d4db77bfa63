/*
 * Covers the settings store from typed values in memory to the tagged JSON file on disk and back.
 * Most tests change one UserDefaults object, call synchronize() so that the delayed write is done,
 * and then build a second object, which reads the file as a new run would. Registered defaults and
 * the system languages are answered on reading but do not count as stored keys. The rest covers
 * trouble: damaged files, folders that cannot be written, concurrent writers and a container that
 * moves.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#include "fnd/Container.h"
#include "fnd/DateFormatter.h"
#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"

using fnd::Array;
using fnd::Data;
using fnd::Date;
using fnd::Dictionary;
using fnd::UserDefaults;
using fnd::Value;

namespace {

// Builds the path on each call rather than keeping it, so it follows the container's current home.
class UserDefaultsTest : public fnd::testing::AppTest {
protected:
    std::string file() const { return fnd::files::join(fnd::container::preferencesPath(), "com.zyr.pilot.json"); }
};

// Stores at least one value of each kind that expectEveryKind looks for; the two functions share
// their keys and values and have to be changed together. Several entries sit on edges where a
// plain JSON number would lose the kind or the value.
void setEveryKind(UserDefaults& d) {
    d.setBool("flag", true);
    d.setInteger("lastProduct", 1);
    // The smallest 64-bit integer is written as a subtraction because 9223372036854775808 does not
    // fit a signed literal before the minus sign is applied.
    d.setInteger("negative", -9223372036854775807ll - 1);
    // The largest 64-bit unsigned value, beyond the signed range; reading it through a signed
    // integer or a double would change it.
    d.setObject("unsigned", Value(18446744073709551615ull));
    // Small enough for a signed integer, so only a recorded kind can bring it back as unsigned.
    d.setObject("smallUnsigned", Value(7u));
    d.setDouble("ratio", 0.1);
    d.setObject("width", Value(320.0f));
    // A real number without a fraction has to come back as Real, not as the integer 1920.
    d.setObject("whole", Value(1920.0));
    // JSON numbers cannot express NaN or infinity, so these two need a form of their own in the
    // file.
    d.setObject("notANumber", Value(std::nan("")));
    d.setObject("infinite", Value(-INFINITY));
    d.setString("location", "39.907429,116.391373,3");
    d.setString("chinese", "中文");
    d.setObject("ZYRLoginInfo", Value(Data::fromHex("00ff10")));
    d.setObject("when", Value(Date(1433167509.120)));
    d.setObject("records", Value(Array{Value(Dictionary{{"name", Value("a")}, {"size", Value(5u)}}), Value(Data{1})}));
    d.setObject("tutorial", Value(Dictionary{{"z", Value(true)}, {"a", Value(Array{})}}));
}

// Checks kinds as well as values, since the getters convert and could hide a changed kind. An
// ASSERT here ends only this function, and the calling test goes on.
void expectEveryKind(const UserDefaults& d) {
    EXPECT_TRUE(d.boolForKey("flag"));
    EXPECT_EQ(d.objectForKey("flag").type(), Value::Type::Bool);
    EXPECT_EQ(d.integerForKey("lastProduct"), 1);
    EXPECT_EQ(d.objectForKey("lastProduct").type(), Value::Type::Int);
    EXPECT_EQ(d.integerForKey("negative"), -9223372036854775807ll - 1);
    EXPECT_EQ(d.objectForKey("unsigned").type(), Value::Type::UInt);
    EXPECT_EQ(d.objectForKey("unsigned").toUInt(), 18446744073709551615ull);
    EXPECT_EQ(d.objectForKey("smallUnsigned").type(), Value::Type::UInt);
    EXPECT_EQ(d.doubleForKey("ratio"), 0.1);
    EXPECT_EQ(d.floatForKey("width"), 320.0f);
    EXPECT_EQ(d.objectForKey("whole").type(), Value::Type::Real);
    // NaN is unequal even to itself, so an equality check could not pass.
    EXPECT_TRUE(std::isnan(d.doubleForKey("notANumber")));
    EXPECT_EQ(d.doubleForKey("infinite"), -INFINITY);
    EXPECT_EQ(d.stringForKey("location"), "39.907429,116.391373,3");
    EXPECT_EQ(d.stringForKey("chinese"), "中文");
    EXPECT_EQ(d.dataForKey("ZYRLoginInfo"), Data::fromHex("00ff10"));
    EXPECT_EQ(d.objectForKey("when").type(), Value::Type::Date);
    EXPECT_EQ(d.objectForKey("when").date().timeIntervalSince1970(), 1433167509.120);
    const Array records = d.arrayForKey("records");
    // Stops before the indexing below if the array came back with another size.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["size"].type(), Value::Type::UInt);
    EXPECT_EQ(records[1].data(), Data{1});
    const Dictionary tutorial = d.dictionaryForKey("tutorial");
    // The keys were set as z, then a; getting them back that way shows that insertion order is
    // kept, not sorted order.
    EXPECT_EQ(tutorial.keys(), (std::vector<std::string>{"z", "a"}));
    EXPECT_TRUE(tutorial["a"].isArray());
}

}  // namespace

TEST_F(UserDefaultsTest, EveryKindSurvivesAReload) {
    {
        // The first object is gone before the next one is built, so the values can only come from
        // the file.
        UserDefaults d;
        setEveryKind(d);
        expectEveryKind(d);
        EXPECT_TRUE(d.synchronize());
    }
    UserDefaults fresh;
    expectEveryKind(fresh);
    // Reading the file again over values already loaded must change nothing.
    fresh.reload();
    expectEveryKind(fresh);
}

// A change is in the file shortly after, without a synchronize; a burst of
// changes (a position stored ten times a second) is not a write each.
TEST_F(UserDefaultsTest, WrittenShortlyAfterWithoutAnExplicitSynchronize) {
    UserDefaults& d = UserDefaults::standard();
    // A file that does not exist yet counts as not having the text, so the loop below can poll
    // from the start.
    const auto fileHas = [&](const std::string& text) {
        const auto bytes = fnd::files::readAll(file());
        return bytes && bytes->toString().find(text) != std::string::npos;
    };
    for (int i = 0; i < 100; ++i) d.setString("kUserDefaultKeyAircraftLocation", "47.1,8.6," + std::to_string(i));
    d.setInteger("lastProduct", 3);
    EXPECT_EQ(d.stringForKey("kUserDefaultKeyAircraftLocation"), "47.1,8.6,99");  // seen at once in the process
    // Relies on the write being delayed: the loop above must finish before the store gets round to
    // writing its last value.
    EXPECT_FALSE(fileHas("47.1,8.6,99"));  // not yet in the file
    // Real time, as an upper bound only; the loop ends as soon as the text appears.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!fileHas("47.1,8.6,99") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    UserDefaults other;  // reads the file, as the next run would
    EXPECT_EQ(other.integerForKey("lastProduct"), 3);
    EXPECT_EQ(other.stringForKey("kUserDefaultKeyAircraftLocation"), "47.1,8.6,99");
}

TEST_F(UserDefaultsTest, TypedGettersOnAbsentAndOtherKinds) {
    UserDefaults& d = UserDefaults::standard();
    EXPECT_TRUE(d.objectForKey("none").isNull());
    EXPECT_FALSE(d.boolForKey("none"));
    EXPECT_EQ(d.integerForKey("none"), 0);
    EXPECT_EQ(d.doubleForKey("none"), 0.0);
    EXPECT_EQ(d.stringForKey("none"), "");
    EXPECT_TRUE(d.dataForKey("none").empty());
    EXPECT_TRUE(d.arrayForKey("none").empty());
    EXPECT_TRUE(d.dictionaryForKey("none").empty());

    d.setString("number", "42");
    // Scalars convert on reading: the text "42" gives 42, the integer 7 gives "7" and true. Arrays
    // and data are not made out of a number, so those getters return empty.
    EXPECT_EQ(d.integerForKey("number"), 42);
    d.setInteger("count", 7);
    EXPECT_EQ(d.stringForKey("count"), "7");
    EXPECT_TRUE(d.boolForKey("count"));
    EXPECT_TRUE(d.arrayForKey("count").empty());
    EXPECT_TRUE(d.dataForKey("count").empty());
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAreNotStored) {
    UserDefaults& d = UserDefaults::standard();
    d.registerDefaults(Dictionary{{"lastProduct", Value(1)}, {"units", Value("metric")}});
    EXPECT_EQ(d.integerForKey("lastProduct"), 1);
    // A registered value answers the getters but is not a stored key.
    EXPECT_FALSE(d.hasKey("lastProduct"));
    d.setInteger("lastProduct", 4);
    EXPECT_EQ(d.integerForKey("lastProduct"), 4);
    EXPECT_TRUE(d.hasKey("lastProduct"));
    d.removeObject("lastProduct");
    EXPECT_EQ(d.integerForKey("lastProduct"), 1);  // back to the registered value
    d.synchronize();

    // The second object has no registrations of its own, so a value found here would have come
    // from the file.
    UserDefaults other;
    EXPECT_TRUE(other.objectForKey("units").isNull());
    EXPECT_TRUE(other.objectForKey("lastProduct").isNull());
}

TEST_F(UserDefaultsTest, RemovalPersistsAndNullRemoves) {
    UserDefaults& d = UserDefaults::standard();
    d.setString("a", "1");
    d.setString("b", "2");
    d.removeObject("a");
    // Storing a null value acts as a removal.
    d.setObject("b", Value());
    // Removing a key that does not exist must do no harm.
    d.removeObject("never-set");
    EXPECT_FALSE(d.hasKey("a"));
    EXPECT_FALSE(d.hasKey("b"));
    EXPECT_TRUE(d.synchronize());
    UserDefaults other;
    EXPECT_FALSE(other.hasKey("a"));
    EXPECT_FALSE(other.hasKey("b"));
}

TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing) {
    UserDefaults& d = UserDefaults::standard();
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t, &d] {
            for (int i = 0; i < 50; ++i) {
                // Each thread has its own keys, so no write may replace another: t = 3, i = 7
                // stores 3007 under "t3_7". The reads of "t0_0" mix readers in with the writers.
                d.setInteger("t" + std::to_string(t) + "_" + std::to_string(i), t * 1000 + i);
                (void)d.integerForKey("t0_0");
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_TRUE(d.synchronize());
    UserDefaults other;
    for (int t = 0; t < 6; ++t)
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(other.integerForKey("t" + std::to_string(t) + "_" + std::to_string(i)), t * 1000 + i);
}

TEST_F(UserDefaultsTest, DamagedFileStartsEmptyAndIsKept) {
    // The lastProduct entry is well formed, but the text after it breaks the document as a whole,
    // so not even that entry is taken over.
    const std::string damaged = "{\"lastProduct\": {\"t\":\"int\",\"v\":2}, oops";
    ASSERT_TRUE(fnd::files::writeAtomically(file(), Data::fromString(damaged).view()));
    fnd::testing::ConsoleCapture console;
    UserDefaults d;
    EXPECT_FALSE(d.hasKey("lastProduct"));
    EXPECT_EQ(fnd::files::readAll(file() + ".corrupt")->toString(), damaged);
    EXPECT_EQ(console.linesWith("settings: " + file() +
                                " is damaged: none of its settings could be read, so they start empty; the file as it "
                                "was is kept as " + file() + ".corrupt"),
              1)
        << console.text();
    // New settings go to the normal file, while the copy set aside keeps the damaged text.
    d.setInteger("lastProduct", 1);
    EXPECT_TRUE(d.synchronize());
    UserDefaults again;
    EXPECT_EQ(again.integerForKey("lastProduct"), 1);
    EXPECT_EQ(fnd::files::readAll(file() + ".corrupt")->toString(), damaged);  // still there
}

TEST_F(UserDefaultsTest, UnreadableEntriesAreKeptAside) {
    // One good entry and three bad ones: "!!" is not base64, "martian" is no known kind, and 5
    // lacks the object with kind and value. Here the document itself parses, so the good entry
    // survives.
    const std::string text = R"({"good": {"t":"string","v":"yes"}, "bad": {"t":"data","v":"!!"},
                                 "alien": {"t":"martian","v":1}, "plain": 5})";
    ASSERT_TRUE(fnd::files::writeAtomically(file(), Data::fromString(text).view()));
    fnd::testing::ConsoleCapture console;
    UserDefaults d;
    EXPECT_EQ(d.stringForKey("good"), "yes");
    EXPECT_FALSE(d.hasKey("bad"));
    EXPECT_FALSE(d.hasKey("plain"));
    EXPECT_EQ(fnd::files::readAll(file() + ".corrupt")->toString(), text);
    EXPECT_EQ(console.linesWith("settings: " + file() + " is damaged: 3 of its 4 settings could not be read and are "
                                "left out; the file as it was is kept as " + file() + ".corrupt"),
              1)
        << console.text();
}

// A container that cannot be written (a folder in the way, a file size limit
// as a full disk gives): one line says so, nothing is lost, and the changes
// are written once it works again.
TEST_F(UserDefaultsTest, UnwritableContainerIsSaidOnceAndLosesNothing) {
    // One way of making writes fail: block sets up the obstacle, unblock takes it away, and reason
    // is the system's error text expected in the message.
    struct Case {
        const char* what;
        std::function<void()> block;
        std::function<void()> unblock;
        const char* reason;
    };
    const std::string preferences = fnd::container::preferencesPath();
    // Keeps the limit as it was, so that unblock can restore it for the rest of the process.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const Case cases[] = {
        {"a file where the folder goes",
         [&] {
             // With a plain file standing where a folder is needed, opening anything beneath it
             // fails.
             std::filesystem::remove_all(preferences);
             ASSERT_TRUE(fnd::files::writeAtomically(preferences, Data::fromString("in the way").view()));
         },
         [&] { std::filesystem::remove(preferences); }, "Not a directory"},
        {"no room for the file",
         [&] {
             // Without this the signal would end the test process at the first write past the
             // limit; ignored, the write returns an error.
             std::signal(SIGXFSZ, SIG_IGN);
             rlimit small = saved;
             // Lowers only the soft limit, which an ordinary process may raise again up to the
             // hard one.
             small.rlim_cur = 1024;
             ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
         },
         [&] { ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0); }, "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The suffix also makes the values differ between the two cases, so in the second round
        // each set is a real change, not a repeat of what the file already holds.
        const std::string big = std::string(4096, 'x') + c.what;  // beyond the size limit
        fnd::testing::ConsoleCapture console;
        UserDefaults d;
        d.setString("before", c.what);
        c.block();
        for (int i = 0; i < 5; ++i) d.setString("during" + std::to_string(i), big);
        EXPECT_FALSE(d.synchronize());
        // The failed write costs nothing in memory: the new values can still be read.
        EXPECT_EQ(d.stringForKey("during4"), big);
        c.unblock();
        // Five changes and a synchronize all ran into the same obstacle, yet a single line is
        // expected.
        EXPECT_EQ(console.linesWith("settings: cannot write " + file() + " (" + c.reason + ")"), 1) << console.text();
        d.setString("after", c.what);
        EXPECT_TRUE(d.synchronize());
        EXPECT_EQ(console.linesWith("settings: " + file() + " written again"), 1) << console.text();
        UserDefaults again;
        EXPECT_EQ(again.stringForKey("before"), c.what);
        // The values set while blocked were never set again, so the write after the obstacle went
        // away has to include them.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(again.stringForKey("during" + std::to_string(i)), big);
        EXPECT_EQ(again.stringForKey("after"), c.what);
    }
}

TEST_F(UserDefaultsTest, StandardFollowsTheContainer) {
    UserDefaults::standard().setString("where", "first");
    UserDefaults::standard().registerDefaults(Dictionary{{"reg", Value(1)}});
    fnd::testing::TempDir second;
    const std::string firstHome = fnd::container::home();
    // Moving the home makes standard() answer from the other container's settings, where "where"
    // was never set.
    fnd::container::setHome(second.path());
    EXPECT_FALSE(UserDefaults::standard().hasKey("where"));
    UserDefaults::standard().setString("where", "second");
    fnd::container::setHome(firstHome);
    // Nothing called synchronize() before the switch, so the first container's value must outlast
    // it unaided.
    EXPECT_EQ(UserDefaults::standard().stringForKey("where"), "first");
    EXPECT_EQ(UserDefaults::standard().integerForKey("reg"), 1);  // registration belongs to the run

    // A reset (as between tests) forgets registrations and rereads.
    fnd::testing::resetApplication();
    EXPECT_TRUE(UserDefaults::standard().objectForKey("reg").isNull());
    EXPECT_EQ(UserDefaults::standard().stringForKey("where"), "first");
}

TEST_F(UserDefaultsTest, FileIsTaggedJson) {
    UserDefaults::standard().setObject("blob", Value(Data::fromString("hi")));
    UserDefaults::standard().setObject("n", Value(5u));
    ASSERT_TRUE(UserDefaults::standard().synchronize());
    auto text = fnd::files::readAll(file());
    ASSERT_TRUE(text.has_value());
    auto json = fnd::json::parse(text->toString());
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ((*json)["blob"]["t"].string(), "data");
    // The two bytes of "hi" fill three base64 characters and one "=" of padding.
    EXPECT_EQ((*json)["blob"]["v"].string(), "aGk=");
    EXPECT_EQ((*json)["n"]["t"].string(), "uint");
}

TEST_F(UserDefaultsTest, RewritesOnlyOnChangeAndSyncIsCheap) {
    UserDefaults& d = UserDefaults::standard();
    d.setString("kUserDefaultKeyAircraftLocation", "47.123456,8.654321,120");
    EXPECT_TRUE(d.synchronize());
    EXPECT_TRUE(d.synchronize());  // nothing new
    // Remove the file behind the store's back: an unchanged set must not rewrite it...
    ASSERT_TRUE(fnd::files::remove(file()));
    // The missing file serves as a probe: if it came back, this call would have written although
    // the value is the same.
    d.setString("kUserDefaultKeyAircraftLocation", "47.123456,8.654321,120");
    EXPECT_FALSE(fnd::files::exists(file()));
    // ...while a change of kind alone is a change.
    d.setObject("kUserDefaultKeyAircraftLocation", Value(Array{Value(1)}));
    // Both arrays hold the number 1, first signed, then unsigned. A comparison by number alone
    // would take them for equal and leave the old kind in the file.
    d.setObject("kUserDefaultKeyAircraftLocation", Value(Array{Value(1u)}));
    EXPECT_TRUE(d.synchronize());
    UserDefaults other;
    EXPECT_EQ(other.arrayForKey("kUserDefaultKeyAircraftLocation")[0].type(), Value::Type::UInt);
}

TEST_F(UserDefaultsTest, AppleLanguagesComeFromTheLocaleUnlessStored) {
    fnd::setPreferredLanguagesForTesting({"zh-Hans", "en"});
    UserDefaults& d = UserDefaults::standard();
    const Array languages = d.arrayForKey("AppleLanguages");
    ASSERT_EQ(languages.size(), 2u);
    EXPECT_EQ(languages[0].string(), "zh-Hans");
    // The list is worked out on reading, so it does not count as stored; once a value is stored
    // under the key, that one wins.
    EXPECT_FALSE(d.hasKey("AppleLanguages"));
    d.setObject("AppleLanguages", Value(Array{Value("ja")}));
    EXPECT_EQ(d.arrayForKey("AppleLanguages")[0].string(), "ja");
}
