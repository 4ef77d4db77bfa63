/*
 * Builds the store's schema in code, one function per entity, and entities() gathers them into the
 * complete list. The functions go through a small add helper, and shared groups such as the
 * segment times are added by helpers of their own. The accessors address columns by the same
 * strings, and the compiler does not check that they agree, so renaming an attribute here means
 * changing the key in its accessor too. Functions return fresh descriptions and keep no shared
 * state.
 */
#include "VEKernel/Store/VEStoreModel.h"

namespace vestoremodel {

using Type = ZYRAttributeType;

// Names are kept in call order, while only types other than String are entered in the type map; a
// text attribute appears in the name list alone. Nothing checks for repeats, so adding a name
// twice would list it twice.
void add(ZYREntityDescription& entity, const std::string& name, Type type = Type::String) {
    entity.attributes.push_back(name);
    if (type != Type::String) entity.types[name] = type;
}

// The six times every segment row has; start and min_start are never written.
void addSegmentTimes(ZYREntityDescription& entity) {
    // Six names with three parts each make 18 attributes, from startInTrack_value to
    // max_duration_epoch. The accessors sort by startInTrack_value, so that name has to stay.
    for (const char* name : {"startInTrack", "start", "split", "min_start", "duration", "max_duration"})
        VEStoreModel::addTimeAttributes(entity, name);
}

// The section row's attributes, shared with the never-used history copy of it.
void addVideoAttributes(ZYREntityDescription& entity) {
    // Four attributes here, 18 for the times and seven after them make 29. A change reaches both
    // the section entity and its history copy, but not filmUndoVideoEntity, which lists its own.
    add(entity, "uuid");
    add(entity, "uuid_project");
    add(entity, "url");
    add(entity, "asset_type", Type::Int64);
    addSegmentTimes(entity);
    add(entity, "render_width", Type::Double);
    add(entity, "render_height", Type::Double);
    add(entity, "mute", Type::Boolean);
    add(entity, "thumbW", Type::Float);
    add(entity, "thumbH", Type::Float);
    add(entity, "volume", Type::Double);
    add(entity, "isSilent", Type::Boolean);
}

}  // namespace vestoremodel

// Joins name, an underscore and each part: "duration_open" with the scale "scale" gives
// duration_open_value, duration_open_scale and duration_open_epoch. With the default the middle
// one ends in _timescale.
void VEStoreModel::addTimeAttributes(ZYREntityDescription& entity, const std::string& name, const std::string& scale) {
    for (const std::string& part : {std::string("value"), scale, std::string("epoch")})
        vestoremodel::add(entity, name + "_" + part, ZYRAttributeType::Int32);
}

// The only entity keyed by "uuid" that has no "uuid_project": its own UUID is what the other rows
// store under that name. The types follow the setters in VEProjectEntityAccessor::updateEntity,
// such as a date for "date" and bytes for "poster".
ZYREntityDescription VEStoreModel::filmProjectEntity() {
    using vestoremodel::Type;
    ZYREntityDescription entity{kEntityFilmProject, {}};
    vestoremodel::add(entity, "uuid");
    vestoremodel::add(entity, "name");
    vestoremodel::add(entity, "date", Type::Date);
    vestoremodel::add(entity, "duration", Type::Double);
    vestoremodel::add(entity, "poster", Type::Binary);
    vestoremodel::add(entity, "render_width", Type::Double);
    vestoremodel::add(entity, "render_height", Type::Double);
    vestoremodel::add(entity, "latest", Type::Boolean);
    for (const char* level : {"level_text", "level_video", "level_music", "level_pip"})
        vestoremodel::add(entity, level, Type::Double);
    return entity;
}

ZYREntityDescription VEStoreModel::filmVideoEntity() {
    ZYREntityDescription entity{kEntityFilmVideo, {}};
    vestoremodel::addVideoAttributes(entity);
    return entity;
}

// Unlike the section entity, it has no picture size, but it does carry a song name and a 32-bit
// peak.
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

// Adds up to 36 attributes: three, then 18 for the times, then 15. The render size is named
// render_w and render_h here, not render_width and render_height as in the project and section
// entities, so keys cannot be copied between their accessors.
ZYREntityDescription VEStoreModel::filmPIPEntity() {
    using vestoremodel::Type;
    ZYREntityDescription entity{kEntityFilmPIP, {}};
    vestoremodel::add(entity, "uuid");
    vestoremodel::add(entity, "uuid_project");
    vestoremodel::add(entity, "url");
    vestoremodel::addSegmentTimes(entity);
    vestoremodel::add(entity, "render_w", Type::Double);
    vestoremodel::add(entity, "render_h", Type::Double);
    vestoremodel::add(entity, "style", Type::Int32);
    for (const char* name : {"position_x", "position_y", "scale_width", "scale_height", "frame_x", "frame_y",
                             "frame_width", "frame_height"})
        vestoremodel::add(entity, name, Type::Double);
    vestoremodel::add(entity, "typeofPIP", Type::Int64);
    vestoremodel::add(entity, "portrait", Type::Boolean);
    vestoremodel::add(entity, "thumbW", Type::Float);
    vestoremodel::add(entity, "thumbH", Type::Float);
    return entity;
}

// Has no segment times, hence no startInTrack_value to sort by. The two durations contribute three
// attributes each, which with the five above makes 11.
ZYREntityDescription VEStoreModel::filmTransitionEntity() {
    ZYREntityDescription entity{kEntityFilmTransition, {}};
    vestoremodel::add(entity, "uuid");
    vestoremodel::add(entity, "uuid_project");
    vestoremodel::add(entity, "uuid_open_node");
    vestoremodel::add(entity, "uuid_close_node");
    vestoremodel::add(entity, "style", ZYRAttributeType::Int64);
    addTimeAttributes(entity, "duration_open", "scale");
    addTimeAttributes(entity, "duration_close", "scale");
    return entity;
}

// Spelled out instead of calling addVideoAttributes because it is narrower: thumbW, thumbH, volume
// and isSilent are absent, leaving 25 attributes out of 29.
ZYREntityDescription VEStoreModel::filmUndoVideoEntity() {
    using vestoremodel::Type;
    ZYREntityDescription entity{kEntityFilmUndoVideo, {}};
    vestoremodel::addSegmentTimes(entity);
    vestoremodel::add(entity, "url");
    vestoremodel::add(entity, "uuid");
    vestoremodel::add(entity, "uuid_project");
    vestoremodel::add(entity, "asset_type", Type::Int64);
    vestoremodel::add(entity, "mute", Type::Boolean);
    vestoremodel::add(entity, "render_width", Type::Double);
    vestoremodel::add(entity, "render_height", Type::Double);
    return entity;
}

ZYREntityDescription VEStoreModel::filmUndoHistoryVideoEntity() {
    ZYREntityDescription entity{kEntityFilmUndoHistoryVideo, {}};
    vestoremodel::addVideoAttributes(entity);
    return entity;
}

ZYREntityDescription VEStoreModel::filmUndoHistoryItemEntity() {
    ZYREntityDescription entity{kEntityFilmUndoHistoryItem, {}};
    vestoremodel::add(entity, "uuid");
    vestoremodel::add(entity, "uuid_project");
    vestoremodel::add(entity, "history_type", ZYRAttributeType::Int64);
    return entity;
}

// Holds no "uuid_project", so thumbnails cannot be selected by project directly; sectionUUID is
// the one UUID column they have.
ZYREntityDescription VEStoreModel::filmSectionThumbnailEntity() {
    using vestoremodel::Type;
    ZYREntityDescription entity{kEntityFilmSectionThumbnail, {}};
    vestoremodel::add(entity, "sectionUUID");
    vestoremodel::add(entity, "index", Type::Int64);
    vestoremodel::add(entity, "requestTime", Type::Date);
    vestoremodel::add(entity, "width", Type::Double);
    vestoremodel::add(entity, "height", Type::Double);
    // The image's encoded bytes.
    vestoremodel::add(entity, "image", Type::Binary);
    return entity;
}

// A new entity has to be added to this list as well as given its function, since the list is what
// describes the store when it is opened.
std::vector<ZYREntityDescription> VEStoreModel::entities() {
    return {filmProjectEntity(),          filmVideoEntity(),           filmMusicEntity(),
            filmTextEntity(),             filmPIPEntity(),             filmTransitionEntity(),
            filmUndoVideoEntity(),        filmUndoHistoryVideoEntity(), filmUndoHistoryItemEntity(),
            filmSectionThumbnailEntity()};
}
