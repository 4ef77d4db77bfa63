/*
 * Reads the reply to a like from its dictionary; missing keys give zero, false or empty text.
 */
#include "community/feed/ZYRLikeMediaModel.h"

ZYRLikeMediaModel::ZYRLikeMediaModel(const fnd::Dictionary& a)
    : ZYRUserCenterModel(),
      status(int32Field(a, "status")),
      status_msg(valueField(a, "status_msg")),
      likes_count(int32Field(a, "likes_count")),
      you_like_now(boolField(a, "you_like_now")) {}
