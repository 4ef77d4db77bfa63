#pragma once
// Usage analytics with crash reporting, kept on the machine: events as JSON
// lines in Library/Caches/Analytics/events.jsonl of the container, crash
// reports as Library/Caches/Analytics/crash-<seconds since 1970>.txt.
// Thread-safe; an event costs one write(2) of its line.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace analytics {

// Session start: key (20 chars A-Z 0-9; never logged) and crash reporting
// (installs the fatal-signal handler writing
// Library/Caches/Analytics/crash-<time>.txt with a backtrace). A malformed key
// starts no session (one console line, without the key). The crash file's
// folder is that of the container at the call.
void startSession(const std::string& key, bool crashReporting);
bool sessionStarted();

// One JSON line per event in Library/Caches/Analytics/events.jsonl:
// {"time":…, "event":…, "parameters":{…}}. The file is capped: past
// kEventsFileLimit it becomes events.1.jsonl (replacing the older one) and
// a new file begins, so the last 1-2 MiB of events are kept.
void logEvent(const std::string& name, const std::vector<std::pair<std::string, std::string>>& parameters = {});
inline constexpr std::size_t kEventsFileLimit = 1u << 20;

struct Event {
    std::string name;
    std::vector<std::pair<std::string, std::string>> parameters;
};

// Tests: a recording sink; while one exists every event is also recorded in
// it and handed to `onEvent` (when given), on the logging thread, after the
// analytics lock is released: the block may log again.
class RecordingSink {
public:
    RecordingSink();
    explicit RecordingSink(std::function<void(const Event&)> onEvent);
    ~RecordingSink();
    RecordingSink(const RecordingSink&) = delete;
    RecordingSink& operator=(const RecordingSink&) = delete;
    std::vector<Event> events() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

// The folder of the files above in the current container.
std::string analyticsFolder();
// Ends the session and restores the signal handlers (tests).
void endSessionForTesting();

}  // namespace analytics
