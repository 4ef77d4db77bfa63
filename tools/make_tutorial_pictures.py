#!/usr/bin/env python3
"""Draws the 40 tutorial pictures into resources/images/tutorial/.

Each picture is a dark translucent card with an accent arrow towards what it
explains and one line of text in a blocky 5x7 letter set, at the landscape
point size of each device class. Palette PNGs of five colours written with
the standard library only, so they stay small. The "cn" pictures carry the
same English line (no CJK font is at hand here). Run from anywhere:
python3 tools/make_tutorial_pictures.py
"""
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "resources", "images", "tutorial")

DEVICES = {"iPad": (1024, 768), "iPhone6+": (736, 414), "iPhone6": (667, 375), "iPhone5": (568, 320)}
LANGUAGES = ["en", "cn"]

# index: (r, g, b, alpha 0-255)
PALETTE = [(0, 0, 0, 0), (20, 24, 30, 220), (255, 255, 255, 255), (0, 216, 255, 255), (171, 171, 171, 255)]
CLEAR, CARD, TEXT, ACCENT, GREY = range(5)

# base name -> (text, arrow target: "up", "right", "down-left", "none")
PICTURES = {
    "tutorial_fpvTips1_image": ("TAP THE TOP BAR TO OPEN THE SETTINGS", "up"),
    "tutorial_fpvTips2_image": ("SHUTTER, RECORD AND CAMERA SETTINGS", "right"),
    "tutorial_fpvTips3_image": ("TAP THE MAP TO SWITCH TO THE GROUND STATION", "down-left"),
    "tutorial_gsTips_image": ("TAP THE MAP TO PLAN WAYPOINTS", "none"),
    "tutorial_playbackMultipleEdit_image": ("TAP FILES TO SELECT, THEN DELETE OR DOWNLOAD", "up"),
}
HINT = "TAP TO CONTINUE"

FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "J": ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "10001", "11001", "10101", "10011", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    ",": ["00000", "00000", "00000", "00000", "01100", "00100", "01000"],
    ".": ["00000", "00000", "00000", "00000", "00000", "01100", "01100"],
    " ": ["00000"] * 7,
}


class Picture:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.rows = [bytearray(w) for _ in range(h)]

    def rect(self, x, y, w, h, index):
        x0, y0 = max(0, int(x)), max(0, int(y))
        x1, y1 = min(self.w, int(x + w)), min(self.h, int(y + h))
        if x1 <= x0:
            return
        for row in self.rows[y0:y1]:
            row[x0:x1] = bytes([index]) * (x1 - x0)

    def text(self, s, cx, cy, scale, index):
        width = len(s) * 6 * scale - scale
        x = int(cx - width / 2)
        y = int(cy - 7 * scale / 2)
        for ch in s:
            for r, bits in enumerate(FONT[ch]):
                for c, bit in enumerate(bits):
                    if bit == "1":
                        self.rect(x + c * scale, y + r * scale, scale, scale, index)
            x += 6 * scale

    def arrow(self, direction, card):
        cx, cy, cw, ch = card
        t = max(4, self.h // 80)  # shaft thickness
        head = t * 4
        if direction == "up":
            x, top = cx + cw // 2, self.h // 10
            self.rect(x - t // 2, top + head, t, cy - top - head, ACCENT)
            for i in range(head):
                self.rect(x - i // 2 - t // 2, top + i, i + t, 1, ACCENT)
        elif direction == "right":
            y, right = cy + ch // 2, self.w - self.w // 14
            self.rect(cx + cw, y - t // 2, right - head - cx - cw, t, ACCENT)
            for i in range(head):
                self.rect(right - i - 1, y - i // 2 - t // 2, 1, i + t, ACCENT)
        elif direction == "down-left":
            x, bottom = self.w // 8, self.h - self.h // 12
            self.rect(x - t // 2, cy + ch, t, bottom - head - cy - ch, ACCENT)
            for i in range(head):
                self.rect(x - i // 2 - t // 2, bottom - i - 1, i + t, 1, ACCENT)

    def png(self):
        raw = b"".join(b"\x00" + bytes(row) for row in self.rows)

        def chunk(tag, data):
            return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

        ihdr = struct.pack(">IIBBBBB", self.w, self.h, 8, 3, 0, 0, 0)
        plte = b"".join(bytes(c[:3]) for c in PALETTE)
        trns = bytes(c[3] for c in PALETTE)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"PLTE", plte) + chunk(b"tRNS", trns) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def draw(w, h, text, direction):
    p = Picture(w, h)
    scale = max(2, min(h // 110, int(w * 0.8 / (len(text) * 6))))
    cw = min(w - w // 10, len(text) * 6 * scale + 8 * scale)
    ch = 7 * scale * 4
    cx, cy = (w - cw) // 2, h // 2 - ch // 2
    p.rect(cx, cy, cw, ch, CARD)
    edge = max(1, scale // 2)
    for x, y, ew, eh in ((cx, cy, cw, edge), (cx, cy + ch - edge, cw, edge), (cx, cy, edge, ch), (cx + cw - edge, cy, edge, ch)):
        p.rect(x, y, ew, eh, ACCENT)
    p.text(text, w / 2, cy + ch * 0.38, scale, TEXT)
    hint = max(1, scale // 2)
    p.text(HINT, w / 2, cy + ch * 0.75, hint, GREY)
    p.arrow(direction, (cx, cy, cw, ch))
    return p.png()


def main():
    os.makedirs(OUT, exist_ok=True)
    for base, (text, direction) in PICTURES.items():
        for device, (w, h) in DEVICES.items():
            png = draw(w, h, text, direction)
            for language in LANGUAGES:
                with open(os.path.join(OUT, "%s_%s_%s.png" % (base, language, device)), "wb") as f:
                    f.write(png)


if __name__ == "__main__":
    main()
