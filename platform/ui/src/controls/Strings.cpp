/*
 * Looks up texts by key in JSON tables below the bundle's strings directory. A table is read on
 * first use and kept until the language or the resource path changes or the tables are reset. Keys
 * that are not found give the caller's fallback.
 */
#include "ui/Strings.h"

#include <fstream>
#include <map>
#include <sstream>

#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/PropertyList.h"
#include "fnd/Singleton.h"

namespace ui {

namespace {

using Table = std::map<std::string, std::string>;

struct Tables {
    std::string language = "en";
    std::string resourceDir;
    std::map<std::string, Table> loaded;  // by table name
};

Tables& tables() {
    static Tables t;
    static bool hooked = false;
    // The hook is added once; the flag lives outside Tables, so a reset does not clear it.
    if (!hooked) {
        hooked = true;
        fnd::SingletonRegistry::instance().addResetHook([] { t = Tables{}; });
    }
    return t;
}

void loadInto(Table& table, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file is no error: either layer of a table may be absent.
    if (!in) return;
    std::ostringstream s;
    s << in.rdbuf();
    auto v = fnd::json::parse(s.str());
    if (!v || !v->isDictionary()) {
        fnd::consoleWrite("strings: " + path + " is not a JSON object of texts; ignored");
        return;
    }
    for (const auto& [key, text] : v->dictionary()) {
        if (text.isString()) table[key] = text.string();
    }
}

const Table& table(const std::string& name) {
    Tables& t = tables();
    const std::string& resources = fnd::bundle::resourcePath();
    // Tables read from another resource path would be stale.
    if (t.resourceDir != resources) {
        t.loaded.clear();
        t.resourceDir = resources;
    }
    auto it = t.loaded.find(name);
    if (it != t.loaded.end()) return it->second;
    // Stored before loading, so a table without files stays cached as empty.
    Table& table = t.loaded[name];
    std::string dir = resources + "/strings/";
    loadInto(table, dir + name + ".json");
    // Loaded second so its texts replace the shared ones; keys it lacks keep the shared text.
    loadInto(table, dir + t.language + "/" + name + ".json");
    return table;
}

}  // namespace

std::string localizedStringFromTable(const std::string& key, const std::string& tableName,
                                     const std::string& fallback) {
    const Table& t = table(tableName.empty() ? "Localizable" : tableName);
    auto it = t.find(key);
    return it == t.end() ? fallback : it->second;
}

// A missing text shows up as its own key.
std::string localizedString(const std::string& key) { return localizedStringFromTable(key, "Localizable", key); }

std::string localizedString(const std::string& key, const std::string& fallback) {
    return localizedStringFromTable(key, "Localizable", fallback);
}

const std::string& preferredLanguage() { return tables().language; }

void setPreferredLanguage(const std::string& language) {
    if (language == tables().language) return;
    tables().language = language;
    tables().loaded.clear();
}

void resetStringTables() { tables().loaded.clear(); }

}  // namespace ui
