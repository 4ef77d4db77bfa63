/*
 * Keeps one entity's store records in step with in-memory segments. The constructor fetches the
 * records once into a pool keyed by uuid; later lookups, writes and deletions work on that pool
 * and on the shared context, and save makes them lasting. Subclasses supply the field mapping
 * through updateEntity, which writeObjects calls for each segment. Times are split into three
 * numeric fields on the way in and rebuilt by timeForKey on the way out.
 */
#include "VEKernel/Store/VEEntityAccessor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "VEKernel/Film/VEFilmSegment.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"

namespace veentityaccessor {

// Truncated toward zero within range: a stored number may be anything.
std::int64_t integerOfDouble(double d) {
    // NaN and out-of-range values are handled first because casting them to an integer is
    // undefined behaviour.
    if (std::isnan(d)) return 0;
    // As a double this literal is rounded up to 2^63, so the comparison must be >= to catch the
    // first value that does not fit.
    if (d >= 9223372036854775807.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    // Drops the fraction: 2.9 gives 2 and -2.9 gives -2.
    return std::int64_t(d);
}

// Goes through unsigned types so the high bits are cut instead of clamped: 4294967301 gives 5, and
// 3000000000 gives -1294967296.
std::int32_t low32(std::int64_t v) { return std::int32_t(std::uint32_t(std::uint64_t(v))); }

}  // namespace veentityaccessor

VEEntityAccessor::VEEntityAccessor(std::shared_ptr<ZYRManagedObjectContext> context) : context_(std::move(context)) {}

VEEntityAccessor::VEEntityAccessor(std::shared_ptr<ZYRManagedObjectContext> context, std::string entityName,
                                   std::string sortName)
    : context_(std::move(context)), entityName_(std::move(entityName)), sortName_(std::move(sortName)) {
    // A failed fetch leaves the pool empty and the reason in lastError_. If two records share a
    // uuid, the one later in the sort order stays in the pool.
    if (auto all = allOfEntities())
        for (const auto& entity : *all) entityPool_[entity->valueForKey("uuid")] = entity;
}

std::optional<std::vector<VEEntityAccessor::Entity>> VEEntityAccessor::allOfEntities() {
    std::vector<Entity> out;
    if (context_) out = context_->fetchObjects(entityName_, {}, {{sortName_, true}});
    // An empty list is also a good result, so failure is judged by the context's state, not by
    // what the fetch returned.
    if (!context_ || !context_->isUsable() || !context_->lastError().empty()) {
        ZYRLog("%@: %@ (%@)", "allOfEntitiesWithEntityName", "_fetch performFetch fault!",
               context_ ? context_->lastError() : std::string("no context"));
        lastError_ = fnd::Error{"allOfEntitiesWithEntityName", 0, "_fetch performFetch fault!"};
        return std::nullopt;
    }
    lastError_.reset();
    return out;
}

std::vector<VEEntityAccessor::Entity> VEEntityAccessor::entitiesWithProjectOfUUID(const std::string& uuid) const {
    const auto match = ZYRPredicate::like("uuid_project", uuid);
    std::vector<Entity> out;
    // The map yields records in uuid order, and the stable sorts below keep that order among
    // records with equal sort keys.
    for (const auto& [key, entity] : entityPool_)
        if (!entity->isDeleted() && match.evaluateWithObject(*entity)) out.push_back(entity);
    const auto* description = context_ ? context_->entityForName(entityName_) : nullptr;
    // The attribute's type decides the comparison: as text "10" sorts before "9", as numbers 9
    // comes before 10. Without a context or a description the text comparison is used.
    const auto type = description ? description->typeOfAttribute(sortName_) : ZYRAttributeType::String;
    if (type == ZYRAttributeType::String || type == ZYRAttributeType::Binary) {
        std::stable_sort(out.begin(), out.end(), [&](const Entity& a, const Entity& b) {
            return a->valueForKey(sortName_) < b->valueForKey(sortName_);
        });
    } else {
        std::stable_sort(out.begin(), out.end(), [&](const Entity& a, const Entity& b) {
            return a->doubleForKey(sortName_) < b->doubleForKey(sortName_);
        });
    }
    return out;
}

void VEEntityAccessor::writeObjects(const SegmentList& segments) {
    for (const auto& segment : segments) {
        if (!segment) continue;
        // Looks in the pool first, so writing the same segment twice updates one record. A new
        // record is pooled at once, which lets a repeated UUID later in the list find it.
        Entity entity = entityForUUID(segment->uuid());
        if (!entity && context_) {
            entity = context_->insertNewObjectForEntityForName(entityName_);
            if (entity) entityPool_[segment->uuid()] = entity;
        }
        // Without a context a missing record is still null here, so an updateEntity override must
        // accept a null entity. Its result is ignored and the loop goes on.
        updateEntity(entity, segment);
    }
}

VEEntityAccessor::Entity VEEntityAccessor::entityForUUID(const std::string& uuid) const {
    auto it = entityPool_.find(uuid);
    return it == entityPool_.end() ? nullptr : it->second;
}

void VEEntityAccessor::removeObjectWithUUID(const std::string& uuid) {
    // An unknown UUID is silently ignored, and the deletion stays pending until the context is
    // saved.
    if (auto entity = entityForUUID(uuid); entity && context_) context_->deleteObject(entity);
}

bool VEEntityAccessor::removeEntitiesWithProjectUUID(const std::string& uuid) {
    // Walks a separate list, not the pool, and leaves the records pooled; their isDeleted flag
    // keeps them out of later project lookups.
    if (context_)
        for (const auto& entity : entitiesWithProjectOfUUID(uuid)) context_->deleteObject(entity);
    // Saves even when no record matched, which also writes any other changes pending in the same
    // context.
    return save();
}

void VEEntityAccessor::dropEntitiesWithProjectUUID(const std::string& uuid) {
    const auto match = ZYRPredicate::like("uuid_project", uuid);
    // Walks the pool itself, because entitiesWithProjectOfUUID would leave out the deleted records
    // that must be dropped too. erase returns the next position, so only the kept branch advances
    // the iterator.
    for (auto it = entityPool_.begin(); it != entityPool_.end();) {
        if (!match.evaluateWithObject(*it->second)) {
            ++it;
            continue;
        }
        if (context_ && !it->second->isDeleted()) context_->deleteObject(it->second);
        it = entityPool_.erase(it);
    }
}

bool VEEntityAccessor::save() {
    if (context_ && context_->save()) {
        lastError_.reset();
        return true;
    }
    ZYRLog("%@: %@ (%@)", "VEVideoEntityAccessor", "save fault",
           context_ ? context_->lastError() : std::string("no context"));
    lastError_ = fnd::Error{"VEVideoEntityAccessor", 0, "save fault"};
    return false;
}

// A subclass that does not override this still gets records inserted by writeObjects, but with
// none of the segment's fields, uuid included.
bool VEEntityAccessor::updateEntity(const Entity&, const SegmentPtr&) { return false; }

VEEntityAccessor::SegmentList VEEntityAccessor::objectsFromEntitiesWithUUIDOfProject(const std::string&) { return {}; }

VEEntityAccessor::SegmentPtr VEEntityAccessor::forGenerateOrUpdateSegment(const SegmentPtr&, const Entity&) {
    return nullptr;
}

void VEEntityAccessor::copySegment(VEFilmSegment&, const VEFilmSegment&) {}

void VEEntityAccessor::setTimeForKey(ZYRManagedObject& entity, const av::Time& time, const std::string& name,
                                     const std::string& scale) {
    // With the default scale, the name "duration" writes duration_value, duration_timescale and
    // duration_epoch; timeForKey must be given the same name and scale to find them.
    entity.setInt32ForKey(name + "_value", veentityaccessor::low32(time.value));
    entity.setInt32ForKey(name + "_" + scale, time.timescale);
    entity.setInt32ForKey(name + "_epoch", veentityaccessor::low32(time.epoch));
}

av::Time VEEntityAccessor::timeForKey(const ZYRManagedObject& entity, const std::string& name,
                                      const std::string& scale) {
    const std::int64_t value = veentityaccessor::integerOfDouble(entity.doubleForKey(name + "_value"));
    const std::int32_t timescale =
        veentityaccessor::low32(veentityaccessor::integerOfDouble(entity.doubleForKey(name + "_" + scale)));
    const std::int64_t epoch = veentityaccessor::integerOfDouble(entity.doubleForKey(name + "_epoch"));
    av::Time time = av::Time::make(value, timescale);
    // The epoch is set only on a valid time, so a record with timescale 0 keeps the invalid time
    // just as make returned it.
    if (time.isValid()) time.epoch = epoch;
    return time;
}
