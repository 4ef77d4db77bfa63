/*
 * Keeps the academy's two lists, manuals and videos, merges server replies into them and fetches
 * their files and thumbnails. The constructor picks the language and loads the saved lists;
 * refreshContent later requests the list, and handleReply passes its content to updateContentList,
 * which merges by GUID and posts notifications. A known item stays the same object across a
 * refresh, so its read mark survives. Running manual and thumbnail requests share one table of
 * cancel functions, and each removes its entry when it ends. Merging does not write the lists;
 * saveToDisk does that when called.
 */
#include "community/academy/ZYRCollegeContentManager.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "ZYRWidget/ZYRUIKit.h"
#include "dispatch/Dispatch.h"
#include "fnd/Console.h"
#include "fnd/DateFormatter.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "fnd/KeyedArchive.h"
#include "fnd/NotificationCenter.h"
#include "fnd/UserDefaults.h"
#include "net/Download.h"
#include "net/Http.h"
#include "pdf/Document.h"
#include "ui/Screen.h"

// Named, not anonymous: unity batches join this file with its neighbours.
namespace college_manager {

constexpr const char* kArchiveRootKey = "root";
constexpr const char* kFallbackLanguage = "en";
constexpr double kSuccessDelaySeconds = 1;

// One entry of the reply, read as the manager reads it.
struct Entry {
    std::string language;
    std::int32_t guid = 0;
    std::uint64_t createTime = 0;
    std::string name, thumbnails, url;
};

// Folds ASCII letters only, independent of the locale; other bytes, such as those of UTF-8 text,
// compare exactly.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool startsIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && sameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The 64-bit integer value of a string or number (0 for anything else).
std::int64_t integerOf(const fnd::Value& v) {
    if (v.isString()) return fnd::longLongValue(v.string());
    return v.isNumber() ? v.toInt() : 0;
}

// An address of the list: none (missing, null or empty), an http(s) one, or
// refused (another scheme or type: the entry is left out).
enum class Address { None, Taken, Refused };
Address readAddress(const fnd::Value& v, std::string& out) {
    out.clear();
    if (v.isNull() || (v.isString() && v.string().empty())) return Address::None;
    if (!v.isString()) return Address::Refused;
    const std::string& s = v.string();
    for (const char* scheme : {"http://", "https://"}) {
        const std::string prefix = scheme;
        if (!startsIgnoringCase(s, prefix) || s.size() == prefix.size() || s[prefix.size()] == '/') continue;
        // Spaces and control characters refuse the whole address. The cast to unsigned matters
        // where char is signed: bytes from 0x80 up would otherwise be negative and count as
        // control characters.
        if (std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }))
            return Address::Refused;
        out = s;
        return Address::Taken;
    }
    return Address::Refused;
}

// Only a value that is no dictionary or a refused address drops the entry. A missing or mistyped
// language, number or name leaves that field at its default, and a missing address leaves an empty
// string.
std::optional<Entry> readEntry(const fnd::Value& value) {
    if (!value.isDictionary()) return std::nullopt;
    const fnd::Dictionary& d = value.dictionary();
    Entry e;
    if (const fnd::Value& language = d["language"]; language.isString()) e.language = language.string();
    // Keeps the low 32 bits, so 4294967295 becomes -1 and 4294967297 becomes 1. sortByGuid casts
    // back to unsigned, which puts that -1 at the top.
    e.guid = static_cast<std::int32_t>(static_cast<std::uint32_t>(integerOf(d["GUID"])));
    e.createTime = static_cast<std::uint64_t>(integerOf(d["createtime"]));
    // A numeric name is taken as its text, but a boolean is not a name.
    if (const fnd::Value& name = d["name"]; name.isString() || (name.isNumber() && !name.isBool()))
        e.name = name.toString();
    if (readAddress(d["thumbnails"], e.thumbnails) == Address::Refused) return std::nullopt;
    if (readAddress(d["url"], e.url) == Address::Refused) return std::nullopt;
    return e;
}

// An entry without a language suits every language, so it also counts as a match and can keep the
// English fallback from being tried.
bool takesLanguage(const Entry& e, const std::string& language) {
    return e.language.empty() || sameIgnoringCase(e.language, language);
}

// Larger GUIDs first, compared as unsigned 32-bit numbers.
template <class Ptr>
void sortByGuid(std::vector<Ptr>& list) {
    // The sort is stable, so items with equal GUIDs keep the order the merge gave them. The merges
    // insert at the front, which means that the later entry of the reply comes first.
    std::stable_sort(list.begin(), list.end(), [](const Ptr& a, const Ptr& b) {
        return static_cast<std::uint32_t>(a->guid()) > static_cast<std::uint32_t>(b->guid());
    });
}

// Takes the old item of that GUID out of `old`, or none.
template <class Ptr>
Ptr takeOld(std::vector<Ptr>& old, std::int32_t guid) {
    // Taking the item out means each old object is reused at most once; a second entry with the
    // same GUID gets a new object.
    auto it = std::find_if(old.begin(), old.end(), [&](const Ptr& p) { return p->guid() == guid; });
    if (it == old.end()) return nullptr;
    Ptr item = *it;
    old.erase(it);
    return item;
}

void setFields(ZYRCollegeContentModel& item, const Entry& e) {
    item.setLocalizedDesc(e.name);
    item.setGuid(e.guid);
    item.setCreateTime(e.createTime);
    item.setThumbnailUrl(e.thumbnails);
    item.setDetailUrl(e.url);
}

void post(unsigned object) {
    // The payload is a number wrapped in a Value inside std::any, so observers have to unwrap it
    // in that order.
    fnd::NotificationCenter::defaultCenter().post(kZYRCollegeNotification, std::any(fnd::Value(object)));
}

std::string configURL() {
    std::string base = fnd::UserDefaults::standard().stringForKey(kZYRAcademyConfigURLKey);
    if (base.empty()) base = kZYRAcademyDefaultConfigURL;
    // Lets the stored base be written with or without its final slash, as the path is simply
    // appended.
    if (base.back() != '/') base += '/';
    return base + kZYRAcademyConfigPath;
}

// The first value of an object, when it is an object itself.
const fnd::Dictionary* firstObject(const fnd::Value& v) {
    if (!v.isDictionary() || v.dictionary().empty()) return nullptr;
    const fnd::Value& first = v.dictionary().begin()->second;
    return first.isDictionary() ? &first.dictionary() : nullptr;
}

// The last component of a URL string split at "/".
std::string lastComponent(const std::string& url) {
    const auto slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

// The array a list file holds, or none.
std::optional<fnd::Array> readList(const std::string& path) {
    const auto root = fnd::archive::readFile(path);
    if (!root) return std::nullopt;
    const fnd::Value& list = (*root)[kArchiveRootKey];
    if (!list.isArray()) return std::nullopt;
    return list.array();
}

std::uint64_t nextOperationId() {
    // Numbers start at 1 and are not reused, so a late completion cannot erase the entry of a
    // newer request. The counter has no lock, so calls must stay on one thread.
    static std::uint64_t next = 0;
    return ++next;
}

}  // namespace college_manager

// Every manual and thumbnail request while it runs, by a number of its own.
struct ZYRCollegeContentManager::OperationQueue {
    // Each function holds its request strongly; erasing the entry lets go of that reference.
    std::map<std::uint64_t, std::function<void()>> cancels;
};

std::shared_ptr<ZYRCollegeContentManager> ZYRCollegeContentManager::sharedManager() {
    return fnd::singleton<ZYRCollegeContentManager>();
}

ZYRCollegeContentManager::ZYRCollegeContentManager() {
    const auto languages = fnd::preferredLanguages();
    const std::string first = languages.empty() ? std::string(college_manager::kFallbackLanguage) : languages.front();
    // Keeps the part before the first hyphen: "zh-Hans-CN" gives "zh". With no hyphen find returns
    // npos and the whole string stays.
    currentCountryCode_ = first.substr(0, first.find('-'));
    loadFromDisk();
}

// By now the weak pointers in the callbacks no longer lock, so a completion that comes from these
// cancels does not touch the dying manager.
ZYRCollegeContentManager::~ZYRCollegeContentManager() {
    if (refreshContentTask_) refreshContentTask_->cancel();
    cancelAllDownload();
}

int ZYRCollegeContentManager::unreadCount() {
    auto self = sharedManager();
    int count = 0;
    for (const auto& d : self->documentList_) count += d->unread() ? 1 : 0;
    for (const auto& v : self->videoList_) count += v->unread() ? 1 : 0;
    return count;
}

// ---------------------------------------------------------------- the list

void ZYRCollegeContentManager::refreshContent() {
    // Counts calls, not successful replies.
    ++refreshCount_;
    // Only the newest request should answer; an older reply arriving later could otherwise put
    // back an outdated list.
    if (refreshContentTask_) refreshContentTask_->cancel();
    net::Request request;
    request.url = college_manager::configURL();
    request.query = {{kZYRAcademyAppIdName, kZYRAcademyAppId}};
    request.expectJson = true;
    request.maxBodyBytes = kMaxReplyBytes;
    // The request does not keep the manager alive; if it is gone when the reply comes, the reply
    // is dropped.
    std::weak_ptr<ZYRCollegeContentManager> weak = weak_from_this();
    refreshContentTask_ = net::send(std::move(request), [weak](const net::Response& response,
                                                               const std::optional<fnd::Error>& error) {
        auto self = weak.lock();
        if (!self || error || !response.json) return;  // a failed refresh keeps the lists
        self->handleReply(*response.json);
    });
}

void ZYRCollegeContentManager::handleReply(const fnd::Value& json) {
    const fnd::Dictionary* outer = college_manager::firstObject(json);
    if (!outer) return;
    const fnd::Dictionary* content = college_manager::firstObject(fnd::Value(*outer));
    if (!content) return;
    setContentDic(*content);
    updateContentList();
}

std::vector<ZYRCollegeContentModelPtr> ZYRCollegeContentManager::mergeVideos(const fnd::Array& entries,
                                                                             const std::string& language) const {
    // Works on a copy of the list, so videoList_ stays whole until the caller assigns the result.
    // The items themselves are shared, not copied: a kept video is updated in place and anyone
    // holding it sees the new fields.
    std::vector<ZYRCollegeContentModelPtr> old = videoList_, out;
    for (const auto& value : entries) {
        const auto e = college_manager::readEntry(value);
        // The language is checked before takeOld and setFields, so a pass that matches no entry
        // changes no item and can be repeated with another language.
        if (!e || !college_manager::takesLanguage(*e, language)) continue;
        ZYRCollegeContentModelPtr item = college_manager::takeOld(old, e->guid);
        if (!item) {
            item = std::make_shared<ZYRCollegeContentModel>();
            // Only a new item gets its unread mark from its creation time; a known one keeps the
            // mark it has.
            item->setUnread(static_cast<std::int64_t>(e->createTime) >= kZYRCollegeUnreadSince);
        }
        // A changed thumbnail address fetches the picture again.
        if (item->thumbnailUrl() != e->thumbnails) item->setThumbnailImage(nullptr);
        college_manager::setFields(*item, *e);
        out.insert(out.begin(), item);
    }
    college_manager::sortByGuid(out);
    return out;
}

std::vector<ZYRCollegeDocumentModelPtr> ZYRCollegeContentManager::mergeDocuments(const fnd::Array& entries,
                                                                                 const std::string& language) const {
    // Follows the same steps as mergeVideos, on a copy of the manual list with shared items, and
    // adds the handling of the local file. Old manuals that no entry names are left out of the
    // result.
    std::vector<ZYRCollegeDocumentModelPtr> old = documentList_, out;
    for (const auto& value : entries) {
        const auto e = college_manager::readEntry(value);
        if (!e || !college_manager::takesLanguage(*e, language)) continue;
        ZYRCollegeDocumentModelPtr item = college_manager::takeOld(old, e->guid);
        if (!item) {
            item = std::make_shared<ZYRCollegeDocumentModel>();
            item->setUnread(e->createTime >= static_cast<std::uint64_t>(kZYRCollegeUnreadSince));
            item->setLocalFilePath({});
        } else if (item->detailUrl() == e->url) {
            // The same file: its status is what the disk holds.
            item->setStatus(item->hasLocalFile() ? kZYRCollegeDocDownloaded : kZYRCollegeDocNotDownloaded);
        } else {
            item->setLocalFilePath({});
        }
        college_manager::setFields(*item, *e);
        out.insert(out.begin(), item);
    }
    college_manager::sortByGuid(out);
    return out;
}

void ZYRCollegeContentManager::updateContentList() {
    if (!hasContentDic_) return;
    // The pending content is taken out and the flag cleared before anything else, so each reply is
    // merged once and a second call without a new reply returns at the top.
    const fnd::Dictionary content = std::move(contentDic_);
    contentDic_ = {};
    hasContentDic_ = false;
    // Without a "video" array the present list stays. With one, even an empty one, the list is
    // replaced by the result.
    if (const fnd::Value& videos = content["video"]; videos.isArray()) {
        auto merged = mergeVideos(videos.array(), currentCountryCode_);
        // English is tried only when the user's language gave nothing at all. If this pass is
        // empty too, the list becomes empty.
        if (merged.empty()) merged = mergeVideos(videos.array(), college_manager::kFallbackLanguage);
        videoList_ = std::move(merged);
    }
    if (const fnd::Value& documents = content["document"]; documents.isArray()) {
        auto merged = mergeDocuments(documents.array(), currentCountryCode_);
        if (merged.empty()) merged = mergeDocuments(documents.array(), college_manager::kFallbackLanguage);
        documentList_ = std::move(merged);
    }
    // Posting comes after both lists are replaced, so an observer of either notification finds
    // both up to date.
    auto keep = shared_from_this();  // an observer may drop the singleton
    college_manager::post(kZYRCollegeNotifyVideoList);
    college_manager::post(kZYRCollegeNotifyDocumentList);
    // Counted from this object's own lists after the observers have run. unreadCount goes through
    // sharedManager, which need not be this object any more if an observer dropped it.
    int unread = 0;
    for (const auto& d : documentList_) unread += d->unread() ? 1 : 0;
    for (const auto& v : videoList_) unread += v->unread() ? 1 : 0;
    if (unread != 0) college_manager::post(kZYRCollegeNotifyUnread);
}

// ---------------------------------------------------------------- the list files

void ZYRCollegeContentManager::saveToDisk() {
    const std::string folder = ZYRCollegeContentModel::getCollegePath();
    // The files go straight into this folder, so without it there is nothing to write to; the
    // failure is logged and the lists in memory stay as they are.
    if (!fnd::files::createDirectories(folder)) {
        fnd::consoleLog("ZYRCollegeContentManager: the academy folder cannot be made");
        return;
    }
    fnd::Array documents, videos;
    for (const auto& d : documentList_) documents.emplace_back(d->encodeWithCoder());
    for (const auto& v : videoList_) videos.emplace_back(v->encodeWithCoder());
    if (!fnd::archive::writeFile(fnd::files::join(folder, kZYRCollegeDocumentsFileName),
                                 fnd::Dictionary{{college_manager::kArchiveRootKey, std::move(documents)}}) ||
        !fnd::archive::writeFile(fnd::files::join(folder, kZYRCollegeVideosFileName),
                                 fnd::Dictionary{{college_manager::kArchiveRootKey, std::move(videos)}}))
        fnd::consoleLog("ZYRCollegeContentManager: the academy lists cannot be written");
}

void ZYRCollegeContentManager::loadFromDisk() {
    const std::string folder = ZYRCollegeContentModel::getCollegePath();
    if (!fnd::files::isDirectory(folder)) return;
    // The two files are read independently: a missing or unreadable one leaves its list empty and
    // does not hinder the other.
    if (const auto list = college_manager::readList(fnd::files::join(folder, kZYRCollegeDocumentsFileName))) {
        std::vector<ZYRCollegeDocumentModelPtr> documents;
        for (const auto& coded : *list) {
            auto doc = ZYRCollegeDocumentModel::initWithCoder(coded);
            if (!doc) {
                documents.clear();  // a foreign element: the file is not ours
                break;
            }
            documents.push_back(std::move(doc));
        }
        // The sizes differ only after a foreign element, which emptied the vector while the file's
        // list has at least that one. An empty file list matches 0 to 0 and is accepted.
        if (documents.size() == list->size()) {
            for (const auto& doc : documents) {
                // The saved status cannot be relied on when the file has since gone, so such a
                // manual can be downloaded again.
                if (!doc->hasLocalFile()) doc->setStatus(kZYRCollegeDocNotDownloaded);
                // Draws the cover from the PDF itself when the saved manual came back without a
                // picture; a null result just leaves it without one.
                if (doc->status() == kZYRCollegeDocDownloaded && !doc->hasThumbnailImage())
                    doc->setThumbnailImage(imageFromPDFWithDocument(*doc, kZYRCollegeCoverSize));
            }
            documentList_ = std::move(documents);
        }
    }
    if (const auto list = college_manager::readList(fnd::files::join(folder, kZYRCollegeVideosFileName))) {
        std::vector<ZYRCollegeContentModelPtr> videos;
        for (const auto& coded : *list) {
            auto video = ZYRCollegeContentModel::initWithCoder(coded);
            if (!video) {
                videos.clear();
                break;
            }
            videos.push_back(std::move(video));
        }
        if (videos.size() == list->size()) videoList_ = std::move(videos);
    }
}

// ---------------------------------------------------------------- downloads

ZYRCollegeContentManager::OperationQueue& ZYRCollegeContentManager::operationQueue() {
    // Made on first use, and again after cancelAllDownload has moved the earlier table away.
    if (!downloadOperationQueue_) downloadOperationQueue_ = std::make_unique<OperationQueue>();
    return *downloadOperationQueue_;
}

std::size_t ZYRCollegeContentManager::downloadOperationCount() const {
    return downloadOperationQueue_ ? downloadOperationQueue_->cancels.size() : 0;
}

void ZYRCollegeContentManager::downloadDoc(const ZYRCollegeDocumentModelPtr& doc, ZYRCollegeProgressBlock progress,
                                           ZYRCollegeCompleteBlock complete) {
    // Only a manual in the not-downloaded state can start. One that is downloading or already
    // downloaded is answered at once with Cancelled, and the running transfer goes on untouched.
    if (!doc || doc->detailUrl().empty() || doc->status() != kZYRCollegeDocNotDownloaded) {
        if (complete) complete(kZYRCollegeResultCancelled);
        return;
    }
    if (auto running = doc->downloadSession()) {
        running->cancel();
        doc->setDownloadSession({});
    }
    // The GUID keeps equal file names of different manuals apart: GUID 12 and an address ending in
    // "/guide.pdf" give "12_guide.pdf".
    const std::string name = fnd::format("%d_%@", doc->guid(), college_manager::lastComponent(doc->detailUrl()));
    const std::string folder = ZYRCollegeContentModel::getCollegePath();
    // The name ends in text from the server's list, so it must pass as a plain file name before it
    // is joined to the folder.
    if (!fnd::files::isPlainFileName(name) || !fnd::files::createDirectories(folder)) {
        if (complete) complete(kZYRCollegeResultCancelled);
        return;
    }
    // Data goes to a ".tmp" file until the transfer is complete, so the final path does not hold
    // half a manual. Being built from the same name, the path is found again by a later call,
    // which resumes from it.
    const std::string partialPath = fnd::files::join(folder, name) + ".tmp";
    doc->setLocalFilePath(name);

    net::Request request;
    request.url = doc->detailUrl();
    request.maxBodyBytes = maxDocumentBytes_;
    const std::uint64_t id = college_manager::nextOperationId();
    std::weak_ptr<ZYRCollegeContentManager> weakSelf = weak_from_this();
    // The transfer does not keep the manual alive; once the model is released, progress and
    // completion are no longer reported.
    std::weak_ptr<ZYRCollegeDocumentModel> weakDoc = doc;
    // The completion needs its own download to compare with the model's, but the handle exists
    // only after the callbacks are handed over. This holder is filled in afterwards, and it is
    // weak so that the callback and the download do not keep each other alive.
    auto download = std::make_shared<std::weak_ptr<net::Download>>();
    net::DownloadCallbacks callbacks;
    // (received + S) / (E + S): S what the partial held, E this reply's length; 0 while E is unknown.
    callbacks.bytesProgress = [weakDoc, progress](const net::DownloadProgress& p) {
        if (!progress || weakDoc.expired()) return;
        // With 300 bytes from an earlier try, 700 expected and 350 received, this gives 650 / 1000
        // = 0.65, so a resumed bar does not start again from 0.
        progress(p.expected == 0 ? 0.0f
                                 : static_cast<float>(static_cast<double>(p.received + p.offset) /
                                                      static_cast<double>(p.expected + p.offset)));
    };
    callbacks.completion = [weakSelf, weakDoc, download, id, name, complete](const std::optional<fnd::Error>& error) {
        auto self = weakSelf.lock();
        // The table may be gone after cancelAllDownload, so it is checked before the entry is
        // erased.
        if (self && self->downloadOperationQueue_) self->downloadOperationQueue_->cancels.erase(id);
        auto target = weakDoc.lock();
        if (!self || !target) return;  // the manual is gone: nothing is told
        self->documentDownloadEnded(target, download->lock(), name, error, complete);
    };
    auto handle = net::download(std::move(request), partialPath, /*resume*/ true, std::move(callbacks));
    *download = handle;
    doc->setDownloadSession(handle);
    operationQueue().cancels[id] = [handle] { handle->cancel(); };
    doc->setStatus(kZYRCollegeDocDownloading);
}

void ZYRCollegeContentManager::documentDownloadEnded(const ZYRCollegeDocumentModelPtr& doc,
                                                     const std::shared_ptr<net::Download>& download,
                                                     const std::string& name, const std::optional<fnd::Error>& error,
                                                     const ZYRCollegeCompleteBlock& complete) {
    // A download replaced by a newer one of the same manual leaves the model to it.
    const auto current = doc->downloadSession();
    // An empty session also counts as owning, as after cancelDownloadDoc, which clears it. Only a
    // different, newer download takes ownership away.
    const bool owns = !current || current == download;
    const std::string finalPath = fnd::files::join(ZYRCollegeContentModel::getCollegePath(), name);
    const std::string partialPath = finalPath + ".tmp";
    if (!error && owns) {
        // Renamed over an old file of that name: the final path holds this download.
        if (fnd::files::move(partialPath, finalPath)) {
            // Status and session change at once, but the caller hears of success one second later.
            // Failure and cancellation are reported without that delay.
            doc->setStatus(kZYRCollegeDocDownloaded);
            doc->setDownloadSession({});
            dispatch::afterMain(college_manager::kSuccessDelaySeconds, [complete] {
                if (complete) complete(kZYRCollegeResultFinished);
            });
            return;
        }
        fnd::consoleLog("ZYRCollegeContentManager: a downloaded manual cannot be moved into place");
    }
    // Reached on an error, on a failed move and when a newer download has taken over. In the last
    // case the status and session belong to that one and must not be reset.
    if (owns) {
        doc->setStatus(kZYRCollegeDocNotDownloaded);
        doc->setDownloadSession({});
    }
    // Past the cap the partial file is no start of a manual worth keeping.
    if (error && error->code == net::kErrorTooLarge) fnd::files::remove(partialPath);
    // A replaced download that ended without an error counts as cancelled, since its file was not
    // moved into place. A failed move has no error but still owns the model, so it is reported as
    // Failed.
    const bool cancelled = (error && error->code == net::kErrorCancelled) || (!error && !owns);
    if (complete) complete(cancelled ? kZYRCollegeResultCancelled : kZYRCollegeResultFailed);
}

void ZYRCollegeContentManager::cancelDownloadDoc(const ZYRCollegeDocumentModelPtr& doc) {
    if (!doc) return;
    // The partial file is not deleted here, so the next downloadDoc can go on from it.
    if (auto running = doc->downloadSession()) running->cancel();
    doc->setDownloadSession({});
    doc->setStatus(kZYRCollegeDocNotDownloaded);
}

void ZYRCollegeContentManager::downloadThumbnail(const ZYRCollegeContentModelPtr& item,
                                                 ZYRCollegeThumbnailBlock complete) {
    if (!item || item->thumbnailUrl().empty()) {
        if (complete) complete(kZYRCollegeResultCancelled, nullptr);
        return;
    }
    // A new request replaces the one still running for this item, so two pictures do not compete
    // for the same model.
    if (auto running = item->thumbnailDownloadSession()) {
        running->cancel();
        item->setThumbnailDownloadSession({});
    }
    net::Request request;
    request.url = item->thumbnailUrl();
    request.maxBodyBytes = kMaxReplyBytes;
    const std::uint64_t id = college_manager::nextOperationId();
    std::weak_ptr<ZYRCollegeContentManager> weakSelf = weak_from_this();
    std::weak_ptr<ZYRCollegeContentModel> weakItem = item;
    auto task = net::send(std::move(request), [weakSelf, weakItem, id, complete](
                                                  const net::Response& response, const std::optional<fnd::Error>& error) {
        // The entry is removed before any result is looked at, so each way out below leaves the
        // table right.
        if (auto self = weakSelf.lock(); self && self->downloadOperationQueue_)
            self->downloadOperationQueue_->cancels.erase(id);
        if (error) {
            if (complete) complete(kZYRCollegeResultFailed, nullptr);
            return;
        }
        auto target = weakItem.lock();
        ui::ImagePtr image = response.body.empty() ? nullptr : ui::Image::fromData(response.body);
        if (!target || !image || image->isEmpty()) return;  // no picture: nothing is told
        target->setThumbnailImage(image);
        target->setThumbnailDownloadSession({});
        if (complete) complete(kZYRCollegeResultFinished, image);
    });
    item->setThumbnailDownloadSession(task);
    // Shares the table with the manuals, so cancelAllDownload stops thumbnails too.
    operationQueue().cancels[id] = [task] { task->cancel(); };
}

void ZYRCollegeContentManager::cancelDownloadThumbnail(const ZYRCollegeContentModelPtr& item) {
    if (!item) return;
    if (auto running = item->thumbnailDownloadSession()) running->cancel();
    item->setThumbnailDownloadSession({});
}

void ZYRCollegeContentManager::cancelAllDownload() {
    if (!downloadOperationQueue_) return;
    // Moved out first: a completion that runs during a cancel finds no table and so cannot erase
    // from the map this loop is walking.
    auto queue = std::move(downloadOperationQueue_);
    for (auto& [id, cancel] : queue->cancels) cancel();
}

// ---------------------------------------------------------------- covers

ui::ImagePtr ZYRCollegeContentManager::imageFromPDFWithDocument(const ZYRCollegeDocumentModel& doc,
                                                                ui::Size size) const {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // sizes.
    if (!(size.width > 0) || !(size.height > 0)) return nullptr;
    const std::string path = doc.localFileFullPath();
    if (path.empty()) return nullptr;
    const auto document = pdf::Document::open(path);
    // A locked document or one without pages has no cover; the caller gets null, as with each
    // other failure here.
    if (!document || document->isLocked() || document->pageCount() < 1) return nullptr;
    const ui::Rect box = document->cropBox(0);
    if (!(box.size.width > 0) || !(box.size.height > 0)) return nullptr;
    const double scale = ui::Screen::main().scale();
    // The size is given in points: 100 points on a screen of scale 2 become 200 pixels. A size
    // that rounds to 0 pixels is refused below.
    const pdf::PixelSize pixels{static_cast<int>(std::lround(size.width * scale)),
                                static_cast<int>(std::lround(size.height * scale))};
    if (pixels.width < 1 || pixels.height < 1) return nullptr;
    // The iPad asks for the filling placement of the page in the picture, other screens for the
    // one that does not fill.
    const bool fill = UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad;
    const pdf::Placement place = pdf::centredPlacement(box.size, pixels, fill);
    auto image = document->renderPage(0, pixels, place.scale, place.offset);
    // Tagging the picture with the screen scale makes its size in points the requested one again,
    // up to rounding.
    return image ? image->withScale(scale) : nullptr;
}
