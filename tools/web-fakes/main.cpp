// zyr-web-fakes: the services of the internet played on 127.0.0.1 over HTTPS,
// as a process of its own. Its first line is the ready line; each line of its
// standard input is a command, answered with lines beginning "web-fakes: ".
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fnd/Files.h"
#include "webfakes/WebFakes.h"

namespace {

const char* kUsage =
    "Usage: zyr-web-fakes [options]\n"
    "  --folder DIR  where the certificate and its key are made (default: $TMPDIR/zyr-web-fakes-<uid>)\n"
    "  --help        show this text\n"
    "Prints one line first: web-fakes: ready {\"settings\":{KEY:BASE,...},\"certificate\":PATH}.\n"
    "Then reads commands from standard input (\"help\" lists them) and ends at its end, on\n"
    "SIGTERM or SIGINT, and when the process that started it ends.\n";

// A line longer than this is not a command: it is skipped whole.
constexpr std::size_t kMostLineBytes = 64 * 1024;

std::atomic<bool> quitRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "written from a signal handler");
void onSignal(int) { quitRequested.store(true); }

// The kernel sends SIGTERM when the parent ends; a parent that ended before
// the request was made shows in getppid() no longer being it.
bool endWithParent(pid_t parent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) return true;  // left to the end of input
    return ::getppid() == parent;
}

// One write per line, so that lines never interleave with another writer's.
bool writeLine(const std::string& line) {
    std::string whole = line + "\n";
    const char* p = whole.data();
    std::size_t left = whole.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string defaultFolder() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && *tmp ? tmp : "/tmp";
    return fnd::files::join(base, "zyr-web-fakes-" + std::to_string(::getuid()));
}

}  // namespace

int main(int argc, char** argv) {
    const pid_t parent = ::getppid();
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--folder" && i + 1 < argc) {
            folder = argv[++i];
        } else {
            std::fprintf(stderr, "zyr-web-fakes: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (folder.empty()) folder = defaultFolder();
    if (!endWithParent(parent)) return 0;
    if (!fnd::files::createDirectories(folder)) {
        std::fprintf(stderr, "zyr-web-fakes: cannot make the folder %s\n", folder.c_str());
        return 1;
    }
    // The drawn avatar's PNG goes through Qt: no display, and a runtime
    // folder of its own so that Qt says nothing on stderr (every line of
    // ours begins "web-fakes:").
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        const std::string runtime = folder + "/runtime";
        if (::mkdir(runtime.c_str(), 0700) == 0 || errno == EEXIST) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    webfakes::WebFakes fakes(webfakes::Options{folder});
    if (!writeLine(fakes.readyLine())) return 1;

    std::string pending;
    bool skipping = false;  // inside a line over kMostLineBytes
    char buffer[4096];
    while (!quitRequested.load()) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&p, 1, 200);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;  // end of input
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c != '\n') {
                if (!skipping) pending.push_back(c);
                if (pending.size() > kMostLineBytes) {
                    pending.clear();
                    skipping = true;
                }
                continue;
            }
            if (skipping) {
                skipping = false;
                if (!writeLine("web-fakes: a line over 64 KiB was skipped")) return 0;
                continue;
            }
            if (!pending.empty() && pending.back() == '\r') pending.pop_back();
            for (const auto& line : fakes.command(pending))
                if (!writeLine(line)) return 0;
            pending.clear();
        }
    }
    return 0;
}
