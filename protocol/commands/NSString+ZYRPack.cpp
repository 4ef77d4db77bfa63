/*
 * Converts raw camera values into display text with small printf, path and split helpers. Codes
 * without a text and paths that lack the needed parts give nullopt, so callers must check before
 * use. The two file-name functions share the same path handling and differ in how they treat the
 * last component.
 */
#include "protocol/commands/NSString+ZYRPack.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "fnd/Format.h"

namespace {

// The format must hold exactly two unsigned conversions, since the compiler cannot check a format
// passed in at run time.
std::string printf2(const char* fmt, unsigned a, unsigned b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

std::string printf1(const char* fmt, unsigned a) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a);
    return buf;
}

// The path without its extension: the last '.' of the last '/'-separated
// component, unless that component begins with it.
std::string deletingPathExtension(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t componentStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // A name that starts with its only dot is kept whole, and so is a path whose last dot lies
    // before the final slash.
    if (dot == std::string_view::npos || dot < componentStart || dot == componentStart) return std::string(path);
    return std::string(path.substr(0, dot));
}

// Returns at least one part: text without the separator comes back whole, and adjacent separators
// produce empty parts.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

}  // namespace

std::string stringWithShutterSpeed(const ShutterSpeedValue& speed) {
    const unsigned v = speed.value();
    const unsigned d = speed.decimal;
    // The decimal is printed as it stands after the point, so value 2 with decimal 5 gives 2.5,
    // and a zero decimal drops the point.
    std::string text = d != 0 ? printf2("%u.%u", v, d) : printf1("%u", v);
    if (!speed.isFraction()) text += "\"";
    return text;
}

std::string topbarStringWithShutterSpeed(const ShutterSpeedValue& speed) {
    const unsigned v = speed.value();
    const unsigned d = speed.decimal;
    if (speed.isFraction()) return d != 0 ? printf2("1/%u.%u", v, d) : printf1("1/%u", v);
    return d != 0 ? printf2("%u.%u''", v, d) : printf1("%u''", v);
}

std::string stringWithExposureCompensation(std::uint8_t code) {
    // Zero is handled first so that it carries no sign; the code below can then assume at least
    // one third of a stop.
    if (code == 16) return "0";
    const bool negative = code < 16;
    const unsigned n = negative ? 16u - code : static_cast<std::uint8_t>(code - 16);
    const unsigned whole = n / 3;
    // Thirds are shown as rounded digits, 3 for one and 7 for two. Code 21 is 5 thirds above zero,
    // so whole is 1 and digit 7, giving +1.7; code 11 gives -1.7.
    const unsigned digit = n % 3 == 1 ? 3 : n % 3 == 2 ? 7 : 0;
    return printf2(negative ? "-%u.%u" : "+%u.%u", whole, digit);
}

std::optional<std::string> stringForVideoFormat(std::uint8_t resolution, std::uint8_t rate) {
    const char* res = nullptr;
    switch (resolution) {
        case 4: res = "720P"; break;
        case 10: res = "1080P"; break;
        case 16:
        case 22: res = "4K"; break;
        default: break;
    }
    static const char* const kRates[] = {"24", "25", "30", "48", "50", "60"};
    // Rates count from 1, hence the shift by one; the range check keeps 0 and values above 6 from
    // indexing outside the table.
    const char* fps = rate >= 1 && rate <= 6 ? kRates[rate - 1] : nullptr;
    if (!res || !fps) return std::nullopt;
    return std::string(res) + " " + fps;
}

std::optional<std::string> stringForCaptureFormat(std::uint8_t format) {
    switch (format) {
        case 0: return std::string("RAW");
        case 1: return std::string("JPEG");
        case 2: return std::string("J+R");
        default: return std::nullopt;
    }
}

std::string stringForTimeFormat(std::uint16_t hours, std::uint16_t minutes, std::uint16_t seconds) {
    char buf[48];
    // Minutes are not carried into hours: 0 hours and 75 minutes prints 75:00.
    if (hours != 0)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", int(hours), int(minutes), int(seconds));
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d", int(minutes), int(seconds));
    return buf;
}

std::optional<std::string> stringForVideoFileName(const char* path) {
    if (!path) return std::nullopt;
    const std::vector<std::string> parts = split(deletingPathExtension(path), '\\');
    if (parts.size() < 2) return std::nullopt;
    // Only the last two components are used, so DCIM\100MEDIA\CLIP_0012.MP4 becomes
    // 100MEDIA_CLIP_0012.
    return parts[parts.size() - 2] + "_" + parts.back();
}

std::optional<std::string> stringForPreviewVideoFileName(const char* path) {
    if (!path) return std::nullopt;
    const std::vector<std::string> parts = split(deletingPathExtension(path), '\\');
    if (parts.size() < 2) return std::nullopt;
    const std::vector<std::string> pieces = split(parts.back(), '_');
    if (pieces.size() < 2) return std::nullopt;
    char number[32];
    // The piece after the first underscore is parsed as a number and padded again to four digits,
    // so CLIP_7 ends in _ZYR_0007.
    std::snprintf(number, sizeof number, "%04d", fnd::intValue(pieces[1]));
    return parts[parts.size() - 2] + "_ZYR_" + number;
}
