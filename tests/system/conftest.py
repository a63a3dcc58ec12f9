import subprocess
from pathlib import Path

import pytest

import wine


@pytest.fixture
def run_folder(tmp_path):
    return wine.make_run_folder(tmp_path / "run")


@pytest.fixture
def started():
    """Starts programs for a test and makes sure none outlives it."""
    programs = []

    def start(exe, *args, **kwargs):
        program = wine.Program(exe, args, **kwargs)
        programs.append(program)
        return program

    yield start
    for program in programs:
        program.kill()


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    """Keeps a screenshot of the virtual display for every failing test."""
    outcome = yield
    report = outcome.get_result()
    if report.when == "call" and report.failed:
        shots = Path(wine.ROOT / "build" / "screenshots")
        shots.mkdir(parents=True, exist_ok=True)
        subprocess.run(["import", "-window", "root", str(shots / f"{item.name}.png")],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
