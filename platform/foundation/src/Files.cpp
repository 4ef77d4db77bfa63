/*
 * Reads, writes, lists and maps files, and takes path strings apart. File system failures are
 * reported through false, an empty optional, a null pointer or an empty list; readRegularFile can
 * also tell the reason. Whole-file reads share one loop over a descriptor and writes share
 * another, both of which go on after an interrupting signal. The writeAtomically overloads end in
 * the one that takes parts and a mode, which fills a hidden file beside the target and renames it
 * into place. The path helpers work on the text alone and never look at the disk.
 */
#include "fnd/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <limits>

namespace fnd::files {

namespace fs = std::filesystem;

namespace {

// write may take fewer bytes than asked, so pointer and count advance by what was taken until
// nothing is left. With n zero it succeeds without a call.
bool writeAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// The last character is never removed, so "a//" becomes "a" while "///" becomes "/", not an empty
// path.
std::string stripTrailingSlashes(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// Appends what the descriptor gives until its end or `limit` bytes; false on a read error.
bool readInto(int fd, Data& data, std::uint64_t limit) {
    std::uint8_t buf[65536];
    while (data.size() < limit) {
        // The last request is cut to what remains, so the data does not overshoot the limit by
        // part of a buffer.
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buf, limit - data.size()));
        const ssize_t n = ::read(fd, buf, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

// The error_code form returns false instead of throwing, so a path that cannot be looked up counts
// as absent.
bool exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

bool isDirectory(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool createDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    // This check decides the result, because create_directories also returns false when the folder
    // was already there.
    return fs::is_directory(path, ec);
}

// Removes a whole tree. A path that was not there gives false, as remove_all then counts 0.
bool remove(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    const auto removed = fs::remove_all(path, ec);
    return !ec && removed != static_cast<std::uintmax_t>(-1) && removed > 0;
}

bool move(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return false;
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    // Only a move between file systems goes on to copying; other errors, such as a missing source,
    // end here.
    if (ec.value() != EXDEV) return false;
    // Another file system: copy, then remove the source.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) {
        fs::remove_all(to, ec);
        return false;
    }
    fs::remove_all(from, ec);
    return true;
}

// Gives names without their folder, in byte order, so upper case sorts before lower. A folder that
// cannot be opened gives an empty list.
std::vector<std::string> list(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Takes the entries in the order the file system yields them, which spares the sort and a path
// object for each name.
std::vector<std::string> listUnsorted(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        // Skips exactly "." and ".."; hidden names such as ".a" or "..b" stay in the list.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

// Only regular files have a size here. stat follows symbolic links, so a link to a file gives the
// size of that file.
std::optional<std::uint64_t> size(const std::string& path) {
    struct stat st{};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::uint64_t> freeSpace(const std::string& path) {
    // A path that does not exist yet is measured on its nearest existing folder.
    fs::path p = path.empty() ? fs::path(".") : fs::path(path);
    // The loop climbs: for "/data/a/b" with only "/data" present it measures "/data". It ends at
    // the root, which is its own parent.
    std::error_code ec;
    while (!fs::exists(p, ec) && p.has_parent_path() && p.parent_path() != p) p = p.parent_path();
    if (!fs::exists(p, ec)) p = ".";  // a relative path whose first folder is missing
    struct statvfs st{};
    if (::statvfs(p.c_str(), &st) != 0) return std::nullopt;
    // f_bavail leaves out the blocks kept for privileged users. Both factors are widened before
    // the multiplication, so it is done in 64 bits.
    return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
}

std::optional<Data> readAll(const std::string& path) {
    if (path.empty()) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    Data data;
    // The size only reserves room. Reading goes on to the real end, since pipes and many /proc
    // files report 0 yet deliver bytes.
    if (st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
    const bool ok = readInto(fd, data, std::numeric_limits<std::uint64_t>::max());
    ::close(fd);
    if (!ok) return std::nullopt;
    return data;
}

// The failure reason is written only when the call fails, and a null pointer means the caller does
// not want it.
std::optional<Data> readRegularFile(const std::string& path, std::size_t maxBytes, ReadFailure* failure) {
    const auto fail = [failure](ReadFailure why) -> std::optional<Data> {
        if (failure) *failure = why;
        return std::nullopt;
    };
    if (path.empty()) return fail(ReadFailure::cannotOpen);
    // Non-blocking: opening a FIFO without a writer would wait for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return fail(ReadFailure::cannotOpen);
    struct stat st{};
    // The checks are made on the open descriptor, so they describe the very file that is read
    // next, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(ReadFailure::notRegular);
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return fail(ReadFailure::tooLarge);
    }
    Data data;
    data.reserve(static_cast<std::size_t>(st.st_size));
    // Asks for one byte more than allowed, to notice a file that grew after fstat: with maxBytes
    // 10, an eleventh byte makes the size 11 and the result tooLarge.
    const bool ok = readInto(fd, data, static_cast<std::uint64_t>(maxBytes) + 1);
    ::close(fd);
    if (!ok) return fail(ReadFailure::cannotOpen);
    if (data.size() > maxBytes) return fail(ReadFailure::tooLarge);
    return data;
}

bool writeAtomically(const std::string& path, ByteView bytes, bool durable, unsigned mode) {
    // The braces make a list of one part, which selects the overload that does the work.
    return writeAtomically(path, {bytes}, durable, mode);
}

bool writeAtomically(const std::string& path, std::initializer_list<ByteView> parts, bool durable) {
    return writeAtomically(path, parts, durable, 0644);
}

// Someone opening the target finds either the old file or the complete new one, since rename
// switches the name in one step. The parts are written one after the other, which spares the
// caller a joined copy. The mode, less the umask, goes to the new file; the mode of a file being
// replaced is not carried over.
bool writeAtomically(const std::string& path, std::initializer_list<ByteView> parts, bool durable, unsigned mode) {
    if (path.empty()) return false;
    static std::atomic<unsigned> counter{0};
    const std::string target = stripTrailingSlashes(path);
    const std::string folder = deletingLastPathComponent(target);
    // The temporary file sits in the target's folder because rename cannot cross file systems.
    // Process id and counter keep concurrent writers apart: "/a/b.txt" may be written as
    // "/a/.b.txt.tmp.77.0".
    const std::string temp = join(folder.empty() ? "." : folder,
                                  "." + lastPathComponent(target) + ".tmp." + std::to_string(::getpid()) +
                                      "." + std::to_string(counter.fetch_add(1)));
    // O_EXCL fails on a name that already exists instead of writing into that file.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return false;
    bool ok = true;
    for (const ByteView& part : parts) ok = ok && writeAll(fd, part.data(), part.size());
    // The contents must be on disk before the rename, or a power loss could leave the target's
    // name on an incomplete file.
    if (ok && durable) ok = ::fsync(fd) == 0;
    // close stands first so that it runs even after a failed write; an error it reports counts as
    // a failure too.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    if (durable) {
        // The rename itself reaches the disk with the folder's own sync.
        const int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The new file is already in place, so a folder that cannot be opened or synced does not
        // change the result.
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    return true;
}

bool writeAtomically(const std::string& path, ByteView bytes, bool durable) {
    return writeAtomically(path, bytes, durable, 0644);
}

bool writeAtomically(const std::string& path, ByteView bytes) { return writeAtomically(path, bytes, true); }

// O_APPEND puts each write at the current end of the file, even when others append too. After a
// failure, part of the bytes may already be in the file.
bool append(const std::string& path, ByteView bytes) {
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = writeAll(fd, bytes.data(), bytes.size());
    return (::close(fd) == 0) && ok;
}

// Leaves one slash at the seam: "a/" and "/b" give "a/b". The folder "/" shrinks to nothing here,
// so "/" and "b" give "/b".
std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (name.empty()) return stripTrailingSlashes(folder);
    std::string f = folder;
    while (!f.empty() && f.back() == '/') f.pop_back();
    std::size_t start = 0;
    while (start < name.size() && name[start] == '/') ++start;
    return f + "/" + name.substr(start);
}

std::string lastPathComponent(const std::string& path) {
    if (path.empty()) return "";
    const std::string p = stripTrailingSlashes(path);
    if (p == "/") return "/";
    const std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// "a/b/" and "a//b" both give "a", "/a" gives "/", and a bare "a" gives an empty string, which
// writeAtomically reads as the current folder.
std::string deletingLastPathComponent(const std::string& path) {
    if (path.empty()) return "";
    const std::string p = stripTrailingSlashes(path);
    if (p == "/") return "/";
    const std::size_t slash = p.rfind('/');
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    return stripTrailingSlashes(p.substr(0, slash));
}

std::string pathExtension(const std::string& path) {
    const std::string name = lastPathComponent(path);
    const std::size_t dot = name.rfind('.');
    // A leading dot names a hidden file, not an extension.
    if (dot == std::string::npos || dot == 0 || name == "/") return "";
    // "a.tar.gz" gives "gz"; "a." gives an empty string, like a name without a dot.
    return name.substr(dot + 1);
}

std::string deletingPathExtension(const std::string& path) {
    const std::string ext = pathExtension(path);
    const std::string p = stripTrailingSlashes(path);
    if (ext.empty()) return p;
    // The extra 1 is the dot. "a." counts as having no extension and has already been returned
    // with its dot.
    return p.substr(0, p.size() - ext.size() - 1);
}

// The search for ".." covers the whole name, so "a..b" is refused too. A NUL is refused because C
// calls would end the name there.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name.find('/') == std::string::npos &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

std::shared_ptr<const MappedFile> MappedFile::open(const std::string& path, std::uint64_t maxBytes, Access access) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* mapped = MAP_FAILED;
    // An empty file yields null as well, since mmap refuses a length of zero. While a mapping is
    // in use the file must not shrink: touching a page past its new end raises SIGBUS.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && std::uint64_t(st.st_size) <= maxBytes)
        mapped = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);  // the mapping keeps the file
    if (mapped == MAP_FAILED) return nullptr;
    // Read where touched, without read-ahead: what is not looked at is not brought in.
    if (access == Access::Random) ::madvise(mapped, std::size_t(st.st_size), MADV_RANDOM);
    return std::shared_ptr<const MappedFile>(new MappedFile(static_cast<const std::uint8_t*>(mapped), std::size_t(st.st_size)));
}

// Pointers taken from the mapping are invalid from here on, so users must keep the shared_ptr as
// long as they read.
MappedFile::~MappedFile() { ::munmap(const_cast<std::uint8_t*>(data_), size_); }

// Never written (read-only and private): dropped pages are read again from the file.
void MappedFile::letGoOfPages() const { ::madvise(const_cast<std::uint8_t*>(data_), size_, MADV_DONTNEED); }

// This is advice to the kernel about its page cache; the file's contents stay as they are and
// failures are not reported. A length of 0 means up to the end of the file.
void forgetCachedPages(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

std::optional<std::int64_t> modificationTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    // Nanoseconds since 1970. The seconds are widened first, so the product is computed in 64
    // bits.
    return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace fnd::files
