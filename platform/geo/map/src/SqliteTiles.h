#pragma once
// A small SQLite wrapper for the tile files: every value is bound.
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "geo/TileSources.h"

namespace geo::sql {

class Statement {
public:
    Statement(sqlite3* db, const char* text) { sqlite3_prepare_v2(db, text, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    Statement& bind(int i, std::int64_t v) {
        if (stmt_) sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    Statement& bind(int i, const std::string& v) {
        if (stmt_) sqlite3_bind_text(stmt_, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bindBlob(int i, const void* bytes, std::size_t length) {
        if (stmt_) sqlite3_bind_blob64(stmt_, i, bytes, sqlite3_uint64(length), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    bool run() { return step() == SQLITE_DONE; }
    std::int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::string text(int col) const {
        const auto* p = sqlite3_column_text(stmt_, col);
        return p ? std::string(reinterpret_cast<const char*>(p), std::size_t(sqlite3_column_bytes(stmt_, col))) : "";
    }
    const void* blob(int col) const { return sqlite3_column_blob(stmt_, col); }
    std::size_t blobSize(int col) const { return std::size_t(sqlite3_column_bytes(stmt_, col)); }
    int columnType(int col) const { return sqlite3_column_type(stmt_, col); }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// TMS rows count from the south.
inline std::int64_t tmsRow(int z, int y) { return (std::int64_t(1) << z) - 1 - y; }

// One tile's bytes from an MBTiles "tiles" table (key checked by the caller).
// A blob over `maxBytes` is never loaded: SQLite measures it without reading it.
inline TileFetch readTile(sqlite3* db, TileKey key, std::size_t maxBytes) {
    Statement q(db,
                "SELECT CASE WHEN length(tile_data) <= ?4 THEN tile_data END, typeof(tile_data) FROM tiles"
                " WHERE zoom_level = ?1 AND tile_column = ?2 AND tile_row = ?3");
    q.bind(1, key.z).bind(2, key.x).bind(3, tmsRow(key.z, key.y)).bind(4, std::int64_t(maxBytes));
    const int rc = q.step();
    if (rc == SQLITE_DONE) return TileFetch::missing();
    if (rc != SQLITE_ROW || q.text(1) != "blob" || q.columnType(0) != SQLITE_BLOB) return TileFetch::failed();
    return TileFetch::found(fnd::Data(q.blob(0), q.blobSize(0)));
}

}  // namespace geo::sql
