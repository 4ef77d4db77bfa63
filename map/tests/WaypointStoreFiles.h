#pragma once
// The waypoint store's file as SQLite holds it, read and written past the
// store: rows put in as a damaged or older version left them, and the rows
// read back by rowid, so that a test sees what the store wrote or left alone.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace maptest {

struct RawWaypoint {
    std::string latitude, longitude, height, index;
};

// Every row: rowid and the four texts, in rowid order.
inline std::vector<std::vector<std::string>> rawWaypointRows(const std::string& path) {
    std::vector<std::vector<std::string>> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << path;
        return out;
    }
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT rowid, latitude, longitude, height, \"index\" FROM ZYRWaypointEntity ORDER BY rowid",
                       -1, &stmt, nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < 5; ++i) {
            const auto* text = sqlite3_column_text(stmt, i);
            row.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        out.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// Adds the rows in one transaction (the table made as the store makes it).
inline void insertRawWaypoints(const std::string& path, const std::vector<RawWaypoint>& rows) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE IF NOT EXISTS ZYRWaypointEntity (latitude TEXT, longitude TEXT, height TEXT, "
                           "\"index\" TEXT); BEGIN",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO ZYRWaypointEntity VALUES (?1, ?2, ?3, ?4)", -1, &stmt, nullptr);
    for (const auto& r : rows) {
        const std::string* texts[] = {&r.latitude, &r.longitude, &r.height, &r.index};
        for (int i = 0; i < 4; ++i) sqlite3_bind_text(stmt, i + 1, texts[i]->c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    EXPECT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

}  // namespace maptest
