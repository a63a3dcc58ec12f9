"""Throughput of the download engine under Wine against native curl, both downloading
from nginx on 127.0.0.1 and writing the file: one 1 GiB file, then ten 100 MiB files at
once. Prints, for each: both throughputs and their ratio, the CPU seconds per GiB (user +
system) of the engine's process (alone, and with the Wine server, which does part of the
work of every socket call) and of curl, and the engine process's peak working set.

    engine_throughput.py [--repeats N] [--engine-dll PATH] [--dest FOLDER]

--repeats runs every figure N times, back to back, and prints each run and the spread;
--engine-dll measures another build of xldl.dll in place of this tree's; --dest writes the
downloaded files into another folder (such as /dev/shm, to leave the disk out)."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "system"))
import engine  # noqa: E402
import servers  # noqa: E402
import wine  # noqa: E402

MIB = 1 << 20
GIB = 1 << 30


def make_file(path: Path, size: int):
    block = os.urandom(MIB)
    with open(path, "wb") as f:
        for _ in range(size // MIB):
            f.write(block)


def cpu_of(usage) -> float:
    return usage.ru_utime + usage.ru_stime


def wineserver_cpu() -> float:
    """CPU seconds so far of the Wine server of this tree's prefix (0 when none is found)."""
    prefix = wine.wine_env()["WINEPREFIX"].encode()
    ticks = os.sysconf("SC_CLK_TCK")
    for proc in Path("/proc").iterdir():
        try:
            if (proc / "comm").read_text().strip() not in ("wineserver", "wineserver64"):
                continue
            if b"WINEPREFIX=" + prefix + b"\0" not in (proc / "environ").read_bytes() + b"\0":
                continue
            fields = (proc / "stat").read_text().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / ticks
        except (OSError, ValueError):
            continue
    return 0.0


def curl(urls, dest: Path):
    """Seconds for native curl to download every URL at once into dest, and its CPU seconds."""
    start = time.monotonic()
    processes = [subprocess.Popen(["curl", "-sf", "-o", str(dest / Path(u).name), u]) for u in urls]
    cpu = 0.0
    for p in processes:
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
        assert p.returncode == 0
        cpu += cpu_of(usage)
    return time.monotonic() - start, cpu


def engine_run(folder: Path, urls, dest: Path):
    """Seconds from the first start to the last completion, as the engine reports them; the
    CPU seconds of the driver's process and of the Wine server meanwhile; the driver's peak
    working set in bytes, and that before the first task."""
    steps = [["init"], ["memory"]]
    for i, url in enumerate(urls):
        steps.append(["create", f"t{i}", url, engine.windows_path(dest), Path(url).name])
    steps += [["start", f"t{i}"] for i in range(len(urls))]
    steps += [["wait", f"t{i}", "14", 900] for i in range(len(urls))]
    steps += [["memory"], ["uninit"]]
    server_before = wineserver_cpu()
    program = engine.start(folder, steps)
    _, status, usage = os.wait4(program.process.pid, 0)
    program.process.returncode = os.waitstatus_to_exitcode(status)
    program.log.close()
    assert program.process.returncode == 0
    server_cpu = wineserver_cpu() - server_before
    reports = engine.read_reports(folder)
    finals = [engine.task_reports(reports, f"t{i}")[-1] for i in range(len(urls))]
    assert all(r["stat"] == "4" for r in finals), finals
    before, after = [int(r["peak_working_set"]) for r in reports if "peak_working_set" in r]
    return max(int(r["ms"]) for r in finals) / 1000.0, cpu_of(usage), server_cpu, after, before


def same_files(a: Path, b: Path, names):
    return all((a / n).stat().st_size == (b / n).stat().st_size and servers.sha256(a / n) == servers.sha256(b / n)
               for n in names)


def measure(names, root, nginx, folder, dest):
    """One run of curl, then the engine, over the named files: a dict of figures."""
    total = sum((root / n).stat().st_size for n in names)
    urls = [nginx.url(n) for n in names]
    by_curl, by_engine = dest / "curl", dest / "engine"
    for d in (by_curl, by_engine):
        shutil.rmtree(d, ignore_errors=True)
        d.mkdir()
    curl_seconds, curl_cpu = curl(urls, by_curl)
    engine_seconds, engine_cpu, server_cpu, peak, base = engine_run(folder, urls, by_engine)
    assert same_files(root, by_engine, names) and same_files(root, by_curl, names)
    for d in (by_curl, by_engine):
        shutil.rmtree(d, ignore_errors=True)
    gib = total / GIB
    return {"curl MiB/s": total / MIB / curl_seconds, "engine MiB/s": total / MIB / engine_seconds,
            "ratio": curl_seconds / engine_seconds, "curl CPU s/GiB": curl_cpu / gib,
            "engine CPU s/GiB": engine_cpu / gib, "engine + wineserver CPU s/GiB": (engine_cpu + server_cpu) / gib,
            "engine peak working set MiB": peak / MIB, "  of it before the first task MiB": base / MIB}


def show(title, runs):
    print(f"{title}:")
    for key in runs[0]:
        values = [r[key] for r in runs]
        each = "  ".join(f"{v:7.2f}" for v in values)
        spread = f"   median {statistics.median(values):7.2f}  ({min(values):.2f}-{max(values):.2f})" \
            if len(runs) > 1 else ""
        print(f"  {key:34s} {each}{spread}")
    ratios = [r["ratio"] for r in runs]
    cpu = [r["engine CPU s/GiB"] / r["curl CPU s/GiB"] for r in runs]
    print(f"  {'engine CPU / curl CPU':34s} " + "  ".join(f"{v:7.2f}" for v in cpu))
    print(f"  targets: ratio >= 0.8 ({'met' if min(ratios) >= 0.8 else 'missed'}), engine CPU <= 1.5 x curl's "
          f"({'met' if max(cpu) <= 1.5 else 'missed'})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeats", type=int, default=1)
    parser.add_argument("--engine-dll", type=Path)
    parser.add_argument("--dest", type=Path)
    args = parser.parse_args()
    work = Path(tempfile.mkdtemp(prefix="velmora-bench-"))
    dest = Path(tempfile.mkdtemp(prefix="velmora-bench-", dir=args.dest)) if args.dest else work
    nginx = None
    try:
        root = work / "files"
        root.mkdir()
        make_file(root / "one-gib.bin", 1024 * MIB)
        for i in range(10):
            make_file(root / f"hundred-{i}.bin", 100 * MIB)
        nginx = servers.Nginx(work / "nginx", root)
        folder = engine.make_engine_folder(work / "run")
        if args.engine_dll:
            shutil.copy(args.engine_dll, folder / "xldl.dll")
        cases = [("one 1 GiB file", ["one-gib.bin"]),
                 ("ten 100 MiB files at once", [f"hundred-{i}.bin" for i in range(10)])]
        runs = {title: [] for title, _ in cases}
        for _ in range(args.repeats):
            for title, names in cases:
                runs[title].append(measure(names, root, nginx, folder, dest))
        for title, _ in cases:
            show(title, runs[title])
    finally:
        if nginx:
            nginx.stop()
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(dest, ignore_errors=True)


if __name__ == "__main__":
    main()
