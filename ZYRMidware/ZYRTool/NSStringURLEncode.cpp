/*
 * Escapes a text byte by byte, so a character of several UTF-8 bytes becomes several escapes: "é"
 * is C3 A9 and gives "%C3%A9".
 */
#include "ZYRMidware/ZYRTool/NSStringURLEncode.h"

// Named: the unity build joins this file with the other tools.
namespace url_encode {
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}
}  // namespace url_encode

std::string urlencode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // char may be signed; without the cast, a byte of 0x80 or more could give a negative index
        // into kHex.
        const auto c = static_cast<unsigned char>(ch);
        if (url_encode::isUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}
