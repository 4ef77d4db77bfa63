/*
 * Holds a colour as four doubles and converts it to and from packed integers, text and hue-based
 * values. Factories and conversions return new values, and alpha is kept apart from the other
 * components throughout.
 */
#pragma once
// A colour: straight (not premultiplied) RGBA components in 0..1, sRGB.

#include <cstdint>
#include <string>

namespace ui {

struct Color {
    // The default is fully transparent and equals clear(), whereas the constructor with three
    // components gives an opaque colour.
    double r = 0, g = 0, b = 0, a = 0;
    constexpr Color() = default;
    constexpr Color(double red, double green, double blue, double alpha = 1.0) : r(red), g(green), b(blue), a(alpha) {}
    constexpr bool operator==(const Color&) const = default;

    static constexpr Color rgb(int red, int green, int blue, double alpha = 1.0) {
        return {red / 255.0, green / 255.0, blue / 255.0, alpha};
    }
    // 0xRRGGBB
    static constexpr Color hex(std::uint32_t rgb, double alpha = 1.0) {
        // Bits above the low 24 are ignored, so alpha comes only from the argument. 0xFF8000 gives
        // r = 255/255 = 1, g = 128/255 = about 0.502 and b = 0.
        return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
    }
    // "#RRGGBB", "#RRGGBBAA", "RRGGBB"; clear when unreadable.
    static Color fromHexString(const std::string& text);
    static constexpr Color gray(double white, double alpha = 1.0) { return {white, white, white, alpha}; }
    static Color hsb(double hue, double saturation, double brightness, double alpha = 1.0);

    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 1, 0, 1}; }
    static constexpr Color orange() { return {1, 0.5, 0, 1}; }
    static constexpr Color darkGray() { return gray(1.0 / 3); }
    static constexpr Color lightGray() { return gray(2.0 / 3); }
    static constexpr Color grayColor() { return gray(0.5); }

    constexpr Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
    constexpr bool isClear() const { return a <= 0; }
    // 0xAARRGGBB with rounding, as stored in images.
    std::uint32_t argb32() const;
    static Color fromArgb32(std::uint32_t argb);
    // Component-wise blend: t = 0 gives *this, 1 gives `to`.
    Color lerp(const Color& to, double t) const {
        // t is not clamped. Straight components blend separately, so red towards clear() at t =
        // 0.5 gives (0.5, 0, 0, 0.5): the colour darkens as it fades.
        return {r + (to.r - r) * t, g + (to.g - g) * t, b + (to.b - b) * t, a + (to.a - a) * t};
    }
};

}  // namespace ui
