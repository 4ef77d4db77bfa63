#pragma once
// The academy's content: the list of tutorial videos and product manuals
// fetched from the academy's configuration server (plain HTTP, a 4 MiB cap
// on the reply), merged into the lists held, kept on disk as
// Documents/academy/"documentsMetaData" and "videoMetaData", new items
// marked unread; manuals downloaded with resume ("%d_%@" and its ".tmp"
// partial, at most 256 MiB), video thumbnails, covers drawn from page 1 of a
// downloaded manual. Every change is told by "ZYRCOLLEGE_NOTIFY" with an
// unsigned number: 2 videos replaced, 3 manuals replaced, 0 something unread.
// Main thread; completions on the main queue.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "community/academy/ZYRCollegeContentModel.h"
#include "community/academy/ZYRCollegeDocumentModel.h"
#include "fnd/Error.h"
#include "fnd/Singleton.h"
#include "fnd/Value.h"
#include "ui/Geometry.h"
#include "ui/Image.h"

namespace net {
class Download;
class Task;
}  // namespace net

inline constexpr const char* kZYRCollegeNotification = "ZYRCOLLEGE_NOTIFY";
inline constexpr unsigned kZYRCollegeNotifyUnread = 0;
inline constexpr unsigned kZYRCollegeNotifyVideoList = 2;
inline constexpr unsigned kZYRCollegeNotifyDocumentList = 3;

// The configuration server's base address (a setting; an https one works too).
inline constexpr const char* kZYRAcademyConfigURLKey = "ZYRAcademyConfigURL";
inline constexpr const char* kZYRAcademyDefaultConfigURL = "http://academy.zyr.example:8080/";
// AcademyConfigQuery: the path and its only parameter.
inline constexpr const char* kZYRAcademyConfigPath = "orivane/config";
inline constexpr const char* kZYRAcademyAppIdName = "appid";
inline constexpr const char* kZYRAcademyAppId = "501";

inline constexpr const char* kZYRCollegeDocumentsFileName = "documentsMetaData";
inline constexpr const char* kZYRCollegeVideosFileName = "videoMetaData";

// Items created at or after this (ms since 1970, 15 January 2015) start unread.
inline constexpr std::int64_t kZYRCollegeUnreadSince = 1421300000000;
// The size of a cover rendered at load, in points.
inline constexpr ui::Size kZYRCollegeCoverSize{116, 165};

// Results of both completions.
inline constexpr int kZYRCollegeResultFinished = 0;
inline constexpr int kZYRCollegeResultCancelled = 1;  // or not started
inline constexpr int kZYRCollegeResultFailed = 2;

using ZYRCollegeProgressBlock = std::function<void(float progress)>;
using ZYRCollegeCompleteBlock = std::function<void(int result)>;
using ZYRCollegeThumbnailBlock = std::function<void(int result, ui::ImagePtr image)>;

class ZYRCollegeContentManager : public std::enable_shared_from_this<ZYRCollegeContentManager> {
public:
    // A manual larger than this fails (2) and its partial file goes.
    static constexpr std::uint64_t kMaxDocumentBytes = 256ull << 20;
    static constexpr std::size_t kMaxReplyBytes = 4u << 20;

    static std::shared_ptr<ZYRCollegeContentManager> sharedManager();
    // Unread manuals plus unread videos of the singleton.
    static int unreadCount();
    ~ZYRCollegeContentManager();

    // Cancels the running list request and sends AcademyConfigQuery again.
    void refreshContent();
    // How many refreshes were asked for.
    int refreshCount() const { return refreshCount_; }

    const std::vector<ZYRCollegeDocumentModelPtr>& getDocumentList() const { return documentList_; }
    const std::vector<ZYRCollegeContentModelPtr>& getVideoList() const { return videoList_; }
    const std::string& currentCountryCode() const { return currentCountryCode_; }

    void saveToDisk();
    void loadFromDisk();

    // Takes a content dictionary ("video", "document") as a reply's and merges it.
    void setContentDic(fnd::Dictionary content) { contentDic_ = std::move(content); hasContentDic_ = true; }
    void updateContentList();

    void downloadDoc(const ZYRCollegeDocumentModelPtr& doc, ZYRCollegeProgressBlock progress,
                     ZYRCollegeCompleteBlock complete);
    void cancelDownloadDoc(const ZYRCollegeDocumentModelPtr& doc);
    void downloadThumbnail(const ZYRCollegeContentModelPtr& item, ZYRCollegeThumbnailBlock complete);
    void cancelDownloadThumbnail(const ZYRCollegeContentModelPtr& item);
    // Cancels every queued and running download and drops the queue.
    void cancelAllDownload();
    // Requests in the queue (tests).
    std::size_t downloadOperationCount() const;

    // Page 1 of the downloaded manual drawn into `size` points at the screen's
    // scale: filling it (cropped) on a pad, fitted inside elsewhere, centred.
    // None for a zero size, a file that cannot be read, no page 1 or an empty crop box.
    ui::ImagePtr imageFromPDFWithDocument(const ZYRCollegeDocumentModel& doc, ui::Size size) const;

    // The manual cap (a seam for tests; kMaxDocumentBytes otherwise).
    void setMaxDocumentBytes(std::uint64_t bytes) { maxDocumentBytes_ = bytes; }

private:
    friend class fnd::SingletonRegistry;
    ZYRCollegeContentManager();

    struct OperationQueue;
    OperationQueue& operationQueue();
    void handleReply(const fnd::Value& json);
    std::vector<ZYRCollegeContentModelPtr> mergeVideos(const fnd::Array& entries, const std::string& language) const;
    std::vector<ZYRCollegeDocumentModelPtr> mergeDocuments(const fnd::Array& entries, const std::string& language) const;
    void documentDownloadEnded(const std::shared_ptr<ZYRCollegeDocumentModel>& doc,
                               const std::shared_ptr<net::Download>& download, const std::string& name,
                               const std::optional<fnd::Error>& error,
                               const ZYRCollegeCompleteBlock& complete);

    std::vector<ZYRCollegeDocumentModelPtr> documentList_;
    std::vector<ZYRCollegeContentModelPtr> videoList_;
    std::unique_ptr<OperationQueue> downloadOperationQueue_;
    std::shared_ptr<net::Task> refreshContentTask_;
    fnd::Dictionary contentDic_;
    bool hasContentDic_ = false;
    std::string currentCountryCode_;
    int refreshCount_ = 0;
    std::uint64_t maxDocumentBytes_ = kMaxDocumentBytes;
};
