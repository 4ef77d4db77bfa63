/*
 * Fills one photo record from a reply's dictionary: each field is read by its key through the base
 * class's readers, and the two coordinates become floats.
 */
#include "community/usercenter/ZYRAlbumCloudPhotoModel.h"

ZYRAlbumCloudPhotoModel::ZYRAlbumCloudPhotoModel(const fnd::Dictionary& a) : ZYRUserCenterModel() {
    // In the order of the service's keys.
    account_id = valueField(a, "account_id");
    created_at = valueField(a, "created_at");
    descriptionString = valueField(a, "description");
    lat = floatField(a, "lat");
    lng = floatField(a, "lng");
    make = valueField(a, "make");
    md5 = valueField(a, "md5");
    model = valueField(a, "model");
    title = valueField(a, "title");
}
