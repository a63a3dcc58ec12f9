"""Draws the programs' icon: a red horseshoe magnet with white poles on a rounded square of
the product's blue. Writes the icon file (16, 24, 32 and 48 pixels as 32-bit bitmaps, 256 as
PNG) and a 48-pixel PNG of the same picture for the windows' title bars.

    python3 make_program_icon.py ICON_FILE PNG_FILE"""
import math
import struct
import sys

from png_file import png

SIZES = (16, 24, 32, 48, 256)
TITLE_SIZE = 48
SAMPLES = 4  # per axis: edges are smoothed by averaging 16 samples per pixel

BLUE = (30, 91, 198)
RED = (226, 48, 48)
WHITE = (255, 255, 255)

# The magnet in a unit square: an open U whose legs point up.
CENTRE_X, CENTRE_Y = 0.5, 0.54
OUTER, INNER = 0.31, 0.13
LEG_TOP, POLE_BOTTOM = 0.18, 0.34
CORNER = 0.2


def in_background(x, y):
    cx = min(max(x, CORNER), 1 - CORNER)
    cy = min(max(y, CORNER), 1 - CORNER)
    return math.hypot(x - cx, y - cy) <= CORNER


def magnet_colour(x, y):
    """The magnet's colour at (x, y), or None outside it."""
    dx, dy = x - CENTRE_X, y - CENTRE_Y
    if dy >= 0:
        inside = INNER <= math.hypot(dx, dy) <= OUTER
    else:
        inside = LEG_TOP <= y and INNER <= abs(dx) <= OUTER
    if not inside:
        return None
    return WHITE if y < POLE_BOTTOM else RED


def sample(x, y):
    """(r, g, b, a) of one point of the unit square."""
    if not in_background(x, y):
        return (0, 0, 0, 0)
    return (*(magnet_colour(x, y) or BLUE), 255)


def picture(size):
    """A function giving each pixel's (r, g, b, a) of the picture at that size."""
    def pixel(px, py):
        total = [0, 0, 0, 0]
        for sy in range(SAMPLES):
            for sx in range(SAMPLES):
                r, g, b, a = sample((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size)
                total = [total[0] + r * a, total[1] + g * a, total[2] + b * a, total[3] + a]
        alpha = total[3]
        if alpha == 0:
            return (0, 0, 0, 0)
        return (round(total[0] / alpha), round(total[1] / alpha), round(total[2] / alpha),
                round(alpha / SAMPLES ** 2))
    return pixel


def bitmap_image(size, pixel):
    """One icon image as a 32-bit bitmap: header, colour rows bottom-up (BGRA), mask rows."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = [[pixel(x, y) for x in range(size)] for y in range(size)]
    colours = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    mask_stride = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + colours + bytes(mask)


def icon_file():
    images = [png(size, size, picture(size)) if size == 256 else bitmap_image(size, picture(size))
              for size in SIZES]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, image in zip(SIZES, images):
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return directory + entries + b"".join(images)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(icon_file())
    with open(sys.argv[2], "wb") as out:
        out.write(png(TITLE_SIZE, TITLE_SIZE, picture(TITLE_SIZE)))
