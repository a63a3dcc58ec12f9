#!/usr/bin/env python3
"""Makes the archiver's test archives with the real 7zz, then runs the test program.

  make_test_archives.py run -- COMMAND...

In the working folder: input/ (the tree every good archive holds: nesting, Chinese names,
empty files and folders), good/NAME.7z (one archive per method), appended.exe (SZ.DLL with an
archive appended), bad/NAME.7z (archives the archiver must refuse), and links/CASE/ (a
destination with an existing link on the way, and the outside it points at). COMMAND's exit
code is this script's.
"""
import random
import shutil
import struct
import subprocess
import sys
import zlib
from pathlib import Path

SEVEN = "7zz"

GOOD = {
    "copy": ["-m0=Copy"],
    "lzma": ["-m0=LZMA"],
    "lzma2": ["-m0=LZMA2"],
    "bcj_lzma2": ["-m0=LZMA2", "-mf=BCJ"],
    "bcj2": ["-m0=LZMA", "-mf=BCJ2"],
    "ppmd": ["-m0=PPMd"],
    "solid": ["-m0=LZMA2", "-ms=on"],
    "non_solid": ["-m0=LZMA2", "-ms=off"],
    "several_blocks": ["-m0=LZMA2", "-ms=2f"],
}
UNSUPPORTED = {
    "deflate": ["-m0=Deflate"],
    "bzip2": ["-m0=BZip2"],
    "encrypted": ["-m0=LZMA2", "-psecret", "-mhe=off"],
}


def make_input(root: Path):
    rng = random.Random(7)
    (root / "子目录" / "深一层").mkdir(parents=True)
    (root / "空文件夹").mkdir()
    (root / "plain.txt").write_bytes(b"Velmora line of text\r\n" * 5000)
    (root / "random.bin").write_bytes(bytes(rng.randrange(256) for _ in range(300_000)))
    (root / "empty.dat").write_bytes(b"")
    (root / "子目录" / "深一层" / "中文 名字.txt").write_bytes("下载伴侣".encode("gbk") * 1000)
    # Bytes that look like x86 calls, for the branch filters.
    (root / "子目录" / "code.exe").write_bytes(b"\xe8\x10\x20\x00\x00\x90\x90" * 20000)
    (root / "子目录" / "empty too.txt").write_bytes(b"")


def pack(archive: Path, source: Path, switches, names=None):
    archive.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run([SEVEN, "a", "-t7z", "-bd", "-y", *switches, str(archive.resolve()), *(names or ["."])],
                   cwd=source, check=True, stdout=subprocess.DEVNULL)


def rename_in_header(archive: Path, old: str, new: str):
    """Patches a name in a plain (-mhc=off) header and mends both CRCs of the start header."""
    assert len(old) == len(new)
    data = bytearray(archive.read_bytes())
    offset, size = struct.unpack_from("<QQ", data, 12)
    start = 32 + offset
    header = bytes(data[start:start + size])
    assert old.encode("utf-16-le") in header, old
    header = header.replace(old.encode("utf-16-le"), new.encode("utf-16-le"))
    data[start:start + size] = header
    struct.pack_into("<I", data, 28, zlib.crc32(header))
    struct.pack_into("<I", data, 8, zlib.crc32(bytes(data[12:32])))
    archive.write_bytes(bytes(data))


def make_bad(folder: Path, work: Path):
    good = folder / "good" / "lzma2.7z"
    data = good.read_bytes()
    bad = folder / "bad"
    bad.mkdir()
    (bad / "truncated_half.7z").write_bytes(data[: len(data) // 2])
    (bad / "truncated_end.7z").write_bytes(data[:-1])
    (bad / "start_header_only.7z").write_bytes(data[:32])
    for name, switches in UNSUPPORTED.items():
        pack(bad / f"{name}.7z", folder / "input", switches)
    # A flipped byte in the data of a later file: the files before it are written whole.
    pack(bad / "flipped.7z", folder / "input", ["-m0=Copy", "-ms=off"], ["plain.txt", "random.bin"])
    flipped = bytearray((bad / "flipped.7z").read_bytes())
    at = flipped.find((folder / "input" / "random.bin").read_bytes()[:64])
    assert at > 0
    flipped[at + 1000] ^= 0x55
    (bad / "flipped.7z").write_bytes(bytes(flipped))
    # Names that would leave the destination or that Windows rejects.
    leaving = work / "leaving"
    leaving.mkdir()
    (leaving / "first.txt").write_bytes(b"first")
    for stored, patched in {"aa_evil.txt": "../evil.txt", "Qroot.txt": "/root.txt", "Cxdrive.txt": "C:drive.txt",
                            "sub/aa/deeper.txt": "sub/../deeper.txt", "askQ.txt": "ask?.txt"}.items():
        (leaving / stored).parent.mkdir(parents=True, exist_ok=True)
        (leaving / stored).write_bytes(b"should never be written")
        case = patched.replace("/", "_").replace("?", "Q").replace(":", "_").replace(".", "_")
        archive = bad / f"name_{case}.7z"
        pack(archive, leaving, ["-m0=Copy", "-mhc=off"], ["first.txt", stored])
        rename_in_header(archive, stored, patched)
        (leaving / stored).unlink()


def make_links(folder: Path):
    """Destinations that existing links lead out of, each with the folder the link points at.
    Made here: a link made from inside Wine is no link on this side."""
    links = folder / "links"
    for case in ["folder_inside", "destination", "temporary_name"]:
        (links / case / "outside").mkdir(parents=True)
    (links / "folder_inside" / "dest").mkdir()
    (links / "folder_inside" / "dest" / "子目录").symlink_to("../outside", target_is_directory=True)
    (links / "destination" / "dest").symlink_to("outside", target_is_directory=True)
    (links / "temporary_name" / "outside" / "victim").write_bytes(b"keep")
    (links / "temporary_name" / "dest").mkdir()
    (links / "temporary_name" / "dest" / "plain.txt.~velmora-part").symlink_to("../outside/victim")


def main():
    if len(sys.argv) < 3 or sys.argv[1] != "run" or sys.argv[2] != "--":
        print(__doc__)
        return 2
    folder = Path.cwd()
    for name in ["input", "good", "bad", "work", "out", "links"]:
        shutil.rmtree(folder / name, ignore_errors=True)
    (folder / "appended.exe").unlink(missing_ok=True)
    make_input(folder / "input")
    for name, switches in GOOD.items():
        pack(folder / "good" / f"{name}.7z", folder / "input", switches)
    (folder / "appended.exe").write_bytes((folder / "SZ.DLL").read_bytes() +
                                          (folder / "good" / "lzma2.7z").read_bytes())
    (folder / "work").mkdir()
    make_bad(folder, folder / "work")
    make_links(folder)
    return subprocess.run(sys.argv[3:]).returncode


if __name__ == "__main__":
    sys.exit(main())
