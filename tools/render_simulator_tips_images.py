#!/usr/bin/env python3
"""Renders the simulator tips button's two state icons into resources/images/
at @2x and @3x with the kit's renderer (tools/render_kit_images.py): an "i"
in a ring, filled while the tips are open ("simulatorTipsOn") and outlined
while they are closed ("simulatorTipsOff"), and the tips panel's pointer
("simulatorTipsTri").
Run from anywhere: python3 tools/render_simulator_tips_images.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_kit_images import ACCENT, PANEL, WHITE, circle, poly, rrect, write_images  # noqa: E402

DARK = (24, 28, 34, 0.6)
S = 32


def icon(ring_fill, glyph):
    return ((S, S), [
        circle(S / 2, S / 2, 14, fill=ring_fill, stroke=ACCENT, width=2),
        circle(S / 2, 9.5, 2.2, fill=glyph),
        rrect(S / 2 - 2, 14, 4, 11, 1.5, fill=glyph),
    ])


IMAGES = {
    "simulatorTipsOn": icon(ACCENT, WHITE),
    "simulatorTipsOff": icon(DARK, ACCENT),
    # The tips panel's pointer up to the button, in the panel's colour.
    "simulatorTipsTri": ((14, 8), [poly([(0, 8), (7, 0), (14, 8)], fill=PANEL)]),
}


if __name__ == "__main__":
    write_images(IMAGES)
