/*
 * Checks that a fnd::LazyLibrary stays closed until one of its functions is called, and that a
 * failed open or lookup ends the process with a message naming what was missing. The wrapper made
 * by the macro reaches the library through fixture(), so the first test can watch the same object
 * its calls go through. That test needs a process in which the wrapper has not been called yet.
 * The death tests build library objects of their own.
 */
#include "fnd/LazyLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// Built beside the test executable (tests/fixtures/LazyFixture.cpp).
const std::string& fixturePath() {
    // Found from the running executable, so the working directory does not matter.
    static const std::string path =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "zyr-lazy-fixture.so").string();
    return path;
}

fnd::LazyLibrary& fixture() {
    static fnd::LazyLibrary library(fixturePath().c_str());
    return library;
}

}  // namespace

extern "C" int zyr_lazy_fixture_add(int a, int b);
ZYR_LAZY_FUNCTION(fixture(), int, zyr_lazy_fixture_add, (int a, int b), (a, b))

TEST(LazyLibrary, OpensTheLibraryAtTheFirstCallOfOneOfItsFunctions) {
    ASSERT_FALSE(fixture().isOpen());
    EXPECT_FALSE(fnd::libraryIsLoaded("zyr-lazy-fixture.so"));
    // The first calls race from several threads: one opens it, all get the function.
    std::vector<std::thread> threads;
    // Sized before the threads start, and each writes only its own element, so no lock is needed.
    std::vector<int> sums(8);
    for (int i = 0; i < 8; ++i) threads.emplace_back([&sums, i] { sums[i] = zyr_lazy_fixture_add(i, 40); });
    for (auto& t : threads) t.join();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(sums[i], 40 + i);
    EXPECT_TRUE(fixture().isOpen());
    EXPECT_TRUE(fnd::libraryIsLoaded("zyr-lazy-fixture.so"));
    // The name must match whole: a longer name that merely begins with the loaded one does not
    // count.
    EXPECT_FALSE(fnd::libraryIsLoaded("zyr-lazy-fixture.so.1"));
}

TEST(LazyLibraryDeathTest, AMissingLibraryOrFunctionEndsTheRunWithItsName) {
    // This style runs the test binary afresh for the dying statement, which avoids forking a
    // process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            fnd::LazyLibrary missing("libzyr-no-such-library.so.3");
            missing.symbol("anything");
        },
        "libzyr-no-such-library.so.3: .*cannot open shared object file");
    EXPECT_DEATH(
        {
            fnd::LazyLibrary library(fixturePath().c_str());
            library.symbol("zyr_lazy_fixture_no_such_function");
        },
        "zyr_lazy_fixture_no_such_function: .*undefined symbol");
}
