#pragma once
// The reply to a favourite or its removal: the envelope, the work's
// favourite count and whether it is among the account's favourites after
// the request.

#include "community/account/ZYRUserCenterModel.h"

class ZYRFavoriteMediaModel : public ZYRUserCenterModel {
public:
    ZYRFavoriteMediaModel() = default;
    explicit ZYRFavoriteMediaModel(const fnd::Dictionary& attributes);

    int status = 0;
    fnd::Value status_msg;
    int fav_count = 0;  // "favorites_count"
    bool you_fav_now = false;
};
