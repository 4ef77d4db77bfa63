/*
 * Fills the record from the reply's dictionary, taking fav_count from "favorites_count" and
 * keeping status_msg as a raw value.
 */
#include "community/feed/ZYRFavoriteMediaModel.h"

ZYRFavoriteMediaModel::ZYRFavoriteMediaModel(const fnd::Dictionary& a)
    : ZYRUserCenterModel(),
      status(int32Field(a, "status")),
      status_msg(valueField(a, "status_msg")),
      fav_count(int32Field(a, "favorites_count")),
      you_fav_now(boolField(a, "you_fav_now")) {}
