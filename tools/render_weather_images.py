#!/usr/bin/env python3
"""Renders the weather widget's images into resources/images/ at @2x and @3x:
the wind fan ("weather_wind_fan") and one condition icon per code of the
public current-weather condition table ("<code>.png": 2xx thunder, 3xx
drizzle, 5xx rain, 6xx snow, 7xx haze, 800 clear, 80x clouds). White on
transparent, drawn with the kit's renderer (tools/render_kit_images.py).
Run from anywhere: python3 tools/render_weather_images.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import render_kit_images as kit  # noqa: E402

W = (255, 255, 255, 1.0)
SOFT = (255, 255, 255, 0.55)


def cloud(dx=0.0, dy=0.0, s=1.0, color=W):
    def p(x, y):
        return dx + x * s, dy + y * s
    return [
        kit.circle(*p(17, 24), 7 * s, fill=color),
        kit.circle(*p(26, 19), 9.5 * s, fill=color),
        kit.circle(*p(34, 25), 6.5 * s, fill=color),
        kit.rrect(*p(10, 24), 31 * s, 8 * s, 4 * s, fill=color),
    ]


def sun(cx, cy, r, rays=True, color=W):
    shapes = [kit.circle(cx, cy, r, fill=color)]
    if rays:
        for i in range(8):
            a = i * math.pi / 4
            shapes.append(kit.line((cx + math.cos(a) * (r + 3), cy + math.sin(a) * (r + 3)),
                                   (cx + math.cos(a) * (r + 7), cy + math.sin(a) * (r + 7)), 2.2, color))
    return shapes


def drops(n, length, y0=31.0):
    xs = [16 + i * (18.0 / max(1, n - 1)) for i in range(n)] if n > 1 else [24]
    return [kit.line((x + 2, y0), (x - 1, y0 + length), 2.2, W) for x in xs]


def dots(y0=33.0):
    return [kit.circle(x, y0 + (i % 2) * 4, 1.7, fill=W) for i, x in enumerate((16, 22, 28, 34))]


def flakes(y0=34.0):
    shapes = []
    for cx, cy in ((17, y0), (25, y0 + 4), (33, y0)):
        for k in range(3):
            a = k * math.pi / 3
            shapes.append(kit.line((cx - 3.2 * math.cos(a), cy - 3.2 * math.sin(a)),
                                   (cx + 3.2 * math.cos(a), cy + 3.2 * math.sin(a)), 1.4, W))
    return shapes


def bolt():
    return [kit.poly([(26, 28), (19, 36), (24, 36), (21, 43), (30, 33), (25, 33), (28, 28)], fill=W)]


def haze():
    return [kit.line((8, y), (40, y), 2.6, W if i % 2 == 0 else SOFT) for i, y in enumerate((16, 22, 28, 34))]


def clouds_up(dy=-6):
    return cloud(dy=dy)


DRAWINGS = {
    "thunder": clouds_up() + bolt(),
    "drizzle": clouds_up() + dots(),
    "rain": clouds_up() + drops(3, 8),
    "heavy_rain": clouds_up() + drops(4, 10),
    "freezing_rain": clouds_up() + drops(2, 8) + [kit.circle(33, 35, 2.2, fill=W)],
    "snow": clouds_up() + flakes(),
    "sleet": clouds_up() + drops(2, 7) + flakes()[3:6],
    "haze": haze(),
    "clear": sun(24, 24, 9),
    "few_clouds": sun(19, 18, 7) + cloud(dx=6, dy=6, s=0.8),
    "scattered_clouds": sun(17, 15, 6, rays=False, color=SOFT) + cloud(dx=2, dy=4),
    "broken_clouds": cloud(dx=14, dy=-2, s=0.7) + cloud(dx=-4, dy=6),
    "overcast": cloud(dx=12, dy=-8, s=0.75) + cloud(dx=-6, dy=0, s=0.8) + cloud(dx=2, dy=10, s=0.85),
}

CODES = {}
for c in (200, 201, 202, 210, 211, 212, 221, 230, 231, 232):
    CODES[c] = "thunder"
for c in (300, 301, 302, 310, 311, 312, 313, 314, 321):
    CODES[c] = "drizzle"
for c in (500, 501, 520, 521):
    CODES[c] = "rain"
for c in (502, 503, 504, 522, 531):
    CODES[c] = "heavy_rain"
CODES[511] = "freezing_rain"
for c in (600, 601, 602, 620, 621, 622):
    CODES[c] = "snow"
for c in (611, 612, 613, 615, 616):
    CODES[c] = "sleet"
for c in (701, 711, 721, 731, 741, 751, 761, 762, 771, 781):
    CODES[c] = "haze"
CODES[800] = "clear"
CODES[801] = "few_clouds"
CODES[802] = "scattered_clouds"
CODES[803] = "broken_clouds"
CODES[804] = "overcast"


def fan():
    shapes = []
    for k in range(3):
        a = k * 2 * math.pi / 3
        ca, sa = math.cos(a), math.sin(a)
        # A blade: a teardrop leaning into the turn.
        pts = []
        for t in range(0, 13):
            u = t / 12.0 * math.pi
            r = 9.5 * math.sin(u / 2) ** 0.8
            w = 3.8 * math.sin(u)
            x, y = r, w
            pts.append((11 + x * ca - y * sa, 11 + x * sa + y * ca))
        shapes.append(kit.poly(pts, fill=W))
    shapes.append(kit.circle(11, 11, 2.6, fill=W))
    shapes.append(kit.circle(11, 11, 1.1, fill=(0, 0, 0, 0.0)))
    return shapes


def main():
    os.makedirs(kit.OUT, exist_ok=True)
    rendered = {}
    for scale in (2, 3):
        rendered[("weather_wind_fan", scale)] = kit.render((22, 22), fan(), scale)
        for name, shapes in DRAWINGS.items():
            rendered[(name, scale)] = kit.render((48, 48), shapes, scale)
    count = 0
    for scale in (2, 3):
        w, h, buf = rendered[("weather_wind_fan", scale)]
        kit.write_png(os.path.join(kit.OUT, "weather_wind_fan@%dx.png" % scale), w, h, buf)
        count += 1
        for code, drawing in sorted(CODES.items()):
            w, h, buf = rendered[(drawing, scale)]
            kit.write_png(os.path.join(kit.OUT, "%d@%dx.png" % (code, scale)), w, h, buf)
            count += 1
    print("wrote %d images to %s" % (count, kit.OUT))


if __name__ == "__main__":
    main()
