#pragma once
// One registry of the application's singletons. Each is created on first
// use; resetAll() destroys them in reverse order of creation, so tests can
// start from a fresh application.

#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <vector>

namespace fnd {

class SingletonRegistry {
public:
    static SingletonRegistry& instance();

    template <class T>
    std::shared_ptr<T> get() {
        return std::static_pointer_cast<T>(getOrCreate(typeid(T), [] {
            return std::shared_ptr<void>(std::shared_ptr<T>(new T()));
        }));
    }
    template <class T>
    std::shared_ptr<T> getWith(const std::function<std::shared_ptr<T>()>& make) {
        return std::static_pointer_cast<T>(getOrCreate(typeid(T), [&] { return std::shared_ptr<void>(make()); }));
    }
    template <class T>
    bool exists() { return peek(typeid(T)) != nullptr; }
    // The instance when one is alive, never creating it.
    template <class T>
    std::shared_ptr<T> existing() { return std::static_pointer_cast<T>(peek(typeid(T))); }

    // Registers a hook run by resetAll() after the singletons are gone
    // (platform layers use it to drop their own process-wide state).
    void addResetHook(std::function<void()> hook);

    void resetAll();

    // The singletons alive, in the order they were created (one whose
    // constructor asks for another comes after it).
    std::vector<std::type_index> creationOrder();

private:
    std::shared_ptr<void> getOrCreate(std::type_index type, const std::function<std::shared_ptr<void>()>& make);
    std::shared_ptr<void> peek(std::type_index type);
    struct Impl;
    Impl& impl();
};

// `static std::shared_ptr<Foo> Foo::sharedInstance() { return fnd::singleton<Foo>(); }`
// The class befriends fnd::SingletonRegistry when its constructor is private.
template <class T>
std::shared_ptr<T> singleton() {
    return SingletonRegistry::instance().get<T>();
}

}  // namespace fnd
