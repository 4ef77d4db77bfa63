#pragma once
// One video of the community service, read from an element of a list
// reply's "items" by the records' reading rule (ZYRUserCenterModel). Text
// fields hold the value unconverted (show it with toString()).

#include <optional>
#include <string>

#include "community/account/ZYRUserCenterModel.h"

class ZYRCreateZYRVideoModel : public ZYRUserCenterModel {
public:
    ZYRCreateZYRVideoModel() = default;
    explicit ZYRCreateZYRVideoModel(const fnd::Dictionary& attributes);

    // The thumbnail for a size: 0 thumbnail_large_url, 1 thumbnail_medium_url,
    // 2 thumbnail_small_url (the value's text, empty when the field is); none
    // for any other size.
    std::optional<std::string> getVideoThumbnailUrlWithType(unsigned size) const;
    // The video record's own, with the base's rule.
    static fnd::Value getNotNullStringWithString(const fnd::Value* value);
    void printObjectDescription() const override {}

    int account_id = 0;
    fnd::Value account_name, account_avatar, account_city, account_location, created_at, updated_at;
    fnd::Value descriptionString;  // "description"
    fnd::Value event_id;
    int id_Num = 0;  // "id"
    bool is_join = false;
    fnd::Value location, member_id;
    int provider = 0;
    fnd::Value run_level, run_status, title, reference_url, embed_url;
    fnd::Value duration;  // the service's text
    fnd::Value thumbnail_large_url, thumbnail_medium_url, thumbnail_small_url, resource_id, is_public, camera;
    // As received (a null stays null); none when the key is missing.
    std::optional<fnd::Value> tags;
    int views_count = 0, likes_count = 0, comments_count = 0, favorites_count = 0, tags_count = 0;
};
