#!/usr/bin/env python3
"""Renders the settings cells' images into resources/images/ at @2x and @3x
with the kit's renderer (tools/render_kit_images.py): the stepped slider's
thumb and its two track pieces (stretched between their caps), the two
states of the two-choice buttons and the sub-page row's arrow.
Run from anywhere: python3 tools/render_settings_cell_images.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import render_kit_images as kit  # noqa: E402

WHITE = kit.WHITE
ACCENT = kit.ACCENT
DIM = (255, 255, 255, 0.45)

IMAGES = {
    # The slider: a white thumb with a blue rim, the blue part of the track
    # left of it (caps of 5 points) and the pale part right of it (caps of 4).
    "osd_aircraftBattery_slider_thumb_icon": ((22, 22), [
        kit.circle(11, 11, 9.5, fill=(0, 0, 0, 0.35)),
        kit.circle(11, 11, 8, fill=WHITE, stroke=ACCENT, width=1.5),
    ]),
    "osd_aircraftBattery_slider_trackImage_blue": ((11, 4), [
        kit.rrect(0, 0, 11, 4, 2, fill=ACCENT),
    ]),
    "osd_aircraftBattery_slider_trackImage_white": ((9, 4), [
        kit.rrect(0, 0, 9, 4, 2, fill=DIM),
    ]),
    # The two-choice buttons: an empty ring, and the chosen one filled.
    "osd_topbar_select_normal": ((20, 20), [
        kit.circle(10, 10, 7.5, stroke=DIM, width=1.5),
    ]),
    "osd_topbar_select_selected": ((20, 20), [
        kit.circle(10, 10, 7.5, stroke=ACCENT, width=1.5),
        kit.circle(10, 10, 4, fill=ACCENT),
    ]),
    # The row that opens a sub-page: a chevron to the right.
    "osd_topbar_enter_arrow": ((10, 16), [
        kit.line((3, 3), (7.5, 8), 1.8, DIM),
        kit.line((7.5, 8), (3, 13), 1.8, DIM),
    ]),
}


if __name__ == "__main__":
    kit.write_images(IMAGES)
