/*
 * Requests pages of cloud photos and videos and holds the paging and status fields of a reply.
 * Both requests put their category into a path format and go through one template, which adds the
 * page parameters and sends a GET through the shared album client. The reply handler is built for
 * the record type and takes over the caller's block. The task is handed back to the caller.
 */
#include "community/usercenter/ZYRAlbumCloudModel.h"

#include "community/account/ZYRAlbumAPIClient.h"
#include "fnd/Format.h"
#include "net/Http.h"

namespace {

// The block is moved into the reply handler, so it cannot be used here afterwards.
template <class Record>
std::shared_ptr<net::Task> list(const std::string& path, const std::string& pageNum, const std::string& pageSize,
                                ZYRAlbumCloudListBlock<Record> block) {
    const fnd::Dictionary parameters{{"page", pageNum}, {"page_size", pageSize}};
    return ZYRAlbumAPIClient::sharedClient()->GET(
        path, parameters,
        ZYRUserCenterModel::itemsReply<Record>(std::move(block)));
}

}  // namespace

ZYRAlbumCloudModel::ZYRAlbumCloudModel(const fnd::Dictionary& a)
    : ZYRUserCenterModel(),
      current_page(int32Field(a, "current_page")),
      page_size(int32Field(a, "page_size")),
      status(int32Field(a, "status")),
      total_count(int32Field(a, "total_count")),
      total_page(int32Field(a, "total_page")),
      status_msg(valueField(a, "status_msg")) {}

// A missing value and a null one both become an empty string; anything else, a number too, is
// returned unchanged and not turned into text.
fnd::Value ZYRAlbumCloudModel::getNotNullStringWithString(const fnd::Value* value) {
    if (!value || value->isNull()) return fnd::Value(std::string());
    return *value;
}

std::shared_ptr<net::Task> ZYRAlbumCloudModel::albumCloudPhotoWithPageNum(const std::string& pageNum,
                                                                         const std::string& pageSize,
                                                                         const std::string& photoCategory,
                                                                         ZYRAlbumCloudPhotosBlock block) {
    return list<ZYRAlbumCloudPhotoModel>(fnd::format(kZYRAlbumCloudPhotosPathFormat, photoCategory), pageNum, pageSize,
                                         std::move(block));
}

std::shared_ptr<net::Task> ZYRAlbumCloudModel::albumCloudVideoWithPageNum(const std::string& pageNum,
                                                                         const std::string& pageSize,
                                                                         const std::string& videoCategory,
                                                                         ZYRAlbumCloudVideosBlock block) {
    // The path format and the record type belong together; change one only with the other.
    return list<ZYRAlbumCloudVideoModel>(fnd::format(kZYRAlbumCloudVideosPathFormat, videoCategory), pageNum, pageSize,
                                         std::move(block));
}
