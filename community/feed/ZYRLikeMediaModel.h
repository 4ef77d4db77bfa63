#pragma once
// The reply to a like or its removal: the envelope, the work's like count
// and whether the account likes it after the request.

#include "community/account/ZYRUserCenterModel.h"

class ZYRLikeMediaModel : public ZYRUserCenterModel {
public:
    ZYRLikeMediaModel() = default;
    explicit ZYRLikeMediaModel(const fnd::Dictionary& attributes);

    int status = 0;
    fnd::Value status_msg;
    int likes_count = 0;
    bool you_like_now = false;
};
