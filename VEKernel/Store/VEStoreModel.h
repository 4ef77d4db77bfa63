#pragma once
// The model of the editor's store "Model.sqlite", written in code: ten
// entities, each a table of the same name with one column per attribute.
// Four of them are never written by the engine; they are declared so that a
// file stays complete. Rows refer to each other only by UUID strings.

#include <string>
#include <vector>

#include "persistence/ZYRManagedObjectContext.h"

class VEStoreModel {
public:
    static constexpr const char* kEntityFilmProject = "EntityFilmProject";
    static constexpr const char* kEntityFilmVideo = "EntityFilmVideo";
    static constexpr const char* kEntityFilmMusic = "EntityFilmMusic";
    static constexpr const char* kEntityFilmText = "EntityFilmText";
    static constexpr const char* kEntityFilmPIP = "EntityFilmPIP";
    static constexpr const char* kEntityFilmTransition = "EntityFilmTransition";
    static constexpr const char* kEntityFilmUndoVideo = "EntityFilmUndoVideo";
    static constexpr const char* kEntityFilmUndoHistoryVideo = "EntityFilmUndoHistoryVideo";
    static constexpr const char* kEntityFilmUndoHistoryItem = "EntityFilmUndoHistoryItem";
    static constexpr const char* kEntityFilmSectionThumbnail = "EntityFilmSectionThumbnail";

    // Every entity of the store, for `ZYRManagedObjectContext::open`.
    static std::vector<ZYREntityDescription> entities();

    // uuid, name, date, duration, poster, render size, latest, the four levels.
    static ZYREntityDescription filmProjectEntity();
    // The UUIDs, url, asset_type, the six time triples, render size, mute,
    // thumbW/H, volume, isSilent.
    static ZYREntityDescription filmVideoEntity();
    // 25 attributes: the UUIDs, the six time triples, url, volume, song_name, sampleMax, isSilent.
    static ZYREntityDescription filmMusicEntity();
    // 22 attributes: the six time triples, text, the UUIDs, style.
    static ZYREntityDescription filmTextEntity();
    static ZYREntityDescription filmPIPEntity();
    // The two node durations' time groups name their scale "scale".
    static ZYREntityDescription filmTransitionEntity();
    static ZYREntityDescription filmUndoVideoEntity();
    static ZYREntityDescription filmUndoHistoryVideoEntity();
    static ZYREntityDescription filmUndoHistoryItemEntity();
    static ZYREntityDescription filmSectionThumbnailEntity();

    // Adds the three 32-bit number attributes N_value, N_<scale> and N_epoch
    // of a stored time (the transition rows name the scale "scale").
    static void addTimeAttributes(ZYREntityDescription& entity, const std::string& name,
                                  const std::string& scale = "timescale");
};
