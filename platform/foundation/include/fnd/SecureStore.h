#pragma once
// Secrets by service and account (sign-in passwords, tokens), in
// Library/Keychains/items.json of the container: the folder 0700, the file
// 0600, every write a whole new file (created 0600, synced, renamed), so a
// reader sees the old or the new items, never a part. A damaged file reads
// as empty and is replaced by the next write. Secrets are never logged.
// Thread-safe.

#include <optional>
#include <string>

namespace fnd::SecureStore {

// Adds or replaces the item. False when the file could not be written (the
// items kept before stay as they were).
bool set(const std::string& service, const std::string& account, const std::string& secret);
std::optional<std::string> get(const std::string& service, const std::string& account);
// True when an item was there and the file without it was written.
bool remove(const std::string& service, const std::string& account);

// The file's path in the current container (tests).
std::string path();

}  // namespace fnd::SecureStore
