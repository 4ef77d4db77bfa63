#!/usr/bin/env python3
"""Renders the UI kit's images into resources/images/ at @2x and @3x.

Each image is a small vector description (rounded rectangles, circles,
polygons, strokes) in points; shapes are drawn by signed distance with
analytic anti-aliasing and written as RGBA PNG with only the standard
library. Run from anywhere: python3 tools/render_kit_images.py
"""
import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "resources", "images")

ACCENT = (0, 216, 255, 1.0)
WHITE = (255, 255, 255, 1.0)
PANEL = (24, 28, 34, 0.88)
EDGE = (0, 216, 255, 0.9)


# ---------------------------------------------------------------- shapes (signed distance, points)

def sd_rrect(px, py, x, y, w, h, r):
    cx, cy = x + w / 2, y + h / 2
    qx, qy = abs(px - cx) - (w / 2 - r), abs(py - cy) - (h / 2 - r)
    ox, oy = max(qx, 0), max(qy, 0)
    return math.hypot(ox, oy) + min(max(qx, qy), 0) - r


def sd_circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def sd_segment(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy or 1)
    t = max(0.0, min(1.0, t))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def sd_poly(px, py, pts):
    d = min(sd_segment(px, py, *pts[i], *pts[(i + 1) % len(pts)]) for i in range(len(pts)))
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return -d if inside else d


def shape(kind, *args, fill=None, stroke=None, width=1.0):
    return {"kind": kind, "args": args, "fill": fill, "stroke": stroke, "width": width}


def rrect(x, y, w, h, r, **kw):
    return shape("rrect", x, y, w, h, r, **kw)


def circle(cx, cy, r, **kw):
    return shape("circle", cx, cy, r, **kw)


def poly(pts, **kw):
    return shape("poly", pts, **kw)


def line(a, b, width, color):
    return shape("line", a, b, fill=color, width=width)


def distance(s, px, py):
    k, a = s["kind"], s["args"]
    if k == "rrect":
        return sd_rrect(px, py, *a)
    if k == "circle":
        return sd_circle(px, py, *a)
    if k == "poly":
        return sd_poly(px, py, a[0])
    if k == "line":
        return sd_segment(px, py, *a[0], *a[1]) - s["width"] / 2
    raise ValueError(k)


# ---------------------------------------------------------------- raster

def render(size, shapes, scale):
    w, h = int(round(size[0] * scale)), int(round(size[1] * scale))
    buf = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]
    for s in shapes:
        layers = []
        if s["fill"] is not None:
            layers.append(("fill", s["fill"]))
        if s["stroke"] is not None:
            layers.append(("stroke", s["stroke"]))
        for mode, col in layers:
            r, g, b, a = col[0] / 255, col[1] / 255, col[2] / 255, col[3]
            for yy in range(h):
                py = (yy + 0.5) / scale
                for xx in range(w):
                    px = (xx + 0.5) / scale
                    d = distance(s, px, py)
                    if mode == "stroke" and s["kind"] != "line":
                        d = abs(d) - s["width"] / 2
                    cov = max(0.0, min(1.0, 0.5 - d * scale))
                    if cov <= 0:
                        continue
                    sa = a * cov
                    p = buf[yy * w + xx]
                    da = p[3]
                    oa = sa + da * (1 - sa)
                    if oa > 0:
                        for i, c in enumerate((r, g, b)):
                            p[i] = (c * sa + p[i] * da * (1 - sa)) / oa
                    p[3] = oa
    return w, h, buf


def write_png(path, w, h, buf):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            p = buf[y * w + x]
            raw.extend(int(round(max(0, min(1, c)) * 255)) for c in p)

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---------------------------------------------------------------- the images (sizes in points)

def chevron(cx, cy, s, up, color, width=2.2):
    d = -1 if up else 1
    return [line((cx - s, cy - d * s / 2), (cx, cy + d * s / 2), width, color),
            line((cx, cy + d * s / 2), (cx + s, cy - d * s / 2), width, color)]


IMAGES = {
    # Sort direction of the record list: up while it sorts downwards, down otherwise.
    "sortData_up_button": ((22, 22), [
        circle(11, 11, 10, fill=(255, 255, 255, 0.10), stroke=(255, 255, 255, 0.55), width=1),
        poly([(11, 5.5), (16.5, 14), (5.5, 14)], fill=WHITE),
    ]),
    "sortData_down_button": ((22, 22), [
        circle(11, 11, 10, fill=(255, 255, 255, 0.10), stroke=(255, 255, 255, 0.55), width=1),
        poly([(5.5, 8), (16.5, 8), (11, 16.5)], fill=ACCENT),
    ]),
    # The hint bubble (stretched between 10-point caps).
    "gs_stretch_tips_bg": ((40, 30), [
        rrect(0.5, 0.5, 39, 29, 9, fill=(10, 14, 20, 0.82), stroke=EDGE, width=1),
    ]),
    # The explanation balloon: two caps and a middle that stretches.
    "common_intro_left_bg": ((12, 36), [
        rrect(0.5, 0.5, 30, 35, 10, fill=PANEL, stroke=EDGE, width=1),
    ]),
    "common_intro_middle_bg": ((4, 36), [
        rrect(-20, 0.5, 44, 35, 0, fill=PANEL, stroke=EDGE, width=1),
    ]),
    "common_intro_right_bg": ((12, 36), [
        rrect(-18.5, 0.5, 30, 35, 10, fill=PANEL, stroke=EDGE, width=1),
    ]),
    # The kit's own layouts.
    "kit_switch_bg": ((64, 30), [
        rrect(0.5, 0.5, 63, 29, 14.5, fill=(40, 44, 52, 1.0), stroke=(255, 255, 255, 0.35), width=1),
        circle(15, 15, 4, fill=(255, 255, 255, 0.35)),
        rrect(44, 11, 8, 8, 1.5, fill=(255, 255, 255, 0.35)),
    ]),
    "kit_switch_knob": ((28, 28), [
        circle(14, 14, 13, fill=WHITE, stroke=ACCENT, width=2),
        circle(14, 14, 4, fill=ACCENT),
    ]),
    "kit_slide_thumb": ((44, 44), [
        circle(22, 22, 21, fill=ACCENT),
        line((18, 14), (26, 22), 3, WHITE),
        line((26, 22), (18, 30), 3, WHITE),
    ]),
    "kit_alert_icon": ((44, 40), [
        poly([(22, 2), (42, 37), (2, 37)], fill=(207, 158, 10, 1.0)),
        line((22, 13), (22, 25), 3.5, (20, 20, 20, 1.0)),
        circle(22, 31, 2.2, fill=(20, 20, 20, 1.0)),
    ]),
    "kit_state_takeoff": ((30, 30), [
        circle(15, 15, 14, fill=(0, 0, 0, 0.35), stroke=WHITE, width=1.5),
        line((15, 22), (15, 9), 2.4, WHITE),
    ] + chevron(15, 11, 5, True, WHITE, 2.4)),
    "kit_state_landing": ((30, 30), [
        circle(15, 15, 14, fill=(0, 0, 0, 0.35), stroke=ACCENT, width=1.5),
        line((15, 8), (15, 21), 2.4, ACCENT),
        line((8, 24), (22, 24), 2, ACCENT),
    ] + chevron(15, 19, 5, False, ACCENT, 2.4)),
    "kit_drag_stick": ((40, 40), [
        circle(20, 20, 19, fill=(30, 34, 40, 0.9), stroke=(255, 255, 255, 0.6), width=1.5),
        circle(20, 20, 9, fill=ACCENT),
        circle(20, 20, 3.5, fill=WHITE),
    ]),
    "kit_menu_icon": ((30, 30), [
        rrect(3, 8, 24, 17, 3, fill=None, stroke=WHITE, width=2),
        rrect(10, 4.5, 10, 5, 1.5, fill=WHITE),
        circle(15, 16.5, 5, fill=None, stroke=WHITE, width=2),
    ]),
}


def write_images(images):
    os.makedirs(OUT, exist_ok=True)
    for name, (size, shapes) in images.items():
        for scale in (2, 3):
            w, h, buf = render(size, shapes, scale)
            write_png(os.path.join(OUT, "%s@%dx.png" % (name, scale)), w, h, buf)
    print("wrote %d images to %s" % (len(images) * 2, OUT))


def main():
    write_images(IMAGES)


if __name__ == "__main__":
    main()
