/*
 * Converts colours between hex text, hue-based values, packed 32-bit integers and the double
 * channels of Color, where 1.0 stands for 255.
 */
#include "ui/Color.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>

namespace ui {

Color Color::fromHexString(const std::string& text) {
    std::string s = text;
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.erase(0, 2);
    // Counted after the prefix is gone; any other length, empty text included, gives clear().
    if (s.size() != 6 && s.size() != 8) return clear();
    // strtoul would accept a sign or stop quietly at a bad character, so each digit is checked
    // first.
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return clear();
    unsigned long v = std::strtoul(s.c_str(), nullptr, 16);
    if (s.size() == 6) return hex(static_cast<std::uint32_t>(v));
    // Eight digits carry alpha last, unlike argb32(), which packs it in the top byte.
    return {((v >> 24) & 0xff) / 255.0, ((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
}

Color Color::hsb(double h, double s, double v, double alpha) {
    h = h - std::floor(h);
    double i = std::floor(h * 6), f = h * 6 - i;
    double p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    // A tiny negative hue such as -1e-20 wraps to exactly 1.0, making i 6; the modulo returns it
    // to sector 0.
    switch (static_cast<int>(i) % 6) {
        case 0: return {v, t, p, alpha};
        case 1: return {q, v, p, alpha};
        case 2: return {p, v, t, alpha};
        case 3: return {p, q, v, alpha};
        case 4: return {t, p, v, alpha};
        default: return {v, p, q, alpha};
    }
}

// Clamping first keeps the result within 0..255, so argb32() can't spill one channel into the
// next; 0.5 gives 128.
static std::uint32_t channel(double v) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

std::uint32_t Color::argb32() const {
    return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

Color Color::fromArgb32(std::uint32_t v) {
    return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0, ((v >> 24) & 0xff) / 255.0};
}

}  // namespace ui
