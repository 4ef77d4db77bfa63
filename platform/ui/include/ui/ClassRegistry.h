#pragma once
// Class names used in layout resources mapped to factories. The UI layer's
// own classes are registered on first use (under their names and the
// platform's: "Label" and "UILabel"); the kit and the screens register theirs
// explicitly at start-up (a static registrar in a static library can be
// dropped by the linker, so nothing relies on one).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class View;

class ClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<View>()>;

    static ClassRegistry& shared();

    void registerClass(const std::string& name, Factory factory);
    template <class T>
    void registerClass(const std::string& name) {
        registerClass(name, [] { return std::static_pointer_cast<View>(std::make_shared<T>()); });
    }
    bool contains(const std::string& name) const;
    // nullptr for an unknown name.
    std::shared_ptr<View> create(const std::string& name) const;
    std::vector<std::string> names() const;

private:
    ClassRegistry();
    std::map<std::string, Factory> factories_;
};

}  // namespace ui
