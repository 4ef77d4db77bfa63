/*
 * Turns the words of a `card …` line into a clip or photo made on the card, a clip folder setting,
 * or a listing of its files. The dispatcher at the end picks a handler by the first word, and
 * nullopt there means the line belongs to someone else. Handlers check only the form of words and
 * numbers, while the spec's own fault() judges the ranges. A missing card is reported after these
 * checks, so a malformed line gets its usage answer with or without a card, and nothing reaches
 * the card until the whole line has passed.
 */
#include "tools/emulator/protocol/EmulatorCardCommands.h"

#include <algorithm>

#include "crypto/Md5.h"
#include "fnd/Format.h"
#include "fnd/PropertyList.h"
#include "fnd/Value.h"
#include "tools/emulator/protocol/EmulatorCard.h"
#include "tools/emulator/src/EmulatorCommands.h"

namespace emulator {

const char* const kCardFileHelp =
    "  card clip NAME SECONDS [WxH] [fps N] [sound|silent] [turn 0|90|180|270]  a clip made now at the card's end\n"
    "                      (1280x720, fps 30, sound, turn 0 unless told; NAME.MP4 with sound, NAME.MOV without)\n"
    "  card photo NAME W H [orientation 1-8]  a photo NAME.JPG made now at the card's end\n"
    "  card files          the card as one JSON line: name (camera path), size and md5 of each file\n"
    "  card clip-cache DIR|off  made clips kept in DIR and taken from there when made again (the same bytes)\n";

namespace {

constexpr const char* kClipUsage = "card clip needs NAME SECONDS [WxH] [fps N] [sound|silent] [turn 0|90|180|270]";
constexpr const char* kPhotoUsage = "card photo needs NAME W H [orientation 1-8]";

std::string needs(const char* usage, const std::string& why) { return fnd::format("emulator: %@ (%@)", usage, why); }

// Decimal digits only (no 0x…), within [0, max].
std::optional<int> wholeNumber(std::string_view text, int max) {
    // Signs, spaces and points fail this test as well, so "turn -90" is answered as not a whole
    // number and never reaches the spec's limits.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    const auto v = commandInteger(text, 0, max);
    return v ? std::optional<int>(static_cast<int>(*v)) : std::nullopt;
}

// Larger than any limit, so that the limits' own message explains a number past them.
constexpr int kParseMost = 1000000;

// The name is echoed through printable and cut at 40 characters, which is still past the limit of
// 32, so an overlong name shows as overlong.
std::string nameFault(std::string_view name) {
    return fnd::format("NAME is 1-%d letters, digits, _ or -, not \"%@\"", static_cast<int>(EmulatorCard::kMostNameLength),
                       fnd::printable(name.substr(0, 40)));
}

std::string added(const CardFile& f) {
    return fnd::format("emulator: card %@ %llu bytes md5 %@", f.cameraPath, static_cast<unsigned long long>(f.length),
                       crypto::toHex(f.md5));
}

// w[0] is "clip" itself, w[1] NAME and w[2] SECONDS; the options follow in any order, each at most
// once. "clip A 2 640x480 fps 25 silent" gives 640x480, 25 fps and no sound, so 50 pictures in
// A.MOV.
std::string clip(EmulatorCard* card, const std::vector<std::string_view>& w) {
    if (w.size() < 3) return needs(kClipUsage, "a NAME and SECONDS");
    const std::string name(w[1]);
    if (!EmulatorCard::isFileName(name)) return needs(kClipUsage, nameFault(w[1]));
    ClipSpec spec;
    const auto seconds = commandDecimal(w[2]);
    if (!seconds) return needs(kClipUsage, "SECONDS a number");
    spec.seconds = *seconds;
    bool sized = false, timed = false, voiced = false, turned = false;
    for (std::size_t i = 3; i < w.size(); ++i) {
        const std::string_view word = w[i];
        if (word == "sound" || word == "silent") {
            if (voiced) return needs(kClipUsage, "sound or silent once");
            voiced = true;
            spec.sound = word == "sound";
        } else if (word == "fps" || word == "turn") {
            // One branch serves both words through a reference to the matching flag. The bound is
            // tested before the number is read, so the ++i below stays inside the words and also
            // steps the loop past that number.
            bool& seen = word == "fps" ? timed : turned;
            if (seen || i + 1 >= w.size())
                return needs(kClipUsage, fnd::format("%@ once, with its number", std::string(word)));
            seen = true;
            const auto n = wholeNumber(w[++i], kParseMost);
            if (!n) return needs(kClipUsage, fnd::format("%@ a whole number", std::string(word)));
            (word == "fps" ? spec.fps : spec.turn) = *n;
        } else {
            const auto x = word.find('x');
            // The npos test must come before the split: npos + 1 wraps to 0, so a bare "1920"
            // would otherwise read as 1920x1920. Only the first x splits, so "640x480x2" leaves
            // "480x2" as the height and is refused.
            const auto width = x == std::string_view::npos ? std::nullopt : wholeNumber(word.substr(0, x), kParseMost);
            const auto height = x == std::string_view::npos ? std::nullopt : wholeNumber(word.substr(x + 1), kParseMost);
            if (!width || !height)
                return needs(kClipUsage, fnd::format("not a size, fps, sound, silent or turn: \"%@\"",
                                                     fnd::printable(word.substr(0, 40))));
            if (sized) return needs(kClipUsage, "one WxH");
            sized = true;
            spec.width = *width;
            spec.height = *height;
        }
    }
    // Numbers past a limit arrive here on purpose: "fps 61" parses, being under kParseMost, and is
    // then answered with the reason fault() gives.
    if (auto fault = spec.fault()) return needs(kClipUsage, *fault);
    if (!card) return "emulator: the camera has no card files";
    std::string error;
    const auto f = card->addClip(name, spec, &error);
    return f ? added(*f) : "emulator: card clip refused: " + error;
}

std::string photo(EmulatorCard* card, const std::vector<std::string_view>& w) {
    // Four words, or six with "orientation" as the fifth: a lone "orientation" without its number
    // makes five and is refused here, which keeps w[5] in range below.
    if (w.size() != 4 && !(w.size() == 6 && w[4] == "orientation")) return needs(kPhotoUsage, "a NAME, W and H");
    const std::string name(w[1]);
    if (!EmulatorCard::isFileName(name)) return needs(kPhotoUsage, nameFault(w[1]));
    PhotoSpec spec;
    const auto width = wholeNumber(w[2], kParseMost), height = wholeNumber(w[3], kParseMost);
    if (!width || !height) return needs(kPhotoUsage, "W and H whole numbers");
    spec.width = *width;
    spec.height = *height;
    if (w.size() == 6) {
        const auto orientation = wholeNumber(w[5], kParseMost);
        if (!orientation) return needs(kPhotoUsage, "orientation a whole number");
        spec.orientation = *orientation;
    }
    if (auto fault = spec.fault()) return needs(kPhotoUsage, *fault);
    if (!card) return "emulator: the camera has no card files";
    std::string error;
    const auto f = card->addPhoto(name, spec, &error);
    return f ? added(*f) : "emulator: card photo refused: " + error;
}

// The rest of the line is the folder (its words joined by one space).
std::string clipCache(EmulatorCard* card, const std::vector<std::string_view>& w) {
    if (w.size() < 2) return "emulator: card clip-cache needs DIR|off";
    if (!card) return "emulator: the camera has no card files";
    // "off" switches the cache off only when it stands alone; "off x" names a folder "off x", and
    // a folder called off can be given as "./off".
    if (w.size() == 2 && w[1] == "off") {
        card->setClipCache({});
        return "emulator: card clips made each time";
    }
    std::string folder(w[1]);
    for (std::size_t i = 2; i < w.size(); ++i) folder += " " + std::string(w[i]);
    std::string error;
    // The card gets the folder as typed; printable is applied only to what is echoed in the
    // answer.
    if (!card->setClipCache(folder, &error)) return "emulator: card clip-cache refused: " + fnd::printable(error);
    return "emulator: card clips kept in " + fnd::printable(folder);
}

}  // namespace

// An empty line and an unknown first word both give nullopt, so the caller can try its other
// `card` commands; a known word with bad arguments gives an answer instead.
std::optional<std::string> performCardFileCommand(EmulatorCard* card, const std::vector<std::string_view>& words) {
    if (words.empty()) return std::nullopt;
    if (words[0] == "clip") return clip(card, words);
    if (words[0] == "photo") return photo(card, words);
    if (words[0] == "clip-cache") return clipCache(card, words);
    if (words[0] != "files") return std::nullopt;
    if (words.size() != 1) return std::string("emulator: card files takes nothing more");
    if (!card) return std::string("emulator: the camera has no card files");
    // files() returns a list of its own, so the loop does not depend on the card staying unchanged
    // meanwhile. An empty card gives an empty array, not an error.
    fnd::Array files;
    for (const auto& f : card->files())
        files.emplace_back(fnd::Dictionary{{"name", f.cameraPath},
                                           {"size", static_cast<unsigned long long>(f.length)},
                                           {"md5", crypto::toHex(f.md5)}});
    return fnd::json::serialize(fnd::Value(std::move(files)));
}

}  // namespace emulator
