// The parameter list must define every name that the system uses: those
// written down in known_param_names.txt beside this file, and every literal
// of a parameter's form in the source tree.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "fnd/Container.h"
#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"
#include "protocol/commands/ZYRCommands.h"
#include "protocol/params/ZYRDataManager.h"

namespace {

namespace fs = std::filesystem;

// The environment variable wins over the compiled-in path, and an empty variable counts as unset.
// Without either, the current directory is used, so the tests that open files from here then
// depend on where they are started.
std::string sourceDir() {
    if (const char* dir = std::getenv("ZYR_SOURCE_DIR"); dir && *dir) return dir;
#ifdef ZYR_PARAMS_SOURCE_DIR
    return ZYR_PARAMS_SOURCE_DIR;
#else
    return ".";
#endif
}

// The quoted parameter names in a source text: "Camera_…", "MC_…", "RC_…",
// "OFDM_…" or "DM368_…" (a letter after the prefix, then letters, digits,
// '_' and '.'). A scan by hand: std::regex costs seconds over the tree.
std::vector<std::string> quotedParameterNames(const std::string& s) {
    static const char* const kPrefixes[] = {"Camera_", "MC_", "RC_", "OFDM_", "DM368_"};
    auto isAlpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto isNameChar = [&](char c) { return isAlpha(c) || (c >= '0' && c <= '9') || c == '_' || c == '.'; };
    std::vector<std::string> names;
    for (std::size_t i = s.find('"'); i != std::string::npos; i = s.find('"', i + 1)) {
        for (const char* prefix : kPrefixes) {
            const std::size_t start = i + 1, length = std::char_traits<char>::length(prefix);
            if (s.compare(start, length, prefix) != 0) continue;
            std::size_t end = start + length;
            // Leaving the loop is enough, since no two prefixes can match at the same place. A
            // digit or quote right after the prefix rules the literal out, so "MC_" alone is not a
            // name.
            if (end >= s.size() || !isAlpha(s[end])) break;
            while (end < s.size() && isNameChar(s[end])) ++end;
            // The name characters must run right up to the closing quote: "MC_a.b" is taken, "MC_a
            // b" is not. When a literal is rejected, i stays on its opening quote and the search
            // goes on from the next one.
            if (end < s.size() && s[end] == '"') {
                names.push_back(s.substr(start, end - start));
                i = end;  // the closing quote is not the opening of the next
            }
            break;
        }
    }
    return names;
}

// Joins each set name and entry name with an underscore, so an entry ISO under Camera gives
// Camera_ISO. An unreadable list yields an empty set, against which every lookup fails.
std::set<std::string> definedNames() {
    std::set<std::string> names;
    auto root = fnd::plist::readFile(fnd::bundle::pathForResource("ParamList", "plist"));
    if (!root) return names;
    for (const auto& [set, entries] : root->dictionary()) {
        for (const auto& [name, def] : entries.dictionary()) names.insert(set + "_" + name);
    }
    return names;
}

TEST(ParamListTest, EveryEntryIsWellFormed) {
    auto root = fnd::plist::readFile(fnd::bundle::pathForResource("ParamList", "plist"));
    ASSERT_TRUE(root && root->isDictionary());
    for (const auto& [set, entries] : root->dictionary()) {
        // Common needs no command set; any other group must map to a nonzero one, because zero
        // counts as unknown here.
        EXPECT_TRUE(set == "Common" || ZYRCommands::mapCmdSetByName(set) != 0) << set;
        for (const auto& [name, def] : entries.dictionary()) {
            const auto& d = def.dictionary();
            ASSERT_TRUE(d["length"].isNumber()) << set << "_" << name;
            ASSERT_TRUE(d["type"].isNumber()) << set << "_" << name;
            const auto type = d["type"].toInt();
            const auto length = d["length"].toInt();
            // Indexed by type: the largest length in bytes that each type may have. Type 1 allows
            // up to 2, so a length of 3 fails; types outside 0 to 9 are not limited here.
            static const int widths[] = {1, 2, 4, 8, 1, 2, 4, 8, 4, 8};
            if (type >= 0 && type <= 9) {
                EXPECT_LE(length, widths[type]) << set << "_" << name;
            }
            // Table commands that the store would send must exist.
            if (set != "DM368" && !d["isParam"].toBool()) {
                const auto cmdSet = ZYRCommands::mapCmdSetByName(set);
                for (const char* key : {"getID", "setID"}) {
                    // An entry may lack either ID, so only those present are looked up.
                    if (d[key].isNumber()) {
                        EXPECT_NE(ZYRCommands::mapPackClassWithCmdSet(cmdSet, static_cast<std::uint8_t>(d[key].toInt())),
                                  nullptr)
                            << set << "_" << name << " " << key;
                    }
                }
            }
            // Hash parameters share one read command, 248 of set MC, and are told apart by the
            // hash in the body.
            if (d["isParam"].toBool()) {
                EXPECT_EQ(set, "MC") << name;
                EXPECT_EQ(d["getID"].toInt(), 248) << name;
            }
        }
    }
}

TEST(ParamListTest, DefinesEveryNameTheSystemUses) {
    const auto defined = definedNames();
    ASSERT_FALSE(defined.empty());
    std::ifstream list(sourceDir() + "/protocol/params/tests/known_param_names.txt");
    ASSERT_TRUE(list.good());
    std::string line;
    std::size_t count = 0;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#') continue;
        ++count;
        EXPECT_TRUE(defined.count(line)) << line;
    }
    // Guards against a names file that opens but is cut short, where the loop above would pass
    // with little or nothing checked.
    EXPECT_GT(count, 80u);
}

TEST(ParamListTest, EveryParameterLiteralInTheSourcesResolves) {
    const auto defined = definedNames();
    std::size_t seen = 0;
    for (auto it = fs::recursive_directory_iterator(sourceDir(), fs::directory_options::skip_permission_denied);
         it != fs::recursive_directory_iterator(); ++it) {
        const auto name = it->path().filename().string();
        // disable_recursion_pending acts on the next increment, so it has to be called while the
        // iterator still stands on the directory; continue then steps past the whole subtree.
        if (it->is_directory()) {
            // Build output, history and test code (which may use made-up names).
            if (name == "build" || name == ".git" || name == "tests" || name == "fuzz") it.disable_recursion_pending();
            continue;
        }
        const auto ext = it->path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        std::ifstream in(it->path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (const std::string& n : quotedParameterNames(s)) {
            // Text keys of the string tables share the prefix.
            if (n.size() > 6 && n.compare(n.size() - 6, 6, "_intro") == 0) continue;
            if (n == "MC_g_config") continue;
            ++seen;
            EXPECT_TRUE(defined.count(n)) << n << " in " << it->path().string();
        }
    }
    // With a wrong source directory the walk could find no literals and check nothing; this makes
    // that a failure.
    EXPECT_GT(seen, 0u);
}

}  // namespace
