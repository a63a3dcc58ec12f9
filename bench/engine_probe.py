"""Where the engine's time goes under Wine: bare loops of engine_probe.exe against nginx on
127.0.0.1 with one 1 GiB file, each alternative run back to back with the others and
repeated, so that a loaded machine moves all of them alike. Prints the median and the
spread (lowest to highest) of each in MiB/s."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "system"))
import engine  # noqa: E402
import servers  # noqa: E402
import wine  # noqa: E402

MIB = 1 << 20
PROBE = None  # the probe beside the OpenSSL libraries it loads
REPEATS = int(os.environ.get("PROBE_REPEATS", "3"))


def probe(*args):
    """Seconds of one probe run."""
    out = subprocess.run([wine.WINE64, str(PROBE), *map(str, args)], env=wine.wine_env(), stdin=subprocess.DEVNULL,
                         capture_output=True, text=True, timeout=600)
    assert out.returncode == 0, out
    fields = dict(f.split("=") for f in out.stdout.split())
    return float(fields["seconds"])


def native(*args):
    start = os.times().elapsed
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return os.times().elapsed - start


def main():
    global PROBE
    work = Path(tempfile.mkdtemp(prefix="velmora-probe-"))
    PROBE = work / "engine_probe.exe"
    shutil.copy(wine.TOOLS_DIR / "engine_probe.exe", PROBE)
    for library in wine.RUN_DIR.glob("lib*.dll"):
        shutil.copy(library, work)
    nginx = None
    try:
        root = work / "files"
        root.mkdir()
        block = os.urandom(MIB)
        with open(root / "one-gib.bin", "wb") as f:
            for _ in range(1024):
                f.write(block)
        nginx = servers.Nginx(work / "nginx", root)
        url = nginx.url("one-gib.bin")
        # PROBE_OUT names another folder for the written file (such as /dev/shm, to leave the disk out).
        out = Path(os.environ.get("PROBE_OUT", work)) / "velmora-probe-out"
        target = engine.windows_path(out)
        cases = {
            "curl, native, to /dev/null": lambda: native("curl", "-sf", "-o", "/dev/null", url),
            "curl, native, to a file": lambda: native("curl", "-sf", "-o", str(out), url),
            "dd, native, 1 GiB in 1 MiB blocks": lambda: native("dd", "if=/dev/zero", f"of={out}", "bs=1M",
                                                                 "count=1024"),
            "receive only, buffer 512 KiB": lambda: probe("receive", url, 512),
            "receive only, buffer 1 MiB": lambda: probe("receive", url, 1024),
            "receive only, buffer 2 MiB": lambda: probe("receive", url, 2048),
            "receive only, buffer 10 MiB": lambda: probe("receive", url, 10240),
            "receive only, 512 KiB, socket buffer 4 MiB": lambda: probe("receive", url, 512, 4096),
            "write only, 256 KiB blocks": lambda: probe("write", target, 1024, 256),
            "write only, 1 MiB blocks": lambda: probe("write", target, 1024, 1024),
            "write only, 4 MiB blocks": lambda: probe("write", target, 1024, 4096),
            "download, writes inline": lambda: probe("download", url, target, 1024, "inline"),
            "download, writer thread": lambda: probe("download", url, target, 1024, "thread"),
            "download, overlapped WriteFile": lambda: probe("download", url, target, 1024, "overlapped"),
        }
        selected = sys.argv[1:]
        if selected:
            cases = {k: v for k, v in cases.items() if any(s in k for s in selected)}
        times = {name: [] for name in cases}
        for _ in range(REPEATS):
            for name, run in cases.items():
                times[name].append(run())
                for leftover in out.parent.glob(out.name + "*"):
                    leftover.unlink()
        print(f"1 GiB, {REPEATS} runs each, MiB/s: median (lowest-highest)")
        for name, seconds in times.items():
            rates = sorted(1024 / s for s in seconds)
            print(f"  {name:45s} {statistics.median(rates):7.0f}  ({rates[0]:.0f}-{rates[-1]:.0f})")
    finally:
        if nginx:
            nginx.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
