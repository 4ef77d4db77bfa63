#pragma once
// What the stores do with a data context: insert an object of a class's
// entity, delete a class's objects (saving when something went), save.

#include <memory>
#include <optional>
#include <type_traits>

#include "persistence/ZYRManagedObjectContext.h"

struct ZYRContextTool {
// A new object of the entity named by the class; null without a context or
// when the model lacks the entity.
template <class T>
static std::shared_ptr<T> insertNewObjectForEntityForManagedObjectClass(ZYRManagedObjectContext* context) {
    static_assert(std::is_base_of_v<ZYRManagedObject, T>, "a managed-object class");
    return context ? context->template insertNewObject<T>() : nullptr;
}

// Deletes the class's objects that match (all without a predicate) and saves.
// NO when nothing matched (nothing is saved then), else the save's success.
template <class T>
static bool deleteObjectsForEntityForManagedObjectClass(ZYRManagedObjectContext* context,
                                                 const std::optional<ZYRPredicate>& predicate = {}) {
    static_assert(std::is_base_of_v<ZYRManagedObject, T>, "a managed-object class");
    if (!context) return false;
    auto objects = context->template fetch<T>(predicate);
    if (objects.empty()) return false;
    for (const auto& object : objects) context->deleteObject(object);
    return context->save();
}

// Saves; the error stays in the context's `lastError()`.
static bool save(ZYRManagedObjectContext* context) { return context && context->save(); }
};
