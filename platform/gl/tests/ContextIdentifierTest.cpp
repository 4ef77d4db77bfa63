/*
 * Checks that context identifiers are nonzero, distinct and rising, and that they follow which
 * context is current and which is still alive.
 */
#include <gtest/gtest.h>

#include "gl/Context.h"

namespace {

TEST(GLContextIdentifier, EachContextHasItsOwnAndTheCurrentOneIsKnown) {
    // A context left current on this thread by earlier work would fail the two checks below.
    gl::Context::clearCurrent();
    EXPECT_FALSE(gl::Context::anyCurrent());
    EXPECT_EQ(gl::Context::currentIdentifier(), 0u);

    auto a = gl::Context::create();
    auto b = gl::Context::create();
    ASSERT_TRUE(a && b) << gl::Context::lastError();
    EXPECT_NE(a->identifier(), 0u);
    EXPECT_NE(a->identifier(), b->identifier());
    ASSERT_TRUE(b->makeCurrent());
    EXPECT_TRUE(gl::Context::anyCurrent());
    EXPECT_EQ(gl::Context::currentIdentifier(), b->identifier());

    // A context made after one is gone never takes its number.
    const std::uint64_t gone = b->identifier();
    // b is current at this point, so dropping it must also leave the thread with none.
    b.reset();
    EXPECT_FALSE(gl::Context::anyCurrent());
    EXPECT_FALSE(gl::Context::isLive(gone));
    EXPECT_TRUE(gl::Context::isLive(a->identifier()));
    auto c = gl::Context::create();
    ASSERT_TRUE(c);
    EXPECT_GT(c->identifier(), gone);
}

}  // namespace
