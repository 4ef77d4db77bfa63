#pragma once
// A shared store of debugging information keyed by a state number; the
// first information for a state wins.

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class ZYRDebuger {
public:
    using Info = std::any;
    static std::shared_ptr<ZYRDebuger> sharedInstance();

    static void setState(std::uint32_t state, Info info);
    // Keys that are not numbers (not convertible to a state) are skipped.
    static void setStateInfoWithDict(const std::map<std::int64_t, Info>& dict);
    static void updateState(std::uint32_t state);
    static std::uint32_t currentState();
    static std::optional<Info> currentInfo();
    static std::optional<Info> infoWithState(std::uint32_t state);
    static int dispatchStateWithInfo() { return 0; }

    const std::map<std::uint32_t, Info>& mutableDictionary() const { return mutableDictionary_; }

private:
    std::mutex lock_;
    std::map<std::uint32_t, Info> mutableDictionary_;
    std::uint32_t currentState_ = 0;
};
