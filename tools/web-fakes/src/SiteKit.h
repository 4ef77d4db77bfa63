#pragma once
// What the two video-site fakes share: the application's own placeholders
// (read from its "ZYRConfig.plist", so that the fakes accept exactly what the
// application ships), forms and queries read in the order sent, random ids,
// and the folder of kept uploads.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crypto/Md5.h"

namespace webfakes {

// Each upload is refused past this size; each service keeps its last few.
inline constexpr std::uint64_t kMostUploadBytes = 512ull << 20;
inline constexpr std::size_t kKeptUploads = 4;

// The text of `key` in the bundle's "ZYRConfig.plist" (read once), or empty
// when the resource or the key is missing.
std::string appConfigText(const std::string& key);

// `digits` random lower-case hex digits.
std::string randomHex(int digits);

using OrderedPairs = std::vector<std::pair<std::string, std::string>>;
// "a=1&b=x%20y" as sent, each side decoded ('+' is a blank); a piece without
// "=" has an empty value.
OrderedPairs orderedPairs(const std::string& encoded);
// The query of a request target ("/p?a=1&b=2"), in order.
OrderedPairs queryOfTarget(const std::string& target);
// The names, joined with ", " (for a refusal that says what came).
std::string namesOf(const OrderedPairs& pairs);
// The first value of `name`, or empty.
std::string valueOf(const OrderedPairs& pairs, const std::string& name);

// A decimal count ("0", "1048576"), nothing else.
std::optional<std::uint64_t> parseCount(const std::string& text);

// For file names made from what a client sent: letters, digits, '.', '-',
// '_' kept, the rest '_', at most 64 bytes, never empty or a dot name.
std::string safeFileName(const std::string& name);

// An upload being received: written to "<final>.part" and renamed when kept.
class UploadFile {
public:
    UploadFile() = default;
    ~UploadFile();  // an unfinished file is removed
    UploadFile(const UploadFile&) = delete;
    UploadFile& operator=(const UploadFile&) = delete;

    bool open(const std::string& finalPath);  // created or emptied
    bool write(const char* data, std::size_t length);
    std::uint64_t bytes() const { return bytes_; }
    const std::string& path() const { return path_; }  // the final one
    // The MD5 of everything written (32 hex digits); once, after the last write.
    std::string finishMd5();
    // Closes and renames it to its final path; false when that failed (the part removed).
    bool keep();
    // Closes and removes it.
    void discard();

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    std::uint64_t bytes_ = 0;
    crypto::Md5 md5_;
};

// The folder of kept uploads (<Options.folder>/uploads/), shared by the
// services: names "<prefix>-<n>-<name>", the last kKeptUploads of each
// prefix kept. Thread-safe.
class UploadFolder {
public:
    UploadFolder(std::string folder, std::string prefix);  // removes the prefix's files of an earlier run
    const std::string& path() const { return folder_; }
    // A new file's full path.
    std::string newPath(const std::string& name);
    // After a file was kept: removes the oldest past kKeptUploads.
    void prune(const std::string& keptPath);
    // The kept files' names, oldest first.
    std::vector<std::string> kept() const;

private:
    const std::string folder_, prefix_;
    mutable std::mutex mutex_;
    int next_ = 1;
    std::vector<std::string> kept_;  // full paths, oldest first
};

}  // namespace webfakes
