#!/usr/bin/env python3
"""Renders the remote-controller panel's images into resources/images/ at @2x
and @3x with the kit's renderer (tools/render_kit_images.py): the marks of the
linking table's controller rows (the joined master; a slave that has the
gimbal) and the title bar's tutorial button, plain and pressed.
Run from anywhere: python3 tools/render_rc_panel_images.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_kit_images import circle, line, rrect, write_images  # noqa: E402

CYAN = (0, 216, 255, 1.0)
WHITE = (255, 255, 255, 1.0)


def tick():
    return [circle(10, 10, 8.5, stroke=CYAN, width=1.6),
            line((5.5, 10.5), (8.8, 13.6), 2, CYAN), line((8.8, 13.6), (14.6, 6.8), 2, CYAN)]


def gimbal():
    # A small camera under its mount: this slave has the gimbal.
    return [line((10, 2.5), (10, 6), 1.6, CYAN), rrect(3.5, 6, 13, 9, 2.5, stroke=CYAN, width=1.6),
            circle(10, 10.5, 2.6, fill=CYAN)]


def question(color, filled):
    shapes = [circle(11, 11, 9.5, fill=color) if filled else circle(11, 11, 9.5, stroke=color, width=1.6)]
    mark = (16, 19, 24, 1.0) if filled else color
    shapes += [line((8, 8.2), (9.4, 6.4), 1.8, mark), line((9.4, 6.4), (12.6, 6.4), 1.8, mark),
               line((12.6, 6.4), (14, 8.4), 1.8, mark), line((14, 8.4), (11, 11.4), 1.8, mark),
               line((11, 11.4), (11, 13), 1.8, mark), circle(11, 16, 1.2, fill=mark)]
    return shapes


IMAGES = {
    "rc_setting_select": ((20, 20), tick()),
    "rc_setting_control": ((20, 20), gimbal()),
    "question_icon": ((22, 22), question(WHITE, False)),
    "question_icon_pressed": ((22, 22), question(CYAN, True)),
}


if __name__ == "__main__":
    write_images(IMAGES)
