/*
 * Reads settings, forms and counts for the video-site fakes and stores what is uploaded to them.
 * Form text becomes decoded pairs that keep their order and duplicates, so callers can compare the
 * exact sequence of names. An upload goes through UploadFolder::newPath, UploadFile::open, write
 * and keep, then UploadFolder::prune; until keep succeeds its bytes are in a ".part" file.
 * UploadFolder locks its own counter and list, while UploadFile has no lock and relies on its
 * owner for that.
 */
#include "tools/web-fakes/src/SiteKit.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <random>

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "net/Http.h"

namespace webfakes {

std::string appConfigText(const std::string& key) {
    // The initialiser of a local static runs once, even when two threads call first together. A
    // missing or non-dictionary resource is remembered too, so later calls give an empty string
    // without reading again.
    static const fnd::Value config = [] {
        const std::string path = fnd::bundle::pathForResource("ZYRConfig", "plist");
        auto read = path.empty() ? std::nullopt : fnd::plist::readFile(path);
        return read && read->isDictionary() ? std::move(*read) : fnd::Value();
    }();
    return config.isDictionary() ? config[key].toString() : std::string();
}

std::string randomHex(int digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device random;
    std::string out;
    for (int i = 0; i < digits; ++i) out += kHex[random() & 15];
    return out;
}

OrderedPairs orderedPairs(const std::string& encoded) {
    OrderedPairs out;
    std::size_t at = 0;
    // "a=1&&b" gives the pieces "a=1", "" and "b": the empty one is skipped and b gets an empty
    // value. After the last piece, at is one past the size, which ends the loop.
    while (at <= encoded.size() && !encoded.empty()) {
        std::size_t end = encoded.find('&', at);
        if (end == std::string::npos) end = encoded.size();
        const std::string piece = encoded.substr(at, end - at);
        if (!piece.empty()) {
            // Split first, decoded after, so an encoded "&" or "=" stays inside its name or value.
            // The first "=" counts: "a=b=c" gives a the value "b=c".
            const auto eq = piece.find('=');
            if (eq == std::string::npos) out.emplace_back(net::formDecode(piece), std::string());
            else out.emplace_back(net::formDecode(piece.substr(0, eq)), net::formDecode(piece.substr(eq + 1)));
        }
        at = end + 1;
    }
    return out;
}

OrderedPairs queryOfTarget(const std::string& target) {
    const auto mark = target.find('?');
    return mark == std::string::npos ? OrderedPairs() : orderedPairs(target.substr(mark + 1));
}

std::string namesOf(const OrderedPairs& pairs) {
    std::string out;
    for (const auto& pair : pairs) out += (out.empty() ? "" : ", ") + pair.first;
    return out.empty() ? "(none)" : out;
}

std::string valueOf(const OrderedPairs& pairs, const std::string& name) {
    for (const auto& [key, value] : pairs)
        if (key == name) return value;
    return {};
}

std::optional<std::uint64_t> parseCount(const std::string& text) {
    std::uint64_t out = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // "12x" stops before the end and is refused; a sign is refused too, and a number past 64 bits
    // is reported through ec.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return out;
}

std::string safeFileName(const std::string& name) {
    std::string out;
    for (char c : name.substr(0, 64)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        out += plain ? c : '_';
    }
    // "." and ".." mean directories, so a name of dots alone gets a prefix: ".." becomes
    // "upload..".
    if (out.empty() || out.find_first_not_of('.') == std::string::npos) out = "upload" + out;
    return out;
}

UploadFile::~UploadFile() { discard(); }

bool UploadFile::open(const std::string& finalPath) {
    // Must come before path_ changes, because discard() finds the old part by it.
    discard();
    path_ = finalPath;
    bytes_ = 0;
    md5_ = crypto::Md5();
    file_ = std::fopen((path_ + ".part").c_str(), "wb");
    return file_ != nullptr;
}

bool UploadFile::write(const char* data, std::size_t length) {
    if (!file_) return false;
    if (length > 0 && std::fwrite(data, 1, length, file_) != length) return false;
    md5_.update(fnd::ByteView(reinterpret_cast<const std::uint8_t*>(data), length));
    bytes_ += length;
    return true;
}

std::string UploadFile::finishMd5() { return crypto::toHex(md5_.finish()); }

bool UploadFile::keep() {
    if (!file_) return false;
    // fclose writes out what is still buffered, so a full disk may show only here; the rename
    // waits for its result.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (closed && fnd::files::move(path_ + ".part", path_)) return true;
    fnd::files::remove(path_ + ".part");
    return false;
}

void UploadFile::discard() {
    // keep() clears file_, so the destructor's call ends here and leaves the renamed file alone.
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    fnd::files::remove(path_ + ".part");
}

UploadFolder::UploadFolder(std::string folder, std::string prefix)
    : folder_(std::move(folder)), prefix_(std::move(prefix)) {
    fnd::files::createDirectories(folder_);
    // The "-" belongs to the test: without it the prefix "you" would also match the files of
    // "youku".
    for (const auto& name : fnd::files::list(folder_))
        if (name.rfind(prefix_ + "-", 0) == 0) fnd::files::remove(fnd::files::join(folder_, name));
}

std::string UploadFolder::newPath(const std::string& name) {
    std::lock_guard lock(mutex_);
    return fnd::files::join(folder_, prefix_ + "-" + std::to_string(next_++) + "-" + safeFileName(name));
}

void UploadFolder::prune(const std::string& keptPath) {
    std::lock_guard lock(mutex_);
    // With kKeptUploads at 4, the fifth kept path makes the first one's file go.
    kept_.push_back(keptPath);
    while (kept_.size() > kKeptUploads) {
        fnd::files::remove(kept_.front());
        kept_.erase(kept_.begin());
    }
}

std::vector<std::string> UploadFolder::kept() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& path : kept_) out.push_back(fnd::files::lastPathComponent(path));
    return out;
}

}  // namespace webfakes
