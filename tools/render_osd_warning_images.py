#!/usr/bin/env python3
"""Renders the flight screen's full-screen warning background (a red glow
along the edges, clear in the middle; stretched over the screen and flashed
while the battery is critically low) into resources/images/ at @2x and @3x
with the kit's renderer (tools/render_kit_images.py).
Run from anywhere: python3 tools/render_osd_warning_images.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_kit_images import rrect, write_images  # noqa: E402

W, H = 120, 68


def glow():
    """Nested red strokes, strongest at the edge."""
    shapes = []
    for i, alpha in enumerate((0.85, 0.6, 0.4, 0.25, 0.12, 0.05)):
        inset = 1 + i * 2
        shapes.append(rrect(inset, inset, W - 2 * inset, H - 2 * inset, 6 + i * 2,
                            fill=None, stroke=(231, 43, 43, alpha), width=2.8))
    return shapes


IMAGES = {
    "fpv_warningBgImage": ((W, H), glow()),
}


def main():
    write_images(IMAGES)


if __name__ == "__main__":
    main()
