#!/usr/bin/env python3
"""Renders the top status bar's images (signal bars, icons, card states,
AE lock, the battery bar's marks and time box) into resources/images/ at
@2x and @3x, with the UI kit's renderer. Run from anywhere:
python3 tools/render_topbar_images.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_kit_images import ACCENT, WHITE, circle, line, poly, rrect, write_images  # noqa: E402

DIM = (255, 255, 255, 0.28)
RED = (231, 43, 43, 1.0)
YELLOW = (207, 158, 10, 1.0)
GREY = (170, 170, 170, 1.0)
BOX = (20, 24, 30, 0.85)


def signal(level):
    shapes = []
    for i in range(5):
        h = 3 + i * 2.6
        shapes.append(rrect(1 + i * 4.2, 13 - h, 3, h, 0.6, fill=WHITE if i < level else DIM))
    return (22, 14), shapes


def card(size, mark):
    s = size / 18.0
    shapes = [poly([(4 * s, 2 * s), (11 * s, 2 * s), (14 * s, 5 * s), (14 * s, 16 * s), (4 * s, 16 * s)],
                   fill=None, stroke=WHITE, width=1.4 * s)]
    if mark == "none":
        shapes.append(line((2 * s, 16 * s), (16 * s, 2 * s), 1.8 * s, RED))
    else:
        shapes.append(line((9 * s, 6 * s), (9 * s, 11 * s), 1.8 * s, YELLOW))
        shapes.append(circle(9 * s, 13.6 * s, 1.1 * s, fill=YELLOW))
    return (size, size), shapes


def padlock(closed):
    colour = ACCENT if closed else GREY
    body = rrect(2, 5.5, 8, 6, 1.2, fill=colour)
    if closed:
        shackle = [line((3.8, 6), (3.8, 3.5), 1.3, colour), line((8.2, 6), (8.2, 3.5), 1.3, colour),
                   line((3.8, 3.5), (6, 1.4), 1.3, colour), line((6, 1.4), (8.2, 3.5), 1.3, colour)]
    else:
        shackle = [line((3.8, 6), (3.8, 3.5), 1.3, colour), line((3.8, 3.5), (6, 1.4), 1.3, colour),
                   line((6, 1.4), (8.2, 2.4), 1.3, colour)]
    return (12, 12), shackle + [body]


def time_box(side):
    tip = {"left": 7, "center": 20, "right": 33}[side]
    return (40, 13), [rrect(0.5, 3, 39, 9.5, 2.5, fill=BOX),
                      poly([(tip - 3, 3.2), (tip, 0.2), (tip + 3, 3.2)], fill=BOX)]


IMAGES = {"osd_signal_icon_level%d" % n: signal(n) for n in range(6)}
IMAGES.update({
    "osd_topbar_back_icon": ((20, 20), [line((12, 4), (6, 10), 2.2, WHITE), line((6, 10), (12, 16), 2.2, WHITE)]),
    "osd_topbar_gps_icon": ((16, 16), [
        circle(8, 8, 3, fill=WHITE),
        line((3, 3), (6, 6), 1.6, WHITE), line((13, 13), (10, 10), 1.6, WHITE),
        rrect(0.5, 0.5, 5, 3, 0.8, fill=WHITE), rrect(10.5, 12.5, 5, 3, 0.8, fill=WHITE),
    ]),
    "osd_topbar_battery_icon": ((16, 16), [
        rrect(1, 4, 12.5, 8, 1.5, fill=None, stroke=WHITE, width=1.3),
        rrect(13.5, 6.5, 1.8, 3, 0.6, fill=WHITE),
        rrect(2.8, 5.8, 6, 4.4, 0.6, fill=WHITE),
    ]),
    "osd_topbar_setting_icon": ((20, 20), [
        circle(10, 10, 6, fill=None, stroke=WHITE, width=2),
        circle(10, 10, 2, fill=WHITE),
    ] + [line((10 + 6 * dx, 10 + 6 * dy), (10 + 8.5 * dx, 10 + 8.5 * dy), 2.4, WHITE)
         for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1), (0.707, 0.707), (-0.707, 0.707), (0.707, -0.707),
                        (-0.707, -0.707))]),
    "osd_topbar_checklist_icon": ((18, 18), [
        rrect(3, 2.5, 12, 14, 1.5, fill=None, stroke=WHITE, width=1.4),
        line((6, 7), (12, 7), 1.3, WHITE), line((6, 10), (12, 10), 1.3, WHITE), line((6, 13), (10, 13), 1.3, WHITE),
    ]),
    "osd_topbar_no_sdcard_icon": card(18, "none"),
    "osd_topbar_no_sdcard_iphone_icon": card(12, "none"),
    "osd_topbar_sdcard_warning_icon": card(18, "warn"),
    "osd_topbar_sdcard_warning_iphone_icon": card(12, "warn"),
    "camera_controll_aelock_lock": padlock(True),
    "camera_controll_aelock_unlock": padlock(False),
    "osd_electricity_time_label_bg_left": time_box("left"),
    "osd_electricity_time_label_bg_center": time_box("center"),
    "osd_electricity_time_label_bg_right": time_box("right"),
    "osd_electricity_gohome_mark": ((8, 8), [circle(4, 4, 3.5, fill=WHITE), line((2.6, 2.2), (2.6, 5.8), 1, BOX),
                                             line((5.4, 2.2), (5.4, 5.8), 1, BOX), line((2.6, 4), (5.4, 4), 1, BOX)]),
    "osd_electricity_warning_mark": ((6, 6), [circle(3, 3, 2.6, fill=YELLOW)]),
    "osd_electricity_serious_mark": ((6, 6), [circle(3, 3, 2.6, fill=RED)]),
})


if __name__ == "__main__":
    write_images(IMAGES)
