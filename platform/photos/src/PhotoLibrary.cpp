#include "photos/PhotoLibrary.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <random>

#include "dispatch/Dispatch.h"
#include "fnd/Clock.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Singleton.h"
#include "fnd/Value.h"

namespace photos {

namespace {

std::string newUUID() {
    static std::mutex m;
    static std::mt19937_64 rng{std::random_device{}()};
    std::lock_guard<std::mutex> lock(m);
    const std::uint64_t a = rng(), b = rng();
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", unsigned(a >> 32), unsigned((a >> 16) & 0xFFFF),
                  unsigned((a & 0x0FFF) | 0x4000), unsigned(((b >> 48) & 0x3FFF) | 0x8000),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return text;
}

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

fnd::Error libraryError(std::int64_t code, std::string message) {
    return fnd::Error{kErrorDomain, code, std::move(message)};
}

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS assets (id TEXT PRIMARY KEY, type INTEGER NOT NULL, file_name TEXT NOT NULL,"
    " ext TEXT NOT NULL, original_name TEXT, created_at REAL NOT NULL, size INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS albums (id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE, created_at REAL NOT NULL);"
    "CREATE TABLE IF NOT EXISTS album_assets (album_id TEXT NOT NULL, asset_id TEXT NOT NULL,"
    " position INTEGER NOT NULL, PRIMARY KEY (album_id, asset_id));";

// Prepared statement with bound text parameters; every value from outside
// goes through binding, never into the SQL text.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement& bind(int i, const std::string& v) {
        sqlite3_bind_text(stmt, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, double v) {
        sqlite3_bind_double(stmt, i, v);
        return *this;
    }
    Statement& bind(int i, std::int64_t v) {
        sqlite3_bind_int64(stmt, i, v);
        return *this;
    }
    bool step() { return stmt && sqlite3_step(stmt) == SQLITE_ROW; }
    bool run() {
        if (!stmt) return false;
        const int rc = sqlite3_step(stmt);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
    std::string text(int c) const {
        const auto* t = sqlite3_column_text(stmt, c);
        return t ? reinterpret_cast<const char*>(t) : "";
    }
    double real(int c) const { return sqlite3_column_double(stmt, c); }
    std::int64_t integer(int c) const { return sqlite3_column_int64(stmt, c); }
};

}  // namespace

struct Library::Impl {
    sqlite3* db = nullptr;
    AuthorizationStatus status = Authorized;
    std::optional<std::uint64_t> capacity;

    Asset assetFromRow(const Statement& s, const std::string& root) const {
        Asset a;
        a.id = s.text(0);
        a.type = s.integer(1) == 1 ? AssetType::Photo : AssetType::Video;
        a.fileName = s.text(2);
        const std::string ext = s.text(3);
        a.originalName = s.text(4);
        a.createdAt = s.real(5);
        a.size = std::uint64_t(s.integer(6));
        a.path = fnd::files::join(root, a.fileName);
        a.url = "assets-library://asset/asset." + ext + "?id=" + a.id + "&ext=" + ext;
        return a;
    }
};

std::shared_ptr<Library> Library::shared() { return fnd::singleton<Library>(); }

Library::Library() : impl_(std::make_unique<Impl>()), queue_(dispatch::createSerialQueue("photos.Library_dispatch_queue")) {
    root_ = fnd::files::join(fnd::container::applicationSupportPath(), "PhotoLibrary");
    fnd::files::createDirectories(root_);
    const std::string dbPath = fnd::files::join(root_, "Library.sqlite");
    if (sqlite3_open(dbPath.c_str(), &impl_->db) != SQLITE_OK) {
        sqlite3_close(impl_->db);
        impl_->db = nullptr;
        return;
    }
    sqlite3_busy_timeout(impl_->db, 2000);
    sqlite3_exec(impl_->db, kSchema, nullptr, nullptr, nullptr);
}

Library::~Library() {
    // Lookups under way hold this object: let them end first.
    if (queue_ && !queue_->isCurrent()) queue_->drain();
    if (impl_->db) sqlite3_close(impl_->db);
}

AuthorizationStatus Library::authorizationStatus() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return impl_->status;
}

void Library::setAuthorizationStatus(AuthorizationStatus status) {
    std::lock_guard<std::mutex> lock(mutex_);
    impl_->status = status;
}

void Library::setCapacity(std::optional<std::uint64_t> bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    impl_->capacity = bytes;
}

bool Library::hasRoomFor(std::uint64_t bytes) const {
    if (!impl_->capacity || !impl_->db) return true;
    Statement s(impl_->db, "SELECT COALESCE(SUM(size), 0) FROM assets");
    const std::uint64_t used = s.step() ? std::uint64_t(s.integer(0)) : 0;
    return used + bytes <= *impl_->capacity;
}

void Library::postChange(std::vector<std::string> assets, std::vector<std::string> groups) const {
    fnd::Array a, g;
    for (auto& url : assets) a.emplace_back(std::move(url));
    for (auto& url : groups) g.emplace_back(std::move(url));
    fnd::Dictionary info;
    info.set(kChangedAssetsKey, fnd::Value(std::move(a)));
    info.set(kChangedGroupsKey, fnd::Value(std::move(g)));
    fnd::NotificationCenter::defaultCenter().post(kLibraryChangedNotification, {}, std::move(info), this);
}

bool Library::videoAtPathIsCompatibleWithSavedPhotosAlbum(const std::string& path) const {
    static const char* const kKinds[] = {"mov", "mp4", "m4v", "3gp"};
    const std::string ext = fnd::files::pathExtension(path);
    std::string lower = ext;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (std::none_of(std::begin(kKinds), std::end(kKinds), [&](const char* k) { return lower == k; })) return false;
    const auto size = fnd::files::size(path);
    return size && *size > 0;
}

std::optional<Asset> Library::writeVideoAtPath(const std::string& path, fnd::OptionalError* error) {
    auto asset = writeVideoLocked(path, error);
    if (asset) postChange({asset->url}, {});
    return asset;
}

std::optional<Asset> Library::writeVideoLocked(const std::string& path, fnd::OptionalError* error) {
    if (error) error->reset();
    auto fail = [&](std::int64_t code, const std::string& message) -> std::optional<Asset> {
        if (error) *error = libraryError(code, message);
        return std::nullopt;
    };
    if (authorizationStatus() != Authorized) return fail(kErrorAccessUserDenied, "access to the library is denied");
    if (!fnd::files::exists(path)) return fail(kErrorDataUnavailable, "no file at " + path);
    if (!videoAtPathIsCompatibleWithSavedPhotosAlbum(path)) return fail(kErrorWriteIncompatibleData, "not a movie");
    std::lock_guard<std::mutex> lock(mutex_);
    if (!impl_->db) return fail(kErrorWriteFailed, "the library index is not available");
    if (!hasRoomFor(fnd::files::size(path).value_or(0))) return std::nullopt;  // full: neither asset nor error
    const std::string ext = upper(fnd::files::pathExtension(path));
    Asset asset;
    asset.id = newUUID();
    asset.type = AssetType::Video;
    asset.fileName = asset.id + "." + ext;
    asset.path = fnd::files::join(root_, asset.fileName);
    asset.originalName = fnd::files::lastPathComponent(path);
    asset.createdAt = fnd::Clock::current().wallNow();
    std::error_code ec;
    std::filesystem::copy_file(path, asset.path, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return fail(ec == std::errc::no_space_on_device ? kErrorWriteDiskSpace : kErrorWriteFailed, ec.message());
    asset.size = fnd::files::size(asset.path).value_or(0);
    Statement insert(impl_->db,
                     "INSERT INTO assets (id, type, file_name, ext, original_name, created_at, size) "
                     "VALUES (?1, 2, ?2, ?3, ?4, ?5, ?6)");
    if (!insert.bind(1, asset.id).bind(2, asset.fileName).bind(3, ext).bind(4, asset.originalName)
             .bind(5, asset.createdAt).bind(6, std::int64_t(asset.size)).run()) {
        fnd::files::remove(asset.path);
        return fail(kErrorWriteFailed, sqlite3_errmsg(impl_->db));
    }
    asset.url = "assets-library://asset/asset." + ext + "?id=" + asset.id + "&ext=" + ext;
    return asset;
}

std::optional<Asset> Library::writeImageData(const std::vector<std::uint8_t>& bytes, const std::string& extension,
                                             fnd::OptionalError* error) {
    if (error) error->reset();
    if (bytes.empty()) {
        if (error) *error = libraryError(kErrorWriteInvalidData, "no image data");
        return std::nullopt;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (!hasRoomFor(bytes.size())) return std::nullopt;  // full: neither asset nor error
    const std::string ext = upper(extension.empty() ? "JPG" : extension);
    Asset asset;
    asset.id = newUUID();
    asset.type = AssetType::Photo;
    asset.fileName = asset.id + "." + ext;
    asset.path = fnd::files::join(root_, asset.fileName);
    asset.createdAt = fnd::Clock::current().wallNow();
    if (!impl_->db || !fnd::files::writeAtomically(asset.path, fnd::ByteView(bytes.data(), bytes.size()))) {
        if (error) *error = libraryError(kErrorWriteFailed, "cannot write the image");
        return std::nullopt;
    }
    asset.size = bytes.size();
    Statement insert(impl_->db,
                     "INSERT INTO assets (id, type, file_name, ext, original_name, created_at, size) "
                     "VALUES (?1, 1, ?2, ?3, '', ?4, ?5)");
    if (!insert.bind(1, asset.id).bind(2, asset.fileName).bind(3, ext).bind(4, asset.createdAt)
             .bind(5, std::int64_t(asset.size)).run()) {
        fnd::files::remove(asset.path);
        if (error) *error = libraryError(kErrorWriteFailed, sqlite3_errmsg(impl_->db));
        return std::nullopt;
    }
    asset.url = "assets-library://asset/asset." + ext + "?id=" + asset.id + "&ext=" + ext;
    lock.unlock();
    postChange({asset.url}, {});
    return asset;
}

void Library::writeVideoAtPath(const std::string& path, WriteCompletion completion) {
    fnd::OptionalError error;
    auto asset = writeVideoAtPath(path, &error);
    const std::string url = asset ? asset->url : std::string();
    dispatch::asyncMain([completion, url, error] {
        if (completion) completion(url, error);
    });
}

std::optional<Album> Library::albumNamed(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!impl_->db) return std::nullopt;
    Statement s(impl_->db,
                "SELECT a.id, a.name, (SELECT COUNT(*) FROM album_assets x WHERE x.album_id = a.id) "
                "FROM albums a WHERE a.name = ?1");
    s.bind(1, name);
    if (!s.step()) return std::nullopt;
    Album album{s.text(0), s.text(1), "assets-library://group/?id=" + s.text(0), int(s.integer(2))};
    return album;
}

std::optional<Album> Library::createAlbum(const std::string& name, fnd::OptionalError* error) {
    if (error) error->reset();
    if (name.empty()) {
        if (error) *error = libraryError(kErrorWriteInvalidData, "an album needs a name");
        return std::nullopt;
    }
    if (auto existing = albumNamed(name)) return existing;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!impl_->db) return std::nullopt;
        Statement insert(impl_->db, "INSERT INTO albums (id, name, created_at) VALUES (?1, ?2, ?3)");
        if (!insert.bind(1, newUUID()).bind(2, name).bind(3, fnd::Clock::current().wallNow()).run()) {
            if (error) *error = libraryError(kErrorWriteFailed, sqlite3_errmsg(impl_->db));
            return std::nullopt;
        }
    }
    auto album = albumNamed(name);
    if (album) postChange({}, {album->url});
    return album;
}

bool Library::addAsset(const std::string& assetId, const std::string& albumId, fnd::OptionalError* error) {
    if (error) error->reset();
    std::string assetURL;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!impl_->db) return false;
        Statement album(impl_->db, "SELECT 1 FROM albums WHERE id = ?1");
        Statement asset(impl_->db, "SELECT ext FROM assets WHERE id = ?1");
        bool ok = album.bind(1, albumId).step() && asset.bind(1, assetId).step();
        if (ok) {
            const std::string ext = asset.text(0);
            assetURL = "assets-library://asset/asset." + ext + "?id=" + assetId + "&ext=" + ext;
            Statement insert(impl_->db,
                             "INSERT OR IGNORE INTO album_assets (album_id, asset_id, position) SELECT ?1, ?2, "
                             "COALESCE(MAX(position), 0) + 1 FROM album_assets WHERE album_id = ?1");
            ok = insert.bind(1, albumId).bind(2, assetId).run();
        }
        if (!ok) {
            if (error) *error = libraryError(kErrorWriteFailed, "the album refused the asset");
            return false;
        }
    }
    postChange({assetURL}, {"assets-library://group/?id=" + albumId});
    return true;
}

std::vector<Album> Library::albums() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Album> out;
    if (!impl_->db) return out;
    Statement s(impl_->db,
                "SELECT a.id, a.name, (SELECT COUNT(*) FROM album_assets x WHERE x.album_id = a.id) FROM albums a "
                "ORDER BY a.created_at");
    while (s.step()) out.push_back({s.text(0), s.text(1), "assets-library://group/?id=" + s.text(0), int(s.integer(2))});
    return out;
}

std::vector<Asset> Library::assetsInAlbum(const std::string& albumId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Asset> out;
    if (!impl_->db) return out;
    Statement s(impl_->db,
                "SELECT s.id, s.type, s.file_name, s.ext, s.original_name, s.created_at, s.size FROM assets s "
                "JOIN album_assets x ON x.asset_id = s.id WHERE x.album_id = ?1 ORDER BY x.position");
    s.bind(1, albumId);
    while (s.step()) out.push_back(impl_->assetFromRow(s, root_));
    return out;
}

std::vector<Asset> Library::allAssets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Asset> out;
    if (!impl_->db) return out;
    Statement s(impl_->db,
                "SELECT id, type, file_name, ext, original_name, created_at, size FROM assets ORDER BY created_at");
    while (s.step()) out.push_back(impl_->assetFromRow(s, root_));
    return out;
}

std::optional<Asset> Library::assetForURL(const std::string& url) const {
    const auto at = url.find("?id=");
    if (url.rfind("assets-library://asset/", 0) != 0 || at == std::string::npos) return std::nullopt;
    std::string id = url.substr(at + 4);
    id = id.substr(0, id.find('&'));
    std::lock_guard<std::mutex> lock(mutex_);
    if (!impl_->db) return std::nullopt;
    Statement s(impl_->db, "SELECT id, type, file_name, ext, original_name, created_at, size FROM assets WHERE id = ?1");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return impl_->assetFromRow(s, root_);
}

void Library::assetForURL(const std::string& url, AssetCompletion completion) const {
    if (!completion) return;
    // The destructor waits for the queue, so the work may hold `this`.
    queue_->async([this, url, completion = std::move(completion)] {
        if (authorizationStatus() != Authorized) {
            completion(std::nullopt, libraryError(kErrorAccessUserDenied, "access to the library is denied"));
            return;
        }
        bool available;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            available = impl_->db != nullptr;
        }
        if (!available) {
            completion(std::nullopt, libraryError(kErrorDataUnavailable, "the library index is not available"));
            return;
        }
        completion(assetForURL(url), std::nullopt);
    });
}

bool Library::removeAsset(const std::string& assetId) {
    std::string assetURL;
    std::vector<std::string> groups;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!impl_->db) return false;
        Statement find(impl_->db, "SELECT file_name, ext FROM assets WHERE id = ?1");
        find.bind(1, assetId);
        if (!find.step()) return false;
        const std::string file = find.text(0), ext = find.text(1);
        assetURL = "assets-library://asset/asset." + ext + "?id=" + assetId + "&ext=" + ext;
        Statement in(impl_->db, "SELECT album_id FROM album_assets WHERE asset_id = ?1");
        in.bind(1, assetId);
        while (in.step()) groups.push_back("assets-library://group/?id=" + in.text(0));
        Statement(impl_->db, "DELETE FROM album_assets WHERE asset_id = ?1").bind(1, assetId).run();
        Statement(impl_->db, "DELETE FROM assets WHERE id = ?1").bind(1, assetId).run();
        fnd::files::remove(fnd::files::join(root_, file));
    }
    postChange({assetURL}, std::move(groups));
    return true;
}

}  // namespace photos
