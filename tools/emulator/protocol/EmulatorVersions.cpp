/*
 * Keeps a firmware and a loader version word for each module in kVersionModules and answers the
 * application's version requests from them. Versions are set and shown as dotted texts, which
 * encode() and decode() turn into 32-bit words and back. installVersions() puts a handler on the
 * device that looks the addressed module up, stays silent if it is muted, and otherwise sends the
 * bytes built by record(). Setters and readers may run on different threads, so the entries are
 * used under one mutex; the list itself keeps its size after construction.
 */
#include "tools/emulator/protocol/EmulatorVersions.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "fnd/Format.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

namespace emulator {

namespace {

constexpr std::uint8_t kVersionCamera = 1;
constexpr std::uint8_t kVersionGroundRadio = 14;
// The versions the modules start with: firmware 01.01.02.03 (the camera's
// build bytes 02 03 read as 05.15), loader 01.00.00.01.
constexpr std::uint32_t kDefaultFirmware = 0x01010203;
constexpr std::uint32_t kDefaultLoader = 0x01000001;

// Parsing into a signed int lets "-1" through from_chars, hence the test for negative values. An
// empty part, as in "1..2", and trailing characters are refused.
std::optional<int> partOf(std::string_view text, int max) {
    int v = 0;
    if (text.empty() || text.size() > 5) return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < 0 || v > max) return std::nullopt;
    return v;
}

// Least significant byte first: 0x01010203 is stored as 03 02 01 01, so the major number ends up
// in the last of the four bytes.
void putWord(fnd::Data& d, std::size_t at, std::uint32_t w) {
    for (int i = 0; i < 4; ++i) d[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(w >> (8 * i));
}

}  // namespace

EmulatorVersions::EmulatorVersions() {
    for (const auto& m : kVersionModules) entries_.push_back({m, kDefaultFirmware, kDefaultLoader});
}

std::optional<std::uint32_t> EmulatorVersions::encode(std::string_view dotted, bool camera) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto dot = dotted.find('.');
        // Without a further dot, find() gives npos and substr() takes all that is left. A text
        // ending in a dot yields an empty last part, which partOf() refuses below.
        parts.push_back(dotted.substr(0, dot));
        if (dot == std::string_view::npos) break;
        dotted.remove_prefix(dot + 1);
    }
    if (parts.size() != 2 && parts.size() != 4) return std::nullopt;
    int v[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The camera's build part is CC × 100 + DD in 16 bits.
        const int max = camera && i == 2 ? 655 : camera && i == 3 ? 99 : 255;
        auto p = partOf(parts[i], max);
        if (!p) return std::nullopt;
        v[i] = *p;
    }
    const std::uint32_t high = static_cast<std::uint32_t>(v[0]) << 24 | static_cast<std::uint32_t>(v[1]) << 16;
    if (camera) {
        const int build = v[2] * 100 + v[3];
        // The limits on the single parts are not enough: 655.35 makes 65535 and fits, while 655.36
        // passes both limits and is one too many.
        if (build > 0xFFFF) return std::nullopt;
        return high | static_cast<std::uint32_t>(build);
    }
    return high | static_cast<std::uint32_t>(v[2]) << 8 | static_cast<std::uint32_t>(v[3]);
}

std::string EmulatorVersions::decode(std::uint32_t w, bool camera) {
    const unsigned low = w & 0xFFFF;
    const unsigned cc = camera ? low / 100 : low >> 8;
    const unsigned dd = camera ? low % 100 : low & 0xFF;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u.%02u.%02u.%02u", w >> 24, (w >> 16) & 0xFF, cc, dd);
    return buf;
}

std::optional<std::pair<std::uint8_t, std::uint8_t>> EmulatorVersions::moduleOf(std::string_view text) {
    std::string_view name = text;
    int index = 0;
    if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        name = text.substr(0, colon);
        // The limit of 7 only bounds the number; the table decides whether the module exists, so
        // "esc:4" parses and is still refused below.
        auto i = partOf(text.substr(colon + 1), 7);
        if (!i) return std::nullopt;
        index = *i;
    }
    for (const auto& m : kVersionModules) {
        // The index is compared first because names and types repeat in the table. Without a colon
        // it is 0, so "esc" means the first of the four.
        if (m.index != index) continue;
        // The type is compared as text, so "12" matches and "012" does not.
        if (name == m.name || name == std::to_string(m.type)) return std::make_pair(m.type, m.index);
    }
    return std::nullopt;
}

// Takes no lock itself, because its callers already hold mutex_, which cannot be locked twice by
// one thread. The pointer it returns is meant for use under that same lock.
EmulatorVersions::Entry* EmulatorVersions::find(std::uint8_t type, std::uint8_t index) {
    for (auto& e : entries_)
        if (e.module.type == type && e.module.index == index) return &e;
    return nullptr;
}

const EmulatorVersions::Entry* EmulatorVersions::find(std::uint8_t type, std::uint8_t index) const {
    return const_cast<EmulatorVersions*>(this)->find(type, index);
}

bool EmulatorVersions::isPlayed(std::uint8_t type, std::uint8_t index) const {
    std::lock_guard lock(mutex_);
    return find(type, index) != nullptr;
}

void EmulatorVersions::setFirmware(std::uint8_t type, std::uint8_t index, std::uint32_t word) {
    std::lock_guard lock(mutex_);
    // A module that is not in the table is ignored without a word; callers who need to know ask
    // moduleOf() or isPlayed() first.
    if (Entry* e = find(type, index)) {
        e->firmware = word;
        // Marks the word as chosen, even if it equals the default, so that firmwareOf() stops
        // putting the product code into it.
        e->firmwareSet = true;
    }
}

void EmulatorVersions::setLoader(std::uint8_t type, std::uint8_t index, std::uint32_t word) {
    std::lock_guard lock(mutex_);
    if (Entry* e = find(type, index)) e->loader = word;
}

void EmulatorVersions::setMuted(std::uint8_t type, std::uint8_t index, bool muted) {
    std::lock_guard lock(mutex_);
    if (Entry* e = find(type, index)) e->muted = muted;
}

bool EmulatorVersions::isMuted(std::uint8_t type, std::uint8_t index) const {
    std::lock_guard lock(mutex_);
    const Entry* e = find(type, index);
    return e && e->muted;
}

// Only the top byte is replaced: product code 5 turns the default 0x01010203 into 0x05010203. The
// stored word is not changed, so a later change of product code shows at the next call.
std::uint32_t EmulatorVersions::firmwareOf(const Entry& e, std::uint8_t productCode) {
    if (e.module.type != kVersionGroundRadio || e.firmwareSet) return e.firmware;
    return (e.firmware & 0x00FFFFFFu) | static_cast<std::uint32_t>(productCode) << 24;
}

std::uint32_t EmulatorVersions::firmware(std::uint8_t type, std::uint8_t index, std::uint8_t productCode) const {
    std::lock_guard lock(mutex_);
    const Entry* e = find(type, index);
    // 0 stands for a module that is not played.
    return e ? firmwareOf(*e, productCode) : 0;
}

std::uint32_t EmulatorVersions::loader(std::uint8_t type, std::uint8_t index) const {
    std::lock_guard lock(mutex_);
    const Entry* e = find(type, index);
    return e ? e->loader : 0;
}

std::optional<fnd::Data> EmulatorVersions::record(std::uint8_t type, std::uint8_t index, const std::string& hardware,
                                                  std::uint8_t productCode) const {
    std::lock_guard lock(mutex_);
    const Entry* e = find(type, index);
    if (!e) return std::nullopt;
    // Type nibbles, 16 hardware characters, loader at 17, firmware at 21,
    // a flags word (not read).
    fnd::Data v(29);
    v[0] = static_cast<std::uint8_t>(type & 0x0F);
    // Cut at 16 characters so that a longer text cannot run into the loader word at offset 17.
    std::memcpy(v.mutableBytes() + 1, hardware.data(), std::min<std::size_t>(hardware.size(), 16));
    putWord(v, 17, e->loader);
    // The word fills offsets 21 to 24, which puts its top byte, the product code for an unset
    // ground radio, at 24.
    putWord(v, 21, firmwareOf(*e, productCode));
    return v;
}

fnd::Array EmulatorVersions::stateValue(std::uint8_t productCode) const {
    std::lock_guard lock(mutex_);
    fnd::Array out;
    for (const Entry& e : entries_) {
        const bool camera = e.module.type == kVersionCamera;
        fnd::Dictionary d{{"module", fnd::format("%@:%d", e.module.name, static_cast<int>(e.module.index))},
                          {"firmware", decode(firmwareOf(e, productCode), camera)},
                          {"muted", e.muted}};
        // The camera's entry has no loader key, so readers must not expect one in every entry.
        if (!camera) d.set("loader", decode(e.loader, false));
        out.push_back(fnd::Value(std::move(d)));
    }
    return out;
}

void installVersions(EmulatorProtocolDevice& device, const std::shared_ptr<EmulatorVersions>& versions,
                     const std::shared_ptr<EmulatorParameterTable>& table) {
    // Weak references keep the handler from prolonging the life of either object. Once the
    // versions are gone, requests fall through to the other handlers.
    std::weak_ptr<EmulatorVersions> weakVersions = versions;
    std::weak_ptr<EmulatorParameterTable> weakTable = table;
    device.addRequestHandler([weakVersions, weakTable](const EmulatorProtocolDevice::Request& request,
                                                       EmulatorProtocolDevice& d) {
        if (request.ext.cmdSet != 0 || request.ext.cmdID != 1) return false;
        auto v = weakVersions.lock();
        if (!v) return false;
        const auto type = static_cast<std::uint8_t>(request.ext.receiverType());
        const auto index = static_cast<std::uint8_t>(request.ext.receiverSeq());
        if (!v->isPlayed(type, index)) return false;
        if (v->isMuted(type, index)) return true;  // asked, recorded, not answered
        const auto t = weakTable.lock();
        // A missing table means product code 1. The module cannot have vanished since isPlayed(),
        // because entries are not removed.
        auto rec = v->record(type, index, d.versionHardware(type), t ? t->groundRadioProductCode() : 1);
        // A request that wants no response still counts as handled, so no other handler takes it
        // up.
        if (rec && request.ext.isNeedRes() != 0) d.answerWith(request, 0, std::move(*rec));
        return true;
    });
}

}  // namespace emulator
