#pragma once
// The fixture of the audio tests: the null output device, its events
// cleared, its block hook removed after the test.

#include <gtest/gtest.h>

#include "audio/Audio.h"
#include "fnd/testing/Testing.h"

namespace audiotest {

class NullOutputTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        audio::selectOutput("null");
        audio::clearNullEvents();
    }
    void TearDown() override {
        audio::setNullBlockHook({});
        AppTest::TearDown();
    }
};

}  // namespace audiotest
