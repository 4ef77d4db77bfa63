#pragma once
// Per key, whether a one-time tip has been shown (the camera screen's
// first-use hints of the gimbal modes: "gimbalFPV", "gimbalNotFollow",
// "gimbalFollow", "resetGimbal"). Kept in the user-defaults dictionary
// "tutorial": key -> YES.

#include <memory>
#include <string>

namespace fnd {
class SingletonRegistry;
}

inline constexpr const char* kZYRFirstUsedTipsDefaultsKey = "tutorial";

class ZYRFirstUsedTipsController {
public:
    static std::shared_ptr<ZYRFirstUsedTipsController> sharedInstance();

    // NO when the dictionary or the key is absent.
    bool hasShowForKey(const std::string& key) const;
    void setHasShowForKey(const std::string& key);

private:
    friend class fnd::SingletonRegistry;
    ZYRFirstUsedTipsController() = default;
};
