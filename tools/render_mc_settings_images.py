#!/usr/bin/env python3
"""Renders the flight-controller settings pages' images into resources/images/
at @2x and @3x with the kit's renderer (tools/render_kit_images.py): the
failsafe page's picture (the aircraft climbs to its return altitude, flies
home and lands by the home point) and the pressed background of the
sensors page's buttons.
Run from anywhere: python3 tools/render_mc_settings_images.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_kit_images import circle, line, poly, rrect, write_images  # noqa: E402

WHITE = (255, 255, 255, 1.0)
DIM = (255, 255, 255, 0.45)
PATH = (0, 216, 255, 1.0)


def aircraft(cx, cy):
    shapes = []
    for dx in (-1, 1):
        shapes.append(line((cx, cy), (cx + 9 * dx, cy - 3), 2, WHITE))
        shapes.append(rrect(cx + 9 * dx - 5, cy - 6, 10, 3, 1.5, fill=WHITE))
    shapes.append(rrect(cx - 4, cy - 3, 8, 6, 2, fill=WHITE))
    return shapes


def arrow_head(x, y, dx, dy):
    nx, ny = -dy, dx
    return poly([(x + 6 * dx, y + 6 * dy), (x + 4 * nx, y + 4 * ny), (x - 4 * nx, y - 4 * ny)], fill=PATH)


def failsafe_picture():
    shapes = [line((4, 72), (116, 72), 1.5, DIM)]  # the ground
    # The home point.
    shapes += [circle(18, 66, 5, stroke=WHITE, width=1.5), line((18, 61), (18, 71), 1.2, WHITE)]
    # Climb, fly home, land.
    shapes += [line((100, 62), (100, 18), 2, PATH), arrow_head(100, 16, 0, -1)]
    shapes += [line((96, 14), (24, 14), 2, PATH), arrow_head(22, 14, -1, 0)]
    shapes += [line((18, 18), (18, 52), 2, PATH), arrow_head(18, 54, 0, 1)]
    # The return altitude.
    for x in range(30, 92, 8):
        shapes.append(line((x, 6), (x + 4, 6), 1, DIM))
    shapes += aircraft(100, 66)
    return shapes


IMAGES = {
    "osd_mc_failsafe_method_image": ((120, 80), failsafe_picture()),
    "button_higlighted_bg": ((20, 20), [rrect(0, 0, 20, 20, 2, fill=(0, 216, 255, 0.6))]),
}


if __name__ == "__main__":
    write_images(IMAGES)
