/*
 * Builds a photo record from one dictionary of the service, each field read on its own key through
 * the base's field readers. The reader fixes the type: counts and a few ids become int, the
 * coordinates float, is_join bool, and the other keys stay unconverted values. getPhotoUrlWithType
 * then picks among the four address fields filled here, so on a default-constructed record it
 * works on empty values.
 */
#include "community/feed/ZYRCreateZYRPhotoModel.h"

ZYRCreateZYRPhotoModel::ZYRCreateZYRPhotoModel(const fnd::Dictionary& a) : ZYRUserCenterModel() {
    // In the order of the service's keys.
    account_id = int32Field(a, "account_id");
    account_name = valueField(a, "account_name");
    account_avatar = valueField(a, "account_avatar");
    account_city = valueField(a, "account_city");
    account_location = valueField(a, "account_location");
    city = valueField(a, "city");
    country = valueField(a, "country");
    created_at = valueField(a, "created_at");
    descriptionString = valueField(a, "description");
    event_id = valueField(a, "event_id");
    id_Num = int32Field(a, "id");
    is_join = boolField(a, "is_join");
    lat = floatField(a, "lat");
    lng = floatField(a, "lng");
    location = valueField(a, "location");
    make = valueField(a, "make");
    md5 = valueField(a, "md5");
    member_id = valueField(a, "member_id");
    model = valueField(a, "model");
    provider = int32Field(a, "provider");
    province = valueField(a, "province");
    run_level = valueField(a, "run_level");
    run_status = valueField(a, "run_status");
    title = valueField(a, "title");
    updated_at = valueField(a, "updated_at");
    original_url = valueField(a, "original_url");
    thumb_s_url = valueField(a, "thumb_s_url");
    thumb_l_url = valueField(a, "thumb_l_url");
    thumb_h_url = valueField(a, "thumb_h_url");
    // Kept as the received value, unlike is_join, so a caller has to interpret it before using it
    // as a flag.
    is_public = valueField(a, "is_public");
    views_count = int32Field(a, "views_count");
    likes_count = int32Field(a, "likes_count");
    comments_count = int32Field(a, "comments_count");
    favorites_count = int32Field(a, "favorites_count");
    camera = valueField(a, "camera");
    tags_count = int32Field(a, "tags_count");
    // The pointer is null for a missing key, and tags then stays without a value.
    if (const fnd::Value* received = valueForKeyPath(a, "tags")) tags = *received;
}

std::optional<std::string> ZYRCreateZYRPhotoModel::getPhotoUrlWithType(unsigned size) const {
    // The size is unsigned, so a caller's -1 arrives as a very large number and ends in the
    // default case.
    switch (size) {
        case 0: return original_url.toString();
        case 1: return thumb_h_url.toString();
        case 2: return thumb_l_url.toString();
        case 3: return thumb_s_url.toString();
        default: return std::nullopt;
    }
}
