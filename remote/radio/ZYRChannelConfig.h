#pragma once
// The range of radio channel indexes the per-channel charts show, read once
// per run from Documents/"config.dat" (a property list the user may edit),
// which the first launch copies from the bundle's "config.plist". Main thread.

#include <memory>
#include <string>

#include "fnd/Value.h"

namespace fnd {
class SingletonRegistry;
}

class ZYRChannelConfig {
public:
    static constexpr int kDefaultStartChannelIndex = 0;
    static constexpr int kDefaultEndChannelIndex = 32;
    static constexpr const char* kConfigFileName = "config.dat";
    static constexpr const char* kChannelKey = "Channel";
    static constexpr const char* kStartChannelKey = "start_channel_index";
    static constexpr const char* kEndChannelKey = "end_channel_index";

    // Created and loaded on first use.
    static std::shared_ptr<ZYRChannelConfig> defaultConfig();

    // Back to the defaults, then reads the file (seeding it from the bundle
    // when it is missing, unreadable or empty).
    void loadConfig();

    int startChannelIdex() const { return startChannelIdex_; }
    int endChannelIndex() const { return endChannelIndex_; }
    int channelCount() const { return channelCount_; }
    bool configFileChanged() const { return configFileChanged_; }

    // Documents/"config.dat".
    static std::string configPath();

private:
    friend class fnd::SingletonRegistry;
    ZYRChannelConfig() = default;
    void applyChannel(const fnd::Value& root);

    int startChannelIdex_ = kDefaultStartChannelIndex;
    int endChannelIndex_ = kDefaultEndChannelIndex;
    int channelCount_ = kDefaultEndChannelIndex - kDefaultStartChannelIndex + 1;
    bool configFileChanged_ = false;
};
