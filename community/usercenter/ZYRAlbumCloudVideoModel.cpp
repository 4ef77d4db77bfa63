/*
 * Fills one video record in its constructor, taking each field from the dictionary by key through
 * the base class's readers. Two fields become integers and one a flag; the rest stay values.
 */
#include "community/usercenter/ZYRAlbumCloudVideoModel.h"

ZYRAlbumCloudVideoModel::ZYRAlbumCloudVideoModel(const fnd::Dictionary& a) : ZYRUserCenterModel() {
    // In the order of the service's keys.
    account_id = valueField(a, "account_id");
    created_at = valueField(a, "created_at");
    descriptionString = valueField(a, "description");
    event_id = valueField(a, "event_id");
    // The key "id" goes into id_Num, as "description" goes into descriptionString above, so a
    // search for either key does not lead to the member.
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
    embed_url = valueField(a, "embed_url");
}
