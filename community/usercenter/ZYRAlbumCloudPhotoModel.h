#pragma once
// One photo of the pilot's cloud album, read from an element of a list
// reply's "items" by the records' reading rule (ZYRUserCenterModel). Text
// fields hold the value unconverted (show it with toString()).

#include "community/account/ZYRUserCenterModel.h"

class ZYRAlbumCloudPhotoModel : public ZYRUserCenterModel {
public:
    ZYRAlbumCloudPhotoModel() = default;
    explicit ZYRAlbumCloudPhotoModel(const fnd::Dictionary& attributes);
    void printObjectDescription() const override {}

    fnd::Value account_id, created_at;
    fnd::Value descriptionString;  // "description"
    float lat = 0, lng = 0;
    fnd::Value make, md5, model, title;
};
