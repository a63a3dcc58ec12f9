"""Reads the resource table of a Windows executable (PE32 or PE32+) straight from its file,
and finds the shipped programs in the build of each width."""
import struct
from pathlib import Path

import pytest

import wine

RT_ICON = 3
RT_GROUP_ICON = 14
RT_MANIFEST = 24
MACHINES = {0x14C: "i386", 0x8664: "x86_64"}
PROGRAMS = ["Velmora下载器.exe", "player.exe", "installer.exe", "remover.exe"]
BUILDS = {"win64": "x86_64", "win32": "i386"}


def run_folder(build):
    """The run folder of a width's build; skips the test when that build is not there."""
    folder = wine.BUILD.parent / build / "bin"
    if not folder.is_dir():
        pytest.skip(f"the {build} build is not there (scripts/build.sh {build})")
    return folder


class PeFile:
    def __init__(self, path: Path):
        self.data = Path(path).read_bytes()
        assert self.data[:2] == b"MZ", f"{path} is no executable"
        pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        assert self.data[pe:pe + 4] == b"PE\0\0", f"{path} has no PE header"
        machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", self.data, pe + 4)
        self.machine = MACHINES.get(machine, hex(machine))
        optional = pe + 24
        magic = struct.unpack_from("<H", self.data, optional)[0]
        directories = optional + (96 if magic == 0x10B else 112)
        self.resource_rva = struct.unpack_from("<I", self.data, directories + 2 * 8)[0]
        table = optional + optional_size
        self.sections = [struct.unpack_from("<IIII", self.data, table + 40 * i + 8) for i in range(sections)]

    def offset(self, rva):
        """The file offset of a relative virtual address."""
        for virtual_size, address, raw_size, raw_pointer in self.sections:
            if address <= rva < address + max(virtual_size, raw_size):
                return rva - address + raw_pointer
        raise ValueError(f"address {rva:#x} lies in no section")

    def _directory(self, at):
        """{id or name: (is a subdirectory, offset inside the resource section)} of one level."""
        base = self.offset(self.resource_rva)
        named, numbered = struct.unpack_from("<HH", self.data, base + at + 12)
        entries = {}
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", self.data, base + at + 16 + 8 * i)
            if name & 0x80000000:
                length = struct.unpack_from("<H", self.data, base + (name & 0x7FFFFFFF))[0]
                start = base + (name & 0x7FFFFFFF) + 2
                name = self.data[start:start + 2 * length].decode("utf-16-le")
            entries[name] = (bool(target & 0x80000000), target & 0x7FFFFFFF)
        return entries

    def resources(self, kind):
        """{name: bytes of its first language} of every resource of that type."""
        if not self.resource_rva:
            return {}
        found = {}
        types = self._directory(0)
        if kind not in types:
            return {}
        for name, (_, names_at) in self._directory(types[kind][1]).items():
            _, leaf = next(iter(self._directory(names_at).values()))
            rva, size = struct.unpack_from("<II", self.data, self.offset(self.resource_rva) + leaf)
            start = self.offset(rva)
            found[name] = self.data[start:start + size]
        return found


def icon_group(pe: PeFile, name):
    """[(width, height, bits per pixel, image bytes)] of the icon group, or None without it."""
    group = pe.resources(RT_GROUP_ICON).get(name)
    if group is None:
        return None
    icons = pe.resources(RT_ICON)
    _, kind, count = struct.unpack_from("<HHH", group, 0)
    assert kind == 1, "not an icon group"
    images = []
    for i in range(count):
        width, height, _, _, _, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        image = icons.get(icon_id)
        assert image is not None and len(image) == size, f"icon {icon_id} of the group is missing or cut"
        images.append((width or 256, height or 256, bits, image))
    return images
