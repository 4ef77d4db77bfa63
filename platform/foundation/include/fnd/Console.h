#pragma once
// Plain diagnostic lines to the console (stderr), as the links, the packet
// engine and the video pipeline write them. Not the log centre.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "fnd/Format.h"

namespace fnd {

// Queues the line for the console's own writer thread, which writes it and
// its end with one write(2), so that lines of other threads, and of other
// processes sharing the terminal, never land inside it. The caller never
// waits for the terminal; past kConsoleQueueLimit queued bytes lines are
// dropped and counted in the next line written.
void consoleWrite(std::string_view line);
constexpr std::size_t kConsoleQueueLimit = 4u << 20;
// Sees every line given to consoleWrite, on the writer's thread, before it
// is queued (the script driver's waits on the log). One at a time; empty
// removes it.
using ConsoleTap = std::function<void(std::string_view line)>;
void setConsoleTap(ConsoleTap tap);
// Returns when every line queued before the call has been written.
void consoleFlush();
// Tests silence the console; ZYR_CONSOLE=1 turns it back on.
void setConsoleEnabled(bool enabled);
bool consoleEnabled();
// Verbose (the default) writes every line to the terminal. Quiet writes only
// the lines meant for the person at the terminal (consoleLineIsForUsers:
// "zyrpilot: …", "emulator: …" and "web-fakes: …"); the others still reach
// the tap and the console file.
void setConsoleVerbose(bool verbose);
bool consoleVerbose();
bool consoleLineIsForUsers(std::string_view line);
// Every line, shown or not, is also appended to this file (made anew), up to
// `limit` bytes and one line saying the rest was left out; empty ends it.
void setConsoleFile(const std::string& path, std::size_t limit = 8u << 20);
// Runs `body` with standard error sent to a temporary file and returns what
// was written there: for libraries that print to it themselves. The
// console's own lines wait meanwhile; `body` must not wait for them
// (consoleFlush).
std::string captureStandardError(const std::function<void()>& body);

template <class... Args>
void consoleLog(std::string_view fmt, Args&&... args) {
    if (consoleEnabled()) consoleWrite(fnd::format(fmt, std::forward<Args>(args)...));
}

// A bound on one repeated diagnostic: the first `burst` lines pass, then one
// "repeated N times" line a second (on fnd::Clock) while it goes on; after a
// quiet second the next ones pass again. Thread-safe.
class ConsoleRepeatLimit {
public:
    explicit ConsoleRepeatLimit(std::string_view what, int burst = 5) : what_(what), burst_(burst) {}

    template <class... Args>
    void log(std::string_view fmt, Args&&... args) {
        logWith([&] { return fnd::format(fmt, std::forward<Args>(args)...); });
    }
    // The line is made only when it is written (a hex dump, say).
    template <class MakeLine>
    void logWith(MakeLine&& makeLine) {
        if (!consoleEnabled()) return;
        std::uint64_t repeated = 0;
        switch (admit(repeated)) {
            case Verdict::SummaryThenWrite: writeSummary(repeated); [[fallthrough]];
            case Verdict::Write: consoleWrite(makeLine()); break;
            case Verdict::Summary: writeSummary(repeated); break;
            case Verdict::Drop: break;
        }
    }
    // Lines held back so far (tests).
    std::uint64_t suppressedTotal() const;

private:
    enum class Verdict { Write, Summary, SummaryThenWrite, Drop };
    Verdict admit(std::uint64_t& repeated);
    void writeSummary(std::uint64_t repeated) const;

    mutable std::mutex mutex_;
    std::string what_;
    int burst_;
    int passed_ = 0;
    std::uint64_t held_ = 0;   // since the last summary
    std::uint64_t total_ = 0;
    std::int64_t lastEvent_ = 0;
    std::int64_t lastSummary_ = 0;
    bool seen_ = false;
};

// False while fd is a terminal of which this process is in the background:
// reading it then would stop the process (SIGTTIN) until it is brought back.
bool inputReadableWithoutStopping(int fd);

// Cuts what is read from a terminal or a pipe into lines (without their
// "\n" or "\r\n"). A line longer than the limit is handed on in pieces of
// the limit, so a peer that never ends its line costs no more than that.
class ConsoleLineReader {
public:
    using LineHandler = std::function<void(std::string_view line)>;
    enum class ReadState { Read, NothingYet, Ended };

    explicit ConsoleLineReader(std::size_t maxLength = 4096) : max_(maxLength) {}

    void append(std::string_view bytes, const LineHandler& line);
    // One read(2) from fd, its lines to the handler. Ended at the end of
    // the input or on an error; the unfinished last line is handed on then.
    ReadState readFrom(int fd, const LineHandler& line);
    // Hands on the unfinished last line, if any.
    void finish(const LineHandler& line);

private:
    std::string pending_;
    std::size_t max_;
};

}  // namespace fnd
