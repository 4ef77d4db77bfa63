/*
 * Collects log entries into one text in memory and copies them to files, the console and a
 * notification as the switches ask. log() does the filtering, trimming, appending, saving and
 * console output under lock_, and posts the notification after releasing it. The filters decide
 * only what enters the memory text and triggers the notification; the default file and the console
 * also take entries the filters refuse. Tag sets given to autoSaveLog each add a file of their
 * own, named after the start of the run and the tags.
 */
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"

#include "ZYRMidware/ZYRTool/ZYRDateTool.h"
#include "ZYRMidware/ZYRTool/ZYRFileManager.h"
#include "ZYRMidware/ZYRTool/ZYRStringTool.h"
#include "fnd/Console.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Singleton.h"

namespace {
// Length in characters (code points) of UTF-8 text.
std::size_t characterCount(const std::string& text) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "é" is C3 A9, where C3
    // counts and A9 does not, giving 1.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

std::string fileNameFor(fnd::Date start, const ZYRLogTagSet* tags) {
    std::string name = fileString(start);
    if (tags) {
        std::string suffix;
        // A set holding only "BLE" gives a name such as "2015-06-01[14][05][09](120)(BLE).txt".
        for (const std::string& tag : *tags) suffix += "(" + tag + ")";
        return fnd::format("%@%@.txt", name, suffix);
    }
    return name + ".txt";
}
}  // namespace

std::shared_ptr<ZYRLogCenter> ZYRLogCenter::defaultCenter() { return fnd::singleton<ZYRLogCenter>(); }

// defaultLogPath_ is built from startRunDate_, so startRunDate_ must stay declared before it in
// the class. The date is taken once, which keeps the file names the same for the whole run.
ZYRLogCenter::ZYRLogCenter()
    : startRunDate_(fnd::Date::now()),
      defaultLogPath_(fnd::files::join(ZYRFileManager::fetchDocumentPath(), fileNameFor(startRunDate_, nullptr))) {}

void ZYRLogCenter::log(const std::string& content) { defaultCenter()->log(content, std::string()); }

void ZYRLogCenter::log(const std::string& content, const std::string& tag) {
    const ZYRLogObject object(tag, content);
    bool accepted = false;
    {
        std::lock_guard lock(lock_);
        // A filter that is not set lets everything through, but a set filter with no tags in it
        // refuses every entry. Both filters must pass.
        accepted = (!filterSet_ || filterSet_->count(tag) != 0) &&
                   (!filterString_ || containSubString(content, *filterString_));
        // Tested before appending, so the text may pass the limit by one entry.
        const std::uint32_t limit = autoClearLength_;
        // With a limit of 100, a text of 90 characters that gains 30 stays at 120, and the next
        // call clears it before adding its own entry. A refused entry triggers the clearing too. A
        // limit of 0 means no clearing.
        if (limit != 0 && characterCount(logString_) > limit) logString_.clear();
        if (accepted) logString_ += object.toString();
        if (isAutoSave_) autoSaveObject(object);
        if (isLogToConsole_) fnd::consoleLog("%@", object.toNoDateString());
    }
    // Runs outside the lock, so whatever post() calls does not hold up other threads that are
    // logging.
    if (isLogToNotification_ && accepted) logToNotification();
}

void ZYRLogCenter::logToNotification() {
    fnd::NotificationCenter::defaultCenter().post(kZYRLogNotification, std::any(logContent()), {}, this);
}

std::string ZYRLogCenter::logContent() const {
    std::lock_guard lock(lock_);
    return logString_;
}

void ZYRLogCenter::reloadLogString() {
    std::lock_guard lock(lock_);
    logString_.clear();
}

void ZYRLogCenter::autoSaveLog(const std::optional<ZYRLogTagSet>& tags) {
    if (!tags) return;
    std::lock_guard lock(lock_);
    // The two arrays run in parallel: index i in both belongs to the same tag set, so they must
    // grow and shrink together.
    autoSaveArray_.push_back(*tags);
    autoSavePath_.push_back(filePathForFilterSet(tags));
}

void ZYRLogCenter::stopAutoSave(const std::optional<ZYRLogTagSet>& tags) {
    if (!tags) return;
    std::lock_guard lock(lock_);
    // Goes backwards so that an erase does not shift entries still to be checked, and removes
    // every copy of a set that was added more than once. The test comes before the decrement, so
    // the unsigned index is never used after wrapping at 0.
    for (std::size_t i = autoSaveArray_.size(); i-- > 0;) {
        if (autoSaveArray_[i] == *tags) {
            autoSaveArray_.erase(autoSaveArray_.begin() + static_cast<std::ptrdiff_t>(i));
            autoSavePath_.erase(autoSavePath_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

bool ZYRLogCenter::isAutoSaveLog(const std::optional<ZYRLogTagSet>& tags) const {
    // Without tags the question is about the general auto-save switch; with tags it is about that
    // exact set, not a subset.
    if (!tags) return isAutoSave_;
    std::lock_guard lock(lock_);
    for (const ZYRLogTagSet& saved : autoSaveArray_) {
        if (saved == *tags) return true;
    }
    return false;
}

std::string ZYRLogCenter::filePathForFilterSet(const std::optional<ZYRLogTagSet>& tags) const {
    if (!tags) return {};
    return fnd::files::join(ZYRFileManager::fetchDocumentPath(), fileNameFor(startRunDate_, &*tags));
}

void ZYRLogCenter::autoSaveObject(const ZYRLogObject& object) {
    // log() already holds lock_ when it calls this, so lock_ must be a mutex that the same thread
    // can take again.
    std::lock_guard lock(lock_);
    const std::string text = object.toString();
    // Read once, so one entry is written the same way to every file it goes to.
    const bool scrambled = isEncry_;
    appendToFile(text, defaultLogPath_, scrambled);
    for (const ZYRLogTagSet& tags : autoSaveArray_) {
        if (tags.count(object.tag()) != 0) appendToFile(text, filePathForFilterSet(tags), scrambled);
    }
}

void ZYRLogCenter::saveAllToFile() { std::lock_guard lock(lock_); }

void ZYRLogCenter::saveLog(const std::string&, const std::string&) { std::lock_guard lock(lock_); }

std::optional<ZYRLogTagSet> ZYRLogCenter::filterSet() const {
    std::lock_guard lock(lock_);
    return filterSet_;
}

void ZYRLogCenter::setFilterSet(std::optional<ZYRLogTagSet> tags) {
    std::lock_guard lock(lock_);
    // An empty optional removes the filter. Text already collected is not filtered again; the
    // change affects later entries only.
    filterSet_ = std::move(tags);
}

std::optional<std::string> ZYRLogCenter::filterString() const {
    std::lock_guard lock(lock_);
    return filterString_;
}

void ZYRLogCenter::setFilterString(std::optional<std::string> text) {
    std::lock_guard lock(lock_);
    filterString_ = std::move(text);
}
