#include "app/EmulatorProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>

#include "dispatch/Dispatch.h"
#include "fnd/Console.h"
#include "fnd/Format.h"

extern char** environ;

namespace {

// How long the emulator has to end after SIGTERM before it is killed.
constexpr auto kStopGrace = std::chrono::seconds(3);
// How often the relay looks whether the emulator has ended.
constexpr int kExitCheckMs = 100;

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool isQuit(std::string_view line) {
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    line = line.substr(first, line.find_last_not_of(" \t") + 1 - first);
    return line == "quit" || line == "exit";
}

// A write to a pipe whose reader has gone raises SIGPIPE, which would end a
// process that does not ignore it: the signal is blocked on this thread for
// the write and a pending one taken back, so the write just fails (EPIPE).
ssize_t writeWithoutSigpipe(int fd, std::string_view bytes) {
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pendingBefore;
    sigpending(&pendingBefore);
    const bool wasPending = sigismember(&pendingBefore, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    const int error = errno;
    if (n < 0 && error == EPIPE && !wasPending) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return n;
}

}  // namespace

std::string EmulatorProcess::pathBesideExecutable() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    for (auto candidate : {exe.parent_path() / "zyr-emulator", exe.parent_path().parent_path() / "tools/emulator/zyr-emulator"})
        if (std::filesystem::exists(candidate, ec)) return candidate.string();
    return {};
}

std::string EmulatorProcess::endLine(const End& end) {
    if (end.quitTyped) return "zyrpilot: the device emulator has quit; the application quits with it";
    const std::string how = end.signal ? fnd::format("signal %d", end.signal) : fnd::format("exit status %d", end.exitStatus);
    return fnd::format("zyrpilot: the device emulator ended (%@); the application runs on without it", how);
}

EmulatorProcess::EmulatorProcess(Options options) : options_(std::move(options)) {
    if (!options_.lineHandler)
        options_.lineHandler = [](std::string_view line) {
            if (fnd::consoleEnabled()) fnd::consoleWrite(line);
        };
}

EmulatorProcess::~EmulatorProcess() { stop(); }

pid_t EmulatorProcess::pid() const {
    std::lock_guard lock(mutex_);
    return pid_;
}

std::optional<EmulatorProcess::End> EmulatorProcess::ended() const {
    std::lock_guard lock(mutex_);
    if (pid_ < 0 || !reaped_) return std::nullopt;
    return end_;
}

bool EmulatorProcess::start() {
    if (thread_.joinable()) return true;
    int out[2] = {-1, -1};
    int in[2] = {-1, -1};
    auto fail = [&] {
        for (int* fd : {&out[0], &out[1], &in[0], &in[1]}) closeFd(*fd);
        return false;
    };
    // Its standard input is a pipe, as when a script is piped into it; a
    // line passed on to an emulator that has gone fails with EPIPE (the
    // signal is held off for the write, see writeWithoutSigpipe).
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) return fail();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    // A process group of its own: Ctrl-C in the terminal reaches the
    // application alone, which then ends the emulator itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> argv{options_.path.data()};
    for (auto& a : options_.arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, options_.path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) return fail();
    closeFd(in[0]);
    closeFd(out[1]);
    output_ = out[0];
    input_ = in[1];
    ::fcntl(output_, F_SETFL, O_NONBLOCK);
    ::fcntl(input_, F_SETFL, O_NONBLOCK);
    {
        std::lock_guard lock(mutex_);
        pid_ = pid;
        reaped_ = false;
        end_ = End{};
        stopping_ = false;
        quitTyped_ = false;
    }
    thread_ = std::thread([this] { relay(); });
    return true;
}

void EmulatorProcess::relay() {
    // The state line and the request log run to several kilobytes.
    fnd::ConsoleLineReader fromEmulator{64 * 1024};
    fnd::ConsoleLineReader typed;
    bool outputOpen = true;
    bool inputOpen = options_.inputFd >= 0;
    // Looked at without reaping it, so that stop() can still signal its id.
    auto exited = [this] {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno == ECHILD;
        return info.si_pid == pid_;
    };
    using State = fnd::ConsoleLineReader::ReadState;
    for (;;) {
        const bool readInput = inputOpen && fnd::inputReadableWithoutStopping(options_.inputFd);
        pollfd fds[2] = {{outputOpen ? output_ : -1, POLLIN, 0}, {readInput ? options_.inputFd : -1, POLLIN, 0}};
        ::poll(fds, 2, kExitCheckMs);
        if (fds[0].revents && fromEmulator.readFrom(output_, options_.lineHandler) == State::Ended) outputOpen = false;
        if (fds[1].revents &&
            typed.readFrom(options_.inputFd, [this](std::string_view line) { passOn(line); }) == State::Ended)
            inputOpen = false;  // nothing more is typed; the emulator keeps its input open
        if (!exited()) continue;
        // What it wrote last is still in the pipe.
        while (outputOpen && fromEmulator.readFrom(output_, options_.lineHandler) == State::Read) {
        }
        fromEmulator.finish(options_.lineHandler);
        break;
    }
    reap();
}

void EmulatorProcess::passOn(std::string_view line) {
    if (options_.typedLineFilter && options_.typedLineFilter(line)) return;
    if (!sendLine(line))
        options_.lineHandler("zyrpilot: the device emulator did not take the line \"" + std::string(line.substr(0, 40)) +
                             "\"");
}

bool EmulatorProcess::sendLine(std::string_view line) {
    if (isQuit(line)) {
        std::lock_guard lock(mutex_);
        quitTyped_ = true;
    }
    std::string whole(line);
    whole.push_back('\n');
    std::lock_guard lock(inputMutex_);
    if (input_ < 0) return false;
    return writeWithoutSigpipe(input_, whole) == static_cast<ssize_t>(whole.size());
}

void EmulatorProcess::reap() {
    End end;
    {
        std::lock_guard lock(mutex_);
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_) status = 0;  // reaped elsewhere: status unknown
        if (WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
        end.quitTyped = quitTyped_;
        end_ = end;
        reaped_ = true;
        ended_.notify_all();
        if (stopping_ || !options_.onEnded) return;
    }
    dispatch::mainQueue()->async([onEnded = options_.onEnded, end] { onEnded(end); });
}

void EmulatorProcess::stop() {
    if (!thread_.joinable()) return;
    {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        // Not reaped yet, so the id is still the emulator's.
        if (!reaped_) ::kill(pid_, SIGTERM);
        if (!ended_.wait_for(lock, kStopGrace, [this] { return reaped_; })) ::kill(pid_, SIGKILL);
    }
    thread_.join();
    closeFd(output_);
    std::lock_guard lock(inputMutex_);
    closeFd(input_);
}
