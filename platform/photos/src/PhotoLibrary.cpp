/*
 * Keeps photos and videos as files in one folder with an SQLite index beside them, and answers
 * queries about assets and albums from that index. A write puts the file in place first and adds
 * its row afterwards, so no row is made for a file that failed to arrive. One mutex guards the
 * index and the settings. It is not recursive: a method holding it must not call another that
 * takes it, and change notifications go out after it is released. Lookups with a completion run on
 * the library's own queue, while group enumeration reports on the main queue.
 */
#include "photos/PhotoLibrary.h"

#include "av/ImageGenerator.h"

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
#include "photos/Exif.h"
#include "ui/Image.h"

namespace photos {

namespace {

// EXIF orientation 1-8 as the asset's 0-7.
int assetOrientation(int exif) {
    // Index 0 is filler so that the EXIF value can be used directly: 6 becomes 3, 3 becomes 1.
    // cachedThumbnail casts the result to ui::ImageOrientation, so the table has to keep to that
    // enum's order. A value out of range counts as 0, upright.
    static const int kByExif[9] = {0, 0, 4, 1, 5, 6, 3, 7, 2};
    return exif >= 1 && exif <= 8 ? kByExif[exif] : 0;
}

// A QuickTime/MP4 movie's duration from its movie header (moov/mvhd);
// 0 when the file does not say. Every box size is checked against the file.
double movieDuration(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    auto readAt = [f](std::uint64_t at, std::uint8_t* out, std::size_t n) {
        return fseeko(f, off_t(at), SEEK_SET) == 0 && std::fread(out, 1, n, f) == n;
    };
    auto be = [](const std::uint8_t* p, int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | p[i];
        return v;
    };
    double seconds = 0;
    std::uint64_t at = 0, limit = fnd::files::size(path).value_or(0);
    for (int boxes = 0; boxes < 4096 && at + 8 <= limit; ++boxes) {
        std::uint8_t h[16];
        if (!readAt(at, h, 8)) break;
        std::uint64_t size = be(h, 4), header = 8;
        // A size of 1 means that the real one follows as 64 bits, which makes the header 16 bytes
        // long. A size of 0 means that the box runs to the end of the range being walked.
        if (size == 1) {
            if (at + 16 > limit || !readAt(at + 8, h + 8, 8)) break;
            size = be(h + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = limit - at;
        }
        // A box smaller than its header could keep the walk from moving on, and one past the limit
        // would lead out of the file.
        if (size < header || size > limit - at) break;
        const std::string type(reinterpret_cast<const char*>(h + 4), 4);
        if (type == "moov") {  // into the movie box, once
            // From here on the limit is the end of moov and the walk steps through its children,
            // where mvhd sits. A moov of 500 bytes at 1000 gives the range 1008 to 1500.
            limit = at + size;
            at += header;
            continue;
        }
        if (type == "mvhd") {
            std::uint8_t b[32];
            if (size >= header + 32 && readAt(at + header, b, 32)) {
                // Version 1 has 64-bit dates and a 64-bit duration, which moves the later fields.
                // A scale of 600 units a second and a duration of 1500 make 2.5 seconds.
                const bool v1 = b[0] == 1;
                const std::uint64_t scale = v1 ? be(b + 20, 4) : be(b + 12, 4);
                const std::uint64_t duration = v1 ? be(b + 24, 8) : be(b + 16, 4);
                if (scale > 0) seconds = double(duration) / double(scale);
            }
            break;
        }
        at += size;
    }
    std::fclose(f);
    return seconds;
}

std::string newUUID() {
    // The generator is shared by all callers and changes with each draw, so the lock must be taken
    // before it is used.
    static std::mutex m;
    static std::mt19937_64 rng{std::random_device{}()};
    std::lock_guard<std::mutex> lock(m);
    const std::uint64_t a = rng(), b = rng();
    char text[37];
    // Sets the version digit to 4 and the top two variant bits to 10, as a random UUID requires:
    // low bits 0xABC print as 4ABC. The text is 36 characters and the buffer has one more for the
    // final NUL.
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

// Runs at each opening and leaves existing tables alone. The type is 1 for a photo and 2 for a
// video. A name belongs to one album at most, and the paired key lets an asset be in an album only
// once, which addAsset relies on.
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
    Statement() = default;
    // A failed prepare leaves stmt null, and step() and run() then return false, so a caller sees
    // it as no row or a failed write.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    // The destructor finalizes the handle, so a copy would finalize it twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
    Statement& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the string need not outlive the
        // call.
        sqlite3_bind_text(stmt, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, double v) {
        sqlite3_bind_double(stmt, i, v);
        return *this;
    }
    // Sizes are cast to this type by the callers, since an unsigned 64-bit value would match the
    // double overload just as well.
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
        // A NULL column becomes an empty string. The pointer belongs to SQLite and does not
        // outlast the next step, so the text is copied out here.
        return t ? reinterpret_cast<const char*>(t) : "";
    }
    double real(int c) const { return sqlite3_column_double(stmt, c); }
    std::int64_t integer(int c) const { return sqlite3_column_int64(stmt, c); }
};

}  // namespace

// Once the library is built, its mutex guards what is in here. A null db means that the index
// could not be opened; the object still exists and its queries come back empty.
struct Library::Impl {
    sqlite3* db = nullptr;
    // The lookup by id, prepared once: the editor and the thumbnail machine
    // ask it for every section and mission.
    sqlite3_stmt* assetById = nullptr;
    AuthorizationStatus status = Authorized;
    std::optional<std::uint64_t> capacity;

    // The column numbers tie this to the three queries that select whole assets: id, type,
    // file_name, ext, original_name, created_at, size, duration, orientation must stay in that
    // order in all of them.
    Asset assetFromRow(const Statement& s, const std::string& root) const {
        Asset a;
        a.id = s.text(0);
        a.type = s.integer(1) == 1 ? AssetType::Photo : AssetType::Video;
        a.fileName = s.text(2);
        const std::string ext = s.text(3);
        a.originalName = s.text(4);
        a.createdAt = s.real(5);
        a.size = std::uint64_t(s.integer(6));
        a.duration = s.real(7);
        a.orientation = int(s.integer(8));
        // The index keeps only the file name; joining it with the current root lets the library's
        // folder move without its rows going stale.
        a.path = fnd::files::join(root, a.fileName);
        // assetForURL takes the id from between ?id= and the next &, so this form and that parser
        // change together.
        a.url = "assets-library://asset/asset." + ext + "?id=" + a.id + "&ext=" + ext;
        return a;
    }
};

std::shared_ptr<Library> Library::shared() { return fnd::singleton<Library>(); }

Library::Library() : impl_(std::make_unique<Impl>()), queue_(dispatch::createSerialQueue("photos.Library_dispatch_queue")) {
    root_ = fnd::files::join(fnd::container::applicationSupportPath(), "PhotoLibrary");
    fnd::files::createDirectories(root_);
    const std::string dbPath = fnd::files::join(root_, "Library.sqlite");
    // sqlite3_open can hand back a handle even when it fails, and that has to be closed as well.
    // The null left behind is what the other methods test for.
    if (sqlite3_open(dbPath.c_str(), &impl_->db) != SQLITE_OK) {
        sqlite3_close(impl_->db);
        impl_->db = nullptr;
        return;
    }
    sqlite3_busy_timeout(impl_->db, 2000);
    sqlite3_exec(impl_->db, kSchema, nullptr, nullptr, nullptr);
    // Columns added later; an index that has them already refuses, harmlessly.
    sqlite3_exec(impl_->db, "ALTER TABLE assets ADD COLUMN duration REAL NOT NULL DEFAULT 0", nullptr, nullptr,
                 nullptr);
    sqlite3_exec(impl_->db, "ALTER TABLE assets ADD COLUMN orientation INTEGER NOT NULL DEFAULT 0", nullptr, nullptr,
                 nullptr);
}

Library::~Library() {
    // Lookups under way hold this object: let them end first.
    if (queue_ && !queue_->isCurrent()) queue_->drain();
    // The statement goes before the connection: sqlite3_close refuses to close while a prepared
    // statement is alive.
    sqlite3_finalize(impl_->assetById);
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

// Takes no lock; the writers call it with the mutex held. The total is the sum of sizes in the
// index, so thumbnails do not count. With a capacity of 1000 and 900 used, 100 bytes fit and 101
// do not.
bool Library::hasRoomFor(std::uint64_t bytes) const {
    // Without an index the answer is yes, so that writeImageData goes on to report the missing
    // index as an error and not as a full library.
    if (!impl_->capacity || !impl_->db) return true;
    Statement s(impl_->db, "SELECT COALESCE(SUM(size), 0) FROM assets");
    const std::uint64_t used = s.step() ? std::uint64_t(s.integer(0)) : 0;
    return used + bytes <= *impl_->capacity;
}

// Must be called with the mutex free: an observer that asks the library something during the post
// would otherwise wait for a lock its own thread holds.
void Library::postChange(std::vector<std::string> assets, std::vector<std::string> groups) const {
    fnd::Array a, g;
    for (auto& url : assets) a.emplace_back(std::move(url));
    for (auto& url : groups) g.emplace_back(std::move(url));
    fnd::Dictionary info;
    info.set(kChangedAssetsKey, fnd::Value(std::move(a)));
    info.set(kChangedGroupsKey, fnd::Value(std::move(g)));
    fnd::NotificationCenter::defaultCenter().post(kLibraryChangedNotification, {}, std::move(info), this);
}

// Judges by extension, in either case, and by a size above zero; the content is not opened. A
// clip.MOV with data passes, an empty clip.mov does not.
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
    // writeVideoLocked has let go of the mutex by the time it returns, so the change can be
    // posted. Albums are untouched, hence the empty second list.
    auto asset = writeVideoLocked(path, error);
    if (asset) postChange({asset->url}, {});
    return asset;
}

// Takes the mutex itself and must be called without it. The checks before the lock include
// authorizationStatus(), which needs the same mutex.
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
    // Copies and does not move, so the caller's file stays. The row is added only after the copy
    // is complete.
    std::filesystem::copy_file(path, asset.path, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return fail(ec == std::errc::no_space_on_device ? kErrorWriteDiskSpace : kErrorWriteFailed, ec.message());
    asset.size = fnd::files::size(asset.path).value_or(0);
    asset.duration = movieDuration(asset.path);
    Statement insert(impl_->db,
                     "INSERT INTO assets (id, type, file_name, ext, original_name, created_at, size, duration) "
                     "VALUES (?1, 2, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!insert.bind(1, asset.id).bind(2, asset.fileName).bind(3, ext).bind(4, asset.originalName)
             .bind(5, asset.createdAt).bind(6, std::int64_t(asset.size)).bind(7, asset.duration).run()) {
        // Without a row no query would lead to the copy any more, so it is removed again.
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
    // A unique_lock, because it has to be released by hand before postChange at the end.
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
    // Pictures saved from bytes get the phone's kind of name.
    {
        // With two assets in the index the next picture is IMG_0003; videos count too. The id, not
        // this name, tells the stored files apart.
        Statement count(impl_->db, "select count(*) from assets");
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04lld.", static_cast<long long>(count.step() ? count.integer(0) + 1 : 1));
        asset.originalName = name + ext;
    }
    // Data that is not a JPEG leaves the orientation as the new Asset has it. An EXIF value of 6
    // is stored as 3.
    if (auto info = readJpegInfo(fnd::ByteView(bytes.data(), bytes.size())))
        asset.orientation = assetOrientation(info->exifOrientation);
    Statement insert(impl_->db,
                     "INSERT INTO assets (id, type, file_name, ext, original_name, created_at, size, orientation) "
                     "VALUES (?1, 1, ?2, ?3, ?7, ?4, ?5, ?6)");
    if (!insert.bind(1, asset.id).bind(2, asset.fileName).bind(3, ext).bind(4, asset.createdAt)
             .bind(5, std::int64_t(asset.size)).bind(6, std::int64_t(asset.orientation)).bind(7, asset.originalName)
             .run()) {
        fnd::files::remove(asset.path);
        if (error) *error = libraryError(kErrorWriteFailed, sqlite3_errmsg(impl_->db));
        return std::nullopt;
    }
    asset.url = "assets-library://asset/asset." + ext + "?id=" + asset.id + "&ext=" + ext;
    lock.unlock();
    postChange({asset.url}, {});
    return asset;
}

// The copy is made before this returns; only the completion is put off to the main queue. When the
// library is full it receives an empty URL and no error, so it has to look at both.
void Library::writeVideoAtPath(const std::string& path, WriteCompletion completion) {
    fnd::OptionalError error;
    auto asset = writeVideoAtPath(path, &error);
    const std::string url = asset ? asset->url : std::string();
    dispatch::asyncMain([completion, url, error] {
        if (completion) completion(url, error);
    });
}

void Library::writeImageToSavedPhotosAlbum(const std::shared_ptr<ui::Image>& image, double quality,
                                           WriteCompletion completion) {
    fnd::OptionalError error;
    std::optional<Asset> asset;
    if (!image) {
        error = libraryError(kErrorWriteInvalidData, "no image");
    } else if (authorizationStatus() != Authorized) {
        error = libraryError(kErrorAccessUserDenied, "access to the library is denied");
    } else {
        asset = writeImageData(image->jpegData(quality), "JPG", &error);
        // writeImageData reports a full library with neither asset nor error; here that becomes an
        // error, so the completion can tell.
        if (!asset && !error) error = libraryError(kErrorWriteDiskSpace, "the library is full");
    }
    const std::string url = asset ? asset->url : std::string();
    dispatch::asyncMain([completion = std::move(completion), url, error] {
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
    // An existing album is returned as it is, and no change is posted. The check takes and
    // releases the mutex itself, so it stands outside the locked block.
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
        // Both sides must exist: the tables declare no foreign keys, so SQLite would not object by
        // itself.
        bool ok = album.bind(1, albumId).step() && asset.bind(1, assetId).step();
        if (ok) {
            const std::string ext = asset.text(0);
            assetURL = "assets-library://asset/asset." + ext + "?id=" + assetId + "&ext=" + ext;
            // Places the asset last: positions 1, 2 and 5 give 6, and an empty album gives 1
            // through COALESCE. An asset already in the album is ignored, keeps its place and
            // still counts as success.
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
    // The join leaves out membership rows whose asset is no longer there; position keeps the order
    // of adding.
    Statement s(impl_->db,
                "SELECT s.id, s.type, s.file_name, s.ext, s.original_name, s.created_at, s.size, s.duration, "
                "s.orientation FROM assets s "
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
                "SELECT id, type, file_name, ext, original_name, created_at, size, duration, orientation FROM assets "
                "ORDER BY created_at");
    while (s.step()) out.push_back(impl_->assetFromRow(s, root_));
    return out;
}

std::optional<Asset> Library::assetForURL(const std::string& url) const {
    const auto at = url.find("?id=");
    // rfind with position 0 tests the prefix only. From a URL ending in ?id=AB-1&ext=JPG the code
    // below first takes AB-1&ext=JPG and then cuts it to AB-1.
    if (url.rfind("assets-library://asset/", 0) != 0 || at == std::string::npos) return std::nullopt;
    std::string id = url.substr(at + 4);
    id = id.substr(0, id.find('&'));
    std::lock_guard<std::mutex> lock(mutex_);
    if (!impl_->db) return std::nullopt;
    // Prepared at the first lookup and kept until the destructor. A failed attempt leaves it null,
    // so the next lookup tries again.
    if (!impl_->assetById)
        sqlite3_prepare_v2(impl_->db,
                           "SELECT id, type, file_name, ext, original_name, created_at, size, duration, orientation "
                           "FROM assets WHERE id = ?1",
                           -1, &impl_->assetById, nullptr);
    if (!impl_->assetById) return std::nullopt;
    // Borrowed for this lookup and handed back reset, so the next one binds afresh.
    Statement s;
    s.stmt = impl_->assetById;
    s.bind(1, id);
    std::optional<Asset> found;
    if (s.step()) found = impl_->assetFromRow(s, root_);
    sqlite3_reset(s.stmt);
    sqlite3_clear_bindings(s.stmt);
    // Keeps the Statement's destructor from finalizing the handle that impl_ still owns.
    s.stmt = nullptr;
    return found;
}

// Tells a refusal from a miss: no access or no index sets the error, while an unknown id returns
// nothing and leaves the error empty.
std::optional<Asset> Library::assetForURL(const std::string& url, fnd::OptionalError* error) const {
    if (error) *error = std::nullopt;
    if (authorizationStatus() != Authorized) {
        if (error) *error = libraryError(kErrorAccessUserDenied, "access to the library is denied");
        return std::nullopt;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!impl_->db) {
            if (error) *error = libraryError(kErrorDataUnavailable, "the library index is not available");
            return std::nullopt;
        }
    }
    return assetForURL(url);
}

// The completion runs on the library's queue and not on the main one, so it must not assume the
// main thread.
void Library::assetForURL(const std::string& url, AssetCompletion completion) const {
    if (!completion) return;
    // The destructor waits for the queue, so the work may hold `this`; but when
    // the last owner lets go on this very queue it cannot wait: the work keeps
    // the library alive itself.
    queue_->async([this, keep = weak_from_this().lock(), url, completion = std::move(completion)] {
        fnd::OptionalError error;
        auto asset = assetForURL(url, &error);
        completion(asset, error);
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
        // Collected before the membership rows go, as the notice afterwards has to name the albums
        // that changed.
        Statement in(impl_->db, "SELECT album_id FROM album_assets WHERE asset_id = ?1");
        in.bind(1, assetId);
        while (in.step()) groups.push_back("assets-library://group/?id=" + in.text(0));
        Statement(impl_->db, "DELETE FROM album_assets WHERE asset_id = ?1").bind(1, assetId).run();
        Statement(impl_->db, "DELETE FROM assets WHERE id = ?1").bind(1, assetId).run();
        fnd::files::remove(fnd::files::join(root_, file));
        // The two suffixes must match the names cachedThumbnail builds.
        for (const char* kind : {".square.png", ".aspect.png"})
            fnd::files::remove(fnd::files::join(fnd::files::join(root_, "Thumbnails"), assetId + kind));
    }
    postChange({assetURL}, std::move(groups));
    return true;
}


const char* Asset::typeString() const { return type == AssetType::Photo ? kAssetTypePhoto : kAssetTypeVideo; }

namespace {

bool passes(const Asset& a, AssetFilter filter) {
    // For a filter other than All, both comparisons must agree: Photos with a video is true
    // against false and fails, and a filter that is neither All nor Photos gives false against
    // false and passes.
    return filter == AssetFilter::All || (filter == AssetFilter::Photos) == (a.type == AssetType::Photo);
}

int countPassing(const std::vector<Asset>& assets, AssetFilter filter) {
    return int(std::count_if(assets.begin(), assets.end(), [&](const Asset& a) { return passes(a, filter); }));
}

// A box-filtered copy of `image` of w x h pixels taken from the source rect.
std::shared_ptr<ui::Image> scaled(const ui::Image& image, int sx, int sy, int sw, int sh, int w, int h) {
    const auto src = image.rgbaBytes();
    const int iw = image.pixelWidth();
    std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h) * 4);
    // The product is made in 64 bits so that large pictures do not overflow. Ten source pixels
    // over four targets get the edges 0, 2, 5, 7 and 10, so the boxes meet without gap or overlap.
    auto edge = [](int origin, int length, int i, int n) { return origin + int(std::int64_t(i) * length / n); };
    for (int y = 0; y < h; ++y) {
        // At least one source row each, even when the target is larger; with the same rule for
        // columns, n stays above zero for the division.
        const int y0 = edge(sy, sh, y, h), y1 = std::max(y0 + 1, edge(sy, sh, y + 1, h));
        for (int x = 0; x < w; ++x) {
            const int x0 = edge(sx, sw, x, w), x1 = std::max(x0 + 1, edge(sx, sw, x + 1, w));
            std::uint64_t sum[4] = {0, 0, 0, 0}, n = 0;
            for (int yy = y0; yy < y1; ++yy) {
                for (int xx = x0; xx < x1; ++xx, ++n) {
                    const std::uint8_t* p = src.data() + (std::size_t(yy) * std::size_t(iw) + std::size_t(xx)) * 4;
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                }
            }
            std::uint8_t* q = out.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
            for (int c = 0; c < 4; ++c) q[c] = std::uint8_t(sum[c] / n);
        }
    }
    return ui::Image::fromRGBA(out.data(), w, h);
}

// Fits the picture into side x side pixels, never enlarging it.
std::shared_ptr<ui::Image> fitted(const std::shared_ptr<ui::Image>& image, int side) {
    if (!image || image->isEmpty()) return nullptr;
    const int iw = image->pixelWidth(), ih = image->pixelHeight();
    if (iw <= side && ih <= side) return image;
    // 400 x 300 into 100 gives 100 x 75. A strip of 1000 x 2 would round to a height of 0, which
    // the lower bound of 1 prevents.
    const double f = double(side) / std::max(iw, ih);
    return scaled(*image, 0, 0, iw, ih, std::max(1, int(iw * f + 0.5)), std::max(1, int(ih * f + 0.5)));
}

}  // namespace

std::vector<Group> Library::groups(unsigned types, AssetFilter filter) const {
    std::vector<Group> out;
    // The camera roll is not a row in albums; it stands for the whole library.
    if (types & kGroupSavedPhotos) {
        Group g{kGroupSavedPhotos, "Camera Roll", kSavedPhotosGroupId,
                std::string("assets-library://group/?id=") + kSavedPhotosGroupId, 0, filter};
        g.count = countPassing(allAssets(), filter);
        out.push_back(std::move(g));
    }
    if (types & kGroupAlbum) {
        for (const auto& album : albums()) {
            Group g{kGroupAlbum, album.name, album.id, album.url, 0, filter};
            g.count = countPassing(assetsInAlbum(album.id), filter);
            out.push_back(std::move(g));
        }
    }
    return out;
}

void Library::enumerateGroups(unsigned types, GroupBlock block, FailureBlock failure) const {
    fnd::OptionalError error;
    if (authorizationStatus() != Authorized)
        error = libraryError(kErrorAccessUserDenied, "access to the library is denied");
    bool available;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        available = impl_->db != nullptr;
    }
    if (!error && !available) error = libraryError(kErrorDataUnavailable, "the library index is not available");
    if (error) {
        dispatch::asyncMain([failure, e = *error] {
            if (failure) failure(e);
        });
        return;
    }
    // The groups are gathered now, on the caller's thread; changes made before the main queue gets
    // to the block are not seen.
    auto found = groups(types);
    dispatch::asyncMain([block = std::move(block), found = std::move(found)] {
        if (!block) return;
        bool stop = false;
        for (const auto& g : found) {
            block(&g, &stop);
            if (stop) return;
        }
        // A null group marks the end, and is not sent when the block has asked to stop.
        block(nullptr, &stop);
    });
}

void Library::enumerateAssets(const Group& group, unsigned options, const AssetBlock& block) const {
    if (!block) return;
    std::vector<Asset> assets =
        group.persistentId == kSavedPhotosGroupId ? allAssets() : assetsInAlbum(group.persistentId);
    assets.erase(std::remove_if(assets.begin(), assets.end(), [&](const Asset& a) { return !passes(a, group.filter); }),
                 assets.end());
    bool stop = false;
    const std::size_t n = assets.size();
    for (std::size_t i = 0; i < n && !stop; ++i) {
        // The reported index is the place in the forward order even in reverse: three assets come
        // as 2, 1, 0. The pointer passed with it is good only during the call, as the list is
        // local.
        const std::size_t at = (options & kEnumerationReverse) ? n - 1 - i : i;
        block(&assets[at], at, &stop);
    }
    // A block that stops on the last asset gets no end mark.
    if (!stop) block(nullptr, std::size_t(-1), &stop);
}

std::optional<Representation> Library::defaultRepresentation(const Asset& asset) const {
    if (!fnd::files::exists(asset.path)) return std::nullopt;
    Representation r;
    r.url = asset.url;
    // The name the picture was saved under; the stored file's own name otherwise.
    r.fileName = asset.originalName.empty() ? asset.fileName : asset.originalName;
    r.size = fnd::files::size(asset.path).value_or(0);
    if (asset.type == AssetType::Photo) {
        // The segments before the picture data are enough; a bounded read.
        const auto head = readBytes(asset, 0, 256 * 1024);
        // Gives nothing for data that is not a JPEG, and the width may stay 0 when the frame lies
        // past these 256 KB; then the whole picture is decoded below.
        if (auto info = readJpegInfo(fnd::ByteView(head.data(), head.size()))) {
            r.metadata = std::move(info->metadata);
            r.width = info->width;
            r.height = info->height;
        }
        if (r.width == 0) {
            if (auto image = fullResolutionImage(asset)) {
                r.width = image->pixelWidth();
                r.height = image->pixelHeight();
            }
        }
    }
    return r;
}

std::vector<std::uint8_t> Library::readBytes(const Asset& asset, std::uint64_t offset, std::size_t length) const {
    std::vector<std::uint8_t> out;
    std::FILE* f = std::fopen(asset.path.c_str(), "rb");
    if (!f) return out;
    if (fseeko(f, off_t(offset), SEEK_SET) == 0) {
        out.resize(length);
        // Trims to what was read, so a read near the end is shorter and one past it is empty.
        out.resize(std::fread(out.data(), 1, length, f));
    }
    std::fclose(f);
    return out;
}

std::shared_ptr<ui::Image> Library::fullResolutionImage(const Asset& asset) const {
    // A video's picture is its first frame.
    if (asset.type == AssetType::Video) return av::copyImageAtTime(asset.path);
    auto bytes = fnd::files::readRegularFile(asset.path, std::size_t(256) << 20);
    if (!bytes || bytes->empty()) return nullptr;
    auto image = ui::Image::fromData(*bytes);
    return image && !image->isEmpty() ? image : nullptr;
}

std::shared_ptr<ui::Image> Library::fullScreenImage(const Asset& asset) const {
    return fitted(fullResolutionImage(asset), kFullScreenSide);
}

std::shared_ptr<ui::Image> Library::aspectRatioThumbnail(const Asset& asset) const {
    return cachedThumbnail(asset, false);
}

std::shared_ptr<ui::Image> Library::thumbnail(const Asset& asset) const { return cachedThumbnail(asset, true); }

// Serves both shapes from one file per asset and shape, made at the first request. Nothing here
// rewrites an asset's file, so a kept thumbnail stays valid until removeAsset deletes it.
std::shared_ptr<ui::Image> Library::cachedThumbnail(const Asset& asset, bool square) const {
    const std::string folder = fnd::files::join(root_, "Thumbnails");
    const std::string path = fnd::files::join(folder, asset.id + (square ? ".square.png" : ".aspect.png"));
    if (fnd::files::exists(path)) {
        if (auto kept = ui::Image::fromFile(path, 1); kept && !kept->isEmpty()) return kept;
    }
    auto image = asset.type == AssetType::Video ? av::copyImageAtTime(asset.path, 0, 2 * kAspectThumbnailSide)
                                                : fullResolutionImage(asset);
    if (!image) return nullptr;
    // Thumbnails show the picture as it is looked at.
    if (asset.orientation > 0 && asset.orientation <= 7)
        image = image->withOrientation(static_cast<ui::ImageOrientation>(asset.orientation));
    std::shared_ptr<ui::Image> made;
    if (square) {
        // Cuts the middle square: 400 x 300 has a side of 300 and starts at x = 50, y = 0. The
        // minimum keeps small pictures from being enlarged.
        const int iw = image->pixelWidth(), ih = image->pixelHeight(), side = std::min(iw, ih);
        made = scaled(*image, (iw - side) / 2, (ih - side) / 2, side, side, std::min(side, kSquareThumbnailSide),
                      std::min(side, kSquareThumbnailSide));
    } else {
        made = fitted(image, kAspectThumbnailSide);
    }
    if (!made) return nullptr;
    fnd::files::createDirectories(folder);
    const auto png = made->pngData();
    // The picture is returned whether or not it could be kept; without the file the next call
    // makes it again.
    fnd::files::writeAtomically(path, fnd::ByteView(png.data(), png.size()));
    return made;
}

}  // namespace photos
