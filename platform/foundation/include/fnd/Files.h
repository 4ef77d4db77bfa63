#pragma once
// File helpers on std::filesystem and POSIX.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Data.h"
#include "fnd/Error.h"

namespace fnd::files {

bool exists(const std::string& path);
bool isDirectory(const std::string& path);
bool createDirectories(const std::string& path);
bool remove(const std::string& path);          // file or empty-or-not folder
bool move(const std::string& from, const std::string& to);
std::vector<std::string> list(const std::string& folder);  // names, sorted
std::optional<std::uint64_t> size(const std::string& path);
// Free bytes on the file system that holds the path.
std::optional<std::uint64_t> freeSpace(const std::string& path);

std::optional<Data> readAll(const std::string& path);
// Writes through a temporary file and a rename, so readers see the old or
// the new content, never a part.
bool writeAtomically(const std::string& path, ByteView bytes);
// The same; with durable false the file is not synced to the disk (cheap
// frequent rewrites that a later durable write covers).
bool writeAtomically(const std::string& path, ByteView bytes, bool durable);
// The same with the file's permission bits (the temporary file is created
// with them, so the content is never readable more widely): 0600 for secrets.
bool writeAtomically(const std::string& path, ByteView bytes, bool durable, unsigned mode);
bool append(const std::string& path, ByteView bytes);

std::string join(const std::string& folder, const std::string& name);
std::string lastPathComponent(const std::string& path);
std::string deletingLastPathComponent(const std::string& path);
std::string pathExtension(const std::string& path);
std::string deletingPathExtension(const std::string& path);

}  // namespace fnd::files
