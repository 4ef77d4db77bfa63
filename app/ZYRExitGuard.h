#pragma once
// Ends the process when a quit does not end it: armed when a quit is asked
// for (the script's end, SIGTERM or SIGINT, the window closed), it waits a
// grace period of real time on a thread of its own; if main() has not
// returned by then (a hung teardown, a main thread that no longer turns), it
// says which phase it was in, ends the emulator and the web fakes and exits
// with the code.

#include <sys/types.h>

namespace ZYRExitGuard {

inline constexpr double kGraceSeconds = 2.0;
// The sanitizer builds run every instruction several times dearer: their
// teardown gets this many times the grace.
inline constexpr double kSanitizerGraceFactor = 4.0;

// Starts the guard's thread (once, early in main); a grace of 0 takes
// kGraceSeconds, times kSanitizerGraceFactor in a sanitizer build.
void start(double graceSeconds = 0);
// A quit was asked for; the grace period starts now (later calls keep the first).
// Async-signal-safe: a signal handler may call it.
void arm(int exitCode) noexcept;
bool armed() noexcept;
// What the process is doing now, for the message (a string literal).
void setPhase(const char* phase) noexcept;
// The emulator to end with the process (-1: none).
void setEmulatorPid(pid_t pid) noexcept;
// The web fakes to end with the process (-1: none).
void setWebFakesPid(pid_t pid) noexcept;
// main() is about to return: the guard stands down (static destructors and
// the sanitizers' checks at exit take what they take).
void disarm() noexcept;

}  // namespace ZYRExitGuard
