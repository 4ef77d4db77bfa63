#pragma once
// What the kernel's track tests share: the kernel with a plain compositor,
// the test's observers registered before a named project opens, the undo
// steps heard, and a tear-down that stops what still composes.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Undo/IVEUndoHistoryObserver.h"
#include "VEKernel/Store/VEEnvironment.h"
#include "VEKernel/VEKernel.h"
#include "VEKernel/tests/VEMovieTestSupport.h"
#include "fnd/Container.h"
#include "fnd/Singleton.h"
#include "persistence/ZYRManagedObjectContext.h"
#include "persistence/ZYRUndoManager.h"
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

// The first column of the first row of `sql` (with `?` bound to `value`) in the store's file.
inline std::optional<std::string> storedValue(const std::string& sql, const std::string& value) {
    sqlite3* db = nullptr;
    std::optional<std::string> out;
    const std::string path = fnd::container::documentsPath() + "/Model.sqlite";
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, value.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
                out = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return out;
}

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

    std::size_t steps() const { return k->environment()->objectContext()->undoManager()->undoCount(); }
    // Undoes the latest step: the name undo observers hear for it.
    std::string undoLatest() {
        history->undone.clear();
        k->undo(project);
        fnd::testing::pumpMain();
        return history->undone.empty() ? std::string() : history->undone.back();
    }

    std::shared_ptr<VEKernel> k;
    std::string project;
    std::shared_ptr<HistoryEvents> history = std::make_shared<HistoryEvents>();

private:
    std::string projectName_;
};

}  // namespace vetracktest
