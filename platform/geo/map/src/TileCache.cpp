/*
 * Keeps map tiles in a SQLite file so they need not be fetched again, up to a fixed number of
 * tiles. Opening prepares or recreates the file, then counts and trims what an earlier run left.
 * After that, lookups and writes share one connection and the running count_, both guarded by
 * mutex_. Each successful write may push out the tiles stored longest ago. The table holds one
 * source at a time, and naming a different one empties it.
 */
#include <algorithm>

#include "SqliteTiles.h"
#include "fnd/Console.h"
#include "fnd/Files.h"
#include "geo/TileSources.h"

namespace geo {

// Owns the connection. Statements must be finalized before it goes, because sqlite3_close refuses
// while any remain.
struct TileCache::Db {
    sqlite3* db = nullptr;
    ~Db() { sqlite3_close(db); }
};

namespace {

// The MBTiles layout plus the order of storing, so the oldest go first.
constexpr const char* kCacheSchema =
    "CREATE TABLE IF NOT EXISTS metadata (name TEXT PRIMARY KEY, value TEXT);"
    "CREATE TABLE IF NOT EXISTS tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER,"
    " tile_data BLOB, stored INTEGER, PRIMARY KEY (zoom_level, tile_column, tile_row));"
    "CREATE INDEX IF NOT EXISTS tiles_stored ON tiles (stored);";

std::unique_ptr<TileCache::Db> openCacheDb(const std::string& path) {
    auto db = std::make_unique<TileCache::Db>();
    // SQLite's own locking is off for this connection, so callers must serialize through mutex_. A
    // failed open can still leave a handle, which Db closes.
    if (sqlite3_open_v2(path.c_str(), &db->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        return nullptr;
    sqlite3_busy_timeout(db->db, 2000);
    if (sqlite3_exec(db->db, kCacheSchema, nullptr, nullptr, nullptr) != SQLITE_OK) return nullptr;
    // A cache: losing the last tiles in a power cut is fine, waiting for the disk at every tile is not.
    sqlite3_exec(db->db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    // IF NOT EXISTS accepts a tiles table of another shape, so this checks that stored is
    // readable. An empty table gives SQLITE_DONE, which is fine too.
    sql::Statement probe(db->db, "SELECT stored FROM tiles LIMIT 1");
    const int rc = probe.ok() ? probe.step() : SQLITE_ERROR;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return nullptr;
    return db;
}

}  // namespace

std::shared_ptr<TileCache> TileCache::open(const std::string& path, std::size_t capacity) {
    fnd::files::createDirectories(fnd::files::deletingLastPathComponent(path));
    auto db = openCacheDb(path);
    if (!db) {
        // A damaged or foreign file: the cache only holds what can be fetched again.
        fnd::consoleLog("map tiles: the cache \"%@\" is unreadable, starting a new one", path);
        db.reset();
        // A leftover -wal belongs to the old database and must not be paired with the new one.
        for (const char* suffix : {"", "-wal", "-shm"}) fnd::files::remove(path + suffix);
        db = openCacheDb(path);
        if (!db) return nullptr;
    }
    // With a capacity of 0, put would evict the very tile it had just stored.
    return std::make_shared<TileCache>(path, std::max<std::size_t>(capacity, 1), std::move(db));
}

TileCache::TileCache(std::string path, std::size_t capacity, std::unique_ptr<Db> db)
    : path_(std::move(path)), capacity_(capacity), db_(std::move(db)) {
    count_ = countLocked();
    evictLocked();
}

std::size_t TileCache::countLocked() {
    sql::Statement n(db_->db, "SELECT COUNT(*) FROM tiles");
    return n.step() == SQLITE_ROW ? std::size_t(n.integer(0)) : 0;
}

TileCache::~TileCache() = default;

// Missing and failed reads look alike to the caller. Reading leaves stored alone, so eviction
// follows storing order, not use.
std::optional<fnd::Data> TileCache::get(TileKey key) {
    if (!isValidTileKey(key)) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto fetch = sql::readTile(db_->db, key, kMaxTileBytes);
    if (fetch.status != TileFetch::Status::Found) return std::nullopt;
    return std::move(fetch.bytes);
}

void TileCache::put(TileKey key, const fnd::Data& bytes) {
    if (!isValidTileKey(key) || bytes.empty() || bytes.size() > kMaxTileBytes) return;
    std::lock_guard lock(mutex_);
    // Asked before writing, since INSERT OR REPLACE succeeds either way and only a new key may
    // raise count_.
    sql::Statement has(db_->db, "SELECT 1 FROM tiles WHERE zoom_level = ?1 AND tile_column = ?2 AND tile_row = ?3");
    has.bind(1, key.z).bind(2, key.x).bind(3, sql::tmsRow(key.z, key.y));
    const bool isNew = has.step() != SQLITE_ROW;
    // With stored values 5, 6 and 7, rewriting tile 5 gives it 8, making it the newest. An empty
    // table starts at 1.
    sql::Statement q(db_->db,
                     "INSERT OR REPLACE INTO tiles (zoom_level, tile_column, tile_row, tile_data, stored)"
                     " VALUES (?1, ?2, ?3, ?4, (SELECT IFNULL(MAX(stored), 0) + 1 FROM tiles))");
    q.bind(1, key.z).bind(2, key.x).bind(3, sql::tmsRow(key.z, key.y)).bindBlob(4, bytes.bytes(), bytes.size());
    if (!q.run()) {
        // Nothing the pilot made is lost (the tile is fetched again): one line per run of failures.
        if (!writeFailing_)
            fnd::consoleLog("map tiles: the cache \"%@\" cannot keep a tile: %@; tiles are fetched again when needed",
                            path_, std::string(sqlite3_errmsg(db_->db)));
        writeFailing_ = true;
        return;
    }
    writeFailing_ = false;
    if (isNew) ++count_;
    evictLocked();
}

void TileCache::remove(TileKey key) {
    if (!isValidTileKey(key)) return;
    std::lock_guard lock(mutex_);
    sql::Statement d(db_->db, "DELETE FROM tiles WHERE zoom_level = ?1 AND tile_column = ?2 AND tile_row = ?3");
    d.bind(1, key.z).bind(2, key.x).bind(3, sql::tmsRow(key.z, key.y)).run();
    if (sqlite3_changes(db_->db) > 0 && count_ > 0) --count_;
}

// With count_ 1003 and capacity_ 1000, the three lowest stored values go. The early return also
// keeps the unsigned subtraction from wrapping.
void TileCache::evictLocked() {
    if (count_ <= capacity_) return;
    sql::Statement d(db_->db,
                     "DELETE FROM tiles WHERE rowid IN (SELECT rowid FROM tiles ORDER BY stored ASC LIMIT ?1)");
    d.bind(1, std::int64_t(count_ - capacity_)).run();
    count_ = countLocked();
}

void TileCache::useSource(const std::string& identity) {
    std::lock_guard lock(mutex_);
    sql::Statement q(db_->db, "SELECT value FROM metadata WHERE name = 'source'");
    if (q.step() == SQLITE_ROW && q.text(0) == identity) return;
    // Keys carry no source, so old tiles would pass for the new one's. Deleting before recording
    // the identity means an interruption between the two cannot leave the new name over old tiles.
    sqlite3_exec(db_->db, "DELETE FROM tiles", nullptr, nullptr, nullptr);
    count_ = 0;
    sql::Statement w(db_->db, "INSERT OR REPLACE INTO metadata (name, value) VALUES ('source', ?1)");
    w.bind(1, identity).run();
}

std::size_t TileCache::count() {
    std::lock_guard lock(mutex_);
    return count_;
}

}  // namespace geo
