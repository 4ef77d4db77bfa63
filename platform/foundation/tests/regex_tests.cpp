/*
 * Pins down what matchesWholeString promises: the pattern has to cover the entire text, counts and
 * ranges work on characters rather than UTF-8 bytes, and a broken pattern or malformed text gives
 * false. A table drives the plain cases, single checks the Unicode and failure ones. The last test
 * calls it from eight threads at once and gathers mismatches in one atomic counter.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fnd/Format.h"
#include "fnd/Regex.h"

using fnd::matchesWholeString;

TEST(Regex, WholeStringOnly) {
    struct Case {
        const char* text;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        // integer validators: the empty text and "-" pass
        {"", "[-]{0,1}[0-9]*", true},
        {"-", "[-]{0,1}[0-9]*", true},
        {"-12", "[-]{0,1}[0-9]*", true},
        {"12a", "[-]{0,1}[0-9]*", false},
        {"a12", "[-]{0,1}[0-9]*", false},
        {"", "[0-9]+", false},
        {"0042", "[0-9]+", true},
        // decimals with at most two places
        {"-3.14", "[-]{0,1}[0-9]*[.]{0,1}[0-9]{0,2}", true},
        {"3.141", "[-]{0,1}[0-9]*[.]{0,1}[0-9]{0,2}", false},
        {"3.", "[0-9]+[.]{0,1}", true},
        // e-mail: one dot in the domain, no hyphen
        {"pilot@example.com", "[A-Z0-9a-z._%+-]+@[A-Za-z0-9]+\\.[A-Za-z]{2,}", true},
        {"pilot@mail.example.com", "[A-Z0-9a-z._%+-]+@[A-Za-z0-9]+\\.[A-Za-z]{2,}", false},
        {"pilot@ex-ample.com", "[A-Z0-9a-z._%+-]+@[A-Za-z0-9]+\\.[A-Za-z]{2,}", false},
        {"abc", "b", false},  // no partial match
        {"abc", "a.c", true},
    };
    for (const auto& c : cases) EXPECT_EQ(matchesWholeString(c.text, c.pattern), c.matches) << c.text << " ~ " << c.pattern;
}

TEST(Regex, CharactersNotBytes) {
    EXPECT_TRUE(matchesWholeString("中", "."));
    EXPECT_TRUE(matchesWholeString("中文", ".{2}"));
    // Each of these characters takes three bytes in UTF-8, so a matcher working on bytes would
    // accept six dots here and refuse the two above.
    EXPECT_FALSE(matchesWholeString("中文", ".{6}"));
    EXPECT_TRUE(matchesWholeString("飞行", "[\\u4e00-\\u9fa5]+"));
    EXPECT_FALSE(matchesWholeString("fly", "[\\u4e00-\\u9fa5]+"));
    EXPECT_TRUE(matchesWholeString("中文", "中文"));
}

TEST(Regex, InvalidPatternsAndHostileTexts) {
    EXPECT_FALSE(matchesWholeString("a", "("));
    EXPECT_FALSE(matchesWholeString("a", "[a-"));
    EXPECT_FALSE(matchesWholeString("a", "a{2,1}"));
    EXPECT_FALSE(matchesWholeString("(", "("));  // cached failure stays a failure
    // Long texts could exhaust the matcher's stack; they fail cleanly.
    EXPECT_FALSE(matchesWholeString(std::string(200000, 'a'), "(a|b)*"));
    // Same pattern, shorter text: the refusal of long texts must not begin as low as 1000
    // characters.
    EXPECT_TRUE(matchesWholeString(std::string(1000, 'a'), "(a|b)*"));
    EXPECT_FALSE(matchesWholeString("\xff\xfe", "[a-z]*"));  // malformed UTF-8
}

TEST(Regex, ManyThreadsShareTheCache) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 300; ++i) {
                // The length cycles through 20 patterns, so first uses and repeats can overlap
                // between threads. For i = 21 and t = 3 the pattern is [0-9]{2} and the text "33";
                // adding "x" must spoil the match.
                const std::string pattern = fnd::format("[0-9]{%d}", i % 20 + 1);
                const std::string text(static_cast<std::size_t>(i % 20 + 1), static_cast<char>('0' + t));
                if (!matchesWholeString(text, pattern) || matchesWholeString(text + "x", pattern)) ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}
