/*
 * Keeps one row per project in a map keyed by UUID and converts between those rows and
 * VEFilmProject objects. The constructor fills the map with a single fetch, and lookups, listings
 * and name generation then work from the map without asking the store again. writeObject changes
 * or inserts rows but leaves them pending until save() is called, while removeProjectWithUUID
 * saves by itself. Fetching and saving share one lastError_, so a success of either clears a
 * failure left by the other.
 */
#include "VEKernel/Store/VEProjectEntityAccessor.h"

#include <set>

#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Store/VEStoreModel.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "fnd/Format.h"

VEProjectEntityAccessor::VEProjectEntityAccessor(std::shared_ptr<ZYRManagedObjectContext> context)
    : context_(std::move(context)) {
    // A failed fetch leaves the pool empty and the reason in lastError(), so a caller can tell it
    // from a store without projects. If two rows had the same UUID, the later one in fetch order,
    // which is the older by date, would stay in the pool.
    if (auto all = allOfProjects())
        for (const auto& entity : *all) entityPool_[entity->valueForKey("uuid")] = entity;
}

std::optional<std::vector<VEProjectEntityAccessor::Entity>> VEProjectEntityAccessor::allOfProjects() {
    std::vector<Entity> out;
    if (context_) out = context_->fetchObjects(VEStoreModel::kEntityFilmProject, {}, {{"date", false}});
    // The context is examined after the fetch because the fetch hands back only rows; a failure
    // shows in the context's state. An empty store is no failure: it returns an empty vector, not
    // nullopt.
    if (!context_ || !context_->isUsable() || !context_->lastError().empty()) {
        ZYRLog("%@: %@ (%@)", kFailureName, "_fetch performFetch fault!",
               context_ ? context_->lastError() : std::string("no context"));
        lastError_ = fnd::Error{kFailureName, 0, "_fetch performFetch fault!"};
        return std::nullopt;
    }
    lastError_.reset();
    return out;
}

std::vector<VEProjectEntityAccessor::Entity> VEProjectEntityAccessor::entities() const {
    std::vector<Entity> out;
    for (const auto& [uuid, entity] : entityPool_) out.push_back(entity);
    // The map yields rows in UUID order and the stable sort keeps that order for equal dates, so
    // the listing is repeatable. Rows "a", "b" and "c" with dates 30, 10 and 10 come out as b, c,
    // a.
    std::stable_sort(out.begin(), out.end(), [](const Entity& a, const Entity& b) {
        return a->doubleForKey("date") < b->doubleForKey("date");
    });
    for (const auto& entity : out)
        ZYRLog("%@ -- %@ - %d", entity->valueForKey("name"), entity->valueForKey("date"),
               int(entity->boolForKey("latest")));
    return out;
}

std::vector<VEProjectEntityAccessor::ProjectPtr> VEProjectEntityAccessor::projects() const {
    std::vector<ProjectPtr> out;
    // Going through entities() gives the date order and also logs every row on each call.
    for (const auto& entity : entities()) {
        auto project = std::make_shared<VEFilmProject>();
        updateFilmProject(*project, *entity);
        out.push_back(std::move(project));
    }
    return out;
}

bool VEProjectEntityAccessor::containObjectWithUUID(const std::string& uuid) const {
    return entityPool_.count(uuid) != 0;
}

VEProjectEntityAccessor::Entity VEProjectEntityAccessor::entityForUUID(const std::string& uuid) const {
    auto it = entityPool_.find(uuid);
    return it == entityPool_.end() ? nullptr : it->second;
}

VEProjectEntityAccessor::ProjectPtr VEProjectEntityAccessor::projectWithUUID(const std::string& uuid) const {
    auto entity = entityForUUID(uuid);
    if (!entity) return nullptr;
    auto project = std::make_shared<VEFilmProject>();
    updateFilmProject(*project, *entity);
    return project;
}

void VEProjectEntityAccessor::writeObject(const ProjectPtr& project) {
    if (!project) return;
    // The project's own row is set once below: a NO-then-YES would be two changes in the undo step.
    for (const auto& [uuid, entity] : entityPool_)
        if (uuid != project->UUID()) entity->setBoolForKey("latest", false);
    // The lookup comes before the insert so that writing a known project again reuses its row. A
    // new row is pooled under the same UUID that updateEntity then stores in it, which keeps map
    // key and "uuid" column equal.
    Entity entity = entityForUUID(project->UUID());
    if (!entity && context_) {
        entity = context_->insertNewObjectForEntityForName(VEStoreModel::kEntityFilmProject);
        if (entity) entityPool_[project->UUID()] = entity;
    }
    updateEntity(entity, *project);
}

// Copies the project into the row without touching the pool or the other rows. Clearing `latest`
// elsewhere is the work of writeObject, so a direct call can leave more than one row marked.
bool VEProjectEntityAccessor::updateEntity(const Entity& entity, const VEFilmProject& project) {
    if (!entity) return false;
    entity->setValueForKey("uuid", project.UUID());
    entity->setDoubleForKey("duration", project.duration());
    // A project without a creation date stores an explicit null, which clears a date left from an
    // earlier write.
    if (project.creationDate())
        entity->setDateForKey("date", project.creationDate()->timeIntervalSince1970());
    else
        entity->setObjectForKey("date", std::monostate{});
    const auto& poster = project.imageOfTitle();
    entity->setDataForKey("poster", std::vector<std::uint8_t>(poster.bytes(), poster.bytes() + poster.size()));
    entity->setDoubleForKey("render_width", project.renderSize().width);
    entity->setDoubleForKey("render_height", project.renderSize().height);
    // The project's own latest() is not consulted: being written is what makes a row the latest.
    entity->setBoolForKey("latest", true);
    entity->setValueForKey("name", project.name());
    // The levels go in as doubles because the model declares these four columns as Double;
    // updateFilmProject reads them as integers and narrows them to 32 bits.
    entity->setDoubleForKey("level_text", project.textLevel());
    entity->setDoubleForKey("level_video", project.videoLevel());
    entity->setDoubleForKey("level_music", project.musicLevel());
    entity->setDoubleForKey("level_pip", project.pipLevel());
    return true;
}

void VEProjectEntityAccessor::updateFilmProject(VEFilmProject& project, const ZYRManagedObject& entity) {
    project.setName(entity.valueForKey("name"));
    project.setUUID(entity.valueForKey("uuid"));
    project.setDuration(entity.doubleForKey("duration"));
    if (const auto date = entity.dateForKey("date"))
        project.setCreationDate(fnd::Date(*date));
    else
        project.setCreationDate(std::nullopt);
    project.setImageOfTitle(fnd::Data(entity.dataForKey("poster")));
    project.setRenderSize({float(entity.doubleForKey("render_width")), float(entity.doubleForKey("render_height"))});
    project.setLatest(entity.boolForKey("latest"));
    project.setTextLevel(std::int32_t(entity.int64ForKey("level_text")));
    project.setVideoLevel(std::int32_t(entity.int64ForKey("level_video")));
    project.setMusicLevel(std::int32_t(entity.int64ForKey("level_music")));
    project.setPipLevel(std::int32_t(entity.int64ForKey("level_pip")));
}

// Works purely in memory. The target also takes over the source's UUID, so a later writeObject of
// either object lands in the same row.
void VEProjectEntityAccessor::copyProject(VEFilmProject& target, const VEFilmProject& source) {
    target.setName(source.name());
    target.setUUID(source.UUID());
    target.setDuration(source.duration());
    target.setCreationDate(source.creationDate());
    target.setImageOfTitle(source.imageOfTitle());
    target.setRenderSize(source.renderSize());
    target.setLatest(source.latest());
    target.setTextLevel(source.textLevel());
    target.setVideoLevel(source.videoLevel());
    target.setMusicLevel(source.musicLevel());
    target.setPipLevel(source.pipLevel());
}

bool VEProjectEntityAccessor::removeProjectWithUUID(const std::string& uuid) {
    if (uuid.empty()) return true;
    // The local pointer is taken before the erase because it is what still reaches the row for
    // deleteObject once the pool has let go of it.
    Entity entity = entityForUUID(uuid);
    entityPool_.erase(uuid);
    if (entity && context_ && !entity->isDeleted()) context_->deleteObject(entity);
    // This runs even when no row had the UUID. Its result is not passed on, so a failed save shows
    // only in the log and in lastError().
    save();
    ZYRLog("project removed");
    return true;
}

std::string VEProjectEntityAccessor::generateProjectName() const {
    std::set<std::string> taken;
    for (const auto& [uuid, entity] : entityPool_) taken.insert(entity->valueForKey("name"));
    std::string name;
    // The first gap is used: with "item 1" and "item 3" taken, i = 2 gives "item 2". Names are
    // compared exactly, so a project called "Item 2" does not block it. When the loop runs out,
    // name still holds "item 249".
    for (int i = 1; i <= kNameLimit; ++i) {
        name = fnd::format("item %d", i);
        if (!taken.count(name)) break;
    }
    return name;
}

bool VEProjectEntityAccessor::save() {
    if (context_ && context_->save()) {
        lastError_.reset();
        return true;
    }
    // A missing context counts as a failed save and is reported with a fixed text in place of the
    // context's own error.
    const std::string description = context_ ? context_->lastError() : std::string("no context");
    ZYRLog("error code = %ld, localizedDescription = %@, userinfo = %@", long(0), description,
           "{path = " + (context_ ? context_->path() : std::string()) + "}");
    ZYRLog("%@: %@", kFailureName, "save fault");
    lastError_ = fnd::Error{kFailureName, 0, "save fault"};
    return false;
}
