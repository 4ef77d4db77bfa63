/*
 * Turns a tile key (zoom, column, row) into image bytes from one of three places: an HTTP server,
 * a folder tree or an SQLite database. Each fetch answers found, missing or failed, and a key
 * outside the zoom's grid is missing before anything is read or sent. The server and folder
 * sources pass bytes on without looking at them; decodeTileImage is the separate step that checks
 * signature and size and makes the image. tileSourceFromDefaults picks the source from the user
 * defaults, and a result of null means none could be set up.
 */
#include "geo/TileSources.h"

#include <algorithm>
#include <cstring>

#include "SqliteTiles.h"
#include "fnd/Console.h"
#include "fnd/Files.h"
#include "fnd/UserDefaults.h"
#include "net/Http.h"
#include "ui/Image.h"

namespace geo {

namespace {

constexpr int kMaxTilePixels = 1024;
constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint8_t kJpegSignature[] = {0xFF, 0xD8, 0xFF};

// The length is compared first so that memcmp never reads past the end of a short body.
bool hasSignature(fnd::ByteView bytes, const std::uint8_t* sig, std::size_t n) {
    return bytes.size() >= n && std::memcmp(bytes.data(), sig, n) == 0;
}

}  // namespace

bool isValidTileKey(TileKey key) {
    if (key.z < 0 || key.z > kMaxTileZoom) return false;
    // A zoom has 2^z tiles a side: at z = 2, x and y run from 0 to 3, so {2, 4, 0} is refused. The
    // zoom check above must stay first, since shifting by a negative count is undefined.
    const std::int64_t n = std::int64_t(1) << key.z;
    return key.x >= 0 && key.y >= 0 && key.x < n && key.y < n;
}

bool hasTileImageSignature(fnd::ByteView bytes) {
    return hasSignature(bytes, kPngSignature, sizeof kPngSignature) ||
           hasSignature(bytes, kJpegSignature, sizeof kJpegSignature);
}

std::shared_ptr<ui::Image> decodeTileImage(const fnd::Data& bytes) {
    // Size and signature are tested before decoding, so oversized or foreign bytes never reach the
    // decoder. The pixel limits need the decoded image and come after.
    if (bytes.size() > kMaxTileBytes || !hasTileImageSignature(bytes.view())) return nullptr;
    auto image = ui::Image::fromData(bytes);
    if (!image || image->isEmpty() || image->pixelWidth() > kMaxTilePixels || image->pixelHeight() > kMaxTilePixels)
        return nullptr;
    return image;
}

std::optional<std::string> expandTileURL(const std::string& urlTemplate, TileKey key) {
    if (!isValidTileKey(key)) return std::nullopt;
    if (urlTemplate.rfind("http://", 0) != 0 && urlTemplate.rfind("https://", 0) != 0) return std::nullopt;
    std::string out;
    bool seen[3] = {false, false, false};
    for (std::size_t i = 0; i < urlTemplate.size(); ++i) {
        const char c = urlTemplate[i];
        if (c == '}') return std::nullopt;
        if (c != '{') {
            out += c;
            continue;
        }
        // A placeholder is exactly three characters, so a template ending in "{z" or holding
        // "{zoom}" is refused. The bounds test must precede the index.
        if (i + 2 >= urlTemplate.size() || urlTemplate[i + 2] != '}') return std::nullopt;
        switch (urlTemplate[i + 1]) {
            case 'z': out += std::to_string(key.z); seen[0] = true; break;
            case 'x': out += std::to_string(key.x); seen[1] = true; break;
            case 'y': out += std::to_string(key.y); seen[2] = true; break;
            default: return std::nullopt;
        }
        // Skips the letter and the closing brace; the loop's own increment passes the opening one.
        // With key 3/1/2, "{z}/{x}/{y}.png" ends as "3/1/2.png".
        i += 2;
    }
    // Without all three placeholders, different tiles would share one URL.
    if (!seen[0] || !seen[1] || !seen[2]) return std::nullopt;
    return out;
}

// ---------------------------------------------------------------- server

std::shared_ptr<ServerTileSource> ServerTileSource::create(std::string urlTemplate, double timeoutSeconds,
                                                           std::size_t maxBytes) {
    // A trial expansion checks the template once, so a malformed one yields null here instead of a
    // source whose every fetch is missing.
    if (!expandTileURL(urlTemplate, TileKey{})) return nullptr;
    return std::make_shared<ServerTileSource>(std::move(urlTemplate), timeoutSeconds, maxBytes);
}

ServerTileSource::ServerTileSource(std::string urlTemplate, double timeoutSeconds, std::size_t maxBytes)
    : urlTemplate_(std::move(urlTemplate)), timeout_(timeoutSeconds), maxBytes_(std::min(maxBytes, kMaxTileBytes)) {}

TileFetch ServerTileSource::fetch(TileKey key) {
    auto url = expandTileURL(urlTemplate_, key);
    if (!url) return TileFetch::missing();
    net::Request request;
    request.url = *url;
    request.timeout = timeout_;
    request.maxBodyBytes = maxBytes_;
    auto [response, error] = net::sendBlocking(std::move(request));
    // The status is tested before the error, so a 404 or 410 counts as missing even if an error
    // came with it.
    if (response.status == 404 || response.status == 410) return TileFetch::missing();
    if (error) return TileFetch::failed();
    return TileFetch::found(std::move(response.body));
}

// ---------------------------------------------------------------- folder

TileFetch TileFolderSource::fetch(TileKey key) {
    if (!isValidTileKey(key)) return TileFetch::missing();
    const std::string stem = fnd::files::join(
        fnd::files::join(fnd::files::join(folder_, std::to_string(key.z)), std::to_string(key.x)), std::to_string(key.y));
    // The first extension that exists decides: an oversized or unreadable .png gives failed, and a
    // .jpg beside it is not tried.
    for (const char* ext : {".png", ".jpg", ".jpeg"}) {
        const std::string path = stem + ext;
        auto size = fnd::files::size(path);
        if (!size) continue;
        if (*size > kMaxTileBytes) return TileFetch::failed();
        auto bytes = fnd::files::readAll(path);
        if (!bytes) return TileFetch::failed();
        return TileFetch::found(std::move(*bytes));
    }
    return TileFetch::missing();
}

// ---------------------------------------------------------------- MBTiles

struct MBTilesSource::Db {
    sqlite3* db = nullptr;
    ~Db() { sqlite3_close(db); }
};

std::shared_ptr<MBTilesSource> MBTilesSource::open(const std::string& path) {
    // The holder exists before the open because SQLite can hand back a handle even when opening
    // fails; the early returns then close it.
    auto db = std::make_unique<Db>();
    // NOMUTEX turns off SQLite's own locking of the connection, so fetch must hold mutex_ around
    // each use.
    if (sqlite3_open_v2(path.c_str(), &db->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        return nullptr;
    sqlite3_busy_timeout(db->db, 1000);
    // The query is only prepared, not run: preparation fails if the table or one of the columns is
    // absent, which rejects other SQLite files.
    sql::Statement probe(db->db, "SELECT tile_data FROM tiles WHERE zoom_level = ?1 AND tile_column = ?2 AND tile_row = ?3");
    if (!probe.ok()) return nullptr;
    return std::make_shared<MBTilesSource>(path, std::move(db));
}

MBTilesSource::MBTilesSource(std::string path, std::unique_ptr<Db> db) : path_(std::move(path)), db_(std::move(db)) {}
// Defined here because unique_ptr needs the complete Db type to destroy it.
MBTilesSource::~MBTilesSource() = default;

TileFetch MBTilesSource::fetch(TileKey key) {
    if (!isValidTileKey(key)) return TileFetch::missing();
    std::lock_guard lock(mutex_);
    return sql::readTile(db_->db, key, kMaxTileBytes);
}

// ---------------------------------------------------------------- defaults

std::shared_ptr<TileSource> tileSourceFromDefaults() {
    auto& defaults = fnd::UserDefaults::standard();
    const std::string url = defaults.stringForKey(kMapTileURLKey);
    if (!url.empty()) {
        if (auto server = ServerTileSource::create(url)) return server;
        fnd::consoleLog("map tiles: \"%@\" is not a tile URL (http or https with {z}, {x} and {y})", url);
    }
    const std::string path = defaults.stringForKey(kMapTilePathKey);
    if (!path.empty()) {
        if (fnd::files::isDirectory(path)) return std::make_shared<TileFolderSource>(path);
        if (fnd::files::exists(path)) {
            if (auto mb = MBTilesSource::open(path)) return mb;
        }
        fnd::consoleLog("map tiles: \"%@\" is neither a tile folder nor an MBTiles file", path);
    }
    return nullptr;
}

}  // namespace geo
