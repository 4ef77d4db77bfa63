#pragma once
// What the kernel's track tests share: the kernel with a plain compositor,
// the test's observers registered before a named project opens, the undo
// steps heard, and a tear-down that stops what still composes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Undo/IVEUndoHistoryObserver.h"
#include "VEKernel/VEKernel.h"
#include "VEKernel/tests/VEMovieTestSupport.h"
#include "fnd/Singleton.h"
#include "fnd/testing/Testing.h"

namespace vetracktest {

// The names of the steps undone, in order.
class HistoryEvents final : public IVEUndoHistoryObserver {
public:
    void didChangeHistoryForCanUndo(bool, bool) override {}
    void didUndoChange(const std::string& name) override { undone.push_back(name); }
    void didRedoChange(const std::string&) override {}
    std::vector<std::string> undone;
};

class KernelTrackTest : public fnd::testing::AppTest {
protected:
    explicit KernelTrackTest(std::string projectName) : projectName_(std::move(projectName)) {}

    void SetUp() override {
        fnd::testing::AppTest::SetUp();
        k = VEKernel::defaultKernel();
        k->contextOfMovie()->setVideoCompositorFactory(vemovietest::plainCompositor());
        watch();
        k->addObserverForUndoHistory(history);
        k->createFilmProjectWithProjectName(projectName_);
        project = k->filmProject()->UUID();
    }
    void TearDown() override {
        if (auto kernel = fnd::SingletonRegistry::instance().existing<VEKernel>()) kernel->cancelFilmExport();
        fnd::testing::pumpMain();
        k.reset();
        fnd::testing::AppTest::TearDown();
    }
    // Registers the test's observers; the project opens after it.
    virtual void watch() = 0;

    std::shared_ptr<VEKernel> k;
    std::string project;
    std::shared_ptr<HistoryEvents> history = std::make_shared<HistoryEvents>();

private:
    std::string projectName_;
};

}  // namespace vetracktest
