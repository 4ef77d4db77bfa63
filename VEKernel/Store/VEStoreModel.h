#pragma once
// The model of the editor's store: the entities the accessors keep their
// records in. The project, video, picture-in-picture and transition
// entities join `entities()` when their accessors come.

#include <string>
#include <vector>

#include "persistence/ZYRManagedObjectContext.h"

class VEStoreModel {
public:
    static constexpr const char* kEntityFilmMusic = "EntityFilmMusic";
    static constexpr const char* kEntityFilmText = "EntityFilmText";

    // Every entity of the store, for `ZYRManagedObjectContext::open`.
    static std::vector<ZYREntityDescription> entities();
    // 25 attributes: the UUIDs, the six time triples, url, volume, song_name, sampleMax, isSilent.
    static ZYREntityDescription filmMusicEntity();
    // 22 attributes: the six time triples, text, the UUIDs, style.
    static ZYREntityDescription filmTextEntity();

    // Adds the three 32-bit number attributes N_value, N_<scale> and N_epoch
    // of a stored time (the transition rows name the scale "scale").
    static void addTimeAttributes(ZYREntityDescription& entity, const std::string& name,
                                  const std::string& scale = "timescale");
};
