"""Draws the update notice's title icon: a blue disc holding a white arrow pointing up."""
import math
import sys

from png_file import png

SIZE = 30
BLUE = (30, 91, 198, 255)
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def in_arrow(dx, dy):
    head = -9 <= dy <= 0 and abs(dx) <= 9 + dy
    shaft = abs(dx) <= 3 and 0 <= dy <= 9
    return head or shaft


def pixel(x, y):
    dx, dy = x - 14.5, y - 14.5
    if math.hypot(dx, dy) > 14.5:
        return CLEAR
    return WHITE if in_arrow(dx, dy) else BLUE


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(png(SIZE, SIZE, pixel))
