"""Running the download engine under Wine through the driver program, which uses the
program's own binding and records."""
import shutil
from pathlib import Path

import wine

DRIVER = wine.TOOLS_DIR / "enginedriver.exe"
OVERLAP = 64 * 1024  # the kept bytes a start asks for again where the server sends no validator


def windows_path(path) -> str:
    return "Z:" + str(Path(path)).replace("/", "\\")


def make_engine_folder(dest: Path) -> Path:
    """The run folder with the driver beside xldl.dll, as the program sits beside it."""
    folder = wine.make_run_folder(dest)
    shutil.copy(DRIVER, folder)
    return folder


def start(folder: Path, steps):
    """Starts the driver on the steps (lists of fields); the running program."""
    script = folder / "script.txt"
    (folder / "out.txt").unlink(missing_ok=True)
    script.write_text("\n".join("\t".join(str(x) for x in step) for step in steps) + "\n", encoding="utf-8")
    return wine.Program(folder / "enginedriver.exe", [windows_path(script), windows_path(folder / "out.txt")],
                        log_dir=folder)


def run(folder: Path, steps, timeout=180):
    """Runs the steps and returns the reports: one dict per line."""
    program = start(folder, steps)
    assert program.wait(timeout=timeout) == 0
    return read_reports(folder)


def read_reports(folder: Path):
    """The reports of the driver's last run in the folder."""
    reports = []
    for line in (folder / "out.txt").read_text(encoding="utf-8").splitlines():
        fields = line.split(" ")
        report = {"id": fields[0]} if "=" not in fields[0] else {}
        for field in fields if not report else fields[1:]:
            key, _, value = field.partition("=")
            report[key] = value
        reports.append(report)
    return reports


def task_reports(reports, task_id):
    return [r for r in reports if r.get("id") == task_id and "stat" in r]


def overlap_start(kept):
    """Where a start asks from for the rest of `kept` bytes kept without a validator."""
    return kept - min(OVERLAP, kept)


def keep_part(save, name, url, whole, kept):
    """The partial file of `name` that an earlier start left from a server that sent no
    validator, holding the first `kept` bytes of `whole`; (its bytes, its record's bytes)."""
    save.mkdir(exist_ok=True)
    (save / f"{name}.td").write_bytes(whole[:kept])
    (save / f"{name}.td.cfg").write_text(f"url={url}\netag=\nlast-modified=\ntotal={len(whole)}\nfinished=\n")
    return (save / f"{name}.td").read_bytes(), (save / f"{name}.td.cfg").read_bytes()
