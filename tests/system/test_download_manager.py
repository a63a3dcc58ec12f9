"""The download manager in the download host: real xldl.dll, nginx and the fault server
on 127.0.0.1, the task list file and the failure log in the run folder."""
import hashlib
import os
import re
import subprocess
from pathlib import Path

import pytest

import download_host
import servers

KIB = 1024
MIB = 1 << 20


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    root = tmp_path_factory.mktemp("files")
    for name, size in [("small.bin", 300 * KIB), ("one.bin", MIB), ("run.bat", 0)]:
        (root / name).write_bytes(os.urandom(size))
    (root / "run.bat").write_bytes(b"echo ran > ran.txt\r\n")
    return root


@pytest.fixture(scope="module")
def nginx(files, tmp_path_factory):
    server = servers.Nginx(tmp_path_factory.mktemp("nginx"), files, rate="400k")
    yield server
    server.stop()


@pytest.fixture(scope="module")
def faults():
    server = servers.FaultServer()
    yield server
    server.stop()


@pytest.fixture
def hosts(tmp_path):
    """Starts hosts in one run folder; none outlives the test."""
    started = []

    def start(**kwargs):
        host = download_host.DownloadHost(tmp_path / "run", **kwargs)
        started.append(host)
        return host

    yield start
    for host in started:
        host.kill()


def digest(path) -> str:
    return hashlib.sha256(Path(path).read_bytes()).hexdigest()


def test_a_new_task_gets_its_row_starts_on_its_own_and_completes(hosts, nginx, files):
    host = hosts()
    task = host.add("one.bin", nginx.url("slow/one.bin"), size=MIB)
    assert host.calls(task_id=task)[0][1:] == ("add_list", [task, "one.bin", "1.0MB"])
    started = host.wait_call("set_status", task, "1", "下载中", timeout=30)
    # Nothing told the page about the waiting task before the poll saw it download.
    assert [c for c in host.calls("set_status", task) if c[0] < started[0]] == []
    done = host.wait_call("set_status", task, "3", "已完成", timeout=60)
    assert digest(host.save / "one.bin") == digest(files / "one.bin")
    speeds = [c[2][1] for c in host.calls("set_speed", task)]
    assert speeds and all(re.fullmatch(r"\d+K/S|\d+\.\dM/S", s) for s in speeds), speeds
    progress = [int(c[2][1]) for c in host.calls("set_progress", task)]
    assert progress == sorted(progress) and progress[-1] == 100
    floats = host.messages("float_speed")
    assert floats and all(re.fullmatch(r"[\d.]+[KMG]?B/S", m["text"]) for m in floats), floats
    assert host.messages("float_progress")
    # Once nothing runs, the ball hears nothing more.
    host.wait_ticks(2)
    ticks_after = len(host.messages("float_progress")), len(host.messages("float_speed"))
    host.wait_ticks(2)
    assert (len(host.messages("float_progress")), len(host.messages("float_speed"))) == ticks_after
    # Commands on a completed task leave it completed and its file whole.
    for command in ("start", "pause", "force_finish", "open_dir"):
        host.menu(command, task)
    tasks, listing = host.tasks()
    assert tasks[task]["status"] == 3 and not tasks[task]["started"] and listing["running_count"] == 0
    assert digest(host.save / "one.bin") == digest(files / "one.bin")
    assert done
