#!/usr/bin/env python3
"""Renders the flight alerts' and banners' icons into resources/images/ at
@2x and @3x with the kit's renderer (tools/render_kit_images.py).
Run from anywhere: python3 tools/render_flight_alert_images.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_kit_images import ACCENT, WHITE, chevron, circle, line, poly, rrect, write_images  # noqa: E402

RED = (231, 43, 43, 1.0)
GREEN = (114, 255, 0, 1.0)
YELLOW = (207, 158, 10, 1.0)
DARK = (20, 20, 20, 1.0)


def aircraft(cx, cy, s, color):
    """A small quadcopter seen from above: four rotors on an X."""
    shapes = [line((cx - s, cy - s), (cx + s, cy + s), 2.2, color),
              line((cx - s, cy + s), (cx + s, cy - s), 2.2, color)]
    for dx, dy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
        shapes.append(circle(cx + dx * s, cy + dy * s, s * 0.55, fill=None, stroke=color, width=1.6))
    shapes.append(rrect(cx - s * 0.4, cy - s * 0.4, s * 0.8, s * 0.8, 1.5, fill=color))
    return shapes


def house(cx, cy, s, color):
    return [poly([(cx, cy - s), (cx + s, cy), (cx + s * 0.7, cy), (cx + s * 0.7, cy + s),
                  (cx - s * 0.7, cy + s), (cx - s * 0.7, cy), (cx - s, cy)], fill=color),
            rrect(cx - s * 0.22, cy + s * 0.35, s * 0.44, s * 0.65, 0.5, fill=DARK)]


IMAGES = {
    # The take-off alert: an aircraft rising (normal) or the attitude-mode warning.
    "fpv_alert_icon_takeoff": ((40, 40), [
        circle(20, 20, 19, fill=(0, 216, 255, 0.16), stroke=ACCENT, width=1.5),
    ] + aircraft(20, 24, 6, WHITE) + chevron(20, 9, 4, True, ACCENT, 2.2)),
    "fpv_alert_icon_takeoff_warning": ((40, 40), [
        poly([(20, 2), (38, 36), (2, 36)], fill=RED),
        line((20, 13), (20, 25), 3.5, WHITE),
        circle(20, 31, 2.2, fill=WHITE),
    ]),
    # Beginner mode on (GPS) and its warning (no GPS).
    "fpv_alert_newbieModeOn": ((44, 44), [
        circle(22, 22, 21, fill=(114, 255, 0, 0.16), stroke=GREEN, width=1.5),
        line((13, 23), (19, 29), 3.2, GREEN),
        line((19, 29), (31, 15), 3.2, GREEN),
    ]),
    "fpv_alert_newbieModeWarning": ((44, 44), [
        poly([(22, 3), (42, 39), (2, 39)], fill=YELLOW),
        line((22, 15), (22, 27), 3.5, DARK),
        circle(22, 33, 2.2, fill=DARK),
    ]),
    # The banner's icons: taking off, landing, going home.
    "fpv_alert_icon_takingoff": ((30, 30), [
        circle(15, 15, 14, fill=(0, 0, 0, 0.35), stroke=WHITE, width=1.5),
    ] + aircraft(15, 18, 4, WHITE) + chevron(15, 7.5, 3.5, True, ACCENT, 2)),
    "fpv_alert_icon_landing": ((30, 30), [
        circle(15, 15, 14, fill=(0, 0, 0, 0.35), stroke=WHITE, width=1.5),
    ] + aircraft(15, 11, 4, WHITE) + chevron(15, 20, 3.5, False, ACCENT, 2) + [
        line((8, 24.5), (22, 24.5), 1.6, ACCENT)]),
    "fpv_alert_icon_gohome": ((30, 30), [
        circle(15, 15, 14, fill=(0, 0, 0, 0.35), stroke=(71, 143, 13, 1.0), width=1.5),
    ] + house(15, 14, 8, (120, 200, 40, 1.0))),
}


def main():
    write_images(IMAGES)


if __name__ == "__main__":
    main()
