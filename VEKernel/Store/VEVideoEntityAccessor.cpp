/*
 * Copies video sections field by field between VEVideoSegment and their store rows. updateEntity
 * and readSegment use the same keys and have to be changed together, or a field is saved but never
 * restored. Both ways of getting sections, by project and by UUID, go through
 * forGenerateOrUpdateSegment, which chooses the object to fill and leaves the fields to
 * readSegment. The two single-value writers change one attribute of a row the caller has already
 * found.
 */
#include "VEKernel/Store/VEVideoEntityAccessor.h"

#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Store/VEStoreModel.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"

VEVideoEntityAccessor::VEVideoEntityAccessor(std::shared_ptr<ZYRManagedObjectContext> context)
    : VEEntityAccessor(std::move(context), VEStoreModel::kEntityFilmVideo, "startInTrack_value") {}

bool VEVideoEntityAccessor::updateEntity(const Entity& entity, const SegmentPtr& segment) {
    if (!entity) {
        ZYRLog("writeObject - entity == nil");
        return false;
    }
    // A null segment also fails this cast, so it is refused in the same way as one of another
    // type, before anything is written.
    const auto* section = dynamic_cast<const VEVideoSegment*>(segment.get());
    if (!section) return false;
    entity->setValueForKey("uuid", section->uuid());
    entity->setValueForKey("uuid_project", section->uuid_project());
    entity->setValueForKey("url", section->URL());
    entity->setInt64ForKey("asset_type", section->type());
    setTimeForKey(*entity, section->startTimeInTrack(), "startInTrack");
    setTimeForKey(*entity, section->durationTime(), "duration");
    setTimeForKey(*entity, section->maxOfDurationTime(), "max_duration");
    setTimeForKey(*entity, section->splitTime(), "split");
    entity->setDoubleForKey("render_width", section->renderSize().width);
    entity->setDoubleForKey("render_height", section->renderSize().height);
    entity->setBoolForKey("mute", section->didMuteSound());
    entity->setFloatForKey("thumbW", section->thumbW());
    entity->setFloatForKey("thumbH", section->thumbH());
    entity->setDoubleForKey("volume", section->volume());
    entity->setBoolForKey("isSilent", section->isSilent());
    return true;
}

void VEVideoEntityAccessor::readSegment(VEVideoSegment& section, const ZYRManagedObject& entity) {
    section.setMaxOfDurationTime(timeForKey(entity, "max_duration"));
    section.setDurationTime(timeForKey(entity, "duration"));
    section.setURL(entity.valueForKey("url"));
    // The row keeps doubles and the section takes floats. Whole sizes such as 1920 by 1080 come
    // back exactly, while a fractional size may be rounded.
    section.setRenderSize({float(entity.doubleForKey("render_width")), float(entity.doubleForKey("render_height"))});
    section.setUuid(entity.valueForKey("uuid"));
    section.setUuid_project(entity.valueForKey("uuid_project"));
    // Stored with 64 bits and narrowed to 32 here, so a stored value outside the 32-bit range
    // would not come back unchanged.
    section.setType(std::int32_t(entity.int64ForKey("asset_type")));
    section.setStartTimeInTrack(timeForKey(entity, "startInTrack"));
    section.setDidMuteSound(entity.boolForKey("mute"));
    section.setSplitTime(timeForKey(entity, "split"));
    section.setThumbW(entity.floatForKey("thumbW"));
    section.setThumbH(entity.floatForKey("thumbH"));
    section.setVolume(entity.doubleForKey("volume"));
    section.setIsSilent(entity.boolForKey("isSilent"));
}

VEEntityAccessor::SegmentList VEVideoEntityAccessor::objectsFromEntitiesWithUUIDOfProject(const std::string& uuid) {
    SegmentList out;
    // Passing null makes a separate section for every row; reading the same project twice gives
    // two unrelated sets of objects.
    for (const auto& entity : entitiesWithProjectOfUUID(uuid)) out.push_back(forGenerateOrUpdateSegment(nullptr, entity));
    return out;
}

VEEntityAccessor::SegmentPtr VEVideoEntityAccessor::forGenerateOrUpdateSegment(const SegmentPtr& segment,
                                                                               const Entity& entity) {
    if (!entity) return nullptr;
    // A video section passed in is filled in place and returned. A segment of another type is left
    // untouched and a new section is returned instead, so callers must use the result and not
    // their argument.
    auto section = std::dynamic_pointer_cast<VEVideoSegment>(segment);
    if (!section) section = std::make_shared<VEVideoSegment>();
    readSegment(*section, *entity);
    return section;
}

std::shared_ptr<VEVideoSegment> VEVideoEntityAccessor::objectWithUUID(const std::string& uuid) {
    // The static cast holds because forGenerateOrUpdateSegment returns either null or a
    // VEVideoSegment; an override returning another type would break it. A UUID without a row
    // passes through as null.
    return std::static_pointer_cast<VEVideoSegment>(forGenerateOrUpdateSegment(nullptr, entityForUUID(uuid)));
}

bool VEVideoEntityAccessor::updateEntityVolume(const Entity& entity, const VEVideoSegment& segment) {
    if (!entity) {
        ZYRLog("updateEntityVolume - entity == nil");
        return false;
    }
    entity->setDoubleForKey("volume", segment.volume());
    // The value is read back from the row, so the log shows what the row now holds.
    ZYRLog("save video volume :%@", entity->doubleForKey("volume"));
    return true;
}

bool VEVideoEntityAccessor::updateEntityIsSilent(const Entity& entity, const VEVideoSegment& segment) {
    if (!entity) {
        ZYRLog("updateEntity Silent property - entity == nil");
        return false;
    }
    // The volume attribute is left alone, so the stored level is still there when the section is
    // no longer silent.
    entity->setBoolForKey("isSilent", segment.isSilent());
    ZYRLog("save video volume :%@", entity->doubleForKey("volume"));
    return true;
}
