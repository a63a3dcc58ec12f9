"""Draws the floating ball's back picture: a white rounded square set in by 3 pixels,
in a soft black shadow whose alpha rises from 16 at the edge to 51 beside the square."""
import math
import sys

from png_file import png

SIZE = 60
INSET = 3
RADIUS = 10


def distance_outside(x, y):
    # Distance of the pixel's centre from the rounded square (0 inside).
    cx, cy = x + 0.5, y + 0.5
    low, high = INSET + RADIUS, SIZE - INSET - RADIUS
    dx = max(low - cx, 0, cx - high)
    dy = max(low - cy, 0, cy - high)
    return max(math.hypot(dx, dy) - RADIUS, 0)


def pixel(x, y):
    d = distance_outside(x, y)
    if d == 0:
        return (255, 255, 255, 255)
    ring = math.ceil(d)  # 1 beside the square .. 3 at the edge of the picture
    alpha = max(0, round(51 - (ring - 1) * 17.5))
    return (0, 0, 0, alpha)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(png(SIZE, SIZE, pixel))
