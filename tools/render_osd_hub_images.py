#!/usr/bin/env python3
"""Renders the on-screen display hub's gimbal yaw-limit marks into
resources/images/ at @2x and @3x with the kit's renderer
(tools/render_kit_images.py): a red band on the screen's edge with a
chevron pointing out, one for each side.
Run from anywhere: python3 tools/render_osd_hub_images.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_kit_images import line, poly, rrect, write_images  # noqa: E402

RED = (231, 43, 43, 1.0)
W, H = 24, 120


def mark(left):
    edge = 0 if left else W - 6
    tip, back = (6, 16) if left else (W - 6, W - 16)
    return [
        rrect(edge, 0, 6, H, 2, fill=(231, 43, 43, 0.85)),
        poly([(edge, 10), (edge + 6, 10), (edge + 6, H - 10), (edge, H - 10)], fill=RED),
        line((back, H / 2 - 10), (tip, H / 2), 3, RED),
        line((tip, H / 2), (back, H / 2 + 10), 3, RED),
    ]


IMAGES = {
    "fpv_gimbal_left_limit_alert": ((W, H), mark(True)),
    "fpv_gimbal_right_limit_alert": ((W, H), mark(False)),
}


def main():
    write_images(IMAGES)


if __name__ == "__main__":
    main()
