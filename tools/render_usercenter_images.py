#!/usr/bin/env python3
"""Renders the user centre's pictures into resources/images/ at @2x and @3x:
the bottom bar's five item icons, normal (grey) and pressed (white), as
"createzyr_<item>_icon_normal" / "_pressed" on 22-point squares (community: a
speech bubble, album: a framed mountain, flight records: a route between two
points, store: a bag, my info: a head and shoulders), and my info's
highlighted cloud-album button background "blueButton_bgImage". Uses the kit
renderer's shapes. Run from anywhere: python3 tools/render_usercenter_images.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from render_kit_images import circle, line, poly, rrect, write_images  # noqa: E402

NORMAL = (121, 121, 121, 1.0)
PRESSED = (255, 255, 255, 1.0)
BLUE = (0, 122, 204, 1.0)


def icons(c):
    return {
        "createZYR": [
            rrect(2, 3, 18, 12, 3, stroke=c, width=1.6),
            poly([(6, 14.5), (11, 14.5), (6, 19.5)], fill=c),
        ],
        "album": [
            rrect(2, 4, 18, 14, 2, stroke=c, width=1.6),
            poly([(4, 16), (9, 9), (13, 14), (15, 12), (18, 16)], fill=c),
            circle(15.5, 8, 1.6, fill=c),
        ],
        "flightRecord": [
            circle(5, 16, 2.2, fill=c),
            circle(17, 5, 2.2, fill=c),
            line((5, 16), (9, 9), 1.6, c),
            line((9, 9), (13, 12), 1.6, c),
            line((13, 12), (17, 5), 1.6, c),
        ],
        "zyrShop": [
            rrect(3, 7, 16, 12, 2, fill=c),
            circle(11, 7, 3.5, stroke=c, width=1.6),
        ],
        "myInfo": [
            circle(11, 7, 4, fill=c),
            rrect(4, 12.5, 14, 7, 3.5, fill=c),
        ],
    }


IMAGES = {}
for state, colour in (("normal", NORMAL), ("pressed", PRESSED)):
    for item, shapes in icons(colour).items():
        IMAGES["createzyr_%s_icon_%s" % (item, state)] = ((22, 22), shapes)
IMAGES["blueButton_bgImage"] = ((24, 24), [rrect(0, 0, 24, 24, 0, fill=BLUE)])

if __name__ == "__main__":
    write_images(IMAGES)
