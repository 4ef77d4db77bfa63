#pragma once
// The default string table: resources/strings/Localizable.json (a JSON object
// of key -> text), with resources/strings/<language>/Localizable.json laid
// over it for the chosen language ("en", "zh", "ja").

#include <string>

namespace ui {

// The text of `key`; the key itself when the table has no entry.
std::string localizedString(const std::string& key);
// The text of `key`; `fallback` when the table has no entry ("" for the
// callers that want an empty default).
std::string localizedString(const std::string& key, const std::string& fallback);
// A named table (resources/strings/<table>.json, same overlay rule).
std::string localizedStringFromTable(const std::string& key, const std::string& table,
                                     const std::string& fallback);

// The language whose overlay is used ("en" by default).
const std::string& preferredLanguage();
void setPreferredLanguage(const std::string& language);
// Drops the loaded tables (tests, a language change).
void resetStringTables();

}  // namespace ui
