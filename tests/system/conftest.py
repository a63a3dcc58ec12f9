import os
import shutil
import signal
import socket
import subprocess
from pathlib import Path

import pytest

import automation
import fake_service
import main_program
import servers
import wine
from sound_device import SoundDevice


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


@pytest.fixture
def free_port():
    """A function giving a loopback port that nothing listens on at the moment."""
    def pick():
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            return s.getsockname()[1]
    return pick


@pytest.fixture(scope="module")
def faults():
    """The fault server of the download tests, one per test module."""
    server = servers.FaultServer()
    yield server
    server.stop()


@pytest.fixture
def sound_device(tmp_path):
    """A sound device of the test's own that plays in real time, and its recording."""
    device = SoundDevice(tmp_path / "sound")
    yield device
    device.stop()


@pytest.fixture
def web_service():
    """The fake web service; a test sets its pages and its client/ replies."""
    service = fake_service.FakeWebService()
    yield service
    service.stop()


@pytest.fixture
def automation_channel():
    """The tests' end of the automation channel; components connect once told where."""
    server = automation.AutomationServer()
    yield server
    server.stop()


@pytest.fixture
def program_env(web_service, automation_channel):
    """The environment under which a program talks to this test's service and channel."""
    return {"VELMORA_BASE_URL": web_service.base_url, automation.VARIABLE: automation_channel.address}


def _folder_windows():
    """The processes of this prefix's explorer that show a folder window (a file or folder a
    test had the programs open), not the one that holds the desktop and its tray."""
    prefix = wine.wine_env()["WINEPREFIX"].encode()
    for proc in Path("/proc").iterdir():
        try:
            cmdline = (proc / "cmdline").read_bytes()
            if b"explorer.exe" not in cmdline.lower() or b"/desktop" in cmdline.lower():
                continue
            if b"WINEPREFIX=" + prefix + b"\0" in (proc / "environ").read_bytes() + b"\0":
                yield int(proc.name)
        except (OSError, ValueError):
            continue


@pytest.fixture(autouse=True)
def no_folder_window_outlives_a_test():
    """A folder window that a test had opened stays on the shared desktop and covers what
    later tests look at (the tray at the top left): it is closed at the test's end."""
    yield
    for pid in _folder_windows():
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    """Keeps a screenshot of the virtual display for every failing test, and drops the folder of
    a test that passed: each holds a copy of the programs, gigabytes over a whole run."""
    outcome = yield
    report = outcome.get_result()
    setattr(item, "rep_" + report.when, report)
    if report.when == "teardown" and report.passed and item.rep_setup.passed and \
            getattr(item, "rep_call", None) is not None and item.rep_call.passed:
        folder = getattr(item, "funcargs", {}).get("tmp_path")
        if folder is not None:
            shutil.rmtree(folder, ignore_errors=True)
    if report.when == "call" and report.failed:
        shots = Path(wine.ROOT / "build" / "screenshots")
        shots.mkdir(parents=True, exist_ok=True)
        subprocess.run(["import", "-window", "root", str(shots / f"{item.name}.png")],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)


@pytest.fixture
def web_browser(tmp_path):
    """The recorder as the prefix's http and https handler, restored after; gives the file its
    calls go to."""
    folder = tmp_path / "browser"
    folder.mkdir()
    browser = folder / "browser.exe"
    shutil.copy2(wine.TOOLS_DIR / "recorder.exe", browser)
    with main_program.web_handler(browser):
        yield folder / "browser.calls"
