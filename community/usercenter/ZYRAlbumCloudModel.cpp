#include "community/usercenter/ZYRAlbumCloudModel.h"

#include "community/account/ZYRAlbumAPIClient.h"
#include "fnd/Format.h"
#include "net/Http.h"

namespace {

template <class Record>
std::vector<std::shared_ptr<const Record>>& arrayOf(ZYRAlbumCloudModel& page);
template <>
std::vector<std::shared_ptr<const ZYRAlbumCloudPhotoModel>>& arrayOf<ZYRAlbumCloudPhotoModel>(ZYRAlbumCloudModel& page) {
    return page.photoModelArray;
}
template <>
std::vector<std::shared_ptr<const ZYRAlbumCloudVideoModel>>& arrayOf<ZYRAlbumCloudVideoModel>(ZYRAlbumCloudModel& page) {
    return page.videoModelArray;
}

template <class Record>
std::shared_ptr<net::Task> list(const std::string& path, const std::string& pageNum, const std::string& pageSize,
                                ZYRAlbumCloudListBlock<Record> block) {
    const fnd::Dictionary parameters{{"page", pageNum}, {"page_size", pageSize}};
    return ZYRAlbumAPIClient::sharedClient()->GET(
        path, parameters,
        [block = std::move(block)](const fnd::Dictionary& reply, const std::optional<fnd::Error>& error) {
            if (error) {
                if (block) block({}, error);
                return;
            }
            ZYRAlbumCloudModel page(reply);
            const fnd::Value& items = reply["items"];
            std::vector<std::shared_ptr<const Record>> records;
            records.reserve(items.array().size());
            for (const fnd::Value& item : items.array()) {
                if (!item.isDictionary()) continue;  // not a work: nothing to read it as
                auto record = std::make_shared<const Record>(item.dictionary());
                arrayOf<Record>(page).push_back(record);
                records.push_back(std::move(record));
            }
            if (block) block(records, std::nullopt);
        });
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
    return list<ZYRAlbumCloudVideoModel>(fnd::format(kZYRAlbumCloudVideosPathFormat, videoCategory), pageNum, pageSize,
                                         std::move(block));
}
