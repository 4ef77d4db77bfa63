/*
 * Builds a comment from one dictionary: the id and like count become ints, the liked flag a bool,
 * and the rest stay values.
 */
#include "community/feed/ZYRCommentModel.h"

ZYRCommentModel::ZYRCommentModel(const fnd::Dictionary& a)
    : ZYRUserCenterModel(),
      id_num(int32Field(a, "id")),
      avatar(valueField(a, "avatar")),
      user(valueField(a, "user")),
      user_id(valueField(a, "user_id")),
      like_count(int32Field(a, "like_count")),
      is_current_user_liked(boolField(a, "is_current_user_liked")),
      created_at(valueField(a, "created_at")),
      content(valueField(a, "content")) {}
