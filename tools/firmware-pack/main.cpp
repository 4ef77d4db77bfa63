// firmware-pack: writes a firmware container from image files, or lists and
// checks one.
//
//   firmware-pack -o OUT [--module ID] [--version A.B.C.D] [--type-flag F]
//                 [--priority P] [--origin-length N] IMAGE ...
//       Each IMAGE takes the settings given before it (they carry over).
//   firmware-pack --list FILE
//       One line per entry ("ok", "damaged" or "too-large": over 256 MiB); exit 1
//       when the header is unreadable or an image is not "ok".

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/upgrade/ZYRFirmwareContainerWriter.h"
#include "app/upgrade/ZYRFirmwareParser.h"
#include "crypto/Md5.h"
#include "fnd/Files.h"

namespace {

// Packs image files into one container, or reads a container back and prints a verdict for each
// entry. The arguments are walked once from left to right while one running entry holds the
// settings; an image argument copies that entry, takes in the file's bytes and joins the list. The
// container is written only after the last argument has been accepted, so a bad option or
// unreadable image ends the run before the output is touched. The exit code is 2 for a wrong
// command line, 1 for a file that fails, and 0 otherwise.
constexpr const char* kUsage =
    "usage: firmware-pack -o OUT [--module ID] [--version A.B.C.D] [--type-flag F] [--priority P]\n"
    "                     [--origin-length N] IMAGE ...\n"
    "       firmware-pack --list FILE\n";

// Hands back the exit code so that a caller can report and leave in one return statement.
int usageError(const std::string& why) {
    std::fprintf(stderr, "firmware-pack: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// Decimal, or hexadecimal after "0x"; nullopt past `max` or on any other character.
std::optional<std::uint64_t> parseNumber(std::string_view text, std::uint64_t max) {
    int base = 10;
    // A bare "0x" is too short for this test, stays in base 10 and is refused below, because
    // parsing stops at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // from_chars does not accept the prefix itself, even in base 16: "0x1F" must reach it as
        // "1F" to give 31.
        text.remove_prefix(2);
        base = 16;
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be used up: "12a" stops at the a and fails. A minus sign is no digit for
    // an unsigned type, and a number too big for 64 bits gives an error code instead of wrapping.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
    return value;
}

std::optional<std::array<std::uint8_t, 4>> parseVersion(std::string_view text) {
    std::array<std::uint8_t, 4> version{};
    for (std::size_t i = 0; i < 4; ++i) {
        // The first three parts end at the next dot and the fourth takes all that is left. "1.2.3"
        // fails for want of a third dot; "1.2.3.4.5" leaves "4.5" as the last part, which
        // parseNumber refuses.
        const std::size_t dot = i < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos) return std::nullopt;
        const auto part = parseNumber(text.substr(0, dot), 255);
        if (!part) return std::nullopt;
        version[i] = static_cast<std::uint8_t>(*part);
        // Steps over the dot as well, except after the last part, where dot is already the full
        // length.
        text.remove_prefix(i < 3 ? dot + 1 : dot);
    }
    return version;
}

int list(const std::string& path) {
    ZYRFirmwareParser parser(path);
    const auto firmwares = parser.getSplitedFirmwareList();
    if (!firmwares) {
        std::fprintf(stderr, "firmware-pack: %s: not a readable container (magic number, length or check value)\n",
                     path.c_str());
        return 1;
    }
    int status = 0;
    for (const auto& f : *firmwares) {
        // Read in steps for its digest, never held whole.
        const auto check = parser.checkFirmware(*f);
        const char* verdict = check == ZYRFirmwareImageCheck::intact    ? "ok"
                              : check == ZYRFirmwareImageCheck::tooLarge ? "too-large"
                                                                         : "damaged";
        std::printf("module %u version %s offset %u size %u origin %u encryption %u compression %u priority %u md5 %s %s\n",
                    f->moduleId(), f->firmwareVersion().c_str(), f->offset(), f->firmwareSize(), f->originLength(),
                    f->encryptionType(), f->compressionType(), f->priority(), crypto::toHex(f->md5()).c_str(), verdict);
        // The details go to stderr, so stdout keeps to one line per entry.
        if (check == ZYRFirmwareImageCheck::tooLarge)
            std::fprintf(stderr, "firmware-pack: %s: the image of module %u is %u bytes, over the %u-byte limit (256 MiB)\n",
                         path.c_str(), f->moduleId(), f->firmwareSize(), kZYRFirmwareMaxImageSize);
        // A bad image does not stop the loop; the status stays 1 while the remaining entries are
        // still checked and printed.
        if (check != ZYRFirmwareImageCheck::intact) status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Given alone or with two names after it, --list falls through to the loop and ends as an
    // unknown option.
    if (args.size() == 2 && args[0] == "--list") return list(args[1]);

    std::string out;
    ZYRFirmwareContainerEntry current;
    std::vector<ZYRFirmwareContainerEntry> entries;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takesValue = a == "-o" || a == "--module" || a == "--version" || a == "--type-flag" ||
                                a == "--priority" || a == "--origin-length";
        // Tested before any branch, so each args[++i] below has an element to read. The value is
        // taken as it stands, even with a leading dash.
        if (takesValue && i + 1 >= args.size()) return usageError(a + " needs a value");
        if (a == "-o") {
            out = args[++i];
        } else if (a == "--version") {
            const auto version = parseVersion(args[++i]);
            if (!version) return usageError("bad version " + args[i] + " (A.B.C.D, each 0-255)");
            current.version = *version;
        } else if (takesValue) {
            // These limits make the narrowing casts below lossless: a priority of 256 is refused
            // instead of becoming 0.
            const std::uint64_t max = a == "--origin-length" ? 0xFFFFFFFFu : 255;
            const auto value = parseNumber(args[++i], max);
            // a still refers to the option, while args[i] is by now its value.
            if (!value) return usageError("bad value " + args[i] + " for " + a);
            if (a == "--module") current.moduleId = static_cast<std::uint8_t>(*value);
            if (a == "--type-flag") current.typeFlag = static_cast<std::uint8_t>(*value);
            if (a == "--priority") current.priority = static_cast<std::uint8_t>(*value);
            if (a == "--origin-length") current.originLength = static_cast<std::uint32_t>(*value);
        } else if (!a.empty() && a[0] == '-') {
            return usageError("unknown option " + a);
        } else {
            fnd::files::ReadFailure failure{};
            // The limit holds for one image; the bytes of all images stay in memory together until
            // the container is written.
            auto bytes = fnd::files::readRegularFile(a, kZYRFirmwareMaxImageSize, &failure);
            if (!bytes) {
                if (failure == fnd::files::ReadFailure::tooLarge)
                    std::fprintf(stderr, "firmware-pack: %s is larger than %u bytes (256 MiB), the largest image\n",
                                 a.c_str(), kZYRFirmwareMaxImageSize);
                else if (failure == fnd::files::ReadFailure::notRegular)
                    std::fprintf(stderr, "firmware-pack: %s is not a regular file\n", a.c_str());
                else
                    std::fprintf(stderr, "firmware-pack: cannot read %s\n", a.c_str());
                return 1;
            }
            ZYRFirmwareContainerEntry entry = current;
            entry.image = std::move(*bytes);
            entries.push_back(std::move(entry));
            // With "--origin-length 900 a.bin b.bin" only a.bin carries 900, unlike the other
            // settings, which pass on to b.bin.
            current.originLength.reset();  // a length before compression belongs to one image
        }
    }
    // Tested only after the loop because -o may also come after the images.
    if (out.empty()) return usageError("no output file (-o OUT)");
    if (!ZYRWriteFirmwareContainerFile(out, entries)) {
        std::fprintf(stderr, "firmware-pack: cannot write %s (more than 65535 images or 4 GiB, or the folder)\n",
                     out.c_str());
        return 1;
    }
    return 0;
}
