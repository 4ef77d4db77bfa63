#!/usr/bin/env python3
"""Renders the pre-flight check list's images into resources/images/ at @2x
and @3x with the kit's renderer (tools/render_kit_images.py): the row icons,
the error mark, the disclosure mark, the question mark, the white button
background, the module-check page's device icons and the IMU check's circle
and lights.
Run from anywhere: python3 tools/render_checklist_images.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_kit_images import circle, line, poly, rrect, write_images  # noqa: E402

WHITE = (255, 255, 255, 1.0)
BLUE = (0, 216, 255, 1.0)
RED = (255, 64, 64, 1.0)
DARK = (40, 46, 56, 1.0)
S = (24, 24)


def ring(cx, cy, r, width, color):
    return circle(cx, cy, r, stroke=color, width=width)


def compass():
    return [ring(12, 12, 9, 1.8, WHITE), poly([(12, 4), (15, 12), (9, 12)], fill=RED),
            poly([(12, 20), (15, 12), (9, 12)], fill=WHITE)]


def aircraft(color=WHITE):
    shapes = [line((6, 6), (18, 18), 2, color), line((18, 6), (6, 18), 2, color), circle(12, 12, 3, fill=color)]
    for x, y in ((5, 5), (19, 5), (5, 19), (19, 19)):
        shapes.append(ring(x, y, 3, 1.3, color))
    return shapes


def battery(fill_to=0.7):
    return [rrect(3, 7, 16, 10, 2, stroke=WHITE, width=1.6), rrect(19, 10, 2.5, 4, 1, fill=WHITE),
            rrect(5, 9, 12 * fill_to, 6, 1, fill=BLUE)]


def thermometer():
    return [rrect(10, 3, 4, 13, 2, stroke=WHITE, width=1.5), circle(12, 18, 3.5, fill=RED), line((12, 9), (12, 17), 2, RED)]


def sd_card():
    return [poly([(7, 3), (17, 3), (19, 5), (19, 21), (5, 21), (5, 6)], stroke=WHITE, width=1.5)] + \
        [line((9 + 2.5 * i, 5), (9 + 2.5 * i, 9), 1.2, WHITE) for i in range(4)]


def sticks():
    return [rrect(2, 7, 20, 12, 4, stroke=WHITE, width=1.5), circle(8, 13, 2.5, fill=BLUE), circle(16, 13, 2.5, fill=BLUE),
            line((8, 7), (8, 3), 1.5, WHITE), line((16, 7), (16, 3), 1.5, WHITE)]


def controller_battery():
    return [rrect(4, 3, 10, 18, 2, stroke=WHITE, width=1.5), rrect(6, 11, 6, 8, 1, fill=BLUE),
            line((17, 6), (21, 6), 1.5, WHITE), line((17, 10), (21, 10), 1.5, WHITE)]


def modules():
    return [rrect(3, 3, 8, 8, 1.5, stroke=WHITE, width=1.4), rrect(13, 3, 8, 8, 1.5, stroke=WHITE, width=1.4),
            rrect(3, 13, 8, 8, 1.5, stroke=WHITE, width=1.4), rrect(13, 13, 8, 8, 1.5, fill=BLUE)]


def box():
    return [rrect(4, 7, 16, 13, 2, stroke=WHITE, width=1.5), line((4, 11), (20, 11), 1.5, WHITE),
            line((12, 3), (12, 9), 1.5, BLUE), poly([(9, 6), (15, 6), (12, 2)], fill=BLUE)]


def self_test():
    return [ring(12, 12, 9, 1.8, WHITE), poly([(7, 12), (10.5, 16), (17, 8), (18.5, 9.5), (10.5, 18.5), (5.5, 13.5)], fill=BLUE)]


def error_mark():
    return [circle(8, 8, 7.5, fill=RED), rrect(7, 3.5, 2, 6, 1, fill=WHITE), circle(8, 12, 1.2, fill=WHITE)]


def question_mark():
    shapes = [ring(12, 12, 9, 1.6, WHITE)]
    for i in range(10):
        a0, a1 = math.radians(200 + 22 * i), math.radians(200 + 22 * (i + 1))
        shapes.append(line((12 + 3.5 * math.cos(a0), 10 + 3.5 * math.sin(a0)),
                           (12 + 3.5 * math.cos(a1), 10 + 3.5 * math.sin(a1)), 1.8, WHITE))
    shapes += [line((13.2, 12.6), (12, 14.5), 1.8, WHITE), circle(12, 17.5, 1.2, fill=WHITE)]
    return shapes


def device(shapes):
    return [circle(12, 12, 11.5, fill=DARK)] + shapes


def imu_circle():
    shapes = []
    for i in range(24):
        a0, a1 = math.radians(15 * i), math.radians(15 * i + 9)
        shapes.append(line((40 + 36 * math.cos(a0), 40 + 36 * math.sin(a0)),
                           (40 + 36 * math.cos(a1), 40 + 36 * math.sin(a1)), 3, BLUE if i < 6 else WHITE))
    return shapes


IMAGES = {
    "check_list_icon_self_test": (S, self_test()),
    "check_list_icon_compass": (S, compass()),
    "check_list_icon_aircraft_mode": (S, aircraft()),
    "check_list_icon_aircraft_battery": (S, battery()),
    "check_list_icon_battery_temperature": (S, thermometer()),
    "check_list_icon_sd": (S, sd_card()),
    "check_list_icon_rc_mode": (S, sticks()),
    "check_list_icon_rc_battery": (S, controller_battery()),
    "check_list_icon_module_check": (S, modules()),
    "check_list_icon_exit_pack_mode": (S, box()),
    "check_list_error": ((16, 16), error_mark()),
    "check_list_indicator": ((10, 14), [line((2, 2), (8, 7), 1.8, WHITE), line((8, 7), (2, 12), 1.8, WHITE)]),
    "check_list_question_mark": (S, question_mark()),
    "whitebutton_bgImage": ((40, 24), [rrect(0.5, 0.5, 39, 23, 4, fill=(240, 242, 245, 1.0))]),
    "checkList_status_icon_check_device_camera": (S, device([rrect(5, 8, 14, 10, 2, stroke=WHITE, width=1.4), ring(12, 13, 3, 1.4, WHITE)])),
    "checkList_status_icon_check_device_mc": (S, device(aircraft())),
    "checkList_status_icon_check_device_gimbal": (S, device([ring(12, 12, 5, 1.6, WHITE), line((12, 3), (12, 7), 1.6, WHITE), circle(12, 12, 2, fill=BLUE)])),
    "checkList_status_icon_check_device_center": (S, device([rrect(6, 6, 12, 12, 2, stroke=WHITE, width=1.4), rrect(9, 9, 6, 6, 1, fill=BLUE)])),
    "checkList_status_icon_check_device_battery": (S, device(battery())),
    "checkList_status_icon_check_device_dm368": (S, device([rrect(5, 7, 14, 10, 2, stroke=WHITE, width=1.4), poly([(10, 9), (15, 12), (10, 15)], fill=BLUE)])),
    "checkList_status_icon_check_device_ofdm": (S, device([line((12, 20), (12, 10), 1.6, WHITE), ring(12, 8, 3, 1.4, BLUE), ring(12, 8, 6, 1.2, WHITE)])),
    "check_list_imu_circle": ((80, 80), imu_circle()),
    "check_list_imu_center": ((40, 40), [circle(20, 20, 10, fill=BLUE)]),
    "check_list_imu_light_dark": ((16, 16), [circle(8, 8, 6, fill=(60, 70, 80, 1.0))]),
    "check_list_imu_light_bright": ((16, 16), [circle(8, 8, 6, fill=(120, 255, 120, 1.0))]),
}


if __name__ == "__main__":
    write_images(IMAGES)
