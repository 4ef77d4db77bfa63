#pragma once
// The community's lists of works: the photo and video feeds of a category,
// keyword searches in either and the comments of one work, each one GET
// through ZYRCreateZYRAPIClient without a token. An instance is the page
// record of one reply. The envelope is not tested: a reply the client takes
// as a success delivers its "items" whatever its "status_msg", and the page
// numbers stay in the page record.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "community/account/ZYRUserCenterModel.h"
#include "community/feed/ZYRCommentModel.h"
#include "community/feed/ZYRCreateZYRPhotoModel.h"
#include "community/feed/ZYRCreateZYRVideoModel.h"
#include "fnd/Error.h"

namespace net {
class Task;
}

// The two kinds of work.
enum ZYRCreateZYRContentType : unsigned {
    ZYRCreateZYRContentTypePhoto = 0,
    ZYRCreateZYRContentTypeVideo = 1,
};

// The requests' paths (relative to the community service's base address).
inline constexpr const char* kZYRPhotosPathFormat = "api/photos/%@";
inline constexpr const char* kZYRSearchPhotosPath = "api/search/photos";
inline constexpr const char* kZYRVideosPathFormat = "api/videos/%@";
inline constexpr const char* kZYRSearchVideosPath = "api/search/videos";
inline constexpr const char* kZYRCommentsPathFormat = "api/%@/%@/comments";

// The records in the order of "items" and none; on failure an empty list and
// the client's error.
template <class Record>
using ZYRCreateZYRListBlock =
    std::function<void(const std::vector<std::shared_ptr<const Record>>& records, const std::optional<fnd::Error>& error)>;
using ZYRCreateZYRPhotosBlock = ZYRCreateZYRListBlock<ZYRCreateZYRPhotoModel>;
using ZYRCreateZYRVideosBlock = ZYRCreateZYRListBlock<ZYRCreateZYRVideoModel>;
using ZYRCommentsBlock = ZYRCreateZYRListBlock<ZYRCommentModel>;

class ZYRCreateZYRModel : public ZYRUserCenterModel {
public:
    ZYRCreateZYRModel() = default;
    // The envelope and paging fields of a reply; the arrays start empty.
    explicit ZYRCreateZYRModel(const fnd::Dictionary& attributes);

    int current_page = 0;  // "page"
    int page_size = 0, status = 0, total_page = 0, total_count = 0;
    fnd::Value status_msg;
    std::vector<std::shared_ptr<const ZYRCreateZYRPhotoModel>> photoModelArray;
    std::vector<std::shared_ptr<const ZYRCreateZYRVideoModel>> videoModelArray;
    std::vector<std::shared_ptr<const ZYRCommentModel>> commentModelArray;

    // Page numbers and sizes are decimal texts; the category word is
    // "popular" or "latest". A block may be empty (the request is still sent).
    static std::shared_ptr<net::Task> createZYRPhotosWithPageNum(const std::string& pageNum, const std::string& pageSize,
                                                                 const std::string& photoCategory,
                                                                 ZYRCreateZYRPhotosBlock block);
    static std::shared_ptr<net::Task> searchZYRPhotosWithPageNum(const std::string& pageNum, const std::string& pageSize,
                                                                 const std::string& searchKeyword,
                                                                 ZYRCreateZYRPhotosBlock block);
    static std::shared_ptr<net::Task> createZYRVideosWithPageNum(const std::string& pageNum, const std::string& pageSize,
                                                                 const std::string& videoCategory,
                                                                 ZYRCreateZYRVideosBlock block);
    static std::shared_ptr<net::Task> searchZYRVideosWithPageNum(const std::string& pageNum, const std::string& pageSize,
                                                                 const std::string& searchKeyword,
                                                                 ZYRCreateZYRVideosBlock block);
    // The work's id as a decimal text; no parameters.
    static std::shared_ptr<net::Task> getCommentsListWithId(const std::string& contentId,
                                                            ZYRCreateZYRContentType contentType, ZYRCommentsBlock block);

    // "photos" or "videos".
    static const char* contentTypeWord(ZYRCreateZYRContentType contentType);
};
