#include "tools/emulator/protocol/EmulatorCard.h"

// Placeholder: the card's files are being written.

namespace emulator {

std::shared_ptr<EmulatorCard> EmulatorCard::make(const std::string& folder, std::string*) {
    auto card = std::shared_ptr<EmulatorCard>(new EmulatorCard());
    card->folder_ = folder;
    return card;
}
std::shared_ptr<EmulatorCard> EmulatorCard::open(const std::string& folder, std::string* error) { return make(folder, error); }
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
fnd::Data EmulatorCard::bytes(std::size_t) const { return {}; }
bool EmulatorCard::remove(std::size_t) { return false; }
void EmulatorCard::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.clear();
}
std::shared_ptr<const CardPicture> EmulatorCard::picture(std::size_t, double) const { return nullptr; }

}  // namespace emulator
