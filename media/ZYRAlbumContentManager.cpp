/*
 * Keeps the local album's sections up to date and tells the screens when to copy them. A refresh
 * starts on the main thread, takes a new number, rebuilds the recordings section at once and asks
 * the library for its groups. When the groups end, the sections are sorted and the chosen ones are
 * refilled by jobs on the manager's queue. Callbacks compare their number with the current one and
 * drop out once a newer refresh has started. The sections, the pending count and the flag are
 * shared under one recursive lock, while the item cache belongs to the queue.
 */
#include "media/ZYRAlbumContentManager.h"

#include <algorithm>
#include <atomic>

#include "ZYRMidware/ZYRDispatch.h"
#include "dispatch/Dispatch.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "photos/PhotoLibrary.h"
#include "ui/AlertView.h"
#include "ui/Strings.h"
#include "video/VideoPoolWriter.h"

namespace {

// Both ends are found before cutting: for two spaces, "ZYR Import" and a newline, first is 2 and
// last is 11, so 11 - 2 + 1 = 10 characters remain. Text of nothing but white space gives an empty
// string.
std::string trimmed(const std::string& s) {
    const char* ws = " \t\n\r\f\v";
    const auto first = s.find_first_not_of(ws);
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(ws) - first + 1);
}

// The sizes are compared first because std::equal reads as many characters of b as a has. The
// casts matter because std::tolower is undefined for negative char values, which UTF-8 bytes can
// be.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Posting through the main queue lets callers post while they hold the manager's lock: the
// observers run later, outside the caller's call.
void postContentChanged() {
    dispatch::asyncMain(
        [] { fnd::NotificationCenter::defaultCenter().post(ZYRAlbumContentManagerNotification, std::any(1)); });
}

}  // namespace

// --- ZYRAlbumContentGroup

std::shared_ptr<ZYRAlbumContentGroup> ZYRAlbumContentGroup::initWithAssetGroup(const photos::Group* group) {
    if (!group) return nullptr;
    auto g = std::make_shared<ZYRAlbumContentGroup>();
    // The section keeps its own copy, so it doesn't depend on the pointer lent by the enumeration.
    g->assetsGroup_ = std::make_shared<photos::Group>(*group);
    g->groupTitle_ = trimmed(group->name);
    g->groupUUID_ = group->persistentId;
    // Case is ignored here, and the import album is known by its fixed name or its localized one.
    // With no match the type stays 0, which no flag bit can select.
    if (equalsIgnoringCase(g->groupTitle_, kZYRAlbumImportName) ||
        equalsIgnoringCase(g->groupTitle_, ui::localizedString("allImport_albumName")))
        g->groupTypeKey_ = ZYRAlbumGroupTypeImport;
    else if (equalsIgnoringCase(g->groupTitle_, kZYRAlbumMomentsName))
        g->groupTypeKey_ = ZYRAlbumGroupTypeMoments;
    return g;
}

std::shared_ptr<ZYRAlbumContentGroup> ZYRAlbumContentGroup::initWithGroup(const ZYRAlbumContentGroup& other) {
    return std::make_shared<ZYRAlbumContentGroup>(other);
}

// The list keeps the order and the map finds duplicates, so both must change together. The first
// item with a URL wins, and the index is its place in the list: the third item gets 3 - 1 = 2.
void ZYRAlbumContentGroup::addContent(const ZYRAlbumModelPtr& item) {
    if (!item || groupContentsDic_.count(item->contentUrl())) return;
    groupContentsDic_.emplace(item->contentUrl(), item);
    groupContentsArray_.push_back(item);
    item->setContentIndex(static_cast<int>(groupContentsArray_.size()) - 1);
}

// Only the items go. Title, key, type and library group stay, so the same section can be refilled
// in place.
void ZYRAlbumContentGroup::resetGroup() {
    groupContentsArray_.clear();
    groupContentsDic_.clear();
}

ZYRAlbumModelPtr ZYRAlbumContentGroup::contentForURL(const std::string& url) const {
    auto it = groupContentsDic_.find(url);
    return it == groupContentsDic_.end() ? nullptr : it->second;
}

// --- ZYRAlbumContentManagerContext

void ZYRAlbumContentManagerContext::addGroup(const ZYRAlbumContentGroupPtr& group) {
    if (!group || contentGroupDic_.count(group->groupUUID())) return;
    contentGroupDic_.emplace(group->groupUUID(), group);
    contentGroupArray_.push_back(group);
    group->setGroupIndex(static_cast<int>(contentGroupArray_.size()) - 1);
}

// Sections are emptied before they are dropped because others may still hold them. The pending
// count and the flag are left alone, so the next refresh can still see that one was unfinished.
void ZYRAlbumContentManagerContext::resetContext() {
    for (const auto& g : contentGroupArray_) g->resetGroup();
    contentGroupDic_.clear();
    contentGroupArray_.clear();
}

ZYRAlbumContentGroupPtr ZYRAlbumContentManagerContext::groupForKey(const std::string& key) const {
    auto it = contentGroupDic_.find(key);
    return it == contentGroupDic_.end() ? nullptr : it->second;
}

// --- ZYRAlbumContentManager

struct ZYRAlbumContentManager::Impl {
    // The manager's monitor: the refresh's start, the check-and-post, and
    // every change to the sections against the copies the screens take.
    mutable std::recursive_mutex lock;
    ZYRAlbumContentManagerContext context;
    // Raised under the lock, but atomic because the library callbacks also read it without the
    // lock.
    std::atomic<int> contextUpdateID{0};
    // Items of library assets by asset URL; touched only on the serial queue.
    std::unordered_map<std::string, ZYRAlbumModelPtr> allModelDic;

    // The steps of a refresh (numbered `id`, of the types `flag`).
    static void updateGroupInfoWith(ZYRAlbumContentManager& me, std::vector<std::shared_ptr<VideoPoolWriterContext>> pools,
                                    int id, int flag);
    static void groupPassFinished(ZYRAlbumContentManager& me, int id, int flag);
    static void updateContentFrom(ZYRAlbumContentManager& me, const ZYRAlbumContentGroupPtr& section, int id);
};

std::shared_ptr<ZYRAlbumContentManager> ZYRAlbumContentManager::sharedInstance() {
    // The wrapper supplies the library, which the manager's constructor needs as an argument.
    struct Shared {
        std::shared_ptr<ZYRAlbumContentManager> manager =
            std::make_shared<ZYRAlbumContentManager>(photos::Library::shared());
    };
    return fnd::singleton<Shared>()->manager;
}

ZYRAlbumContentManager::ZYRAlbumContentManager(std::shared_ptr<photos::Library> library)
    : library_(std::move(library)),
      queue_(ZYRDispatch::sharedInstance()->getDispatchQueueWithName(
          ZYRDispatch::queueNameForClass("ZYRAlbumContentManager"))),
      impl_(std::make_unique<Impl>()) {}

// Defined here because unique_ptr can only delete Impl where the type is complete.
ZYRAlbumContentManager::~ZYRAlbumContentManager() = default;

int ZYRAlbumContentManager::contextUpdateID() const { return impl_->contextUpdateID.load(); }

bool ZYRAlbumContentManager::libraryAccessCheck(const photos::Library* library) {
    // No library counts as denied. A status other than restricted or denied passes.
    const auto status = library ? library->authorizationStatus() : photos::Denied;
    if (status != photos::Restricted && status != photos::Denied) return true;
    auto alert = std::make_shared<ui::AlertView>(ui::localizedString("ablum_access_denie_title"),
                                                 ui::localizedString("ablum_access_denie_msg"),
                                                 std::weak_ptr<ui::AlertViewDelegate>(),
                                                 ui::localizedString("ablum_access_denie_ok"));
    alert->show();
    return false;
}

// Unlike the section's type check, this comparison is exact after trimming: "zyr import" is not
// accepted unless the localized name is spelled so.
bool ZYRAlbumContentManager::albumIsNeed(const std::string& groupName) {
    const std::string name = trimmed(groupName);
    return name == ui::localizedString("allImport_albumName") || name == kZYRAlbumImportName ||
           name == kZYRAlbumMomentsName;
}

ZYRAlbumModelPtr ZYRAlbumContentManager::videoPoolToAlbumModel(const std::shared_ptr<VideoPoolWriterContext>& pool) {
    return ZYRAlbumModel::fromVideoPool(pool);
}

void ZYRAlbumContentManager::updateAllContents() {
    ZYR_ASSERT_MAIN_THREAD();
    // Checked before the reset, so refused access leaves the present sections standing.
    if (!albumAccessCheck()) return;
    {
        // The lock is let go before the next call, which asks the recorder for its pools outside
        // it.
        std::lock_guard<std::recursive_mutex> lock(impl_->lock);
        impl_->context.resetContext();
    }
    updateGroupWithTypeFlag(kZYRAlbumGroupTypeAll);
}

void ZYRAlbumContentManager::updateGroupWithTypeFlag(int flag) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!albumAccessCheck()) return;
    // Asked before the lock: the recorder has a lock of its own.
    auto pools = VideoPoolWriter::instance()->getVideoPools();
    std::lock_guard<std::recursive_mutex> lock(impl_->lock);
    // From here on, callbacks of older refreshes see a number that isn't theirs and stop.
    const int id = ++impl_->contextUpdateID;
    auto& ctx = impl_->context;
    // A refresh that overtakes an unfinished one covers what that one had left.
    if (ctx.contentDispatchEnumCount != 0) {
        // If a refresh of type 4 still has sections pending and type 2 is asked for, the flag
        // becomes 2 | 4 = 6 and both are enumerated again.
        flag |= ctx.contentUpdateFlag;
        ctx.contentDispatchEnumCount = 0;
    }
    ctx.contentUpdateFlag = flag;
    Impl::updateGroupInfoWith(*this, std::move(pools), id, flag);
}

void ZYRAlbumContentManager::Impl::updateGroupInfoWith(ZYRAlbumContentManager& me,
                                                      std::vector<std::shared_ptr<VideoPoolWriterContext>> pools, int id,
                                                      int flag) {
    // The recordings, rebuilt at once whatever the flag says.
    {
        // The caller already holds this lock on the same thread, which is why the mutex has to be
        // recursive.
        std::lock_guard<std::recursive_mutex> lock(me.impl_->lock);
        auto& ctx = me.impl_->context;
        auto section = ctx.groupForKey(kZYRAlbumVideoPoolsGroupKey);
        // Without recordings an existing section stays in the list, only empty.
        if (section) section->resetGroup();
        if (!pools.empty()) {
            if (!section) {
                section = std::make_shared<ZYRAlbumContentGroup>();
                section->setGroupTitle(ui::localizedString("album_video_pool_section_title"));
                section->setGroupTypeKey(ZYRAlbumGroupTypeVideoPools);
                section->setGroupUUID(kZYRAlbumVideoPoolsGroupKey);
                ctx.addGroup(section);
            }
            // Walked backwards: pools A, B, C become C, B, A with indexes 0, 1, 2.
            for (auto it = pools.rbegin(); it != pools.rend(); ++it) section->addContent(videoPoolToAlbumModel(*it));
        }
    }
    // The callbacks hold the manager weakly, so a waiting enumeration doesn't keep it alive.
    std::weak_ptr<ZYRAlbumContentManager> weak = me.weak_from_this();
    auto finish = [weak, id, flag] {
        auto alive = weak.lock();
        if (alive && alive->contextUpdateID() == id) groupPassFinished(*alive, id, flag);
    };
    me.library_->enumerateGroups(
        photos::kGroupAll,
        [weak, id, finish](const photos::Group* group, bool* stop) {
            auto alive = weak.lock();
            if (!alive) return;
            if (alive->contextUpdateID() != id) {
                *stop = true;
                return;
            }
            // A null group marks the end of the enumeration and starts the next step.
            if (!group) {
                finish();
                return;
            }
            if (group->count <= 0 || !albumIsNeed(group->name)) return;
            std::lock_guard<std::recursive_mutex> lock(alive->impl_->lock);
            // A section already present is kept with its items, so refreshing one type doesn't
            // empty the others.
            if (!alive->impl_->context.groupForKey(group->persistentId))
                alive->impl_->context.addGroup(ZYRAlbumContentGroup::initWithAssetGroup(group));
        },
        // A failure ends the groups like their end; it is reported nowhere.
        [finish](const fnd::Error&) { finish(); });
}

void ZYRAlbumContentManager::Impl::groupPassFinished(ZYRAlbumContentManager& me, int id, int flag) {
    std::vector<ZYRAlbumContentGroupPtr> toEnumerate;
    {
        std::lock_guard<std::recursive_mutex> lock(me.impl_->lock);
        // Compared again under the lock, because a new refresh may have started since finish
        // looked.
        if (me.contextUpdateID() != id) return;
        auto& sections = me.impl_->context.contentGroupArray();
        // Ascending types put recordings (1) before moments (2) and import (4). Sections of equal
        // type keep their order.
        std::stable_sort(sections.begin(), sections.end(),
                         [](const auto& a, const auto& b) { return a->groupTypeKey() < b->groupTypeKey(); });
        if (flag & ZYRAlbumGroupTypeVideoPools) postContentChanged();
        for (const auto& section : sections) {
            // With flag 6 a moments section passes, since 2 & 6 is 2. The recordings have no
            // library group and were filled earlier, so they're skipped.
            if (!(section->groupTypeKey() & flag) || !section->assetsGroup()) continue;
            // The sections are counted and emptied in one locked pass, before the first job is
            // queued, so a fast job can't lower a count that isn't raised yet.
            ++me.impl_->context.contentDispatchEnumCount;
            section->resetGroup();
            toEnumerate.push_back(section);
        }
    }
    for (const auto& section : toEnumerate) updateContentFrom(me, section, id);
}

void ZYRAlbumContentManager::Impl::updateContentFrom(ZYRAlbumContentManager& owner,
                                                      const ZYRAlbumContentGroupPtr& section, int id) {
    std::weak_ptr<ZYRAlbumContentManager> weak = owner.weak_from_this();
    // The job owns a reference to the section, which therefore outlives a reset of the context.
    owner.queue_->async([weak, section, id] {
        bool completed = false;
        {
            auto me = weak.lock();
            if (!me) return;
            const photos::Group group = *section->assetsGroup();
            me->library_->enumerateAssets(group, photos::kEnumerationReverse,
                                          [&](const photos::Asset* asset, std::size_t, bool* stop) {
                                              if (!asset) {
                                                  // A null asset marks the end. Without it the job
                                                  // neither lowers the count nor posts.
                                                  completed = true;
                                                  return;
                                              }
                                              if (me->contextUpdateID() != id) {
                                                  *stop = true;
                                                  return;
                                              }
                                              auto& cache = me->impl_->allModelDic;
                                              // Items are reused across refreshes: a known URL
                                              // gives back the same object, and a new one leaves
                                              // an empty entry that the next line fills.
                                              auto& item = cache[asset->url];
                                              if (!item) item = ZYRAlbumModel::initWithALAsset(me->library_, *asset, &group);
                                              // Checked again under the lock: a newer refresh may have emptied the section.
                                              std::lock_guard<std::recursive_mutex> lock(me->impl_->lock);
                                              if (me->contextUpdateID() == id) section->addContent(item);
                                          });
            if (!completed) return;
            std::lock_guard<std::recursive_mutex> lock(me->impl_->lock);
            if (me->impl_->context.contentDispatchEnumCount > 0) --me->impl_->context.contentDispatchEnumCount;
            // Each finished section posts for itself, so the screens can fill step by step.
            if (me->contextUpdateID() == id) postContentChanged();
        }
    });
}

// The lists are new but the items are shared, so a later change to an item shows in the copies
// too.
std::vector<ZYRAlbumContentGroupPtr> ZYRAlbumContentManager::copyAllGroups() const {
    std::lock_guard<std::recursive_mutex> lock(impl_->lock);
    std::vector<ZYRAlbumContentGroupPtr> copies;
    for (const auto& g : impl_->context.contentGroupArray()) copies.push_back(ZYRAlbumContentGroup::initWithGroup(*g));
    return copies;
}

// Only the list of pointers is copied. The sections are the live ones, and a refresh may empty or
// refill them after the lock is released.
std::vector<ZYRAlbumContentGroupPtr> ZYRAlbumContentManager::getAllGroups() const {
    std::lock_guard<std::recursive_mutex> lock(impl_->lock);
    return impl_->context.contentGroupArray();
}
