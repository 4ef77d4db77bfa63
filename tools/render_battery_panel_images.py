#!/usr/bin/env python3
"""Renders the battery panel's images into resources/images/ at @2x and @3x
with the kit's renderer (tools/render_kit_images.py): the warning levels'
two coloured track pieces (stretched between caps of 4 points) and the
warning box's icon, a triangle with an exclamation mark.
Run from anywhere: python3 tools/render_battery_panel_images.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import render_kit_images as kit  # noqa: E402

YELLOW = (255, 204, 0, 1.0)
RED = (235, 60, 50, 1.0)

IMAGES = {
    "osd_aircraftBattery_slider_trackImage_yellow": ((9, 4), [
        kit.rrect(0, 0, 9, 4, 2, fill=YELLOW),
    ]),
    "osd_aircraftBattery_slider_trackImage_red": ((9, 4), [
        kit.rrect(0, 0, 9, 4, 2, fill=RED),
    ]),
    "osd_aircraftBattery_warning_icon": ((22, 20), [
        kit.poly([(11, 1.5), (21, 18.5), (1, 18.5)], fill=RED),
        kit.rrect(10, 6.5, 2, 7, 1, fill=kit.WHITE),
        kit.circle(11, 15.8, 1.2, fill=kit.WHITE),
    ]),
}


if __name__ == "__main__":
    kit.write_images(IMAGES)
