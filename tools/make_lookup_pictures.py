#!/usr/bin/env python3
"""Writes the colour lookup pictures of the editor's looks into
resources/filters/: 512 x 512 PNGs of 8 x 8 tiles of 64 x 64 cells. The tile
at column tx, row ty holds blue level ty * 8 + tx; inside a tile red grows
to the right and green downwards (levels 0..63). Each picture is the
identity lookup passed through one colour grade of ours, below."""
import os
import struct
import zlib


def clamp(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def luma(r, g, b):
    return 0.2125 * r + 0.7154 * g + 0.0721 * b


def mix(a, b, t):
    return a + (b - a) * t


def curve(v, amount):
    # A soft S-curve around the middle grey: amount 0 keeps v.
    s = v * v * (3.0 - 2.0 * v)
    return mix(v, s, amount)


def warm(r, g, b):
    # Look A: warm highlights, a little more contrast.
    return clamp(curve(r, 0.35) * 1.06 + 0.02), clamp(curve(g, 0.3) * 1.01), clamp(curve(b, 0.3) * 0.86)


def cool(r, g, b):
    # Look B: teal shadows, faded blacks, slightly less colour.
    y = luma(r, g, b)
    r, g, b = mix(y, r, 0.85), mix(y, g, 0.85), mix(y, b, 0.85)
    shadow = 1.0 - y
    return (clamp(0.06 + 0.9 * r - 0.03 * shadow), clamp(0.05 + 0.92 * g + 0.03 * shadow),
            clamp(0.07 + 0.9 * b + 0.06 * shadow))


def soft1(r, g, b):
    # Soft elegance, first pass: lifted, pastel colours.
    y = luma(r, g, b)
    r, g, b = mix(y, r, 0.8), mix(y, g, 0.8), mix(y, b, 0.8)
    return clamp(0.08 + 0.9 * r), clamp(0.07 + 0.9 * g), clamp(0.09 + 0.88 * b)


def soft2(r, g, b):
    # Soft elegance, second pass: a rosy tint and gentle contrast.
    return clamp(curve(r, 0.2) * 1.03), clamp(curve(g, 0.2) * 0.98), clamp(curve(b, 0.2) * 1.0)


def picture(grade):
    rows = []
    for y in range(512):
        row = bytearray([0])
        ty, cy = divmod(y, 64)
        for x in range(512):
            tx, cx = divmod(x, 64)
            r, g, b = grade(cx / 63.0, cy / 63.0, (ty * 8 + tx) / 63.0)
            row += bytes([round(r * 255), round(g * 255), round(b * 255), 255])
        rows.append(bytes(row))
    return b''.join(rows)


def chunk(tag, data):
    return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data) & 0xFFFFFFFF)


def png(pixels):
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 512, 512, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(pixels, 9)) + chunk(b'IEND', b''))


OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources', 'filters')
os.makedirs(OUT, exist_ok=True)
for name, grade in (('lookup_a', warm), ('lookup_b', cool), ('lookup_soft_elegance_1', soft1),
                    ('lookup_soft_elegance_2', soft2)):
    with open(os.path.join(OUT, name + '.png'), 'wb') as f:
        f.write(png(picture(grade)))
