/*
 * Locates the application's writable folders and its read-only resources. The container half
 * settles on a home folder at first use or through setHome(), creates its layout, and derives the
 * other paths from it. The bundle half finds the resource folder once, then resolves names
 * directly or through an index of file names built on demand. Each half guards its state with its
 * own non-recursive mutex, so the functions that lock must not be called with it held.
 */
#include "fnd/Container.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include <unistd.h>

namespace fs = std::filesystem;

namespace fnd::detail {
extern const char* const kSourceDir;  // build/<type>/platform/foundation/SourceDir.cpp
}

namespace fnd::container {

namespace {
std::mutex mutex;
std::string& homeStorage() {
    static std::string home;
    return home;
}
void createLayout(const std::string& home) {
    std::error_code ec;
    for (const char* sub : {"Documents", "Library/Caches", "Library/Preferences", "Library/Application Support", "tmp"})
        fs::create_directories(fs::path(home) / sub, ec);
}
// Goes through home(), so asking for any folder first creates the layout if there is none yet.
std::string sub(const char* name) { return (fs::path(home()) / name).string(); }
}  // namespace

// A variable that is set but empty counts as unset, and the next choice is tried.
std::string defaultHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return (fs::path(xdg) / "zyrpilot").string();
    if (const char* h = std::getenv("HOME"); h && *h) return (fs::path(h) / ".local/share/zyrpilot").string();
    return (fs::temp_directory_path() / "zyrpilot").string();
}

void setHome(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    std::lock_guard lock(mutex);
    // Stored absolute, so a later change of working directory does not move the container:
    // "b/../c" set from /a becomes /a/c.
    homeStorage() = (ec ? fs::path(path) : p).lexically_normal().string();
    createLayout(homeStorage());
}

const std::string& home() {
    std::lock_guard lock(mutex);
    if (homeStorage().empty()) {
        homeStorage() = defaultHome();
        createLayout(homeStorage());
    }
    return homeStorage();
}

std::string documentsPath() { return sub("Documents"); }
std::string cachesPath() { return sub("Library/Caches"); }
std::string preferencesPath() { return sub("Library/Preferences"); }
std::string applicationSupportPath() { return sub("Library/Application Support"); }
std::string tmpPath() { return sub("tmp"); }

std::string accessoryRuntimePath() {
    std::string p = sub("tmp/accessories");
    std::error_code ec;
    // Made on each call, so the folder comes back if tmp was emptied meanwhile.
    fs::create_directories(p, ec);
    return p;
}

}  // namespace fnd::container

namespace fnd::bundle {

namespace {
std::mutex mutex;
std::string& resourceStorage() {
    static std::string path;
    return path;
}
// name.type -> path, over the whole resource tree (built once per path).
std::map<std::string, std::string>& index() {
    static std::map<std::string, std::string> idx;
    return idx;
}
bool indexed = false;

std::string findResourceFolder() {
    if (const char* env = std::getenv("ZYR_RESOURCE_DIR"); env && *env) return env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Climbs from the executable's folder, stopping short of the root: a program in /usr/bin
        // tries /usr/bin, then /usr, where share/zyrpilot/resources may be. A resources folder
        // counts only beside a CMakeLists.txt, as in a source tree.
        for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
            if (fs::is_directory(dir / "resources", ec) && fs::exists(dir / "CMakeLists.txt", ec)) return (dir / "resources").string();
            if (fs::is_directory(dir / "share/zyrpilot/resources", ec)) return (dir / "share/zyrpilot/resources").string();
        }
    }
    return std::string(fnd::detail::kSourceDir) + "/resources";
}

// The caller holds the mutex. Keys are bare file names, so a file is found whatever its subfolder.
void buildIndex() {
    index().clear();
    std::error_code ec;
    fs::recursive_directory_iterator it(resourceStorage(), fs::directory_options::follow_directory_symlink, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // The first found wins; the top level is walked first by name order anyway.
        index().emplace(it->path().filename().string(), it->path().string());
    }
    indexed = true;
}
}  // namespace

const std::string& resourcePath() {
    std::lock_guard lock(mutex);
    if (resourceStorage().empty()) resourceStorage() = findResourceFolder();
    return resourceStorage();
}

void setResourcePath(const std::string& path) {
    std::lock_guard lock(mutex);
    // An empty path makes the next resourcePath() search again.
    resourceStorage() = path;
    indexed = false;
}

std::string pathForResource(const std::string& name, const std::string& type) {
    if (name.empty()) return {};
    // Called before the lock, which it takes itself; it makes sure the folder is known.
    resourcePath();
    std::lock_guard lock(mutex);
    std::string file = name;
    // Layout resources ("nib") are JSON files under layouts/.
    std::string ext = type == "nib" ? "json" : type;
    // The extension is added only when missing: "a" and "a.png" with type "png" both give "a.png".
    if (!ext.empty() && !(file.size() > ext.size() + 1 && file.compare(file.size() - ext.size() - 1, std::string::npos, "." + ext) == 0))
        file += "." + ext;
    std::error_code ec;
    fs::path direct = fs::path(resourceStorage()) / file;
    if (type != "nib" && fs::is_regular_file(direct, ec)) return direct.string();
    if (!indexed) buildIndex();
    auto it = index().find(file);
    if (it == index().end()) return {};
    // A JSON file of the same name outside layouts/ is not taken for a layout.
    if (type == "nib" && it->second.find("/layouts/") == std::string::npos) return {};
    if (!fs::exists(it->second, ec)) {
        // The file is gone since the index was built: this call finds nothing, and the next one to
        // need the index rebuilds it.
        indexed = false;
        return {};
    }
    return it->second;
}

std::string infoValue(const std::string& key) {
    static const std::map<std::string, std::string> info = {
        {"CFBundleVersion", "1.0.0"},
        {"CFBundleShortVersionString", "1.0.0"},
        {"CFBundleIdentifier", "com.zyr.pilot"},
        {"CFBundleName", "ZYR Pilot"},
        {"CFBundleDisplayName", "ZYR Pilot"},
    };
    auto it = info.find(key);
    return it == info.end() ? std::string() : it->second;
}

}  // namespace fnd::bundle
