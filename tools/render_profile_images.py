#!/usr/bin/env python3
"""Renders the profile rows' icons into resources/images/ at @2x and @3x:
"profile_username" (a head and shoulders), "profile_region" (a map pin),
"profile_gender" (two figures) and "profile_email" (an envelope), grey line
drawings on 21-point squares. Uses the kit renderer's shapes. Run from
anywhere: python3 tools/render_profile_images.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from render_kit_images import circle, line, poly, rrect, write_images  # noqa: E402

GREY = (120, 120, 120, 1.0)

IMAGES = {
    "profile_username": ((21, 21), [
        circle(10.5, 7, 4, fill=GREY),
        rrect(3.5, 12.5, 14, 7, 3.5, fill=GREY),
    ]),
    "profile_region": ((21, 21), [
        circle(10.5, 8, 5.5, fill=GREY),
        poly([(6, 10.5), (15, 10.5), (10.5, 19)], fill=GREY),
        circle(10.5, 8, 2, fill=(255, 255, 255, 1.0)),
    ]),
    "profile_gender": ((21, 21), [
        circle(6.5, 6, 2.8, fill=GREY),
        rrect(3, 10, 7, 9, 2.5, fill=GREY),
        circle(14.5, 6, 2.8, fill=GREY),
        poly([(14.5, 9.5), (18.5, 19), (10.5, 19)], fill=GREY),
    ]),
    "profile_email": ((21, 21), [
        rrect(2, 5, 17, 12, 1.5, stroke=GREY, width=1.5),
        line((2.5, 5.5), (10.5, 12), 1.5, GREY),
        line((18.5, 5.5), (10.5, 12), 1.5, GREY),
    ]),
}

if __name__ == "__main__":
    write_images(IMAGES)
