#pragma once
// Likes and favourites of a community work for the signed-in pilot: one
// request each through ZYRAccountManager, POST to add, DELETE to remove,
// the token in the path's query, percent-encoded (a token holding "&" or "#"
// stays one value; one of letters and digits reads the same). Nothing is
// sent, and the block never runs, without a token.

#include <functional>
#include <memory>
#include <optional>

#include "community/feed/ZYRCreateZYRModel.h"
#include "community/feed/ZYRFavoriteMediaModel.h"
#include "community/feed/ZYRLikeMediaModel.h"
#include "fnd/Error.h"

// The path patterns: "photos" or "videos", the work's id, the token.
inline constexpr const char* kZYRLikeAddPathFormat = "api/%@/%d/likes/add?token=%@";
inline constexpr const char* kZYRLikeRemovePathFormat = "api/%@/%d/likes/remove?token=%@";
inline constexpr const char* kZYRFavoriteAddPathFormat = "api/%@/%d/favorites/add?token=%@";
inline constexpr const char* kZYRFavoriteRemovePathFormat = "api/%@/%d/favorites/remove?token=%@";

// A reply: (true exactly when "status_msg" is "ok", none, the record, also
// on false). Transport or HTTP failure: (false, the error, none).
using ZYRLikeMediaBlock =
    std::function<void(bool success, const std::optional<fnd::Error>& error, std::shared_ptr<const ZYRLikeMediaModel> result)>;
using ZYRFavoriteMediaBlock = std::function<void(bool success, const std::optional<fnd::Error>& error,
                                                 std::shared_ptr<const ZYRFavoriteMediaModel> result)>;

class ZYRHandleMediaManager {
public:
    ZYRHandleMediaManager() = delete;

    // Each returns the running request, none when nobody is signed in. The
    // block may be empty.
    static std::shared_ptr<net::Task> likeMediaWithMediaId(int mediaId, ZYRCreateZYRContentType mediaType,
                                                           ZYRLikeMediaBlock block);
    static std::shared_ptr<net::Task> cancelLikeMediaWithMediaId(int mediaId, ZYRCreateZYRContentType mediaType,
                                                                 ZYRLikeMediaBlock block);
    static std::shared_ptr<net::Task> favoriteMediaWithMediaId(int mediaId, ZYRCreateZYRContentType mediaType,
                                                               ZYRFavoriteMediaBlock block);
    static std::shared_ptr<net::Task> cancelFavoriteMediaWithMediaId(int mediaId, ZYRCreateZYRContentType mediaType,
                                                                     ZYRFavoriteMediaBlock block);
};
