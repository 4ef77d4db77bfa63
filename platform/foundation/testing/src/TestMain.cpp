// Shared main of every test executable: the test thread is the main thread,
// the console is quiet unless ZYR_CONSOLE=1, and the process gets a container
// of its own in case a test forgets to choose one.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"

int main(int argc, char** argv) {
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
