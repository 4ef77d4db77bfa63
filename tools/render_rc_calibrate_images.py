#!/usr/bin/env python3
"""Renders the remote-controller calibration bars' fillings into
resources/images/ at @2x and @3x with the kit's renderer
(tools/render_kit_images.py): the accent blue with a brighter leading edge,
one image for each direction a bar grows (right, left, up, down). The bars
stretch the plain middle of each image.
Run from anywhere: python3 tools/render_rc_calibrate_images.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_kit_images import rrect, write_images  # noqa: E402

FILL = (0, 216, 255, 0.75)
EDGE = (160, 240, 255, 1.0)


def horizontal(edge_at_right):
    shapes = [rrect(0, 0, 40, 10, 0, fill=FILL)]
    shapes.append(rrect(36 if edge_at_right else 0, 0, 4, 10, 0, fill=EDGE))
    return shapes


def vertical(edge_at_top):
    shapes = [rrect(0, 0, 10, 40, 0, fill=FILL)]
    shapes.append(rrect(0, 0 if edge_at_top else 36, 10, 4, 0, fill=EDGE))
    return shapes


IMAGES = {
    "rc_calibrate_process_right": ((40, 10), horizontal(True)),
    "rc_calibrate_process_left": ((40, 10), horizontal(False)),
    "rc_calibrate_process_up": ((10, 40), vertical(True)),
    "rc_calibrate_process_down": ((10, 40), vertical(False)),
}


if __name__ == "__main__":
    write_images(IMAGES)
