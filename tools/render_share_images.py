#!/usr/bin/env python3
"""Renders the video sites' share-form images into resources/images/ at @2x
and @3x: the forms' headers "youku_header" and "youtube_header" (160 x 48: a
site badge beside lines standing for the film's details) and the privacy
rows' check mark "osd_setting_parameterUnitSelect_icon". Uses the kit
renderer's shapes. Run from anywhere: python3 tools/render_share_images.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from render_kit_images import ACCENT, circle, line, poly, rrect, write_images  # noqa: E402

CARD = (236, 241, 248, 1.0)
TEXT = (58, 71, 95, 1.0)
WHITE = (255, 255, 255, 1.0)
RED = (230, 33, 23, 1.0)


def header(badge):
    return ((160, 48), [rrect(0.5, 0.5, 159, 47, 8, fill=CARD)] + badge + [
        rrect(48, 11, 96, 4, 2, fill=TEXT),
        rrect(48, 21, 76, 4, 2, fill=TEXT),
        rrect(48, 31, 56, 4, 2, fill=TEXT),
    ])


IMAGES = {
    # The second site: a round badge with a play mark.
    "youku_header": header([circle(24, 24, 14, fill=ACCENT), poly([(19, 16), (32, 24), (19, 32)], fill=WHITE)]),
    # The first site: a rounded-rectangle badge with a play mark.
    "youtube_header": header([rrect(9, 13, 30, 22, 6, fill=RED), poly([(20, 18), (30, 24), (20, 30)], fill=WHITE)]),
    "osd_setting_parameterUnitSelect_icon": ((16, 16), [
        line((3, 8.5), (6.5, 12), 2, ACCENT),
        line((6.5, 12), (13.5, 4), 2, ACCENT),
    ]),
}

if __name__ == "__main__":
    write_images(IMAGES)
