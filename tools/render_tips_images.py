#!/usr/bin/env python3
"""Renders the tips overlay's two card icons into resources/images/ at @2x
and @3x with the kit's renderer (tools/render_kit_images.py): a red warning
disc for error cards, a blue information disc for notices.
Run from anywhere: python3 tools/render_tips_images.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_kit_images import circle, line, write_images  # noqa: E402

WHITE = (255, 255, 255, 1.0)

IMAGES = {
    "tips_error_icon": ((16, 16), [
        circle(8, 8, 7.5, fill=(226, 54, 54, 1.0)),
        line((8, 4), (8, 9), 2.0, WHITE),
        circle(8, 12, 1.2, fill=WHITE),
    ]),
    "tips_notice_icon": ((16, 16), [
        circle(8, 8, 7.5, fill=(0, 170, 230, 1.0)),
        circle(8, 4.4, 1.2, fill=WHITE),
        line((8, 7), (8, 12), 2.0, WHITE),
    ]),
}


if __name__ == "__main__":
    write_images(IMAGES)
