"""Throughput of the download engine under Wine against native curl, both downloading
from nginx on 127.0.0.1 and writing the file: one 1 GiB file, then ten 100 MiB files at
once. Prints the figures and the engine's peak memory."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "system"))
import engine  # noqa: E402
import servers  # noqa: E402

MIB = 1 << 20


def make_file(path: Path, size: int):
    block = os.urandom(MIB)
    with open(path, "wb") as f:
        for _ in range(size // MIB):
            f.write(block)


def curl(urls, dest: Path):
    """Seconds for native curl to download every URL at once into dest."""
    start = time.monotonic()
    processes = [subprocess.Popen(["curl", "-sf", "-o", str(dest / Path(u).name), u]) for u in urls]
    assert all(p.wait() == 0 for p in processes)
    return time.monotonic() - start


def engine_run(folder: Path, urls, dest: Path):
    """Seconds from the first start to the last completion, as the engine reports them,
    and the driver's peak working set in bytes."""
    steps = [["init"]]
    for i, url in enumerate(urls):
        steps.append(["create", f"t{i}", url, engine.windows_path(dest), Path(url).name])
    steps += [["start", f"t{i}"] for i in range(len(urls))]
    steps += [["wait", f"t{i}", "14", 900] for i in range(len(urls))]
    steps += [["memory"], ["uninit"]]
    reports = engine.run(folder, steps, timeout=1200)
    finals = [engine.task_reports(reports, f"t{i}")[-1] for i in range(len(urls))]
    assert all(r["stat"] == "4" for r in finals), finals
    memory = next(r for r in reports if "peak_working_set" in r)
    return max(int(r["ms"]) for r in finals) / 1000.0, int(memory["peak_working_set"])


def same_files(a: Path, b: Path, names):
    return all((a / n).stat().st_size == (b / n).stat().st_size and servers.sha256(a / n) == servers.sha256(b / n)
               for n in names)


def measure(title, names, root, nginx, folder, work):
    total = sum((root / n).stat().st_size for n in names)
    urls = [nginx.url(n) for n in names]
    by_curl, by_engine = work / "curl", work / "engine"
    for d in (by_curl, by_engine):
        shutil.rmtree(d, ignore_errors=True)
        d.mkdir()
    curl_seconds = curl(urls, by_curl)
    engine_seconds, peak = engine_run(folder, urls, by_engine)
    assert same_files(root, by_engine, names) and same_files(root, by_curl, names)
    curl_rate, engine_rate = total / MIB / curl_seconds, total / MIB / engine_seconds
    print(f"{title}:")
    print(f"  native curl  {curl_rate:8.1f} MiB/s  ({curl_seconds:.2f} s)")
    print(f"  engine       {engine_rate:8.1f} MiB/s  ({engine_seconds:.2f} s)")
    print(f"  ratio        {engine_rate / curl_rate:8.2f}  (engine / curl)")
    print(f"  engine peak working set {peak / MIB:.1f} MiB")
    for d in (by_curl, by_engine):
        shutil.rmtree(d, ignore_errors=True)


def main():
    work = Path(tempfile.mkdtemp(prefix="velmora-bench-"))
    nginx = None
    try:
        root = work / "files"
        root.mkdir()
        make_file(root / "one-gib.bin", 1024 * MIB)
        for i in range(10):
            make_file(root / f"hundred-{i}.bin", 100 * MIB)
        nginx = servers.Nginx(work / "nginx", root)
        folder = engine.make_engine_folder(work / "run")
        measure("one 1 GiB file", ["one-gib.bin"], root, nginx, folder, work)
        measure("ten 100 MiB files at once", [f"hundred-{i}.bin" for i in range(10)], root, nginx, folder, work)
    finally:
        if nginx:
            nginx.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
