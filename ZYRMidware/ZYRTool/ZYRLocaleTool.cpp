/*
 * Maps the first preferred language to a group and caches the answer, so later calls do not read
 * the preferences again.
 */
#include "ZYRMidware/ZYRTool/ZYRLocaleTool.h"

#include <optional>
#include <string>

#include "fnd/DateFormatter.h"
#include "fnd/Singleton.h"

namespace {

// Lives in the singleton registry so that an application reset forgets it.
struct ZYRLanguageCache {
    std::optional<unsigned> group;
};

unsigned groupOf(const std::string& language) {
    // Compares the whole string, so only these exact forms get a group of their own.
    if (language == "zh-Hans" || language == "zh-Hant") return ZYRLanguageChinese;
    if (language == "ja") return ZYRLanguageJapanese;
    return ZYRLanguageOther;
}

}  // namespace

unsigned currentLanguage() {
    auto cache = fnd::singleton<ZYRLanguageCache>();
    if (!cache->group) {
        const auto languages = fnd::preferredLanguages();
        // An empty list counts as Other, which also keeps front() from being called on it. That
        // answer is cached like the rest.
        cache->group = languages.empty() ? ZYRLanguageOther : groupOf(languages.front());
    }
    return *cache->group;
}
