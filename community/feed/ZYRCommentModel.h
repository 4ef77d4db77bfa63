#pragma once
// One comment of a community work, read from an element of the comments
// reply's "items" by the records' reading rule (ZYRUserCenterModel). Text
// fields hold the value unconverted; `created_at` is shown exactly as sent.

#include "community/account/ZYRUserCenterModel.h"

class ZYRCommentModel : public ZYRUserCenterModel {
public:
    ZYRCommentModel() = default;
    explicit ZYRCommentModel(const fnd::Dictionary& attributes);

    int id_num = 0;                      // "id"
    fnd::Value avatar, user, user_id;    // the avatar's address, the commenter's name and id
    int like_count = 0;
    bool is_current_user_liked = false;
    fnd::Value created_at, content;
};
