#!/usr/bin/env python3
"""The installer's archiver against native 7zz on the same archive: the win64 product
package's payload, extracted once by SZ.DLL under Wine (driven by archiverdriver.exe, timed
around the extraction call) and once by 7zz. Prints both times, their ratio (7zz time over
SZ.DLL time; the target is 0.8 or more) and SZ.DLL's process peak working set; then the
peak working set for one 200 MiB file in a solid block, which stays near the decoder's
dictionary however large the block."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
BUILD = Path(os.environ.get("VELMORA_BUILD", ROOT / "build")) / "win64"
WINE64 = "/usr/lib/wine/wine64"


def wine_path(path: Path) -> str:
    return "Z:" + str(path.resolve()).replace("/", "\\")


def run_driver(archive: Path, folder: Path):
    env = dict(os.environ, WINEDEBUG="-all", LANG="zh_CN.UTF-8", LC_ALL="zh_CN.UTF-8")
    env.setdefault("WINEPREFIX", str(BUILD.parent / "wine"))
    out = subprocess.run([WINE64, str(BUILD / "tools" / "archiverdriver.exe"), wine_path(BUILD / "sevenzip" / "SZ.DLL"),
                          wine_path(archive), wine_path(folder)], env=env, capture_output=True, text=True, timeout=600)
    figures = dict(part.split("=") for part in out.stdout.split())
    if figures.get("result") != "0":
        raise SystemExit(f"SZ.DLL failed: {out.stdout} {out.stderr}")
    return figures


def main():
    installer = BUILD / "package" / "installer.exe"
    if not installer.is_file():
        print("no package: run bash scripts/build.sh win64 first")
        return 1
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        archive = work / "payload.7z"
        shutil.copy2(BUILD / "package" / "payload.7z", archive)
        size = archive.stat().st_size
        start = time.monotonic()
        subprocess.run(["7zz", "x", "-bd", "-y", f"-o{work / 'native'}", str(archive)], check=True,
                       stdout=subprocess.DEVNULL)
        native = time.monotonic() - start
        figures = run_driver(installer, work / "ours")
        ours = float(figures["ms"]) / 1000
        unpacked = sum(p.stat().st_size for p in (work / "native").rglob("*") if p.is_file())
        print(f"payload: {size / 2**20:.1f} MiB packed, {unpacked / 2**20:.1f} MiB unpacked")
        print(f"7zz (native): {native:.3f} s")
        print(f"SZ.DLL (Wine): {ours:.3f} s, {figures['reports']} progress reports")
        print(f"ratio 7zz/SZ.DLL: {native / ours:.2f} (target >= 0.8)")
        print(f"SZ.DLL peak working set: {int(figures['peak_working_set']) / 2**20:.1f} MiB")
        # One large file: the block is streamed, never held whole.
        pattern = os.urandom(1 << 20)
        with open(work / "large.bin", "wb") as large:
            for i in range(200):
                large.write(pattern[i:] + pattern[:i])
        subprocess.run(["7zz", "a", "-t7z", "-bd", "-m0=LZMA2", "-mf=BCJ", "-mx=5", str(work / "large.7z"),
                        str(work / "large.bin")], check=True, stdout=subprocess.DEVNULL)
        figures = run_driver(work / "large.7z", work / "large")
        print(f"SZ.DLL peak working set for one 200 MiB file: {int(figures['peak_working_set']) / 2**20:.1f} MiB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
