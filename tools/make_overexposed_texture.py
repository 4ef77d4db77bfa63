#!/usr/bin/env python3
"""Writes resources/overExposedTexture.png: 64 x 64 diagonal stripes whose
alpha is the grey level the renderer blends over-exposed pixels into
(power-of-two sides so that repeat wrapping works on every GLES 2 driver)."""
import os
import struct
import zlib

SIZE = 64
rows = []
for y in range(SIZE):
    row = bytearray([0])  # filter: none
    for x in range(SIZE):
        a = 230 if ((x + y) // 8) % 2 == 0 else 40
        row += bytes([a, a, a, a])
    rows.append(bytes(row))


def chunk(tag, data):
    return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data) & 0xFFFFFFFF)


png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', SIZE, SIZE, 8, 6, 0, 0, 0)) + \
    chunk(b'IDAT', zlib.compress(b''.join(rows), 9)) + chunk(b'IEND', b'')
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources', 'overExposedTexture.png')
open(out, 'wb').write(png)
