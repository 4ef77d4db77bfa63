/*
 * Maps picture-in-picture segments to their stored rows and back. writeSegment and readSegment
 * mirror each other over the same key strings, so a field added to one needs its twin in the other
 * and an attribute in VEStoreModel::filmPIPEntity. Storing goes through updateEntity, which checks
 * the row and the segment's class before it writes. Loading goes through
 * forGenerateOrUpdateSegment, which objectsFromEntitiesWithUUIDOfProject calls once per row. No
 * method here calls a save on the context.
 */
#include "VEKernel/Store/VEPIPEntityAccessor.h"

#include <exception>

#include "VEKernel/Film/VEPIPSegment.h"
#include "VEKernel/Store/VEStoreModel.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"

VEPIPEntityAccessor::VEPIPEntityAccessor(std::shared_ptr<ZYRManagedObjectContext> context)
    : VEEntityAccessor(std::move(context), VEStoreModel::kEntityFilmPIP, "startInTrack_value") {}

void VEPIPEntityAccessor::writeSegment(ZYRManagedObject& entity, const VEPIPSegment& pip) {
    // The model declares three columns for each time prefix: "split" stands for split_value,
    // split_timescale and split_epoch. The prefix given here must therefore match one listed in
    // addSegmentTimes.
    setTimeForKey(entity, pip.maxOfDurationTime(), "max_duration");
    setTimeForKey(entity, pip.durationTime(), "duration");
    setTimeForKey(entity, pip.startTimeInTrack(), "startInTrack");
    setTimeForKey(entity, pip.splitTime(), "split");
    entity.setValueForKey("uuid", pip.uuid());
    entity.setValueForKey("uuid_project", pip.uuid_project());
    entity.setValueForKey("url", pip.URL());
    entity.setDoubleForKey("render_w", pip.renderSize().width);
    entity.setDoubleForKey("render_h", pip.renderSize().height);
    entity.setInt32ForKey("style", pip.style());
    entity.setDoubleForKey("position_x", pip.position().x);
    entity.setDoubleForKey("position_y", pip.position().y);
    entity.setDoubleForKey("scale_width", pip.windowScale().width);
    entity.setDoubleForKey("scale_height", pip.windowScale().height);
    entity.setDoubleForKey("frame_x", pip.visibleRect().x());
    entity.setDoubleForKey("frame_y", pip.visibleRect().y());
    entity.setDoubleForKey("frame_width", pip.visibleRect().width());
    entity.setDoubleForKey("frame_height", pip.visibleRect().height());
    entity.setInt64ForKey("typeofPIP", pip.type());
    entity.setBoolForKey("portrait", pip.isPortrait());
    entity.setFloatForKey("thumbH", pip.thumbH());
    entity.setFloatForKey("thumbW", pip.thumbW());
}

void VEPIPEntityAccessor::readSegment(VEPIPSegment& pip, const ZYRManagedObject& entity) {
    pip.setMaxOfDurationTime(timeForKey(entity, "max_duration"));
    pip.setDurationTime(timeForKey(entity, "duration"));
    pip.setStartTimeInTrack(timeForKey(entity, "startInTrack"));
    pip.setSplitTime(timeForKey(entity, "split"));
    pip.setUuid(entity.valueForKey("uuid"));
    pip.setUuid_project(entity.valueForKey("uuid_project"));
    pip.setURL(entity.valueForKey("url"));
    pip.setRenderSize({entity.doubleForKey("render_w"), entity.doubleForKey("render_h")});
    pip.setStyle(entity.int32ForKey("style"));
    pip.setPosition({entity.doubleForKey("position_x"), entity.doubleForKey("position_y")});
    pip.setWindowScale({entity.doubleForKey("scale_width"), entity.doubleForKey("scale_height")});
    pip.setVisibleRect({entity.doubleForKey("frame_x"), entity.doubleForKey("frame_y"),
                        entity.doubleForKey("frame_width"), entity.doubleForKey("frame_height")});
    // The column is declared 64-bit while the segment is given 32 bits, so a stored number outside
    // the 32-bit range would not come back unchanged.
    pip.setType(std::int32_t(entity.int64ForKey("typeofPIP")));
    pip.setIsPortrait(entity.boolForKey("portrait"));
    pip.setThumbH(entity.floatForKey("thumbH"));
    pip.setThumbW(entity.floatForKey("thumbW"));
}

bool VEPIPEntityAccessor::updateEntity(const Entity& entity, const SegmentPtr& segment) {
    if (!entity) {
        ZYRLog("writeObject - entity == nil");
        return false;
    }
    // The cast yields null for a null segment as well as for one of another class, so the single
    // test below covers both.
    const auto* pip = dynamic_cast<const VEPIPSegment*>(segment.get());
    if (!pip) return false;
    try {
        writeSegment(*entity, *pip);
    } catch (const std::exception& e) {
        // What was written before the failure stays; the caller goes on.
        ZYRLog("%@", e.what());
    }
    return true;
}

VEEntityAccessor::SegmentList VEPIPEntityAccessor::objectsFromEntitiesWithUUIDOfProject(const std::string& uuid) {
    SegmentList out;
    // Passing null as the segment forces a new object per row, so two loads of one project return
    // separate segments that can be edited independently.
    for (const auto& entity : entitiesWithProjectOfUUID(uuid))
        out.push_back(forGenerateOrUpdateSegment(nullptr, entity));
    return out;
}

VEEntityAccessor::SegmentPtr VEPIPEntityAccessor::forGenerateOrUpdateSegment(const SegmentPtr& segment,
                                                                             const Entity& entity) {
    if (!entity) return nullptr;
    // With a null segment or one of another class the cast gives null and a new object is filled
    // instead. The segment passed in is then left as it was, so the caller has to go on with the
    // returned pointer.
    auto pip = std::dynamic_pointer_cast<VEPIPSegment>(segment);
    if (!pip) pip = std::make_shared<VEPIPSegment>();
    readSegment(*pip, *entity);
    return pip;
}
