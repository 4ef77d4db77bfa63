#pragma once
// Plain diagnostic lines to the console (stderr), as the links, the packet
// engine and the video pipeline write them. Not the log centre.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "fnd/Format.h"

namespace fnd {

// Writes the line and its end with one write(2), so that lines of other
// threads, and of other processes sharing the terminal, never land inside it.
void consoleWrite(std::string_view line);
// Tests silence the console; ZYR_CONSOLE=1 turns it back on.
void setConsoleEnabled(bool enabled);
bool consoleEnabled();

template <class... Args>
void consoleLog(std::string_view fmt, Args&&... args) {
    if (consoleEnabled()) consoleWrite(fnd::format(fmt, std::forward<Args>(args)...));
}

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
