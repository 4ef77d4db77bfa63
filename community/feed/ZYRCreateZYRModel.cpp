/*
 * Turns each kind of list request into a path and a parameter dictionary and sends it through the
 * shared API client. The public methods differ in path, parameters and record type, and all end in
 * list, which wraps the caller's block so that the reply's items arrive as typed records. The
 * constructor is a separate route: it reads the paging fields of a reply's dictionary, and the
 * requests here do not call it.
 */
#include "community/feed/ZYRCreateZYRModel.h"

#include "community/account/ZYRCreateZYRAPIClient.h"
#include "fnd/Format.h"
#include "net/Http.h"

namespace {

// Record settles both how the items are read and which block fits, so a photo request given a
// video block does not compile. The block is moved into the reply handler; the task returned is
// the client's own.
template <class Record>
std::shared_ptr<net::Task> list(const std::string& path, const fnd::Dictionary& parameters,
                                ZYRCreateZYRListBlock<Record> block) {
    return ZYRCreateZYRAPIClient::sharedClient()->GET(
        path, parameters,
        ZYRUserCenterModel::itemsReply<Record>(std::move(block)));
}

// Both texts go out as given, with no check that they are numbers or in range.
fnd::Dictionary pageParameters(const std::string& pageNum, const std::string& pageSize) {
    return {{"page", pageNum}, {"page_size", pageSize}};
}

}  // namespace

ZYRCreateZYRModel::ZYRCreateZYRModel(const fnd::Dictionary& a)
    : ZYRUserCenterModel(),
      current_page(int32Field(a, "page")),
      page_size(int32Field(a, "page_size")),
      status(int32Field(a, "status")),
      total_page(int32Field(a, "total_page")),
      total_count(int32Field(a, "total_count")),
      status_msg(valueField(a, "status_msg")) {}

// Any value other than Video, even one outside the enum, yields "photos". The word becomes a path
// segment in getCommentsListWithId, so it must match what the service expects there.
const char* ZYRCreateZYRModel::contentTypeWord(ZYRCreateZYRContentType contentType) {
    return contentType == ZYRCreateZYRContentTypeVideo ? "videos" : "photos";
}

std::shared_ptr<net::Task> ZYRCreateZYRModel::createZYRPhotosWithPageNum(const std::string& pageNum,
                                                                        const std::string& pageSize,
                                                                        const std::string& photoCategory,
                                                                        ZYRCreateZYRPhotosBlock block) {
    // The category fills the path's placeholder: "popular" gives "api/photos/popular".
    return list<ZYRCreateZYRPhotoModel>(fnd::format(kZYRPhotosPathFormat, photoCategory), pageParameters(pageNum, pageSize),
                                        std::move(block));
}

std::shared_ptr<net::Task> ZYRCreateZYRModel::searchZYRPhotosWithPageNum(const std::string& pageNum,
                                                                        const std::string& pageSize,
                                                                        const std::string& searchKeyword,
                                                                        ZYRCreateZYRPhotosBlock block) {
    fnd::Dictionary parameters = pageParameters(pageNum, pageSize);
    // The keyword travels as a parameter beside the page fields, not in the path as a category
    // does, so a slash in it cannot change which path is asked for.
    parameters.set("tag", searchKeyword);
    return list<ZYRCreateZYRPhotoModel>(kZYRSearchPhotosPath, parameters, std::move(block));
}

std::shared_ptr<net::Task> ZYRCreateZYRModel::createZYRVideosWithPageNum(const std::string& pageNum,
                                                                        const std::string& pageSize,
                                                                        const std::string& videoCategory,
                                                                        ZYRCreateZYRVideosBlock block) {
    // Same shape as the photo feed: "latest" gives "api/videos/latest".
    return list<ZYRCreateZYRVideoModel>(fnd::format(kZYRVideosPathFormat, videoCategory), pageParameters(pageNum, pageSize),
                                        std::move(block));
}

std::shared_ptr<net::Task> ZYRCreateZYRModel::searchZYRVideosWithPageNum(const std::string& pageNum,
                                                                        const std::string& pageSize,
                                                                        const std::string& searchKeyword,
                                                                        ZYRCreateZYRVideosBlock block) {
    fnd::Dictionary parameters = pageParameters(pageNum, pageSize);
    parameters.set("tag", searchKeyword);
    return list<ZYRCreateZYRVideoModel>(kZYRSearchVideosPath, parameters, std::move(block));
}

std::shared_ptr<net::Task> ZYRCreateZYRModel::getCommentsListWithId(const std::string& contentId,
                                                                   ZYRCreateZYRContentType contentType,
                                                                   ZYRCommentsBlock block) {
    // The order of the two arguments matters, since both are texts and a swap would still compile:
    // Video with id "42" gives "api/videos/42/comments". The empty dictionary means no page or
    // size is asked for.
    return list<ZYRCommentModel>(fnd::format(kZYRCommentsPathFormat, contentTypeWord(contentType), contentId), {},
                                 std::move(block));
}
