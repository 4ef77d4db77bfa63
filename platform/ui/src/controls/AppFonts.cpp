/*
 * Registers the fonts named in the bundle's fonts.json and hands them out by name. The outcome is
 * remembered per resource folder, so repeated calls return the stored list of failures without
 * reading files again.
 */
#include "ui/AppFonts.h"

#include <fstream>
#include <sstream>

#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/PropertyList.h"

namespace ui {

namespace {

struct Registry {
    bool done = false;
    std::string resourceDir;  // the bundle folder the fonts came from
    std::vector<std::string> failed;
};

Registry& registry() {
    static Registry r;
    return r;
}

// An unreadable file gives the same empty text as an empty one.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::vector<std::string> registerApplicationFonts() {
    Registry& r = registry();
    const std::string& resources = fnd::bundle::resourcePath();
    // A test that moves the bundle gets its fonts registered again.
    if (r.done && r.resourceDir == resources) return r.failed;
    // Set before the work, so a failed attempt is not retried while the resource path stays the
    // same.
    r.done = true;
    r.resourceDir = resources;
    r.failed.clear();
    std::string dir = resources + "/fonts";
    auto manifest = fnd::json::parse(readText(dir + "/fonts.json"));
    if (!manifest || !manifest->isDictionary()) {
        fnd::consoleWrite("fonts: no readable fonts.json in " + dir);
        r.failed.push_back("fonts.json");
        return r.failed;
    }
    for (const auto& [name, file] : manifest->dictionary()) {
        // A name already registered keeps its font and does not count as a failure.
        if (Font::isRegistered(name)) continue;
        std::string path = dir + "/" + file.toString();
        if (!Font::registerFontFile(path, name)) {
            fnd::consoleWrite("fonts: cannot register " + name + " from " + path);
            r.failed.push_back(name);
        }
    }
    return r.failed;
}

// Registers on demand, and an unknown name yields the system font at the same size.
Font applicationFont(const std::string& name, double pointSize) {
    registerApplicationFonts();
    Font f = Font::named(name, pointSize);
    if (f.isNull()) return Font::systemFont(pointSize);
    return f;
}

}  // namespace ui
