// The charts' channel range from Documents/"config.dat": the bundle's copy
// at the first launch, the ranges kept and refused, and a damaged file.

#include <gtest/gtest.h>

#include <string>

#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "fnd/Singleton.h"
#include "fnd/testing/Testing.h"
#include "remote/radio/ZYRChannelConfig.h"

namespace {

// Runs these tests on the application test base, without additions.
class ChannelConfigTest : public fnd::testing::AppTest {};

// Writes the file at the path loadConfig reads. A null value leaves its key out, which is how a
// case gets a file with one key. The ASSERT returns from this helper alone, not from the calling
// test.
void writeRange(const fnd::Value& start, const fnd::Value& end) {
    fnd::Dictionary channel;
    if (!start.isNull()) channel[ZYRChannelConfig::kStartChannelKey] = start;
    if (!end.isNull()) channel[ZYRChannelConfig::kEndChannelKey] = end;
    ASSERT_TRUE(fnd::plist::writeFile(ZYRChannelConfig::configPath(),
                                      fnd::Value(fnd::Dictionary{{"Channel", fnd::Value(channel)}, {"other", 1}})));
}

TEST_F(ChannelConfigTest, TheFirstLaunchCopiesTheBundlesFile) {
    // The copy from the bundle is made just when no usable file exists, so a leftover file would
    // make this test meaningless.
    ASSERT_FALSE(fnd::files::exists(ZYRChannelConfig::configPath()));
    auto config = ZYRChannelConfig::defaultConfig();
    auto copy = fnd::plist::readFile(ZYRChannelConfig::configPath());
    ASSERT_TRUE(copy);
    // The fallback of -1 keeps a missing start index from passing as the expected 0.
    EXPECT_EQ((*copy)["Channel"]["start_channel_index"].toInt(-1), 0);
    EXPECT_EQ((*copy)["Channel"]["end_channel_index"].toInt(-1), 32);
    EXPECT_EQ(config->startChannelIdex(), 0);
    EXPECT_EQ(config->endChannelIndex(), 32);
    EXPECT_EQ(config->channelCount(), 33);
    EXPECT_FALSE(config->configFileChanged());
}

TEST_F(ChannelConfigTest, TheRangesKeptAndRefused) {
    struct Case {
        fnd::Value start, end;
        int wantStart, wantEnd;
        bool changed;
    };
    // The order matters: the cases share one instance, and the reversed range follows an accepted
    // 0..20, so its expected 0..32 also shows that a load starts from the defaults. For the
    // negative start, -1 taken as unsigned is 2^64 - 1, far above 32.
    const Case cases[] = {
        {13, 20, 13, 20, true},
        {0, 20, 0, 20, false},        // the start is the default's
        {20, 13, 0, 32, false},       // reversed
        {13, 13, 0, 32, false},       // empty
        {0, 40, 0, 32, false},        // past the last channel
        {-1, 20, 0, 32, false},       // negative counts as far past it
        {13, fnd::Value(), 0, 32, false},  // one key only
        {"13", "20", 0, 32, false},   // not numbers
    };
    // This call creates the instance and loads the bundle's range. The loop then calls loadConfig
    // itself, because defaultConfig loads a new instance only.
    auto config = ZYRChannelConfig::defaultConfig();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.description() + ".." + c.end.description());
        writeRange(c.start, c.end);
        config->loadConfig();
        EXPECT_EQ(config->startChannelIdex(), c.wantStart);
        EXPECT_EQ(config->endChannelIndex(), c.wantEnd);
        EXPECT_EQ(config->channelCount(), c.wantEnd - c.wantStart + 1);
        EXPECT_EQ(config->configFileChanged(), c.changed);
    }
}

TEST_F(ChannelConfigTest, ADamagedFileGivesTheDefaultsAndALogLine) {
    // The first text is no property list; the second is one, but its root is an array instead of a
    // dictionary.
    for (const char* damage : {"not a property list", "<plist><array/></plist>"}) {
        const std::string text = damage;
        ASSERT_TRUE(fnd::files::writeAtomically(ZYRChannelConfig::configPath(),
                                                fnd::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
        // Drops the shared instances so that defaultConfig creates and loads a new one. Without
        // this the second round would get the config of the first and not read the damaged file.
        fnd::SingletonRegistry::instance().resetAll();
        auto config = ZYRChannelConfig::defaultConfig();
        EXPECT_EQ(config->startChannelIdex(), 0);
        EXPECT_EQ(config->endChannelIndex(), 32);
        // The log line includes the full path, so the file's name is enough to find it.
        EXPECT_NE(ZYRLogCenter::defaultCenter()->logContent().find("config.dat"), std::string::npos);
        // Replaced by the bundle's copy.
        auto copy = fnd::plist::readFile(ZYRChannelConfig::configPath());
        // With a dictionary back in place, the file can be read at the next load without the
        // bundle.
        ASSERT_TRUE(copy && copy->isDictionary());
    }
}

}  // namespace
