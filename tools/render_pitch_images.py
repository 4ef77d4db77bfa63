#!/usr/bin/env python3
"""Renders the live view's pitch indicator into resources/images/ at @2x and
@3x with the kit's renderer (tools/render_kit_images.py): the scale (a rail
from +30 degrees at 29 % of the height down to -90 degrees at the bottom,
with ticks at +30, 0 and -90) and the three markers that slide along it.
Run from anywhere: python3 tools/render_pitch_images.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_kit_images import line, poly, rrect, write_images  # noqa: E402

WHITE = (255, 255, 255, 1.0)
RAIL = (255, 255, 255, 0.7)

W, H = 20, 200
TOP = 0.29 * H


def y_of(pitch):
    return TOP + (30 - pitch) / 120 * (H - TOP)


def mover(color):
    # A pointer aimed at the rail (right edge) with a dark rim.
    return ((W, 8), [
        poly([(1, 0.5), (13, 0.5), (19.5, 4), (13, 7.5), (1, 7.5)], fill=color, stroke=(0, 0, 0, 0.5), width=1),
    ])


IMAGES = {
    "fpv_pitch_scale": ((W, H), [
        rrect(17, TOP, 2, H - TOP, 1, fill=RAIL),
        line((11, y_of(30) + 1), (19, y_of(30) + 1), 2, WHITE),
        line((11, y_of(0)), (19, y_of(0)), 2, WHITE),
        line((11, y_of(-90) - 1), (19, y_of(-90) - 1), 2, WHITE),
    ]),
    "fpv_pitch_red_mover": mover((226, 54, 54, 1.0)),
    "fpv_pitch_yellow_mover": mover((250, 200, 40, 1.0)),
    "fpv_pitch_white_mover": mover(WHITE),
}


if __name__ == "__main__":
    write_images(IMAGES)
