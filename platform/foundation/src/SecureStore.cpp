/*
 * Keeps secrets, keyed by service and account, in one JSON file in a Keychains folder beside the
 * preferences folder. Nothing is cached: set, get and remove each take the one mutex and read the
 * file afresh, and a change writes the whole list back. The helpers that read and write take no
 * lock themselves, so they rely on the caller holding it.
 */
#include "fnd/SecureStore.h"

#include <sys/stat.h>

#include <mutex>
#include <vector>

#include "fnd/Base64.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "fnd/Value.h"

namespace fnd::SecureStore {

namespace {

constexpr const char* kStoreFormat = "zyr.securestore";

struct StoreItem {
    std::string service, account, secret;
};

std::mutex& storeMutex() {
    static std::mutex m;
    return m;
}

// The damaged file last reported, so that every read does not say it again.
std::string& damageReported() {
    // Guarded by storeMutex() like the file; a successful write clears it, so damage that comes
    // later is reported again.
    static std::string path;
    return path;
}

std::string keychainsFolder() {
    return files::join(files::deletingLastPathComponent(container::preferencesPath()), "Keychains");
}

// Whatever cannot be read as the store's own format counts as no items.
std::vector<StoreItem> readItems() {
    std::vector<StoreItem> items;
    const auto bytes = files::readAll(path());
    if (!bytes) return items;
    const auto doc = json::parse(std::string_view(reinterpret_cast<const char*>(bytes->bytes()), bytes->size()));
    if (!doc || (*doc)["format"].toString() != kStoreFormat || !(*doc)["items"].isArray()) {
        if (damageReported() != path()) {
            damageReported() = path();
            consoleLog("secure store: %@ is damaged; it reads as empty and the next change replaces it",
                       printable(path()));
        }
        return items;
    }
    for (const auto& entry : (*doc)["items"].array()) {
        const auto secret = base64::decode(entry["secret"].toString());
        // One bad entry is skipped without losing the rest; since a change writes back what was
        // read, the next one drops it from the file.
        if (!entry["service"].isString() || !entry["account"].isString() || !secret) continue;
        items.push_back({entry["service"].toString(), entry["account"].toString(),
                         std::string(reinterpret_cast<const char*>(secret->bytes()), secret->size())});
    }
    return items;
}

bool writeItems(const std::vector<StoreItem>& items) {
    const std::string folder = keychainsFolder();
    // The chmod runs on every write because the folder may already exist with wider permissions;
    // if it fails, the file is left untouched.
    if (!files::createDirectories(folder) || ::chmod(folder.c_str(), 0700) != 0) return false;
    Array list;
    for (const auto& item : items) {
        Dictionary entry;
        entry["service"] = Value(item.service);
        entry["account"] = Value(item.account);
        // Base64 lets a secret hold arbitrary bytes, which a JSON string cannot; the bytes "abc"
        // are stored as "YWJj".
        entry["secret"] = Value(base64::encode(ByteView(reinterpret_cast<const std::uint8_t*>(item.secret.data()),
                                                         item.secret.size())));
        list.push_back(Value(std::move(entry)));
    }
    Dictionary doc;
    doc["format"] = Value(kStoreFormat);
    doc["version"] = Value(1);
    doc["items"] = Value(std::move(list));
    const std::string text = json::serialize(Value(std::move(doc)));
    if (!files::writeAtomically(path(), Data::fromString(text), true, 0600)) return false;
    damageReported().clear();
    return true;
}

}  // namespace

std::string path() { return files::join(keychainsFolder(), "items.json"); }

bool set(const std::string& service, const std::string& account, const std::string& secret) {
    std::lock_guard lock(storeMutex());
    auto items = readItems();
    bool found = false;
    // No break: should the file hold the pair twice, both get the new secret, so get(), which
    // takes the first match, cannot return the old one.
    for (auto& item : items)
        if (item.service == service && item.account == account) {
            item.secret = secret;
            found = true;
        }
    if (!found) items.push_back({service, account, secret});
    return writeItems(items);
}

std::optional<std::string> get(const std::string& service, const std::string& account) {
    std::lock_guard lock(storeMutex());
    for (auto& item : readItems())
        if (item.service == service && item.account == account) return std::move(item.secret);
    return std::nullopt;
}

bool remove(const std::string& service, const std::string& account) {
    std::lock_guard lock(storeMutex());
    auto items = readItems();
    const auto before = items.size();
    std::erase_if(items, [&](const StoreItem& i) { return i.service == service && i.account == account; });
    // With no match nothing is written and the result is false, as it is when the write fails.
    return items.size() != before && writeItems(items);
}

}  // namespace fnd::SecureStore
