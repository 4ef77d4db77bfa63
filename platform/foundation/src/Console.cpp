/*
 * Carries console lines from any thread to standard error and, when one is set, a size-limited
 * file. A line first passes the tap on the caller's thread, then joins a bounded queue that one
 * detached thread empties; in a forked child or late in exit the caller writes it directly. One
 * mutex guards the queue and another the output, so slow output does not hold up callers. Beside
 * this path stand a limiter for repeated diagnostics, a capture of standard error and a splitter
 * of input into lines.
 */
#include "fnd/Console.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "fnd/Clock.h"

namespace fnd {

namespace {
std::atomic<bool> enabled{true};
std::atomic<bool> verbose{true};
std::mutex writeMutex;
// The console file (under writeMutex).
int fileFd = -1;
std::size_t fileLimit = 0, fileWritten = 0;

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else return false;  // nowhere to write to: the line is let go
    }
    return true;
}

void writeWhole(std::string_view line) {
    std::string whole;
    whole.reserve(line.size() + 1);
    whole.append(line);
    if (whole.empty() || whole.back() != '\n') whole.push_back('\n');
    std::lock_guard lock(writeMutex);
    if (fileFd >= 0 && fileWritten < fileLimit) {
        // A line goes into the file whole or not at all. With a limit of 100 and 90 written, a
        // 20-byte line brings the note instead, and the count jumps to 100 so that a later 5-byte
        // line stays out too.
        if (fileWritten + whole.size() <= fileLimit) {
            if (writeAll(fileFd, whole)) fileWritten += whole.size();
        } else {
            writeAll(fileFd, "(console file full: the rest is left out)\n");
            fileWritten = fileLimit;
        }
    }
    // The file takes lines whatever the verbosity; quiet mode only narrows standard error to lines
    // with a user-facing prefix.
    if (verbose.load(std::memory_order_relaxed) || consoleLineIsForUsers(whole)) writeAll(STDERR_FILENO, whole);
}

// The console's writer: a thread of its own, so that no caller (the link
// threads above all) waits for a slow terminal or pipe. Never destroyed:
// lines written by other objects' destructors at exit still go out, and the
// lines queued at exit are written by an atexit handler.
class ConsoleWriter {
public:
    static ConsoleWriter& shared() {
        static ConsoleWriter* writer = new ConsoleWriter;
        return *writer;
    }

    void write(std::string_view line) {
        // A forked child has no writer thread, and at exit it may be gone.
        if (::getpid() != pid_ || exiting_.load(std::memory_order_acquire)) {
            writeWhole(line);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            // Over the bound the new line is counted and let go, not waited for; the writer
            // reports the count on its next turn.
            if (queuedBytes_ + line.size() > kConsoleQueueLimit) {
                ++dropped_;
                return;
            }
            queuedBytes_ += line.size();
            lines_.emplace_back(line);
            ++queuedCount_;
        }
        wake_.notify_one();
    }

    void flush() {
        if (::getpid() != pid_) return;
        std::unique_lock lock(mutex_);
        // The target is fixed here, so lines that other threads queue during the wait do not
        // prolong it.
        const std::uint64_t target = queuedCount_;
        // Bounded: a console that takes nothing cannot hold the caller for ever.
        done_.wait_for(lock, std::chrono::seconds(5), [&] { return writtenCount_ >= target; });
    }

private:
    ConsoleWriter() : pid_(::getpid()) {
        std::thread([this] { run(); }).detach();
        // The queue is emptied before the flag is set: once callers write directly, their lines
        // could otherwise overtake the queued ones.
        std::atexit([] {
            ConsoleWriter& w = shared();
            w.flush();
            w.exiting_.store(true, std::memory_order_release);
        });
    }

    void run() {
        std::deque<std::string> batch;
        for (;;) {
            std::uint64_t dropped = 0;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return !lines_.empty() || dropped_ > 0; });
                // Takes the whole queue in one step and leaves the emptied batch in its place, so
                // the slow writes below run without the queue's lock.
                batch.swap(lines_);
                dropped = std::exchange(dropped_, 0);
            }
            // Written directly, not queued, so a full queue cannot swallow this note.
            if (dropped > 0) writeWhole("(console: " + std::to_string(dropped) + " lines dropped)");
            std::size_t bytes = 0;
            for (const std::string& line : batch) {
                writeWhole(line);
                bytes += line.size();
            }
            {
                // The lines being written still count against the bound.
                std::lock_guard lock(mutex_);
                queuedBytes_ -= bytes;
                writtenCount_ += batch.size();
            }
            batch.clear();
            done_.notify_all();
        }
    }

    const pid_t pid_;
    std::atomic<bool> exiting_{false};
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<std::string> lines_;
    std::size_t queuedBytes_ = 0;
    std::uint64_t dropped_ = 0;
    // Both counts only grow; flush() compares them to learn whether the lines queued before it are
    // out.
    std::uint64_t queuedCount_ = 0, writtenCount_ = 0;
};

}  // namespace

namespace {
std::mutex tapMutex;
std::shared_ptr<const ConsoleTap> tap;
}  // namespace

void setConsoleTap(ConsoleTap newTap) {
    auto next = newTap ? std::make_shared<const ConsoleTap>(std::move(newTap)) : nullptr;
    std::lock_guard lock(tapMutex);
    tap = std::move(next);
}

void consoleWrite(std::string_view line) {
    // A copy of the pointer keeps the tap alive through the call even if setConsoleTap() replaces
    // it meanwhile.
    std::shared_ptr<const ConsoleTap> current;
    {
        std::lock_guard lock(tapMutex);
        current = tap;
    }
    if (current) (*current)(line);  // outside the lock: the tap takes its own
    ConsoleWriter::shared().write(line);
}
void consoleFlush() { ConsoleWriter::shared().flush(); }

// ---- repeated diagnostics ----------------------------------------------------

ConsoleRepeatLimit::Verdict ConsoleRepeatLimit::admit(std::uint64_t& repeated) {
    const Micros now = Clock::monotonicNow();
    std::lock_guard lock(mutex_);
    // The gap is measured from the last event, dropped ones included, so a steady stream never
    // counts as quiet.
    if (seen_ && now - lastEvent_ >= kMicrosPerSecond) {
        // After a quiet second what was held back is told and lines pass again.
        repeated = std::exchange(held_, 0);
        passed_ = 0;
    }
    seen_ = true;
    lastEvent_ = now;
    if (passed_ < burst_) {
        // The last line of the burst starts the clock for the first summary.
        if (++passed_ == burst_) lastSummary_ = now;
        return repeated > 0 ? Verdict::SummaryThenWrite : Verdict::Write;
    }
    ++held_;
    ++total_;
    if (now - lastSummary_ < kMicrosPerSecond) return Verdict::Drop;
    lastSummary_ = now;
    repeated = std::exchange(held_, 0);
    return Verdict::Summary;
}

void ConsoleRepeatLimit::writeSummary(std::uint64_t repeated) const {
    consoleWrite(what_ + " (repeated " + std::to_string(repeated) + " times)");
}

std::uint64_t ConsoleRepeatLimit::suppressedTotal() const {
    std::lock_guard lock(mutex_);
    return total_;
}

void setConsoleEnabled(bool on) { enabled = on; }
bool consoleEnabled() { return enabled; }

void setConsoleVerbose(bool on) { verbose = on; }
bool consoleVerbose() { return verbose; }

bool consoleLineIsForUsers(std::string_view line) {
    return line.starts_with("zyrpilot: ") || line.starts_with("emulator: ") || line.starts_with("web-fakes: ");
}

std::string captureStandardError(const std::function<void()>& body) {
    // Held through the body, so the writer thread's lines wait and do not mix into the capture.
    // The body must not call setConsoleFile(), which takes the same mutex.
    std::lock_guard lock(writeMutex);
    char name[] = "/tmp/zyr-stderr-XXXXXX";
    const int temp = ::mkstemp(name);
    if (temp < 0) {
        // Without a temporary file the body still runs; only its output is not captured.
        body();
        return {};
    }
    ::unlink(name);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(temp, STDERR_FILENO);
    body();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::string text;
    char buffer[4096];
    ::lseek(temp, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(temp, buffer, sizeof buffer)) > 0 && text.size() < (1u << 20);)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(temp);
    return text;
}

void setConsoleFile(const std::string& path, std::size_t limit) {
    // An empty path or a failed open gives -1, which turns the file off.
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    consoleFlush();  // what came before goes where it was meant to
    std::lock_guard lock(writeMutex);
    if (fileFd >= 0) ::close(fileFd);
    fileFd = fd;
    fileLimit = limit;
    fileWritten = 0;
}

// A background job that reads its terminal is stopped by the system; pipes and files have no such
// rule.
bool inputReadableWithoutStopping(int fd) { return !::isatty(fd) || ::tcgetpgrp(fd) == ::getpgrp(); }

void ConsoleLineReader::append(std::string_view bytes, const LineHandler& line) {
    for (char c : bytes) {
        if (c == '\n') {
            if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
            line(pending_);
            pending_.clear();
            continue;
        }
        pending_.push_back(c);
        // Overlong lines are handed on in pieces to bound memory: with a maximum of 4, "abcdef"
        // comes as "abcd" and "ef", and "abcd" is followed by an empty line when its newline
        // arrives.
        if (pending_.size() >= max_) {
            line(pending_);
            pending_.clear();
        }
    }
}

ConsoleLineReader::ReadState ConsoleLineReader::readFrom(int fd, const LineHandler& line) {
    char buffer[4096];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        append(std::string_view(buffer, static_cast<std::size_t>(n)), line);
        return ReadState::Read;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return ReadState::NothingYet;
    // End of input or a lasting error: an unfinished last line is still handed on.
    finish(line);
    return ReadState::Ended;
}

void ConsoleLineReader::finish(const LineHandler& line) {
    if (pending_.empty()) return;
    line(pending_);
    pending_.clear();
}

}  // namespace fnd
