#include "VEKernel/Store/VEStoreModel.h"

namespace vestoremodel {

void add(ZYREntityDescription& entity, const std::string& name, ZYRAttributeType type = ZYRAttributeType::String) {
    entity.attributes.push_back(name);
    if (type != ZYRAttributeType::String) entity.types[name] = type;
}

// The six times every segment row has; start and min_start are never written.
void addSegmentTimes(ZYREntityDescription& entity) {
    for (const char* name : {"startInTrack", "start", "split", "min_start", "duration", "max_duration"})
        VEStoreModel::addTimeAttributes(entity, name);
}

}  // namespace vestoremodel

void VEStoreModel::addTimeAttributes(ZYREntityDescription& entity, const std::string& name, const std::string& scale) {
    for (const std::string& part : {std::string("value"), scale, std::string("epoch")})
        vestoremodel::add(entity, name + "_" + part, ZYRAttributeType::Int32);
}

ZYREntityDescription VEStoreModel::filmMusicEntity() {
    ZYREntityDescription entity{kEntityFilmMusic, {}};
    vestoremodel::add(entity, "uuid");
    vestoremodel::add(entity, "uuid_project");
    vestoremodel::addSegmentTimes(entity);
    vestoremodel::add(entity, "url");
    vestoremodel::add(entity, "volume", ZYRAttributeType::Double);
    vestoremodel::add(entity, "song_name");
    vestoremodel::add(entity, "sampleMax", ZYRAttributeType::Int32);
    vestoremodel::add(entity, "isSilent", ZYRAttributeType::Boolean);
    return entity;
}

ZYREntityDescription VEStoreModel::filmTextEntity() {
    ZYREntityDescription entity{kEntityFilmText, {}};
    vestoremodel::addSegmentTimes(entity);
    vestoremodel::add(entity, "text");
    vestoremodel::add(entity, "uuid");
    vestoremodel::add(entity, "uuid_project");
    vestoremodel::add(entity, "style", ZYRAttributeType::Int32);
    return entity;
}

std::vector<ZYREntityDescription> VEStoreModel::entities() { return {filmMusicEntity(), filmTextEntity()}; }
