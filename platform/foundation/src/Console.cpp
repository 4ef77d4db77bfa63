#include "fnd/Console.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace fnd {

namespace {
std::atomic<bool> enabled{true};
std::mutex mutex;
}  // namespace

void consoleWrite(std::string_view line) {
    std::string whole;
    whole.reserve(line.size() + 1);
    whole.append(line);
    if (whole.empty() || whole.back() != '\n') whole.push_back('\n');
    std::lock_guard lock(mutex);
    std::size_t done = 0;
    while (done < whole.size()) {
        ssize_t n = ::write(STDERR_FILENO, whole.data() + done, whole.size() - done);
        if (n > 0) done += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else return;  // nowhere to write to: the line is let go
    }
}

void setConsoleEnabled(bool on) { enabled = on; }
bool consoleEnabled() { return enabled; }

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
    finish(line);
    return ReadState::Ended;
}

void ConsoleLineReader::finish(const LineHandler& line) {
    if (pending_.empty()) return;
    line(pending_);
    pending_.clear();
}

}  // namespace fnd
