#!/usr/bin/env python3
"""Renders the stick-mapping pages' images into resources/images/ at @2x and
@3x with the kit's renderer (tools/render_kit_images.py): the stick pictures,
the empty drop slot, the selection mark, the palette's movement icons (one
colour per movement, straight arrows for the axes, bent ones for turns and
the gimbal's roll and yaw) and the small pictures of the three fixed modes.
Run from anywhere: python3 tools/render_stick_mapping_images.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_kit_images import circle, line, poly, rrect, write_images  # noqa: E402

WHITE = (255, 255, 255, 1.0)
FAINT = (255, 255, 255, 0.35)
BLUE = (0, 216, 255, 1.0)
DARK = (40, 46, 56, 1.0)
# One colour per movement: sideways, forward/back, throttle, turn.
MOVEMENT = [(0, 216, 255, 1.0), (120, 200, 80, 1.0), (255, 176, 32, 1.0), (230, 90, 200, 1.0)]
ICON = (26, 26)


def ring(cx, cy, r, width, color):
    return circle(cx, cy, r, stroke=color, width=width)


def arrow(a, b, color, width=2.4, head=5.0):
    ang = math.atan2(b[1] - a[1], b[0] - a[0])
    tip = b
    back = (b[0] - head * math.cos(ang), b[1] - head * math.sin(ang))
    nx, ny = -math.sin(ang) * head * 0.7, math.cos(ang) * head * 0.7
    return [line(a, back, width, color), poly([tip, (back[0] + nx, back[1] + ny), (back[0] - nx, back[1] - ny)], fill=color)]


def bent_arrow(cx, cy, r, start, end, color, width=2.2, head=5.0):
    """An arc from angle `start` to `end` (degrees, screen y down) ending in a head."""
    shapes = []
    steps = 10
    pts = [(cx + r * math.cos(math.radians(start + (end - start) * i / steps)),
            cy + r * math.sin(math.radians(start + (end - start) * i / steps))) for i in range(steps + 1)]
    for i in range(steps - 1):
        shapes.append(line(pts[i], pts[i + 1], width, color))
    shapes += arrow(pts[steps - 2], pts[steps], color, width, head)
    return shapes


def tile(color, shapes):
    r, g, b, _ = color
    return [rrect(0.5, 0.5, 25, 25, 5, fill=(r, g, b, 0.22)), rrect(0.5, 0.5, 25, 25, 5, stroke=(r, g, b, 0.9), width=1.2)] + shapes


def straight(color, direction):
    c = 13
    ends = {"left": ((19, c), (6, c)), "right": ((7, c), (20, c)), "up": ((c, 19), (c, 6)), "down": ((c, 7), (c, 20))}
    a, b = ends[direction]
    return tile(color, arrow(a, b, WHITE))


def throttle(direction):
    color = MOVEMENT[2]
    bar = [rrect(7, 11.5, 12, 3, 1.5, fill=color)]
    a, b = ((13, 20), (13, 5)) if direction == "up" else ((13, 6), (13, 21))
    return tile(color, bar + arrow(a, b, WHITE))


def turn(color, clockwise):
    if clockwise:
        return tile(color, bent_arrow(13, 14, 7, 200, 420, WHITE))
    return tile(color, bent_arrow(13, 14, 7, 340, 120, WHITE))


def pitch(direction):
    color = MOVEMENT[0]
    cam = [rrect(8, 9, 10, 8, 2, stroke=WHITE, width=1.3)]
    a, b = ((21, 8), (21, 20)) if direction == "down" else ((21, 18), (21, 6))
    return tile(color, cam + arrow(a, b, WHITE, 1.8, 4))


def roll(clockwise):
    color = MOVEMENT[1]
    horizon = [line((7, 13), (19, 13), 1.4, FAINT)]
    return tile(color, horizon + (bent_arrow(13, 13, 8, 200, 340, WHITE) if clockwise else bent_arrow(13, 13, 8, 340, 200, WHITE)))


def yaw(right):
    color = MOVEMENT[2]
    # A flat ellipse seen from the side: the turn about the vertical axis.
    pts_from, pts_to = (160, 380) if right else (20, -200)
    shapes = []
    steps = 12
    pts = [(13 + 8 * math.cos(math.radians(pts_from + (pts_to - pts_from) * i / steps)),
            15 + 4 * math.sin(math.radians(pts_from + (pts_to - pts_from) * i / steps))) for i in range(steps + 1)]
    for i in range(steps - 1):
        shapes.append(line(pts[i], pts[i + 1], 2.0, WHITE))
    shapes += arrow(pts[steps - 2], pts[steps], WHITE, 2.0, 4.5)
    return tile(color, [line((13, 5), (13, 11), 1.4, FAINT)] + shapes)


def stick(size):
    c = size / 2
    return [circle(c, c, c - 1, fill=(255, 255, 255, 0.06)), ring(c, c, c - 1.5, 1.4, FAINT),
            line((c, 4), (c, size - 4), 1, (255, 255, 255, 0.18)), line((4, c), (size - 4, c), 1, (255, 255, 255, 0.18)),
            circle(c, c, size * 0.16, fill=DARK), ring(c, c, size * 0.16, 1.2, WHITE)]


def slot():
    shapes = []
    # A dashed rounded square: where a movement may be dropped.
    for i in range(4):
        a = 4 + i * 5
        shapes += [line((a, 1.5), (a + 2.5, 1.5), 1, FAINT), line((a, 24.5), (a + 2.5, 24.5), 1, FAINT),
                   line((1.5, a), (1.5, a + 2.5), 1, FAINT), line((24.5, a), (24.5, a + 2.5), 1, FAINT)]
    return shapes


def selected():
    return [circle(8, 8, 7.5, fill=BLUE), line((4.5, 8.2), (7, 10.8), 1.8, WHITE), line((7, 10.8), (11.8, 5.2), 1.8, WHITE)]


def mode_picture(channels):
    """Two small sticks; channel c's axis in the colour of the movement it carries
    (channels 0 right horizontal, 1 right vertical, 2 left vertical, 3 left horizontal)."""
    shapes = []
    for cx, horiz, vert in ((20, 3, 2), (60, 0, 1)):
        shapes += [ring(cx, 18, 15, 1.2, FAINT), circle(cx, 18, 3, fill=WHITE)]
        shapes.append(line((cx - 11, 18), (cx + 11, 18), 3, MOVEMENT[channels[horiz] - 1]))
        shapes.append(line((cx, 7), (cx, 29), 3, MOVEMENT[channels[vert] - 1]))
        shapes.append(circle(cx, 18, 3.5, fill=WHITE))
    return shapes


IMAGES = {
    "rc_channel_left": (ICON, straight(MOVEMENT[0], "left")),
    "rc_channel_right": (ICON, straight(MOVEMENT[0], "right")),
    "rc_channel_back": (ICON, straight(MOVEMENT[1], "down")),
    "rc_channel_forward": (ICON, straight(MOVEMENT[1], "up")),
    "rc_channel_down": (ICON, throttle("down")),
    "rc_channel_up": (ICON, throttle("up")),
    "rc_channel_turn_left": (ICON, turn(MOVEMENT[3], False)),
    "rc_channel_turn_right": (ICON, turn(MOVEMENT[3], True)),
    "rc_channel_pitch_down": (ICON, pitch("down")),
    "rc_channel_pitch_up": (ICON, pitch("up")),
    "rc_channel_roll_anticlockwise": (ICON, roll(False)),
    "rc_channel_roll_clockwise": (ICON, roll(True)),
    "rc_channel_yaw_left": (ICON, yaw(False)),
    "rc_channel_yaw_right": (ICON, yaw(True)),
    "rc_channel_slot": (ICON, slot()),
    "rc_stick_base": ((24, 24), stick(24)),
    "rc_stick_editor": ((44, 44), stick(44)),
    "rc_stick_tutorial": ((56, 56), stick(56)),
    "rc_mode_selected": ((16, 16), selected()),
    # Movement on channels 0..3 (the remote-controller logic's table of the fixed modes).
    "rc_mode_jp": ((80, 36), mode_picture([1, 3, 2, 4])),
    "rc_mode_us": ((80, 36), mode_picture([1, 2, 3, 4])),
    "rc_mode_ch": ((80, 36), mode_picture([4, 3, 2, 1])),
}


if __name__ == "__main__":
    write_images(IMAGES)
