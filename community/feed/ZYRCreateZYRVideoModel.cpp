/*
 * Builds a video record from one dictionary of the service, each field read on its own key through
 * the base's field readers. Counts and a few ids become int, is_join bool, and the other keys stay
 * unconverted values. The thumbnail getter picks among the three thumbnail fields filled here.
 */
#include "community/feed/ZYRCreateZYRVideoModel.h"

ZYRCreateZYRVideoModel::ZYRCreateZYRVideoModel(const fnd::Dictionary& a) : ZYRUserCenterModel() {
    // In the order of the service's keys.
    account_id = int32Field(a, "account_id");
    account_name = valueField(a, "account_name");
    account_avatar = valueField(a, "account_avatar");
    account_city = valueField(a, "account_city");
    account_location = valueField(a, "account_location");
    created_at = valueField(a, "created_at");
    descriptionString = valueField(a, "description");
    event_id = valueField(a, "event_id");
    id_Num = int32Field(a, "id");
    is_join = boolField(a, "is_join");
    location = valueField(a, "location");
    member_id = valueField(a, "member_id");
    provider = int32Field(a, "provider");
    run_level = valueField(a, "run_level");
    run_status = valueField(a, "run_status");
    title = valueField(a, "title");
    updated_at = valueField(a, "updated_at");
    thumbnail_large_url = valueField(a, "thumbnail_large_url");
    thumbnail_medium_url = valueField(a, "thumbnail_medium_url");
    thumbnail_small_url = valueField(a, "thumbnail_small_url");
    duration = valueField(a, "duration");
    reference_url = valueField(a, "reference_url");
    // The player page uses this address directly unless it ends in "swf"; then it builds one from
    // resource_id, so the two fields belong together.
    embed_url = valueField(a, "embed_url");
    resource_id = valueField(a, "resource_id");
    is_public = valueField(a, "is_public");
    views_count = int32Field(a, "views_count");
    likes_count = int32Field(a, "likes_count");
    comments_count = int32Field(a, "comments_count");
    favorites_count = int32Field(a, "favorites_count");
    camera = valueField(a, "camera");
    tags_count = int32Field(a, "tags_count");
    // A missing key gives a null pointer and leaves tags without a value; a received null is
    // copied in.
    if (const fnd::Value* received = valueForKeyPath(a, "tags")) tags = *received;
}

fnd::Value ZYRCreateZYRVideoModel::getNotNullStringWithString(const fnd::Value* value) {
    // The base's name is needed here: unqualified, the call would find this method again and
    // recurse without end.
    return ZYRUserCenterModel::getNotNullStringWithString(value);
}

std::optional<std::string> ZYRCreateZYRVideoModel::getVideoThumbnailUrlWithType(unsigned size) const {
    // There are three sizes here against the photo record's four, so size 3, valid for a photo,
    // gives no address for a video.
    switch (size) {
        case 0: return thumbnail_large_url.toString();
        case 1: return thumbnail_medium_url.toString();
        case 2: return thumbnail_small_url.toString();
        default: return std::nullopt;
    }
}
