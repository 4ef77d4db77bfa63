#pragma once
// Queue operations on a vector used as a mutable array (no locking).
// Missing elements come back as std::nullopt; for vectors of shared
// pointers the "peek"/"dequeue" results are null pointers instead.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zyr_queue_detail {
template <class T>
struct Missing {
    using Result = std::optional<T>;
    static Result none() { return std::nullopt; }
};
template <class T>
struct Missing<std::shared_ptr<T>> {
    using Result = std::shared_ptr<T>;
    static Result none() { return nullptr; }
};
template <class T>
using Result = typename Missing<T>::Result;
}  // namespace zyr_queue_detail

template <class T>
void enqueue(std::vector<T>& array, T object) {
    array.push_back(std::move(object));
}

// Removes and returns the first element.
template <class T>
zyr_queue_detail::Result<T> dequeue(std::vector<T>& array) {
    if (array.empty()) return zyr_queue_detail::Missing<T>::none();
    zyr_queue_detail::Result<T> first(std::move(array.front()));
    array.erase(array.begin());
    return first;
}

template <class T>
zyr_queue_detail::Result<T> peek(const std::vector<T>& array, int index) {
    if (array.empty() || index < 0 || static_cast<std::size_t>(index) >= array.size()) {
        return zyr_queue_detail::Missing<T>::none();
    }
    return zyr_queue_detail::Result<T>(array[static_cast<std::size_t>(index)]);
}

template <class T>
zyr_queue_detail::Result<T> peekHead(const std::vector<T>& array) {
    return peek(array, 0);
}

template <class T>
zyr_queue_detail::Result<T> peekTail(const std::vector<T>& array) {
    if (array.empty()) return zyr_queue_detail::Missing<T>::none();
    return zyr_queue_detail::Result<T>(array.back());
}

// Named after the family's "empty" (a free `empty` would collide with std::empty).
template <class T>
bool isQueueEmpty(const std::vector<T>& array) {
    return array.empty();
}
