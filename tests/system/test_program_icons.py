"""Every shipped program carries the program's icon as its icon 1, in both builds: what the
shell shows for the program file, the shortcuts and the entry of the installed programs."""
import struct

import pytest

from pe_resources import BUILDS, PROGRAMS, PeFile, icon_group, run_folder

SIZES = [16, 24, 32, 48, 256]


def decoded_size(image):
    """(width, height) an icon image itself says: PNG, or a bitmap of colour and mask rows."""
    if image.startswith(b"\x89PNG\r\n\x1a\n"):
        return struct.unpack_from(">II", image, 16)
    header_size, width, height = struct.unpack_from("<Iii", image, 0)
    assert header_size == 40, "not a bitmap icon image"
    return width, height // 2


@pytest.mark.parametrize("build", BUILDS)
@pytest.mark.parametrize("program", PROGRAMS)
def test_the_program_carries_the_icon_in_every_size(build, program):
    pe = PeFile(run_folder(build) / program)
    assert pe.machine == BUILDS[build]
    images = icon_group(pe, 1)
    assert images is not None, f"{program} ({build}) has no icon 1"
    assert [(w, h) for w, h, _, _ in images] == [(size, size) for size in SIZES]
    for width, height, bits, image in images:
        assert bits == 32, (program, width)
        assert decoded_size(image) == (width, height), (program, width)
    # The four programs show one picture.
    assert images == icon_group(PeFile(run_folder(build) / PROGRAMS[0]), 1)
