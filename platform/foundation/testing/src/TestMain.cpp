// Shared main of every test executable: the test thread is the main thread,
// the console is quiet unless ZYR_CONSOLE=1, and the process gets a container
// of its own in case a test forgets to choose one. --shard=K/N runs the K-th
// of N parts of the cases (CTest's entries; gtest reads it from its
// environment, which a command line does not show).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"

namespace {

// Takes --shard=K/N out of the arguments; false when it is malformed.
bool takeShard(int& argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--shard=", 8) != 0) continue;
        unsigned k = 0, n = 0;
        char end = 0;
        if (std::sscanf(argv[i] + 8, "%u/%u%c", &k, &n, &end) != 2 || n == 0 || k == 0 || k > n) return false;
        setenv("GTEST_TOTAL_SHARDS", std::to_string(n).c_str(), 1);
        setenv("GTEST_SHARD_INDEX", std::to_string(k - 1).c_str(), 1);
        for (int j = i; j + 1 <= argc; ++j) argv[j] = argv[j + 1];
        --argc;
        return true;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!takeShard(argc, argv)) {
        std::fprintf(stderr, "--shard wants K/N with 1 <= K <= N\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);  // screens render headless
    fnd::RunLoop::main();
    const char* console = std::getenv("ZYR_CONSOLE");
    fnd::setConsoleEnabled(console && *console == '1');
    fnd::consoleFlush();  // starts the console's writer thread before any test counts threads
    ::testing::InitGoogleTest(&argc, argv);
    fnd::testing::TempDir home;
    fnd::container::setHome(home.path());
    return RUN_ALL_TESTS();
}
