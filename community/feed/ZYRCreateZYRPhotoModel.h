#pragma once
// One photo of the community service, read from an element of a list
// reply's "items" by the records' reading rule (ZYRUserCenterModel). Text
// fields hold the value unconverted: a number sent for a text stays a number
// (show it with toString()).

#include <optional>
#include <string>

#include "community/account/ZYRUserCenterModel.h"

class ZYRCreateZYRPhotoModel : public ZYRUserCenterModel {
public:
    ZYRCreateZYRPhotoModel() = default;
    explicit ZYRCreateZYRPhotoModel(const fnd::Dictionary& attributes);

    // The address for a size: 0 original_url, 1 thumb_h_url, 2 thumb_l_url,
    // 3 thumb_s_url (the value's text, empty when the field is); none for
    // any other size.
    std::optional<std::string> getPhotoUrlWithType(unsigned size) const;
    void printObjectDescription() const override {}

    int account_id = 0;
    fnd::Value account_name, account_avatar, account_city, account_location, city, country, created_at;
    fnd::Value descriptionString;  // "description"
    fnd::Value event_id;
    int id_Num = 0;  // "id"
    bool is_join = false;
    float lat = 0, lng = 0;
    fnd::Value location, make, md5, member_id, model, original_url, thumb_s_url, thumb_l_url, thumb_h_url, is_public;
    int views_count = 0, likes_count = 0, comments_count = 0, favorites_count = 0;
    fnd::Value camera;
    int tags_count = 0, provider = 0;
    fnd::Value province, run_level, run_status, title, updated_at;
    // As received (a null stays null); none when the key is missing.
    std::optional<fnd::Value> tags;
};
