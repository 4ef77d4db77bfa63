#pragma once
// Per-key persisted settings in Library/Preferences of the container, as a
// JSON file with type tags so every value type round-trips. Thread-safe.

#include <memory>
#include <optional>
#include <string>

#include "fnd/Value.h"

namespace fnd {

class UserDefaults {
public:
    static UserDefaults& standard();

    Value objectForKey(const std::string& key) const;  // null when absent
    bool boolForKey(const std::string& key) const;
    std::int64_t integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const { return static_cast<float>(doubleForKey(key)); }
    std::string stringForKey(const std::string& key) const;
    Data dataForKey(const std::string& key) const;
    Array arrayForKey(const std::string& key) const;
    Dictionary dictionaryForKey(const std::string& key) const;
    bool hasKey(const std::string& key) const;  // set, not only registered

    void setObject(const std::string& key, Value value);
    void setBool(const std::string& key, bool v) { setObject(key, Value(v)); }
    void setInteger(const std::string& key, std::int64_t v) { setObject(key, Value(static_cast<long long>(v))); }
    void setDouble(const std::string& key, double v) { setObject(key, Value(v)); }
    void setString(const std::string& key, std::string v) { setObject(key, Value(std::move(v))); }
    void removeObject(const std::string& key);
    void registerDefaults(const Dictionary& defaults);

    // Writes pending changes; also done shortly after each change and at exit.
    bool synchronize();

    // Reloads from the container's file (after a container change; tests).
    void reload();

    UserDefaults();
    ~UserDefaults();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fnd
