/*
 * Loads a start and an end channel index from a property list in the documents folder, with the
 * bundle's copy and then fixed defaults behind it. The shared instance loads itself when it is
 * first requested. A later loadConfig starts again from the defaults, so a refused file leaves
 * nothing of the range loaded before. The range is stored after the checks on both indexes have
 * passed, which keeps start, end and count in step.
 */
#include "remote/radio/ZYRChannelConfig.h"

#include <cstdint>

#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "fnd/PropertyList.h"
#include "fnd/Singleton.h"

namespace {

constexpr const char* kChannelConfigLogTag = "Radio";

void logChannelConfig(const std::string& text) { ZYRLogCenter::defaultCenter()->log(text, kChannelConfigLogTag); }

// A non-empty dictionary, or nothing.
std::optional<fnd::Value> readDictionary(const std::string& path) {
    auto root = fnd::plist::readFile(path);
    if (!root || !root->isDictionary() || root->dictionary().empty()) return std::nullopt;
    return root;
}

}  // namespace

std::shared_ptr<ZYRChannelConfig> ZYRChannelConfig::defaultConfig() {
    auto& registry = fnd::SingletonRegistry::instance();
    // Must be asked before the next line creates the instance; asked afterwards, it would be false
    // and the file would not be loaded.
    const bool fresh = !registry.exists<ZYRChannelConfig>();
    auto config = fnd::singleton<ZYRChannelConfig>();
    if (fresh) config->loadConfig();
    return config;
}

std::string ZYRChannelConfig::configPath() { return fnd::files::join(fnd::container::documentsPath(), kConfigFileName); }

void ZYRChannelConfig::loadConfig() {
    startChannelIdex_ = kDefaultStartChannelIndex;
    endChannelIndex_ = kDefaultEndChannelIndex;
    channelCount_ = kDefaultEndChannelIndex - kDefaultStartChannelIndex + 1;
    configFileChanged_ = false;

    const std::string path = configPath();
    std::optional<fnd::Value> root = fnd::files::exists(path) ? readDictionary(path) : std::nullopt;
    if (!root) {
        // Tells a damaged file from a missing one: a first launch logs nothing here.
        if (fnd::files::exists(path)) logChannelConfig(fnd::format("%@ is not a channel configuration: the defaults apply", path));
        // The bundle's copy, written once; later launches read the copy.
        const std::string bundled = fnd::bundle::pathForResource("config", "plist");
        root = bundled.empty() ? std::nullopt : readDictionary(bundled);
        // A failed write is logged and no more; the range read from the bundle still applies to
        // this run.
        if (root && !fnd::plist::writeFile(path, *root)) logChannelConfig(fnd::format("could not write %@", path));
    }
    if (root) applyChannel(*root);
    // Both ends must differ from the defaults: 13..20 counts as changed, 0..20 does not.
    configFileChanged_ = startChannelIdex_ != kDefaultStartChannelIndex && endChannelIndex_ != kDefaultEndChannelIndex;
}

void ZYRChannelConfig::applyChannel(const fnd::Value& root) {
    const fnd::Value& channel = root[kChannelKey];
    if (!channel.isDictionary()) return;
    const fnd::Value& start = channel[kStartChannelKey];
    const fnd::Value& end = channel[kEndChannelKey];
    if (!start.isNumber() || !end.isNumber()) {
        // Two absent keys pass silently; a single key or a value of another type is logged.
        if (!start.isNull() || !end.isNull()) logChannelConfig("the channel range is not two numbers: the defaults apply");
        return;
    }
    const std::int64_t s = start.toInt(), e = end.toInt();
    // Taken as unsigned, so negative indexes are out of range too.
    if (static_cast<std::uint64_t>(s) > static_cast<std::uint64_t>(kDefaultEndChannelIndex) ||
        static_cast<std::uint64_t>(e) > static_cast<std::uint64_t>(kDefaultEndChannelIndex))
        return;
    // A range of one channel, such as 13..13, is refused as well, so an accepted count is at least
    // 2.
    if (e <= s) return;
    startChannelIdex_ = static_cast<int>(s);
    endChannelIndex_ = static_cast<int>(e);
    // Both ends are included: 13..20 gives 8 channels.
    channelCount_ = endChannelIndex_ - startChannelIdex_ + 1;
}
