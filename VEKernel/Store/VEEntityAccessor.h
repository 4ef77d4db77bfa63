#pragma once
// The base of the store accessors: one entity's records, kept in a pool by
// their "uuid" and matched with the in-memory segments by UUID. The pool is
// the only index after it is filled: lookups by UUID or project never fetch.
// Nothing saves but `save` and `removeEntitiesWithProjectUUID`. Main thread
// (the store's) only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "av/Time.h"
#include "fnd/Error.h"
#include "persistence/ZYRManagedObjectContext.h"

class VEFilmSegment;

class VEEntityAccessor {
public:
    using Entity = std::shared_ptr<ZYRManagedObject>;
    using SegmentPtr = std::shared_ptr<VEFilmSegment>;
    using SegmentList = std::vector<SegmentPtr>;

    // Keeps the context; the pool starts empty, entity name and sort key unset.
    explicit VEEntityAccessor(std::shared_ptr<ZYRManagedObjectContext> context);
    virtual ~VEEntityAccessor() = default;
    VEEntityAccessor(const VEEntityAccessor&) = delete;
    VEEntityAccessor& operator=(const VEEntityAccessor&) = delete;

    const std::shared_ptr<ZYRManagedObjectContext>& context() const { return context_; }
    const std::map<std::string, Entity>& entityPool() const { return entityPool_; }
    const std::string& entityName() const { return entityName_; }
    const std::string& sortName() const { return sortName_; }

    // Every record of the entity read from the store, ascending by the sort
    // key (numbers by value). None, logged "allOfEntitiesWithEntityName:
    // _fetch performFetch fault!", when the fetch fails.
    std::optional<std::vector<Entity>> allOfEntities();
    // The pool's records whose "uuid_project" is like[cd] the text, ascending
    // by the sort key. Records deleted from the context are left out.
    std::vector<Entity> entitiesWithProjectOfUUID(const std::string& uuid) const;
    // Each segment's record (inserted and pooled when there is none) gets
    // the segment's fields through `updateEntity`.
    void writeObjects(const SegmentList& segments);
    // The pooled record, or null.
    Entity entityForUUID(const std::string& uuid) const;
    // Deletes the record from the context; the pool keeps it (undo finds it again).
    void removeObjectWithUUID(const std::string& uuid);
    // Deletes the project's records and saves: the save's success.
    bool removeEntitiesWithProjectUUID(const std::string& uuid);
    // Deletes the project's records from the context and drops them (deleted
    // ones too) from the pool, without saving: for removing a whole project
    // in the project accessor's save.
    void dropEntitiesWithProjectUUID(const std::string& uuid);
    // NO, logged "VEVideoEntityAccessor: save fault" (the name every segment
    // accessor reports), when the save fails; the changes stay pending.
    bool save();
    // The last named failure (domain the name, message the reason): set by a
    // failed fetch or save, cleared by a good one.
    const fnd::OptionalError& lastError() const { return lastError_; }

    // The kinds' own mapping; in the base NO, none, none and nothing.
    virtual bool updateEntity(const Entity& entity, const SegmentPtr& segment);
    virtual SegmentList objectsFromEntitiesWithUUIDOfProject(const std::string& uuid);
    virtual SegmentPtr forGenerateOrUpdateSegment(const SegmentPtr& segment, const Entity& entity);
    virtual void copySegment(VEFilmSegment& target, const VEFilmSegment& source);

    // A stored time: N_value, N_<scale> and N_epoch, each written as a 32-bit
    // number (value and epoch cut to their low 32 bits, the flags dropped).
    static void setTimeForKey(ZYRManagedObject& entity, const av::Time& time, const std::string& name,
                              const std::string& scale = "timescale");
    // Each number read as a double, then value and epoch as 64-bit and the
    // timescale as 32-bit integers; a timescale of 0 or less (a record never
    // written) gives the invalid time, as `av::Time::make` does.
    static av::Time timeForKey(const ZYRManagedObject& entity, const std::string& name,
                               const std::string& scale = "timescale");

protected:
    // The subclasses' start: the context, the entity name and sort key, then
    // every record of `allOfEntities` pooled under its "uuid".
    VEEntityAccessor(std::shared_ptr<ZYRManagedObjectContext> context, std::string entityName, std::string sortName);

private:
    std::shared_ptr<ZYRManagedObjectContext> context_;
    std::map<std::string, Entity> entityPool_;
    std::string entityName_;
    std::string sortName_;
    fnd::OptionalError lastError_;
};
