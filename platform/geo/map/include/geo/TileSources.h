#pragma once
// Where tile bytes come from: a tile server, an MBTiles file or a tile
// folder, and the bounded cache of fetched tiles. Sources block: they are
// called on the tile workers, never on the main thread.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "fnd/Data.h"
#include "geo/TileProvider.h"

namespace geo {

// User defaults: a server URL template, or the path of an MBTiles file or a
// tile folder ("z/x/y.png" or ".jpg").
inline constexpr const char* kMapTileURLKey = "ZYRMapTileURL";
inline constexpr const char* kMapTilePathKey = "ZYRMapTilePath";
// In the container's Library/Caches.
inline constexpr const char* kMapTileCacheFileName = "MapTiles.mbtiles";

inline constexpr double kTileFetchTimeoutSeconds = 10.0;
inline constexpr std::size_t kMaxTileBytes = 1u << 20;
inline constexpr std::size_t kDefaultTileCacheCapacity = 20000;  // tiles
inline constexpr int kMaxTileZoom = 22;

struct TileFetch {
    enum class Status {
        Found,    // bytes hold the tile as the source gave it (not yet decoded)
        Missing,  // the source has no such tile (404, no row, no file)
        Failed,   // the source could not answer (time-out, transport, unreadable file)
    };
    Status status = Status::Missing;
    fnd::Data bytes;

    static TileFetch found(fnd::Data b) { return {Status::Found, std::move(b)}; }
    static TileFetch missing() { return {Status::Missing, {}}; }
    static TileFetch failed() { return {Status::Failed, {}}; }
};

// z in 0 … kMaxTileZoom, x and y in 0 … 2^z − 1.
bool isValidTileKey(TileKey key);
// The PNG or JPEG signature; anything else is not a tile.
bool hasTileImageSignature(fnd::ByteView bytes);
// PNG or JPEG bytes that decode to a non-empty image of at most 1024 × 1024
// pixels; null otherwise.
std::shared_ptr<ui::Image> decodeTileImage(const fnd::Data& bytes);
// "{z}", "{x}" and "{y}" replaced by the key's numbers. Null when the template
// is not http(s), lacks one of the three or holds another "{…}", or the key is
// not valid.
std::optional<std::string> expandTileURL(const std::string& urlTemplate, TileKey key);

class TileSource {
public:
    virtual ~TileSource() = default;
    virtual TileFetch fetch(TileKey key) = 0;
    // Stands for the source in the cache: a cache filled from another source is emptied.
    virtual std::string identity() const = 0;
    // Tiles fetched over the network go into the cache; file sources are read directly.
    virtual bool isRemote() const { return false; }
};

class ServerTileSource final : public TileSource {
public:
    // Null when the template is not usable (see expandTileURL).
    static std::shared_ptr<ServerTileSource> create(std::string urlTemplate,
                                                    double timeoutSeconds = kTileFetchTimeoutSeconds,
                                                    std::size_t maxBytes = kMaxTileBytes);
    TileFetch fetch(TileKey key) override;
    std::string identity() const override { return "url:" + urlTemplate_; }
    bool isRemote() const override { return true; }

    ServerTileSource(std::string urlTemplate, double timeoutSeconds, std::size_t maxBytes);

private:
    std::string urlTemplate_;
    double timeout_;
    std::size_t maxBytes_;
};

// A folder of "z/x/y.png" (or ".jpg", ".jpeg"), rows from the north.
class TileFolderSource final : public TileSource {
public:
    explicit TileFolderSource(std::string folder) : folder_(std::move(folder)) {}
    TileFetch fetch(TileKey key) override;
    std::string identity() const override { return "folder:" + folder_; }

private:
    std::string folder_;
};

// An MBTiles file (SQLite, table "tiles", rows from the south), read-only.
class MBTilesSource final : public TileSource {
public:
    // Null when the file does not open as SQLite with a "tiles" table.
    static std::shared_ptr<MBTilesSource> open(const std::string& path);
    ~MBTilesSource() override;
    TileFetch fetch(TileKey key) override;
    std::string identity() const override { return "mbtiles:" + path_; }

    struct Db;
    MBTilesSource(std::string path, std::unique_ptr<Db> db);

private:
    std::string path_;
    std::mutex mutex_;
    std::unique_ptr<Db> db_;
};

// The source the user defaults name: "ZYRMapTileURL" first, then
// "ZYRMapTilePath" (a folder, else an MBTiles file). Null when neither is
// set or usable (said once on the console).
std::shared_ptr<TileSource> tileSourceFromDefaults();

// Fetched tiles in an MBTiles file of their own (rows from the south, as the
// format has them), at most `capacity` tiles; the oldest stored go first.
// Thread-safe. A file that does not open is replaced by a new one; a tile
// that cannot be written is logged (once until a write works again) and lost.
class TileCache {
public:
    static std::shared_ptr<TileCache> open(const std::string& path, std::size_t capacity = kDefaultTileCacheCapacity);
    ~TileCache();

    std::optional<fnd::Data> get(TileKey key);
    void put(TileKey key, const fnd::Data& bytes);
    void remove(TileKey key);
    // Empties the cache when it was filled from another source.
    void useSource(const std::string& identity);
    std::size_t count();
    std::size_t capacity() const { return capacity_; }
    const std::string& path() const { return path_; }

    struct Db;
    TileCache(std::string path, std::size_t capacity, std::unique_ptr<Db> db);

private:
    void evictLocked();
    std::size_t countLocked();

    std::string path_;
    std::size_t capacity_;
    std::mutex mutex_;
    std::unique_ptr<Db> db_;
    std::size_t count_ = 0;  // tiles in the file (this process is its only writer)
    bool writeFailing_ = false;  // the last put failed (it was logged)
};

}  // namespace geo
