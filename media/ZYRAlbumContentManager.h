#pragma once
// The one source of what the local album shows: the recordings of the live
// video not yet converted, and the app's own albums of the photo library
// ("ZYR Moments", "ZYR Import"), as sections of album items. Refreshes on
// request and posts "ZYRAlbumContentManagerNotification" (object 1) on the
// main queue after every finished step (object: the int 1); the screens
// copy the sections then.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "media/ZYRAlbumModel.h"

namespace dispatch {
class Queue;
}
namespace photos {
class Library;
struct Group;
}

// Section types, as bits of one flag; all sections is 7.
enum ZYRAlbumGroupType : int {
    ZYRAlbumGroupTypeVideoPools = 1,
    ZYRAlbumGroupTypeMoments = 2,
    ZYRAlbumGroupTypeImport = 4,
};
inline constexpr int kZYRAlbumGroupTypeAll = 7;

inline constexpr const char* ZYRAlbumContentManagerNotification = "ZYRAlbumContentManagerNotification";
inline constexpr const char* kZYRAlbumVideoPoolsGroupKey = "VideoPools";
inline constexpr const char* kZYRAlbumMomentsName = "ZYR Moments";
inline constexpr const char* kZYRAlbumImportName = "ZYR Import";

// One section.
class ZYRAlbumContentGroup {
public:
    ZYRAlbumContentGroup() = default;
    // None for none; the type from the trimmed name (4 import, 2 moments, 0 other).
    static std::shared_ptr<ZYRAlbumContentGroup> initWithAssetGroup(const photos::Group* group);
    // A copy: every field, new item lists holding the same items.
    static std::shared_ptr<ZYRAlbumContentGroup> initWithGroup(const ZYRAlbumContentGroup& other);

    // Ignored for none or an item whose content URL is already held.
    void addContent(const ZYRAlbumModelPtr& item);
    void resetGroup();

    int groupIndex() const { return groupIndex_; }
    void setGroupIndex(int v) { groupIndex_ = v; }
    const std::string& groupUUID() const { return groupUUID_; }
    void setGroupUUID(std::string v) { groupUUID_ = std::move(v); }
    int groupTypeKey() const { return groupTypeKey_; }
    void setGroupTypeKey(int v) { groupTypeKey_ = v; }
    const std::string& groupTitle() const { return groupTitle_; }
    void setGroupTitle(std::string v) { groupTitle_ = std::move(v); }
    const std::vector<ZYRAlbumModelPtr>& groupContentsArray() const { return groupContentsArray_; }
    ZYRAlbumModelPtr contentForURL(const std::string& url) const;
    // The library group; none for the recordings section.
    const std::shared_ptr<photos::Group>& assetsGroup() const { return assetsGroup_; }

private:
    int groupIndex_ = 0;
    std::string groupUUID_;
    int groupTypeKey_ = 0;
    std::string groupTitle_;
    std::vector<ZYRAlbumModelPtr> groupContentsArray_;
    std::unordered_map<std::string, ZYRAlbumModelPtr> groupContentsDic_;
    std::shared_ptr<photos::Group> assetsGroup_;
};

using ZYRAlbumContentGroupPtr = std::shared_ptr<ZYRAlbumContentGroup>;

// The current state.
class ZYRAlbumContentManagerContext {
public:
    // Ignores none and a key already present; sets the section's index.
    void addGroup(const ZYRAlbumContentGroupPtr& group);
    void resetContext();
    ZYRAlbumContentGroupPtr groupForKey(const std::string& key) const;

    std::vector<ZYRAlbumContentGroupPtr>& contentGroupArray() { return contentGroupArray_; }
    const std::vector<ZYRAlbumContentGroupPtr>& contentGroupArray() const { return contentGroupArray_; }
    int contentDispatchEnumCount = 0;
    int contentUpdateFlag = 0;

private:
    std::map<std::string, ZYRAlbumContentGroupPtr> contentGroupDic_;
    std::vector<ZYRAlbumContentGroupPtr> contentGroupArray_;
};

class ZYRAlbumContentManager : public std::enable_shared_from_this<ZYRAlbumContentManager> {
public:
    // The one manager, made once under a once-only guard (reset with the singletons).
    static std::shared_ptr<ZYRAlbumContentManager> sharedInstance();
    // A manager over another library (tests); the shared one uses photos::Library::shared().
    explicit ZYRAlbumContentManager(std::shared_ptr<photos::Library> library);
    ~ZYRAlbumContentManager();

    // Main thread.
    void updateAllContents();
    void updateGroupWithTypeFlag(int flag);
    // Copies of the sections, in order (what the screens show).
    std::vector<ZYRAlbumContentGroupPtr> copyAllGroups() const;
    // The live sections (main thread, tests).
    std::vector<ZYRAlbumContentGroupPtr> getAllGroups() const;
    // YES unless the library's access is restricted or denied (then the alert).
    bool albumAccessCheck() { return libraryAccessCheck(library_.get()); }
    // The same for any library (the camera's download checks it too).
    static bool libraryAccessCheck(const photos::Library* library);
    static bool albumIsNeed(const std::string& groupName);
    static ZYRAlbumModelPtr videoPoolToAlbumModel(const std::shared_ptr<VideoPoolWriterContext>& pool);

    int contextUpdateID() const;
    const std::shared_ptr<photos::Library>& assetLibrary() const { return library_; }
    // "ZYRAlbumContentManager_dispatch_queue".
    const std::shared_ptr<dispatch::Queue>& queue() const { return queue_; }

private:
    struct Impl;
    std::shared_ptr<photos::Library> library_;
    std::shared_ptr<dispatch::Queue> queue_;
    std::unique_ptr<Impl> impl_;
};
