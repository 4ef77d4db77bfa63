#!/usr/bin/env python3
"""Renders the compass calibration alert's step pictures into
resources/images/ at @2x and @3x with the kit's renderer
(tools/render_kit_images.py): the aircraft held level (step one) and nose
down (step two) inside a turning arrow, for each aircraft family; and the
gimbal pads' guides: the pitch and yaw capsules with their arrows and the
touch mark of the position pad.
Run from anywhere: python3 tools/render_aircraft_images.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_kit_images import circle, line, poly, rrect, write_images  # noqa: E402

WHITE = (255, 255, 255, 1.0)
ARROW = (0, 216, 255, 1.0)
SIZE = (120, 110)


def turning_arrow():
    """A three-quarter ring with an arrow head, around the picture's centre."""
    cx, cy, r = 60, 55, 48
    shapes = []
    steps = 36
    for i in range(steps):
        a0 = math.radians(-60 + 270 * i / steps)
        a1 = math.radians(-60 + 270 * (i + 1) / steps)
        shapes.append(line((cx + r * math.cos(a0), cy + r * math.sin(a0)),
                           (cx + r * math.cos(a1), cy + r * math.sin(a1)), 2.5, ARROW))
    end = math.radians(210)
    ex, ey = cx + r * math.cos(end), cy + r * math.sin(end)
    tx, ty = -math.sin(end), math.cos(end)  # the ring's direction at its end
    nx, ny = math.cos(end), math.sin(end)
    shapes.append(poly([(ex + 8 * tx, ey + 8 * ty), (ex - 6 * nx, ey - 6 * ny), (ex + 6 * nx, ey + 6 * ny)], fill=ARROW))
    return shapes


def level_aircraft(body):
    """Seen from above: a body, four arms and their rotors."""
    shapes = []
    for dx, dy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
        shapes.append(line((60, 55), (60 + 22 * dx, 55 + 20 * dy), 3, WHITE))
        shapes.append(circle(60 + 22 * dx, 55 + 20 * dy, 9, fill=(255, 255, 255, 0.25), stroke=WHITE, width=1.5))
    shapes.append(rrect(50, 43, 20, 24, 6, fill=body, stroke=WHITE, width=1.5))
    shapes.append(circle(60, 47, 2.5, fill=WHITE))  # the nose
    return shapes


def upright_aircraft(body):
    """Held nose down: the body on end, two rotors at its sides."""
    shapes = []
    for dx in (-1, 1):
        shapes.append(line((60, 40), (60 + 24 * dx, 40), 3, WHITE))
        shapes.append(rrect(60 + 24 * dx - 10, 36, 20, 8, 4, fill=(255, 255, 255, 0.25), stroke=WHITE, width=1.5))
    shapes.append(rrect(50, 30, 20, 44, 6, fill=body, stroke=WHITE, width=1.5))
    shapes.append(circle(60, 70, 2.5, fill=WHITE))  # the nose, down
    return shapes


SECOND_FAMILY = (60, 66, 78, 1.0)
FIRST_FAMILY = (120, 96, 40, 1.0)

GUIDE_FILL = (255, 255, 255, 0.18)


def guide_capsule(w, h, vertical):
    """A translucent capsule with an arrow head at each end, along its long side."""
    shapes = [rrect(1, 1, w - 2, h - 2, min(w, h) / 2 - 1, fill=GUIDE_FILL, stroke=WHITE, width=1.5)]
    cx, cy = w / 2, h / 2
    if vertical:
        shapes.append(line((cx, 16), (cx, h - 16), 2, WHITE))
        shapes.append(poly([(cx, 7), (cx - 7, 17), (cx + 7, 17)], fill=WHITE))
        shapes.append(poly([(cx, h - 7), (cx - 7, h - 17), (cx + 7, h - 17)], fill=WHITE))
    else:
        shapes.append(line((16, cy), (w - 16, cy), 2, WHITE))
        shapes.append(poly([(7, cy), (17, cy - 7), (17, cy + 7)], fill=WHITE))
        shapes.append(poly([(w - 7, cy), (w - 17, cy - 7), (w - 17, cy + 7)], fill=WHITE))
    return shapes


def touch_mark():
    """Where the press began: a ring, a soft disc and a dot."""
    return [circle(30, 30, 28, fill=GUIDE_FILL, stroke=WHITE, width=2),
            circle(30, 30, 14, fill=(255, 255, 255, 0.35)),
            circle(30, 30, 4, fill=WHITE)]


IMAGES = {
    "fpv_alert_compass_fist": (SIZE, turning_arrow() + level_aircraft(SECOND_FAMILY)),
    "fpv_alert_compass_second": (SIZE, turning_arrow() + upright_aircraft(SECOND_FAMILY)),
    "fpv_alert_halvern3_compass_first": (SIZE, turning_arrow() + level_aircraft(FIRST_FAMILY)),
    "fpv_alert_halvern3_compass_second": (SIZE, turning_arrow() + upright_aircraft(FIRST_FAMILY)),
    "btn_pitch_normal": ((40, 90), guide_capsule(40, 90, True)),
    "btn_yaw_normal": ((90, 40), guide_capsule(90, 40, False)),
    "hua_touch": ((60, 60), touch_mark()),
}


if __name__ == "__main__":
    write_images(IMAGES)
