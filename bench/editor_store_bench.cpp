// The editor's project store "Model.sqlite" on a real file in a temporary
// folder, each against plain SQLite doing the same rows in the same run:
// (a) one committed step of a 200-section track with its 201 transition
// rows and the project row (write part, action name, save) against one
// transaction of prepared statements writing those 402 rows: goal <= 2x;
// (b) the undo of that step with its save and the rebuild of the tracks
// against the same transaction plus a plain SELECT of the rows: <= 3x;
// (c) the store opened over 50 projects x 200 sections with the project,
// section, music and title pools filled against a plain SELECT of every
// row: <= 2x. Medians of the repetitions, in milliseconds.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchHome.h"
#include "bench/BenchTiming.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VEFilmSegmentManager.h"
#include "VEKernel/Film/VETransitionManager.h"
#include "VEKernel/Film/VEVideoManager.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Store/VEEnvironment.h"
#include "VEKernel/Store/VEMusicEntityAccessor.h"
#include "VEKernel/Store/VEProjectEntityAccessor.h"
#include "VEKernel/Store/VEStoreModel.h"
#include "VEKernel/Store/VETextEntityAccessor.h"
#include "VEKernel/Store/VEVideoEntityAccessor.h"
#include "VEKernel/Undo/VEUndoActionNames.h"
#include "VEKernel/Undo/VEUndoHistoryManager.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "fnd/Container.h"
#include "fnd/Files.h"

namespace {

using bench::millisecondsOf;
using bench::median;

// The loop over the sections gives 200 rows and the transition loop one more, 201, so with the
// project a step writes 200 + 201 + 1 = 402 rows. The labels printed at the end spell these
// numbers out as text and have to be changed along with them.
constexpr int kSections = 200;
constexpr int kProjects = 50;
constexpr int kRepetitions = 15;

// The same arguments give the same id every time: ("S", 0, 7) is "S-0000-000007". The plain SQL
// relies on this, since it builds the ids again to find the rows the store wrote. The kinds used
// here need 13 characters, well within the buffer.
std::string uuidOf(const char* kind, int project, int i) {
    char text[64];
    std::snprintf(text, sizeof text, "%s-%04d-%06d", kind, project, i);
    return text;
}

// Each call makes new segment objects but repeats the ids, so two calls with different shifts
// describe the same sections at different places. The project number goes into the ids and has to
// differ between projects kept in one store.
std::vector<std::shared_ptr<VEVideoSegment>> track(const std::string& projectUUID, int project, double shift) {
    std::vector<std::shared_ptr<VEVideoSegment>> out;
    for (int i = 0; i < kSections; ++i) {
        auto s = std::make_shared<VEVideoSegment>();
        s->setUuid(uuidOf("S", project, i));
        s->setUuid_project(projectUUID);
        s->setURL("assets-library://asset/asset.MOV?id=" + std::to_string(i));
        s->setType(VEVideoSegment::kTypeVideo);
        // Sections of 3 s stand end to end and the shift moves them all alike: with 0.5, section 2
        // starts at 6.5 s and its split time is 1.5 s. The constants in the plain UPDATE must
        // follow any change to these values.
        s->setStartTimeInTrack(av::Time::makeWithSeconds(i * 3 + shift));
        s->setDurationTime(av::Time::makeWithSeconds(3));
        s->setMaxOfDurationTime(av::Time::makeWithSeconds(10));
        s->setSplitTime(av::Time::makeWithSeconds(1 + shift));
        s->setRenderSize({1920, 1080});
        s->setThumbH(40);
        s->setVolume(1);
        out.push_back(std::move(s));
    }
    return out;
}

// The transition rows as their accessor will write them.
void writeTransitions(ZYRManagedObjectContext& context, const std::string& projectUUID, int serial) {
    for (int i = 0; i <= kSections; ++i) {
        auto row = context.insertNewObjectForEntityForName(VEStoreModel::kEntityFilmTransition);
        // The serial takes the project's place in the id, so each repetition inserts transitions
        // with new ids: serial 3 begins at "T-0003-000000".
        row->setValueForKey("uuid", uuidOf("T", serial, i));
        row->setValueForKey("uuid_project", projectUUID);
        row->setValueForKey("uuid_open_node", uuidOf("S", 0, i));
        row->setValueForKey("uuid_close_node", uuidOf("S", 0, i + 1));
        row->setInt64ForKey("style", i % 8);
        // 300 / 600 is half a second, the same value the plain INSERT spells out. The scale column
        // here ends in "_scale", while the section table's columns end in "_timescale", so the
        // suffix is passed along.
        VEEntityAccessor::setTimeForKey(*row, av::Time::make(300, 600), "duration_open", "scale");
        VEEntityAccessor::setTimeForKey(*row, av::Time::make(300, 600), "duration_close", "scale");
    }
}

// Ends the process on an error, because timings taken after a failed statement would compare
// different work. SQLite can leave the message null, hence the "?".
void exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", message ? message : "?");
        std::exit(1);
    }
}

// The same 402 rows in one transaction of prepared statements: the sections
// updated, the transitions inserted, the project updated.
void plainTransaction(sqlite3* db, const std::string& projectUUID, int serial, double shift) {
    // Outside an explicit transaction SQLite commits after each statement, which would make 402
    // commits out of the one that is to be measured.
    exec(db, "BEGIN");
    sqlite3_stmt* section = nullptr;
    // The fixed numbers repeat what track() sets: 1800 / 600 is the 3 s length, 6000 / 600 the 10
    // s maximum, and 71.1 is 40 x 1920 / 1080. An UPDATE that matches no row is not an error, so
    // the sections must have been copied into this file beforehand.
    sqlite3_prepare_v2(db,
                       "UPDATE EntityFilmVideo SET uuid_project=?2, url=?3, asset_type=1, startInTrack_value=?4, "
                       "startInTrack_timescale=600, startInTrack_epoch=0, duration_value=1800, "
                       "duration_timescale=600, duration_epoch=0, max_duration_value=6000, "
                       "max_duration_timescale=600, max_duration_epoch=0, split_value=?5, split_timescale=600, "
                       "split_epoch=0, render_width=1920, render_height=1080, mute=0, thumbW=71.1, thumbH=40, "
                       "volume=1, isSilent=0 WHERE uuid=?1",
                       -1, &section, nullptr);
    for (int i = 0; i < kSections; ++i) {
        const std::string uuid = uuidOf("S", 0, i), url = "assets-library://asset/asset.MOV?id=" + std::to_string(i);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text; the local strings are gone
        // at the end of each pass.
        sqlite3_bind_text(section, 1, uuid.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(section, 2, projectUUID.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(section, 3, url.c_str(), -1, SQLITE_TRANSIENT);
        // Seconds become units of 1/600 s: section 2 with shift 0.5 gives 6.5 x 600 = 3900. Shifts
        // are multiples of one half, so the cast cuts nothing off.
        sqlite3_bind_int(section, 4, int((i * 3 + shift) * 600));
        sqlite3_bind_int(section, 5, int((1 + shift) * 600));
        sqlite3_step(section);
        // A statement that has been stepped refuses new bindings until it is reset.
        sqlite3_reset(section);
    }
    sqlite3_finalize(section);
    sqlite3_stmt* transition = nullptr;
    // The caller empties this table after each transaction, so the 201 rows always go into an
    // empty table and ids of the same serial do not meet.
    sqlite3_prepare_v2(db,
                       "INSERT INTO EntityFilmTransition (uuid, uuid_project, uuid_open_node, uuid_close_node, "
                       "style, duration_open_value, duration_open_scale, duration_open_epoch, duration_close_value, "
                       "duration_close_scale, duration_close_epoch) VALUES (?1, ?2, ?3, ?4, ?5, 300, 600, 0, 300, "
                       "600, 0)",
                       -1, &transition, nullptr);
    for (int i = 0; i <= kSections; ++i) {
        const std::string uuid = uuidOf("T", serial, i), open = uuidOf("S", 0, i), close = uuidOf("S", 0, i + 1);
        sqlite3_bind_text(transition, 1, uuid.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(transition, 2, projectUUID.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(transition, 3, open.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(transition, 4, close.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(transition, 5, i % 8);
        sqlite3_step(transition);
        sqlite3_reset(transition);
    }
    sqlite3_finalize(transition);
    sqlite3_stmt* project = nullptr;
    // 600 s is 200 sections of 3 s; the shift on top matches the duration set on the project's
    // copy in main.
    sqlite3_prepare_v2(db, "UPDATE EntityFilmProject SET duration=?2, latest=1 WHERE uuid=?1", -1, &project, nullptr);
    sqlite3_bind_text(project, 1, projectUUID.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(project, 2, 600 + shift);
    sqlite3_step(project);
    sqlite3_finalize(project);
    exec(db, "COMMIT");
}

// Steps through the whole result and returns the number of rows. The statement is prepared anew on
// each call, so preparing it is part of the measured time.
std::size_t plainSelect(sqlite3* db, const char* sql, const std::string& projectUUID) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    // Only statements with a ?1 need the id; binding to one without a parameter would be refused.
    if (!projectUUID.empty()) sqlite3_bind_text(stmt, 1, projectUUID.c_str(), -1, SQLITE_TRANSIENT);
    std::size_t rows = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // Stepping alone hands out no values, so each column is fetched as text to make SQLite
        // decode the row as a reader would.
        for (int c = 0; c < columns; ++c) (void)sqlite3_column_text(stmt, c);
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

// The ratio is store over plain, so smaller is better: 3 ms against 2 ms is 1.50 and meets a goal
// of 2. The verdict is only printed and does not change the exit code.
void line(const char* what, double store, double plain, double goal) {
    const double ratio = store / plain;
    std::printf("%-58s %8.2f ms, plain SQLite %8.2f ms, ratio %.2f (goal <= %.0fx: %s)\n", what, store, plain, ratio,
                goal, ratio <= goal ? "met" : "NOT met");
}

}  // namespace

int main() {
    const std::string folder = bench::makeHome("editor_store_bench");
    if (folder.empty()) return 1;
    const std::string projectUUID = "6F1C2D3E-4B5A-4C6D-8E7F-0123456789AB";

    // (a) and (b): the store's file and a plain one with the same tables and the same track.
    auto environment = std::make_shared<VEEnvironment>();
    // The accessors and the undo history share this one context, which is why a save through the
    // project accessor also commits what the section accessor wrote.
    const auto context = environment->objectContext();
    auto projects = std::make_shared<VEProjectEntityAccessor>(context);
    auto videos = std::make_shared<VEVideoEntityAccessor>(context);
    auto musics = std::make_shared<VEMusicEntityAccessor>(context);
    auto texts = std::make_shared<VETextEntityAccessor>(context);
    auto project = std::make_shared<VEFilmProject>();
    project->setUUID(projectUUID);
    project->setName("item 1");
    project->setCreationDate(fnd::Date(1000));
    projects->writeObject(project);
    {
        VEEntityAccessor::SegmentList base;
        // Shift 0 is the base state: each undo leads back to it, and the plain counterpart of the
        // undo writes the same values.
        for (auto& s : track(projectUUID, 0, 0)) base.push_back(s);
        videos->writeObjects(base);
    }
    // The rows must be in the file before it is attached below, as the copy reads the file and not
    // the context.
    projects->save();
    const std::string plainPath = fnd::files::join(folder, "plain.sqlite");
    // The returned context is dropped at once; the call is made for the tables it creates. Both
    // files come from the same entities, so their columns agree.
    ZYRManagedObjectContext::open(plainPath, VEStoreModel::entities());  // the same tables
    sqlite3* plain = nullptr;
    sqlite3_open(plainPath.c_str(), &plain);
    {
        // Its own copy of the rows: the store's file as it is now.
        std::string attach = "ATTACH DATABASE '" + VEEnvironment::storePath() + "' AS store";
        exec(plain, attach.c_str());
        // SELECT * copies by position and needs the same column order on both sides. The copied
        // rows keep their uuids, which the UPDATE statements look for. No transitions have been
        // written yet, so that table needs no copy.
        exec(plain, "INSERT INTO EntityFilmProject SELECT * FROM store.EntityFilmProject");
        exec(plain, "INSERT INTO EntityFilmVideo SELECT * FROM store.EntityFilmVideo");
        // From here on the timed transactions involve the plain file alone.
        exec(plain, "DETACH DATABASE store");
    }

    auto videoManager = std::make_shared<VEVideoManager>();
    auto musicManager = std::make_shared<VEFilmSegmentManager>();
    auto textManager = std::make_shared<VEFilmSegmentManager>();
    auto pipManager = std::make_shared<VEFilmSegmentManager>();
    auto transitionManager = std::make_shared<VETransitionManager>();
    // The managers are handed over empty. The undo fills the video manager when it rebuilds the
    // track, which the count after the loop relies on.
    VEUndoHistoryManager history(context);
    history.setFilmProject(project);
    history.setProjectAccessor(projects);
    history.setVideoAccessor(videos);
    history.setMusicAccessor(musics);
    history.setTextAccessor(texts);
    history.setVideoManager(videoManager);
    history.setMusicManager(musicManager);
    history.setTextManager(textManager);
    history.setPipManager(pipManager);
    history.setTransitionManager(transitionManager);

    std::vector<double> commit, commitPlain, undo, undoPlain;
    for (int r = 0; r < kRepetitions; ++r) {
        // Runs from 0.5 to 7.5 and is never 0, so every step really changes the start and split
        // times of all sections.
        const double shift = 0.5 * (r + 1);
        VEEntityAccessor::SegmentList moved;
        // The moved sections and the project's copy are made before the clock starts. The new
        // duration goes on a copy because the project itself has been given to the history.
        for (auto& s : track(projectUUID, 0, shift)) moved.push_back(s);
        auto copy = project->copy();
        copy->setDuration(600 + shift);
        commit.push_back(millisecondsOf([&] {
            // The first function writes and the second saves; the timed call covers both and the
            // recording of the named action.
            history.undoPreset(
                [&] {
                    videos->writeObjects(moved);
                    writeTransitions(*context, projectUUID, r + 1);
                    projects->writeObject(copy);
                },
                [&] { projects->save(); }, veundoaction::kVideoMoveSegment);
        }));
        // Needs the step committed just above, so the two must stay in this order. Afterwards the
        // store is back at the base track for the next repetition.
        undo.push_back(millisecondsOf([&] { history.undoWithProjectUUID(projectUUID, {}, {}, {}, {}); }));
        commitPlain.push_back(millisecondsOf([&] { plainTransaction(plain, projectUUID, r + 1, shift); }));
        // Outside the timing: the next transaction uses the same serial and should again insert
        // into an empty table.
        exec(plain, "DELETE FROM EntityFilmTransition");
        // Shift 0 puts sections and project back to their base values. The transitions are
        // inserted again, so the transaction has the same 402 rows as the commit, and the two
        // SELECTs stand against the rebuild.
        undoPlain.push_back(millisecondsOf([&] {
            plainTransaction(plain, projectUUID, r + 1, 0);
            plainSelect(plain, "SELECT * FROM EntityFilmVideo WHERE uuid_project = ?1", projectUUID);
            plainSelect(plain, "SELECT * FROM EntityFilmTransition WHERE uuid_project = ?1", projectUUID);
        }));
        exec(plain, "DELETE FROM EntityFilmTransition");
    }
    sqlite3_close(plain);
    // Undo times mean nothing if the track was not rebuilt. The check sees the state after the
    // last repetition.
    if (videoManager->segments().size() != std::size_t(kSections)) {
        std::fprintf(stderr, "the rebuilt track has %zu sections\n", videoManager->segments().size());
        return 1;
    }

    // (c): a fresh folder with 50 projects of 200 sections each.
    const std::string second = std::string(folder) + "/many";
    fnd::files::createDirectories(second);
    // The store's path follows the home folder, so the home has to change before storePath() is
    // asked again. SQLite creates a missing file but not a missing folder, hence the documents
    // folder on the next line.
    fnd::container::setHome(second);
    fnd::files::createDirectories(fnd::container::documentsPath());
    {
        // The block closes this context and its accessors before the timing, so each start-up
        // reads the rows from the file.
        auto context50 = ZYRManagedObjectContext::open(VEEnvironment::storePath(), VEStoreModel::entities());
        VEProjectEntityAccessor projects50(context50);
        VEVideoEntityAccessor videos50(context50);
        for (int p = 0; p < kProjects; ++p) {
            auto each = std::make_shared<VEFilmProject>();
            each->setName("item " + std::to_string(p + 1));
            // Each project gets its own date, which gives the ordering by date something to sort.
            each->setCreationDate(fnd::Date(1000 + p));
            projects50.writeObject(each);
            VEEntityAccessor::SegmentList sections;
            // The project number keeps the ids apart over all 10,000 sections; the last one is
            // "S-0049-000199".
            for (auto& s : track(each->UUID(), p, 0)) sections.push_back(s);
            videos50.writeObjects(sections);
        }
        projects50.save();
    }
    std::vector<double> startup, startupPlain;
    std::size_t pooled = 0;
    for (int r = 0; r < kRepetitions; ++r) {
        // What start-up leaves standing; its teardown is not start-up's.
        std::unique_ptr<VEEnvironment> fresh;
        // Declared after the environment, the accessors are destroyed before it and the context
        // they were given.
        std::unique_ptr<VEProjectEntityAccessor> p;
        std::unique_ptr<VEVideoEntityAccessor> v;
        std::unique_ptr<VEMusicEntityAccessor> m;
        std::unique_ptr<VETextEntityAccessor> t;
        // Creating an accessor also fills its pool: the sizes are read right afterwards with no
        // other call between.
        startup.push_back(millisecondsOf([&] {
            fresh = std::make_unique<VEEnvironment>();
            p = std::make_unique<VEProjectEntityAccessor>(fresh->objectContext());
            v = std::make_unique<VEVideoEntityAccessor>(fresh->objectContext());
            m = std::make_unique<VEMusicEntityAccessor>(fresh->objectContext());
            t = std::make_unique<VETextEntityAccessor>(fresh->objectContext());
        }));
        pooled = p->entityPool().size() + v->entityPool().size();
        startupPlain.push_back(millisecondsOf([&] {
            sqlite3* db = nullptr;
            sqlite3_open(VEEnvironment::storePath().c_str(), &db);
            // No music or titles were written, so the last two find no rows; they are here because
            // the store's side opens those two pools as well.
            for (const char* sql : {"SELECT * FROM EntityFilmProject ORDER BY date DESC",
                                    "SELECT * FROM EntityFilmVideo ORDER BY startInTrack_value",
                                    "SELECT * FROM EntityFilmMusic ORDER BY startInTrack_value",
                                    "SELECT * FROM EntityFilmText ORDER BY startInTrack_value"})
                plainSelect(db, sql, "");
            sqlite3_close(db);
        }));
    }
    // One project row and 200 sections for each of 50 projects make 50 x 201 = 10,050.
    if (pooled != std::size_t(kProjects * (kSections + 1))) {
        std::fprintf(stderr, "pooled %zu rows\n", pooled);
        return 1;
    }

    std::printf("editor store, medians of %d runs:\n", kRepetitions);
    line("(a) commit: 200 sections, 201 transitions, the project", median(commit), median(commitPlain), 2);
    line("(b) undo of it with the save and the rebuild", median(undo), median(undoPlain), 3);
    line("(c) store opened over 50 x 200 sections, pools filled", median(startup), median(startupPlain), 2);
    // The second home lies inside this folder, so one call removes both.
    fnd::files::remove(folder);
    return 0;
}
