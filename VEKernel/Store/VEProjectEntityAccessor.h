#pragma once
// The store accessor of projects: entity "EntityFilmProject", pooled by
// "uuid" once at creation (newest first). The row written last is the only
// one marked `latest`. Main thread (the store's) only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Error.h"
#include "persistence/ZYRManagedObjectContext.h"

class VEFilmProject;

class VEProjectEntityAccessor {
public:
    using Entity = std::shared_ptr<ZYRManagedObject>;
    using ProjectPtr = std::shared_ptr<VEFilmProject>;

    static constexpr const char* kFailureName = "VEProjectEntityAccessor";
    static constexpr int kNameLimit = 249;

    // Keeps the context and pools every row of `allOfProjects`.
    explicit VEProjectEntityAccessor(std::shared_ptr<ZYRManagedObjectContext> context);
    VEProjectEntityAccessor(const VEProjectEntityAccessor&) = delete;
    VEProjectEntityAccessor& operator=(const VEProjectEntityAccessor&) = delete;

    const std::shared_ptr<ZYRManagedObjectContext>& context() const { return context_; }
    const std::map<std::string, Entity>& entityPool() const { return entityPool_; }

    // Every project row read from the store, newest `date` first; none (the
    // failure "VEProjectEntityAccessor": "_fetch performFetch fault!") when
    // the fetch fails.
    std::optional<std::vector<Entity>> allOfProjects();
    // The pool's rows by `date` ascending, each logged "%@ -- %@ - %d"
    // (name, date, latest).
    std::vector<Entity> entities() const;
    // A new project per pooled row, oldest first.
    std::vector<ProjectPtr> projects() const;
    bool containObjectWithUUID(const std::string& uuid) const;
    Entity entityForUUID(const std::string& uuid) const;
    // A new project from the pooled row, or null.
    ProjectPtr projectWithUUID(const std::string& uuid) const;

    // Every other pooled row `latest` NO, then the project's row (inserted
    // and pooled when there is none) gets the project. Null writes nothing.
    void writeObject(const ProjectPtr& project);
    // The project's fields into the row, `latest` YES; NO for a null row or project.
    bool updateEntity(const Entity& entity, const VEFilmProject& project);
    // The row's fields into the project.
    static void updateFilmProject(VEFilmProject& project, const ZYRManagedObject& entity);
    // Every field, `latest` included.
    static void copyProject(VEFilmProject& target, const VEFilmProject& source);

    // Drops the pool entry, deletes the row when there is one, saves and
    // logs "project removed"; an empty UUID does nothing. Always YES. The
    // project's other rows stay (the kernel removes them).
    bool removeProjectWithUUID(const std::string& uuid);
    // "item %d" for the first i in 1 ... 249 whose name no pooled row has;
    // the name for 249 when all are taken.
    std::string generateProjectName() const;

    // NO when the save fails: logged "error code = %ld, localizedDescription
    // = %@, userinfo = %@", then the failure "VEProjectEntityAccessor":
    // "save fault"; the changes stay pending.
    bool save();
    // The last named failure, cleared by a good fetch or save.
    const fnd::OptionalError& lastError() const { return lastError_; }

private:
    std::shared_ptr<ZYRManagedObjectContext> context_;
    std::map<std::string, Entity> entityPool_;
    fnd::OptionalError lastError_;
};
