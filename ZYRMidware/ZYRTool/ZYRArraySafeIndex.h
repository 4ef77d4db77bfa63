#pragma once
// Bounds-checked reads of an array.

#include <cstddef>
#include <memory>
#include <vector>

// The element at the index, or null when the index is not below the count.
template <class T>
const T* objectAtSafeIndex(const std::vector<T>& array, std::size_t index) {
    return index < array.size() ? &array[index] : nullptr;
}

// For arrays of shared objects: the object, or null.
template <class T>
std::shared_ptr<T> objectAtSafeIndex(const std::vector<std::shared_ptr<T>>& array, std::size_t index) {
    return index < array.size() ? array[index] : nullptr;
}
