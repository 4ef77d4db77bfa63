#include "tools/emulator/protocol/EmulatorCard.h"

#include <algorithm>
#include <cctype>

#include "crypto/Md5.h"
#include "fnd/Files.h"

// make() and picture() are placeholders while the made card is being written.

namespace emulator {

namespace {

std::optional<CardFile::Kind> kindOfName(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "jpg" || ext == "jpeg") return CardFile::Kind::Photo;
    if (ext == "mp4" || ext == "mov") return CardFile::Kind::Video;
    if (ext == "dng") return CardFile::Kind::RawPhoto;
    return std::nullopt;
}

}  // namespace

std::shared_ptr<EmulatorCard> EmulatorCard::make(const std::string& folder, std::string* error) {
    fnd::files::createDirectories(folder);
    auto card = open(folder, error);
    if (card) card->owned_ = true;
    return card;
}

std::shared_ptr<EmulatorCard> EmulatorCard::open(const std::string& folder, std::string* error) {
    if (!fnd::files::isDirectory(folder)) {
        if (error) *error = "no card folder at " + folder;
        return nullptr;
    }
    auto card = std::shared_ptr<EmulatorCard>(new EmulatorCard());
    card->folder_ = folder;
    for (const auto& name : fnd::files::list(folder)) {
        auto kind = kindOfName(name);
        if (!kind) continue;
        const std::string path = fnd::files::join(folder, name);
        auto length = fnd::files::size(path);
        auto digest = crypto::md5OfFile(path);
        if (!length || !digest) continue;
        CardFile f;
        f.cameraPath = "/DCIM/100MEDIA/" + name;
        f.localPath = path;
        f.kind = *kind;
        f.length = *length;
        f.md5 = *digest;
        card->files_.push_back(std::move(f));
    }
    return card;
}

std::vector<CardFile> EmulatorCard::files() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_;
}

std::size_t EmulatorCard::count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_.size();
}

std::optional<CardFile> EmulatorCard::file(std::size_t index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= files_.size()) return std::nullopt;
    return files_[index];
}

fnd::Data EmulatorCard::bytes(std::size_t index) const {
    auto f = file(index);
    if (!f) return {};
    auto data = fnd::files::readAll(f->localPath);
    return data ? std::move(*data) : fnd::Data{};
}

bool EmulatorCard::remove(std::size_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= files_.size()) return false;
    if (owned_) fnd::files::remove(files_[index].localPath);
    files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

void EmulatorCard::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.clear();
}

std::shared_ptr<const CardPicture> EmulatorCard::picture(std::size_t, double) const { return nullptr; }

}  // namespace emulator
