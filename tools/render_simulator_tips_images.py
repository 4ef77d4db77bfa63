#!/usr/bin/env python3
"""Renders the simulator tips button's two state icons into resources/images/
at @2x and @3x with the kit's renderer (tools/render_kit_images.py): an "i"
in a ring, filled while the tips are open ("simulatorTipsOn") and outlined
while they are closed ("simulatorTipsOff"), and the tips panel's pointer
("simulatorTipsTri"); and the eight pictures of the tips pages
("simulatorTips_image0"-"7"): the remote controller from above with the
stick or dial each page speaks of and where to move it.
Run from anywhere: python3 tools/render_simulator_tips_images.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_kit_images import ACCENT, PANEL, WHITE, circle, line, poly, rrect, write_images  # noqa: E402

DARK = (24, 28, 34, 0.6)
S = 32


def icon(ring_fill, glyph):
    return ((S, S), [
        circle(S / 2, S / 2, 14, fill=ring_fill, stroke=ACCENT, width=2),
        circle(S / 2, 9.5, 2.2, fill=glyph),
        rrect(S / 2 - 2, 14, 4, 11, 1.5, fill=glyph),
    ])


# ---------------------------------------------------------------- the tips pages' pictures

PW, PH = 120, 90           # points
LEFT, RIGHT = (38, 52), (82, 52)  # the sticks' centres
WELL = 13
BODY = (40, 46, 54, 1.0)
FAINT = (255, 255, 255, 0.35)


def arrow(a, b, color=ACCENT, width=2.4, head=5):
    """A straight arrow from a to b with a filled head at b."""
    ax, ay = a
    bx, by = b
    length = ((bx - ax) ** 2 + (by - ay) ** 2) ** 0.5
    ux, uy = (bx - ax) / length, (by - ay) / length
    base = (bx - ux * head, by - uy * head)
    return [line(a, base, width, color),
            poly([(bx, by), (base[0] - uy * head * 0.8, base[1] + ux * head * 0.8),
                  (base[0] + uy * head * 0.8, base[1] - ux * head * 0.8)], fill=color)]


def controller(left=(0, 0), right=(0, 0), dial=False):
    """The controller with its two sticks pushed by (dx, dy) in -1..1 each."""
    shapes = [rrect(8, 26, 104, 54, 16, fill=BODY, stroke=FAINT, width=1.2),
              rrect(54, 12, 12, 16, 3, fill=BODY, stroke=FAINT, width=1.0),  # the antenna
              circle(19, 30, 5, fill=BODY, stroke=ACCENT if dial else FAINT, width=1.6)]  # the gimbal dial
    for (cx, cy), (dx, dy) in ((LEFT, left), (RIGHT, right)):
        shapes += [circle(cx, cy, WELL, fill=(20, 24, 30, 1.0), stroke=FAINT, width=1.0),
                   circle(cx + dx * 7, cy + dy * 7, 5, fill=WHITE)]
    return shapes


def both_ways(center, horizontal, reach=12):
    cx, cy = center
    if horizontal:
        return arrow((cx - 3, cy - 19), (cx - reach - 8, cy - 19)) + arrow((cx + 3, cy - 19), (cx + reach + 8, cy - 19))
    return arrow((cx - 19, cy - 3), (cx - 19, cy - reach - 8)) + arrow((cx - 19, cy + 3), (cx - 19, cy + reach + 6))


def page(shapes):
    return ((PW, PH), shapes)


TIPS = [
    # 0: the controller first, then the aircraft.
    page(controller() + [circle(18, 12, 7, fill=ACCENT), circle(102, 12, 7, fill=None, stroke=ACCENT, width=1.6),
                          line((28, 12), (92, 12), 1.6, FAINT)]),
    # 1: the left stick up and down: climb and descend.
    page(controller(left=(0, -1)) + both_ways(LEFT, False)),
    # 2: the left stick left and right: turn.
    page(controller(left=(1, 0)) + both_ways(LEFT, True)),
    # 3: the right stick up and down: forward and back.
    page(controller(right=(0, -1)) + both_ways((RIGHT[0] + 38, RIGHT[1]), False)),
    # 4: the right stick left and right: sideways.
    page(controller(right=(1, 0)) + both_ways(RIGHT, True)),
    # 5: both sticks let go: hover.
    page(controller() + [circle(LEFT[0], LEFT[1], 8, fill=None, stroke=ACCENT, width=1.6),
                          circle(RIGHT[0], RIGHT[1], 8, fill=None, stroke=ACCENT, width=1.6)]),
    # 6: the gimbal dial.
    page(controller(dial=True) + arrow((12, 20), (12, 8)) + arrow((26, 20), (26, 40))),
    # 7: both sticks down and inward.
    page(controller(left=(0.7, 0.7), right=(-0.7, 0.7))
         + arrow((LEFT[0] - 6, LEFT[1] - 6), (LEFT[0] + 13, LEFT[1] + 13))
         + arrow((RIGHT[0] + 6, RIGHT[1] - 6), (RIGHT[0] - 13, RIGHT[1] + 13))),
]

IMAGES = {
    "simulatorTipsOn": icon(ACCENT, WHITE),
    "simulatorTipsOff": icon(DARK, ACCENT),
    # The tips panel's pointer up to the button, in the panel's colour.
    "simulatorTipsTri": ((14, 8), [poly([(0, 8), (7, 0), (14, 8)], fill=PANEL)]),
}


IMAGES.update({"simulatorTips_image%d" % i: picture for i, picture in enumerate(TIPS)})


if __name__ == "__main__":
    write_images(IMAGES)
