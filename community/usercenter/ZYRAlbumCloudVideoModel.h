#pragma once
// One video of the pilot's cloud album, read from an element of a list
// reply's "items" by the records' reading rule (ZYRUserCenterModel). Text
// fields hold the value unconverted (show it with toString()).

#include "community/account/ZYRUserCenterModel.h"

class ZYRAlbumCloudVideoModel : public ZYRUserCenterModel {
public:
    ZYRAlbumCloudVideoModel() = default;
    explicit ZYRAlbumCloudVideoModel(const fnd::Dictionary& attributes);
    void printObjectDescription() const override {}

    fnd::Value account_id, created_at;
    fnd::Value descriptionString;  // "description"
    fnd::Value event_id;
    int id_Num = 0;  // "id"
    bool is_join = false;
    fnd::Value location, member_id;
    int provider = 0;
    fnd::Value run_level, run_status, title, updated_at;
    fnd::Value thumbnail_large_url, thumbnail_medium_url, thumbnail_small_url, duration, reference_url, embed_url;
};
