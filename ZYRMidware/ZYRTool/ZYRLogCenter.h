#pragma once
// The application's diagnostic log: tagged free-text entries collected into
// an in-memory text, echoed to the console, announced as
// "ZYRLogNotification" (object: the whole text, a std::string) and
// optionally appended to log files in the documents folder, named after
// the moment the centre was created.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ZYRMidware/ZYRTool/ZYRLogObject.h"
#include "fnd/Date.h"
#include "fnd/Format.h"

inline constexpr const char* kZYRLogNotification = "ZYRLogNotification";

// A set of tags; enumerated in sorted order (file names list them so).
using ZYRLogTagSet = std::set<std::string>;

class ZYRLogCenter {
public:
    static constexpr std::uint32_t kDefaultAutoClearLength = 5000;

    static std::shared_ptr<ZYRLogCenter> defaultCenter();
    ZYRLogCenter();
    ZYRLogCenter(const ZYRLogCenter&) = delete;
    ZYRLogCenter& operator=(const ZYRLogCenter&) = delete;

    // An untagged entry to the default centre.
    static void log(const std::string& content);
    // Records one entry (any thread).
    void log(const std::string& content, const std::string& tag);

    // Posts "ZYRLogNotification" with the current text, on this thread.
    void logToNotification();
    std::string logContent() const;
    void reloadLogString();

    void autoSaveLog(const std::optional<ZYRLogTagSet>& tags);
    void stopAutoSave(const std::optional<ZYRLogTagSet>& tags);
    // An equal set is saved automatically; for none, isAutoSave().
    bool isAutoSaveLog(const std::optional<ZYRLogTagSet>& tags) const;
    // "<documents>/<fileString of the start>(tag)(tag)….txt"; empty for none.
    std::string filePathForFilterSet(const std::optional<ZYRLogTagSet>& tags) const;
    // Appends the entry to the default file and to every saved set's file
    // that holds its tag.
    void autoSaveObject(const ZYRLogObject& object);
    // Kept for callers; they only take the lock.
    void saveAllToFile();
    void saveLog(const std::string& log, const std::string& file);

    fnd::Date startRunDate() const { return startRunDate_; }
    const std::string& defaultLogPath() const { return defaultLogPath_; }

    bool isAutoSave() const { return isAutoSave_; }
    void setIsAutoSave(bool on) { isAutoSave_ = on; }
    bool isLogToNotification() const { return isLogToNotification_; }
    void setIsLogToNotification(bool on) { isLogToNotification_ = on; }
    bool isLogToConsole() const { return isLogToConsole_; }
    void setIsLogToConsole(bool on) { isLogToConsole_ = on; }
    bool isEncry() const { return isEncry_; }
    void setIsEncry(bool on) { isEncry_ = on; }
    std::uint32_t autoClearLength() const { return autoClearLength_; }
    void setAutoClearLength(std::uint32_t length) { autoClearLength_ = length; }
    // Tags accepted into the text; none accepts every tag.
    std::optional<ZYRLogTagSet> filterSet() const;
    void setFilterSet(std::optional<ZYRLogTagSet> tags);
    // When set, only entries whose content contains it are accepted.
    std::optional<std::string> filterString() const;
    void setFilterString(std::optional<std::string> text);

private:
    mutable std::recursive_mutex lock_;
    std::string logString_;
    std::vector<ZYRLogTagSet> autoSaveArray_;
    std::vector<std::string> autoSavePath_;
    const fnd::Date startRunDate_;
    const std::string defaultLogPath_;
    std::atomic<bool> isAutoSave_{false};
    std::atomic<bool> isLogToNotification_{true};
    std::atomic<bool> isLogToConsole_{true};
    std::atomic<bool> isEncry_{false};
    std::atomic<std::uint32_t> autoClearLength_{kDefaultAutoClearLength};
    std::optional<ZYRLogTagSet> filterSet_;
    std::optional<std::string> filterString_;
};

// Formats with "%@" for any value and logs the text, untagged.
template <class... Args>
void ZYRLog(std::string_view format, Args&&... args) {
    ZYRLogCenter::log(fnd::format(format, std::forward<Args>(args)...));
}
