#pragma once
// The pilot's cloud album on the community service: a page of photos or of
// videos of a category, one GET through ZYRAlbumAPIClient. An instance is the
// page record of one reply; its page number is read from "current_page". The
// envelope is not tested: every reply the client takes is read, and a reply
// without "items" gives an empty list.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "community/account/ZYRUserCenterModel.h"
#include "community/usercenter/ZYRAlbumCloudPhotoModel.h"
#include "community/usercenter/ZYRAlbumCloudVideoModel.h"
#include "fnd/Error.h"

namespace net {
class Task;
}

// The requests' paths (relative to the community service's base address).
inline constexpr const char* kZYRAlbumCloudPhotosPathFormat = "api/photos/%@";
inline constexpr const char* kZYRAlbumCloudVideosPathFormat = "api/videos/%@";

// The records in the order of "items" and none; on failure an empty list and
// the client's error.
template <class Record>
using ZYRAlbumCloudListBlock =
    std::function<void(const std::vector<std::shared_ptr<const Record>>& records, const std::optional<fnd::Error>& error)>;
using ZYRAlbumCloudPhotosBlock = ZYRAlbumCloudListBlock<ZYRAlbumCloudPhotoModel>;
using ZYRAlbumCloudVideosBlock = ZYRAlbumCloudListBlock<ZYRAlbumCloudVideoModel>;

class ZYRAlbumCloudModel : public ZYRUserCenterModel {
public:
    ZYRAlbumCloudModel() = default;
    // The envelope and paging fields of a reply; the arrays start empty.
    explicit ZYRAlbumCloudModel(const fnd::Dictionary& attributes);

    // Its own, as the base's: the empty string for none or JSON null, else
    // the value unchanged.
    static fnd::Value getNotNullStringWithString(const fnd::Value* value);

    int current_page = 0;  // "current_page"
    int page_size = 0, status = 0, total_count = 0, total_page = 0;
    fnd::Value status_msg;
    std::vector<std::shared_ptr<const ZYRAlbumCloudPhotoModel>> photoModelArray;
    std::vector<std::shared_ptr<const ZYRAlbumCloudVideoModel>> videoModelArray;

    // Page number and size go into the query unchanged (decimal texts); the
    // category is formatted into the path. A block may be empty.
    static std::shared_ptr<net::Task> albumCloudPhotoWithPageNum(const std::string& pageNum, const std::string& pageSize,
                                                                 const std::string& photoCategory,
                                                                 ZYRAlbumCloudPhotosBlock block);
    static std::shared_ptr<net::Task> albumCloudVideoWithPageNum(const std::string& pageNum, const std::string& pageSize,
                                                                 const std::string& videoCategory,
                                                                 ZYRAlbumCloudVideosBlock block);
};
