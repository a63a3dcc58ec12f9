"""Draws the launch picture's design: a blue field with a white badge behind the countdown
(top right) and, in the middle, a white disc holding a blue down arrow over a light bar."""
import math
import sys

from png_file import png

WIDTH, HEIGHT = 1100, 560
FIELD = (30, 91, 198, 255)
WHITE = (255, 255, 255, 255)
LIGHT = (150, 190, 245, 255)
CENTRE_X, CENTRE_Y, DISC = 550, 250, 95


def in_rounded(x, y, left, top, right, bottom, radius):
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return left <= x < right and top <= y < bottom and math.hypot(x - cx, y - cy) <= radius


def in_arrow(x, y):
    dx, dy = x - CENTRE_X, y - CENTRE_Y
    shaft = abs(dx) <= 16 and -60 <= dy <= 10
    head = 0 <= dy <= 55 and abs(dx) <= 50 - dy * 50 / 55
    return shaft or head


def pixel(x, y):
    if in_rounded(x, y, 966, 14, 1066, 84, 20):
        return WHITE
    if math.hypot(x - CENTRE_X, y - CENTRE_Y) <= DISC:
        return FIELD if in_arrow(x, y) else WHITE
    if in_rounded(x, y, 400, 390, 700, 406, 8):
        return LIGHT
    return FIELD


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(png(WIDTH, HEIGHT, pixel))
