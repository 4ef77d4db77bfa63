#pragma once
// The device emulator as a child process of the application. Its output
// (standard output and error) comes back through a pipe and reaches the
// console a whole line at a time, so it never breaks into the application's
// lines; the lines typed into the application's terminal (and those of a
// script, sendLine) are passed on to its standard input, a pipe; its end is
// noticed and reported on the main queue. It serves for any such helper
// program (the web fakes too): only the default texts name the emulator.

#include <sys/types.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class EmulatorProcess {
public:
    struct End {
        int exitStatus = -1;  // -1 when ended by a signal
        int signal = 0;
        // "quit" (or "exit") was passed on before it ended.
        bool quitTyped = false;
        bool operator==(const End&) const = default;
    };
    struct Options {
        std::string path;
        std::vector<std::string> arguments;
        // Where the typed lines come from; -1: none are passed on.
        int inputFd = STDIN_FILENO;
        // Each line of the emulator's output; the console when not set.
        std::function<void(std::string_view line)> lineHandler;
        // Runs on the main queue when the emulator ends on its own (not by stop()).
        std::function<void(const End&)> onEnded;
        // Sees each line read from inputFd first (on the relay's thread); a
        // line it takes (true) is not passed on (lines meant for another program).
        std::function<bool(std::string_view line)> typedLineFilter;
    };

    // zyr-emulator beside the running executable in the build tree; empty when none.
    static std::string pathBesideExecutable();
    // What the application says in its console when its emulator has ended.
    static std::string endLine(const End& end);

    explicit EmulatorProcess(Options options);
    ~EmulatorProcess();  // stops
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    bool start();
    // Asks the emulator to end (SIGTERM; SIGKILL when it has not ended
    // after a few seconds) and waits for it. No onEnded then.
    void stop();
    pid_t pid() const;
    // How it ended once it has ended and was reaped (whatever ended it);
    // nullopt before that.
    std::optional<End> ended() const;
    // Passes one line on to its standard input (any thread); false when it
    // is not running or does not take the line now.
    bool sendLine(std::string_view line);

private:
    void relay();
    void passOn(std::string_view line);
    void reap();

    Options options_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    pid_t pid_ = -1;
    bool reaped_ = false;
    bool stopping_ = false;
    bool quitTyped_ = false;
    End end_;
    int output_ = -1;  // our end of the pipe from its standard output and error
    std::mutex inputMutex_;  // one line at a time, whole, from any thread
    int input_ = -1;         // our end of the pipe on its standard input
};
