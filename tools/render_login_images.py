#!/usr/bin/env python3
"""Renders the sign-in view's button backgrounds into resources/images/ at @2x
and @3x: "blueBtn_bgImage" (normal) and "blueBtn_pressed_bgImage" (held), a
rounded blue plate that the view stretches between 10-point caps. Uses the
kit renderer's shapes. Run from anywhere: python3 tools/render_login_images.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from render_kit_images import rrect, write_images  # noqa: E402

IMAGES = {
    "blueBtn_bgImage": ((40, 40), [
        rrect(0.5, 0.5, 39, 39, 5, fill=(0, 150, 228, 1.0), stroke=(70, 196, 255, 1.0), width=1),
        rrect(1.5, 20, 37, 18.5, 4, fill=(0, 128, 206, 0.55)),
    ]),
    "blueBtn_pressed_bgImage": ((40, 40), [
        rrect(0.5, 0.5, 39, 39, 5, fill=(0, 98, 160, 1.0), stroke=(0, 150, 228, 1.0), width=1),
        rrect(1.5, 1.5, 37, 18.5, 4, fill=(0, 80, 136, 0.55)),
    ]),
}

if __name__ == "__main__":
    write_images(IMAGES)
