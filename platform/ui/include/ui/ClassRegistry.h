#pragma once
// Class names used in layout resources mapped to factories and to the
// class's layout properties (T::layoutProperties(): the class's own table, or
// its nearest base class's). The UI layer's own classes are registered on
// first use (under their names and the platform's: "Label" and "UILabel");
// the kit and the screens register theirs explicitly at start-up (a static
// registrar in a static library can be dropped by the linker, so nothing
// relies on one).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class View;
class ViewController;
class StoryboardSegue;
class LayoutPropertyTable;

class ClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<View>()>;
    using Properties = const LayoutPropertyTable& (*)();

    static ClassRegistry& shared();

    // A factory whose objects take the properties of `properties` (View's
    // only, when null: prefer registerClass<T>(name, make), which takes T's);
    // a null factory removes the name.
    void registerClass(const std::string& name, Factory factory, Properties properties = nullptr);
    template <class T>
    void registerClass(const std::string& name) {
        registerClass(name, [] { return std::static_pointer_cast<View>(std::make_shared<T>()); },
                      &T::layoutProperties);
    }
    // T's own construction (make() gives a std::shared_ptr<T>) with T's properties.
    template <class T, class F>
    void registerClass(const std::string& name, F make) {
        registerClass(name, [make] { return std::static_pointer_cast<View>(std::shared_ptr<T>(make())); },
                      &T::layoutProperties);
    }
    bool contains(const std::string& name) const;
    // nullptr for an unknown name.
    std::shared_ptr<View> create(const std::string& name) const;
    // The layout properties of the class of that name (View's for an unknown name).
    const LayoutPropertyTable& properties(const std::string& name) const;
    std::vector<std::string> names() const;

    // ---- Controllers and segues named by storyboards (ui/Storyboard.h).
    // "ViewController" (and "UIViewController") are the layer's own.
    using ControllerFactory = std::function<std::shared_ptr<ViewController>()>;
    using SegueFactory = std::function<std::shared_ptr<StoryboardSegue>()>;
    // A null factory removes the name.
    void registerControllerClass(const std::string& name, ControllerFactory factory);
    template <class T>
    void registerControllerClass(const std::string& name) {
        registerControllerClass(name, [] { return std::static_pointer_cast<ViewController>(std::make_shared<T>()); });
    }
    // nullptr for an unknown name.
    std::shared_ptr<ViewController> createController(const std::string& name) const;
    bool containsController(const std::string& name) const { return controllers_.count(name) != 0; }
    void registerSegueClass(const std::string& name, SegueFactory factory);
    template <class T>
    void registerSegueClass(const std::string& name) {
        registerSegueClass(name, [] { return std::static_pointer_cast<StoryboardSegue>(std::make_shared<T>()); });
    }
    std::shared_ptr<StoryboardSegue> createSegue(const std::string& name) const;

private:
    struct Entry {
        Factory factory;
        Properties properties;
    };
    ClassRegistry();
    std::map<std::string, Entry> factories_;
    std::map<std::string, ControllerFactory> controllers_;
    std::map<std::string, SegueFactory> segues_;
};

}  // namespace ui
