#pragma once
// A box holding one object, so a holder can replace the object without
// replacing the box (a value passed by reference). The default box holds a
// dynamic value; ZYRPointer<std::shared_ptr<Foo>> holds a shared object.

#include <memory>
#include <utility>

#include "fnd/Value.h"

template <class T = fnd::Value>
class ZYRPointer {
public:
    ZYRPointer() = default;
    explicit ZYRPointer(T object) : object_(std::move(object)) {}

    static std::shared_ptr<ZYRPointer> pointerWithObject(T object) {
        return std::make_shared<ZYRPointer>(std::move(object));
    }

    const T& object() const { return object_; }
    void setObject(T object) { object_ = std::move(object); }

private:
    T object_{};
};
