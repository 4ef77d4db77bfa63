/*
 * Appends usage events to a size-capped file of JSON lines and, when asked, leaves a text report
 * if a fatal signal ends the process. logEvent() builds its line first, then writes it under the
 * mutex of the single EventLog, which also guards the session state and the list of sinks; console
 * messages and sinks follow after the lock is released. The signal handler takes no lock and works
 * from plain globals that startSession() fills in beforehand. Events are written whether or not a
 * session has started, since the session governs only the key and crash reporting.
 */
#include "analytics/Analytics.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Date.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "fnd/PropertyList.h"
#include "fnd/Value.h"

namespace analytics {

// Shared between a RecordingSink and the log. logEvent() copies the pointers, so a sink destroyed
// while an event is on its way still has a live Impl to record into.
struct RecordingSink::Impl {
    mutable std::mutex mutex;
    std::vector<Event> events;
    std::function<void(const Event&)> onEvent;

    void record(const Event& event) {
        {
            std::lock_guard lock(mutex);
            events.push_back(event);
        }
        // Called outside the mutex, so the block may call events() on the same sink or log again
        // without a deadlock.
        if (onEvent) onEvent(event);
    }
};

namespace {

struct EventLog {
    std::mutex mutex;
    bool started = false;
    std::string key;  // kept for the session only; written nowhere
    int fd = -1;
    // The file that fd refers to. Comparing it with the wanted path at each event lets the log
    // follow a change of container.
    std::string path;
    // Counted along with the writes, so the cap is checked without asking the file system for each
    // event.
    std::uint64_t size = 0;
    bool failureSaid = false;
    std::vector<std::shared_ptr<RecordingSink::Impl>> sinks;
};

// A function-local static is built once, on first use, even when several threads arrive together.
EventLog& eventLog() {
    static EventLog log;
    return log;
}

bool isValidKey(const std::string& key) {
    return key.size() == 20 &&
           std::all_of(key.begin(), key.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// ---- crash reporting: everything the handler touches is made beforehand ----

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr std::size_t kFatalSignalCount = sizeof(kFatalSignals) / sizeof(kFatalSignals[0]);
// Entry i belongs to kFatalSignals[i]; installing and uninstalling must walk both arrays in the
// same order.
struct sigaction gPreviousActions[kFatalSignalCount];
bool gHandlerInstalled = false;
// A fixed array, so the handler can build its path without touching a std::string or the heap.
char gCrashPrefix[4096];  // "<folder>/crash-"
std::size_t gCrashPrefixLength = 0;
stack_t gPreviousAltStack;
void* gAltStack = nullptr;

// Async-signal-safe helpers: no allocation, no locale, no stdio.
std::size_t appendText(char* out, std::size_t at, std::size_t cap, const char* text) {
    while (*text && at + 1 < cap) out[at++] = *text++;
    // Needs at to be below cap on entry. The loop keeps one byte back for this terminator, so text
    // that is too long is cut: with cap 5 and at 3, one character fits and the terminator goes to
    // index 4.
    out[at] = '\0';
    return at;
}

std::size_t appendNumber(char* out, std::size_t at, std::size_t cap, long long value) {
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    // Negated as an unsigned value, because the smallest long long has no positive counterpart and
    // negating it directly would overflow.
    unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        // Digits come out lowest first and are copied backwards: 507 is stored as 7, 0, 5. The do
        // loop runs at least once, so 0 still gives one digit.
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && n < 23);
    if (negative && at + 1 < cap) out[at++] = '-';
    while (n > 0 && at + 1 < cap) out[at++] = digits[--n];
    out[at] = '\0';
    return at;
}

void writeText(int fd, const char* text) {
    std::size_t length = std::strlen(text);
    while (length > 0) {
        const ssize_t n = ::write(fd, text, length);
        if (n <= 0) {
            // An interrupted write is tried again and a partial one continues from where it
            // stopped; any other failure drops the rest of the text.
            if (n < 0 && errno == EINTR) continue;
            return;
        }
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

const char* signalName(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGABRT: return "SIGABRT";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        default: return "signal";
    }
}

// Writes the report with system calls and the helpers above, then raises the signal again with its
// default action, so the process still ends by that signal. If the report cannot be opened, only
// the writing is skipped.
void onFatalSignal(int sig) {
    const int savedErrno = errno;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The 48 extra bytes leave room for the seconds, at most 20 characters, and for ".txt".
    char path[sizeof(gCrashPrefix) + 48];
    std::size_t at = appendText(path, 0, sizeof(path), gCrashPrefix);
    at = appendNumber(path, at, sizeof(path), static_cast<long long>(now.tv_sec));
    appendText(path, at, sizeof(path), ".txt");

    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        char head[224];
        std::size_t h = appendText(head, 0, sizeof(head), "Fatal signal ");
        h = appendNumber(head, h, sizeof(head), sig);
        h = appendText(head, h, sizeof(head), " (");
        h = appendText(head, h, sizeof(head), signalName(sig));
        h = appendText(head, h, sizeof(head), ") in process ");
        h = appendNumber(head, h, sizeof(head), static_cast<long long>(::getpid()));
        h = appendText(head, h, sizeof(head), " at ");
        h = appendNumber(head, h, sizeof(head), static_cast<long long>(now.tv_sec));
        // Linux thread names take up to 16 bytes with their terminator, so the zeroed 17th keeps
        // the text terminated in any case.
        char thread[17] = {};
        ::prctl(PR_GET_NAME, thread, 0, 0, 0);
        h = appendText(head, h, sizeof(head), "\nThread: ");
        h = appendText(head, h, sizeof(head), thread);
        h = appendText(head, h, sizeof(head), " (");
        h = appendNumber(head, h, sizeof(head), static_cast<long long>(::syscall(SYS_gettid)));
        appendText(head, h, sizeof(head), ")\nBacktrace:\n");
        // Written before the frames, because backtrace_symbols_fd() writes straight to the
        // descriptor and the heading has to come first.
        writeText(fd, head);
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
        writeText(STDERR_FILENO, "Fatal signal; crash report written to ");
        writeText(STDERR_FILENO, path);
        writeText(STDERR_FILENO, "\n");
    }
    // The default action ends the process with this signal, as without us.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    errno = savedErrno;
    ::raise(sig);
}

bool installCrashHandler(const std::string& folder) {
    const std::string prefix = fnd::files::join(folder, "crash-");
    // The terminator has to fit as well, so the longest prefix accepted is 4095 characters.
    // Nothing has been changed when this returns false.
    if (prefix.size() + 1 > sizeof(gCrashPrefix)) return false;
    std::memcpy(gCrashPrefix, prefix.c_str(), prefix.size() + 1);
    gCrashPrefixLength = prefix.size();
    // backtrace() loads its unwinder on first use: do that now, not in the handler.
    void* warm[2];
    ::backtrace(warm, 2);
    // A later session only moves the reports to its folder. Installing twice would save our own
    // handler as the previous action, and uninstalling could no longer restore the real one.
    if (gHandlerInstalled) return true;
    // An overflowed stack still leaves room for the report.
    constexpr std::size_t kAltStackSize = 64 * 1024;
    gAltStack = ::operator new(kAltStackSize);
    stack_t alt{};
    alt.ss_sp = gAltStack;
    alt.ss_size = kAltStackSize;
    ::sigaltstack(&alt, &gPreviousAltStack);
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    ::sigemptyset(&action.sa_mask);
    // SA_ONSTACK runs the handler on the stack set above. SA_NODEFER leaves the signal unblocked,
    // so raise() in the handler acts at once. SA_RESETHAND gives a second signal of the same kind
    // the default action instead of entering the handler again.
    action.sa_flags = SA_ONSTACK | SA_NODEFER | SA_RESETHAND;
    for (std::size_t i = 0; i < kFatalSignalCount; ++i) ::sigaction(kFatalSignals[i], &action, &gPreviousActions[i]);
    gHandlerInstalled = true;
    return true;
}

void uninstallCrashHandler() {
    if (!gHandlerInstalled) return;
    // The old actions return before the alternate stack is released, so the handler cannot be
    // started on freed memory.
    for (std::size_t i = 0; i < kFatalSignalCount; ++i) ::sigaction(kFatalSignals[i], &gPreviousActions[i], nullptr);
    ::sigaltstack(&gPreviousAltStack, nullptr);
    ::operator delete(gAltStack);
    gAltStack = nullptr;
    gHandlerInstalled = false;
}

// ---- events ---------------------------------------------------------------

void closeEventsFile(EventLog& log) {
    if (log.fd >= 0) ::close(log.fd);
    log.fd = -1;
    log.path.clear();
    log.size = 0;
}

bool openEventsFile(EventLog& log, const std::string& path) {
    closeEventsFile(log);
    fnd::files::createDirectories(fnd::files::deletingLastPathComponent(path));
    log.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // The log is left closed, with fd -1 and an empty path, so the next event tries to open the
    // file again.
    if (log.fd < 0) return false;
    struct stat st {};
    // An existing file is continued, so its present size counts towards the cap; if it cannot be
    // read, counting starts from 0.
    log.size = ::fstat(log.fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    log.path = path;
    return true;
}

std::string eventLine(const Event& event) {
    fnd::Dictionary parameters;
    // A key given twice keeps its last value, since each assignment replaces the one before.
    for (const auto& [k, v] : event.parameters) parameters[k] = fnd::Value(v);
    fnd::Dictionary line;
    line["time"] = fnd::Value(fnd::Date::now().timeIntervalSince1970());
    line["event"] = fnd::Value(event.name);
    line["parameters"] = fnd::Value(std::move(parameters));
    return fnd::json::serialize(fnd::Value(std::move(line))) + "\n";
}

// Under the log's lock. What to say on the console once the lock is
// released (the first failure of a run of them), else empty.
std::string writeEventLine(EventLog& log, const std::string& folder, const std::string& line) {
    const std::string path = fnd::files::join(folder, "events.jsonl");
    bool ok = (log.fd >= 0 && log.path == path) || openEventsFile(log, path);
    // The limit is 1,048,576 bytes. At size 1,048,500 a line of 76 still fits exactly, while one
    // of 100 starts a new file. An empty file is never moved, so a line above the limit is still
    // written, alone.
    if (ok && log.size > 0 && log.size + line.size() > kEventsFileLimit) {
        closeEventsFile(log);
        fnd::files::move(path, fnd::files::join(folder, "events.1.jsonl"));
        ok = openEventsFile(log, path);
    }
    if (ok) ok = ::write(log.fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (ok) {
        log.size += line.size();
        log.failureSaid = false;
    } else if (!log.failureSaid) {
        // Set at the first failure and cleared by the next success, so a full disk gives one
        // console message and not one for each event.
        log.failureSaid = true;
        return fnd::format("analytics: cannot write %@: %@", fnd::printable(path), std::strerror(errno));
    }
    return {};
}

}  // namespace

// Worked out anew at each call, so events follow the current container.
std::string analyticsFolder() { return fnd::files::join(fnd::container::cachesPath(), "Analytics"); }

void startSession(const std::string& key, bool crashReporting) {
    // A malformed key returns before the log is touched, so a session already running goes on
    // unchanged.
    if (!isValidKey(key)) {
        fnd::consoleLog("analytics: the key is not 20 characters of A-Z and 0-9; no session");
        return;
    }
    const std::string folder = analyticsFolder();
    bool noCrashReports = false;
    {
        auto& log = eventLog();
        std::lock_guard lock(log.mutex);
        log.key = key;
        log.started = true;
        fnd::files::createDirectories(folder);
        // The handler is installed only when asked for; the flag carries a failure out of the
        // lock, to be reported after it.
        noCrashReports = crashReporting && !installCrashHandler(folder);
    }
    if (noCrashReports) fnd::consoleLog("analytics: the crash report folder's path is too long; no crash reports");
}

bool sessionStarted() {
    auto& log = eventLog();
    std::lock_guard lock(log.mutex);
    return log.started;
}

void logEvent(const std::string& name, const std::vector<std::pair<std::string, std::string>>& parameters) {
    const Event event{name, parameters};
    const std::string line = eventLine(event);
    const std::string folder = analyticsFolder();
    std::vector<std::shared_ptr<RecordingSink::Impl>> sinks;
    std::string failure;
    {
        // The lock keeps each line whole and the file's size right; the
        // console and the sinks are told after it.
        auto& log = eventLog();
        std::lock_guard lock(log.mutex);
        // Copied under the lock and used after it, so a sink's block can log, or create and
        // destroy sinks, without waiting for itself.
        sinks = log.sinks;
        failure = writeEventLine(log, folder, line);
    }
    if (!failure.empty()) fnd::consoleLog("%@", failure);
    for (const auto& sink : sinks) sink->record(event);
}

void endSessionForTesting() {
    auto& log = eventLog();
    std::lock_guard lock(log.mutex);
    log.started = false;
    log.key.clear();
    // Events may still be logged afterwards: the next one opens the file again. Registered sinks
    // stay registered.
    closeEventsFile(log);
    uninstallCrashHandler();
}

RecordingSink::RecordingSink() : RecordingSink(nullptr) {}

RecordingSink::RecordingSink(std::function<void(const Event&)> onEvent) : impl_(std::make_shared<Impl>()) {
    // Set before the sink is registered, so no logging thread can find it without its block.
    impl_->onEvent = std::move(onEvent);
    auto& log = eventLog();
    std::lock_guard lock(log.mutex);
    log.sinks.push_back(impl_);
}

RecordingSink::~RecordingSink() {
    auto& log = eventLog();
    std::lock_guard lock(log.mutex);
    // Compares the pointers, so only this sink's entry goes. An event whose sinks were copied
    // earlier may still be recorded into it.
    std::erase(log.sinks, impl_);
}

std::vector<Event> RecordingSink::events() const {
    std::lock_guard lock(impl_->mutex);
    // Returns a copy made under the lock, so the caller can go through it while other threads
    // record.
    return impl_->events;
}

}  // namespace analytics
