#!/usr/bin/env python3
"""Renders the upload progress views' images into resources/images/ at @2x and
@3x: the slider's minimum track "syncProgress_front" (stretched between
9-point side caps and 1-point top and bottom caps), its maximum track
"syncProgressBg" (8-point side caps) and thumb "syncProgressThumb", the
progress card's background "share_progress_bg" (200 x 100) and its cancel
button "upload_cancel" / "upload_cancel_select". Uses the kit renderer's
shapes. Run from anywhere: python3 tools/render_upload_images.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from render_kit_images import ACCENT, circle, rrect, write_images  # noqa: E402

IMAGES = {
    "syncProgress_front": ((20, 4), [rrect(0, 0.5, 20, 3, 1.5, fill=ACCENT)]),
    "syncProgressBg": ((18, 4), [rrect(0, 0.5, 18, 3, 1.5, fill=(255, 255, 255, 0.3))]),
    "syncProgressThumb": ((14, 14), [
        circle(7, 7, 6.5, fill=(0, 0, 0, 0.25)),
        circle(7, 7, 5.5, fill=(255, 255, 255, 1.0), stroke=(0, 216, 255, 0.9), width=1),
    ]),
    "share_progress_bg": ((200, 100), [
        rrect(0.5, 0.5, 199, 99, 8, fill=(24, 28, 34, 0.9), stroke=(0, 216, 255, 0.6), width=1),
    ]),
    "upload_cancel": ((178, 20), [
        rrect(0.5, 0.5, 177, 19, 4, fill=(40, 46, 54, 1.0), stroke=(0, 216, 255, 0.8), width=1),
    ]),
    "upload_cancel_select": ((178, 20), [
        rrect(0.5, 0.5, 177, 19, 4, fill=(0, 150, 190, 1.0), stroke=(0, 216, 255, 1.0), width=1),
    ]),
}

if __name__ == "__main__":
    write_images(IMAGES)
