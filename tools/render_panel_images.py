#!/usr/bin/env python3
"""Renders the flight-screen panel framework's images into resources/images/
at @2x and @3x with the kit's renderer (tools/render_kit_images.py): the
settings panel's back and close buttons and the expandable group's
trigger. Run from anywhere: python3 tools/render_panel_images.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import render_kit_images as kit  # noqa: E402

WHITE = kit.WHITE

IMAGES = {
    # The settings panel's top bar: back (a chevron) and close (a cross).
    "fpv_panel_back": ((30, 30), [
        kit.line((18, 8), (11, 15), 2.4, WHITE),
        kit.line((11, 15), (18, 22), 2.4, WHITE),
    ]),
    "fpv_panel_close": ((30, 30), [
        kit.line((9, 9), (21, 21), 2.2, WHITE),
        kit.line((21, 9), (9, 21), 2.2, WHITE),
    ]),
    # The expandable group's round trigger.
    "fpv_expand_trigger": ((44, 44), [
        kit.circle(22, 22, 20, fill=(0, 0, 0, 0.45), stroke=WHITE, width=1.5),
        kit.circle(15, 22, 2.5, fill=WHITE),
        kit.circle(22, 22, 2.5, fill=WHITE),
        kit.circle(29, 22, 2.5, fill=WHITE),
    ]),
}


def main():
    os.makedirs(kit.OUT, exist_ok=True)
    for name, (size, shapes) in IMAGES.items():
        for scale in (2, 3):
            w, h, buf = kit.render(size, shapes, scale)
            kit.write_png(os.path.join(kit.OUT, "%s@%dx.png" % (name, scale)), w, h, buf)
    print("wrote %d images to %s" % (len(IMAGES) * 2, kit.OUT))


if __name__ == "__main__":
    main()
