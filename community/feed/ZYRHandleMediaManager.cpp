/*
 * Turns the four like and favourite calls into one shared request routine. Each public method
 * picks a path pattern, an HTTP method and a record type; send builds the path, starts the request
 * through the account manager and turns the reply into the block's three arguments.
 */
#include "community/feed/ZYRHandleMediaManager.h"

#include "community/account/ZYRAccountManager.h"
#include "fnd/Format.h"
#include "net/Http.h"

namespace {

enum class Method { Add, Remove };

// The pattern takes the type word, the id and the token in that order: photo 7 with token "a&b"
// gives "api/photos/7/likes/add?token=a%26b" for a like.
template <class Record>
std::shared_ptr<net::Task> send(const char* pattern, Method method, int mediaId, ZYRCreateZYRContentType mediaType,
                                std::function<void(bool, const std::optional<fnd::Error>&, std::shared_ptr<const Record>)> block) {
    const auto account = ZYRAccountManager::sharedManager();
    // Leaves before the path is built, so a caller waiting on the block must check for a null
    // task.
    if (!account->isUserLogin()) return nullptr;
    // Escaped: the token must stay one query value whatever it holds.
    const std::string path =
        fnd::format(pattern, ZYRCreateZYRModel::contentTypeWord(mediaType), mediaId, net::percentEncode(account->token()));
    auto completion = [block = std::move(block)](const fnd::Dictionary& reply, const std::optional<fnd::Error>& error) {
        if (!block) return;
        // Checked first, so a failed request never has its dictionary read as a record.
        if (error) {
            block(false, error, nullptr);
            return;
        }
        // Built whatever the status says, so a refused request still hands over its counts. A
        // reply without "status_msg" counts as not successful.
        auto record = std::make_shared<const Record>(reply);
        const fnd::Value* message = reply.find("status_msg");
        block(message && *message == fnd::Value("ok"), std::nullopt, std::move(record));
    };
    // The method must match the pattern passed with it, as nothing here checks that an add path
    // goes with POST.
    return method == Method::Add ? account->POST(path, {}, std::move(completion))
                                 : account->DELETE(path, {}, std::move(completion));
}

}  // namespace

std::shared_ptr<net::Task> ZYRHandleMediaManager::likeMediaWithMediaId(int mediaId, ZYRCreateZYRContentType mediaType,
                                                                      ZYRLikeMediaBlock block) {
    return send<ZYRLikeMediaModel>(kZYRLikeAddPathFormat, Method::Add, mediaId, mediaType, std::move(block));
}

std::shared_ptr<net::Task> ZYRHandleMediaManager::cancelLikeMediaWithMediaId(int mediaId, ZYRCreateZYRContentType mediaType,
                                                                            ZYRLikeMediaBlock block) {
    return send<ZYRLikeMediaModel>(kZYRLikeRemovePathFormat, Method::Remove, mediaId, mediaType, std::move(block));
}

std::shared_ptr<net::Task> ZYRHandleMediaManager::favoriteMediaWithMediaId(int mediaId, ZYRCreateZYRContentType mediaType,
                                                                          ZYRFavoriteMediaBlock block) {
    return send<ZYRFavoriteMediaModel>(kZYRFavoriteAddPathFormat, Method::Add, mediaId, mediaType, std::move(block));
}

std::shared_ptr<net::Task> ZYRHandleMediaManager::cancelFavoriteMediaWithMediaId(int mediaId,
                                                                                ZYRCreateZYRContentType mediaType,
                                                                                ZYRFavoriteMediaBlock block) {
    return send<ZYRFavoriteMediaModel>(kZYRFavoriteRemovePathFormat, Method::Remove, mediaId, mediaType, std::move(block));
}
