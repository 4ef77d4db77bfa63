#pragma once
// File helpers on std::filesystem and POSIX.

#include <cstdint>
#include <initializer_list>
#include <memory>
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
// The names in the folder's own order (no sort, no path objects: for large
// folders read often); empty for a missing folder.
std::vector<std::string> listUnsorted(const std::string& folder);
std::optional<std::uint64_t> size(const std::string& path);
// Free bytes on the file system that holds the path.
std::optional<std::uint64_t> freeSpace(const std::string& path);

std::optional<Data> readAll(const std::string& path);
// Why readRegularFile gave nothing.
enum class ReadFailure { cannotOpen, notRegular, tooLarge };
// A regular file's bytes, at most maxBytes of them. A FIFO, device or folder
// is refused without waiting on it, and a file longer than maxBytes however
// its size reads (devices and files that grow), with only maxBytes + 1 read.
std::optional<Data> readRegularFile(const std::string& path, std::size_t maxBytes, ReadFailure* failure = nullptr);
// Writes through a temporary file and a rename, so readers see the old or
// the new content, never a part.
bool writeAtomically(const std::string& path, ByteView bytes);
// The same; with durable false the file is not synced to the disk (cheap
// frequent rewrites that a later durable write covers).
bool writeAtomically(const std::string& path, ByteView bytes, bool durable);
// The same with the file's permission bits (the temporary file is created
// with them, so the content is never readable more widely): 0600 for secrets.
bool writeAtomically(const std::string& path, ByteView bytes, bool durable, unsigned mode);
// The same for a file of several parts, one after the other, without joining
// them in memory first.
bool writeAtomically(const std::string& path, std::initializer_list<ByteView> parts, bool durable);
bool writeAtomically(const std::string& path, std::initializer_list<ByteView> parts, bool durable, unsigned mode);
bool append(const std::string& path, ByteView bytes);

// A regular file mapped read-only, of at most maxBytes: its pages are read
// when touched, and being the file's, the system can drop them again rather
// than keep them in memory as a copy would be. Null for a missing, empty or
// oversized file or one that is not regular. Rewrite a mapped file only
// through writeAtomically (a new file renamed over it, so the mapping keeps
// the old one): one cut short in place would fault where it ended.
class MappedFile {
public:
    // Random: a few pieces here and there are read, each when first touched.
    enum class Access { Sequential, Random };
    static std::shared_ptr<const MappedFile> open(const std::string& path, std::uint64_t maxBytes,
                                                  Access access = Access::Sequential);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ByteView bytes() const { return {data_, size_}; }
    // Takes the pages read so far out of the process (they stay in the
    // file): the next read brings back only what it touches.
    void letGoOfPages() const;

private:
    MappedFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    const std::uint8_t* data_;
    std::size_t size_;
};
// Lets the system forget the file's pages it holds (after a whole file was
// written that is then read a piece at a time: a read brings in only its own
// pages instead of the large blocks a write leaves). Unwritten pages stay.
void forgetCachedPages(const std::string& path);
// The time of a file's last change in nanoseconds since 1970, if it is there.
std::optional<std::int64_t> modificationTime(const std::string& path);

std::string join(const std::string& folder, const std::string& name);
std::string lastPathComponent(const std::string& path);
std::string deletingLastPathComponent(const std::string& path);
std::string pathExtension(const std::string& path);
std::string deletingPathExtension(const std::string& path);
// A name that stays inside the folder it is joined to: not empty, not ".",
// no "/", no "..", no NUL (names read from files anyone may write).
bool isPlainFileName(const std::string& name);

}  // namespace fnd::files
