"""The README's run command without VELMORA_BASE_URL: scripts/run.sh starts the local demo
of the web service, whose main page's links download samples into the run folder and play
a video; a download paused and continued after a restart of the program completes whole
from where it stopped, and the demo stops with the program. The demo serves as a web server
does: byte ranges, validators, and one port from start to start."""
import hashlib
import http.client
import json
import os
import re
import signal
import socket
import subprocess
import sys

import pytest

import automation
import player
import servers
import wine
from download_host import size_text
from main_program import CAPTION, DOWNLOAD_DIALOGS, dialog_shown, end_session
from test_download_window import DOWNLOAD_WINDOW, native

sys.path.insert(0, str(wine.ROOT / "scripts"))
import demo_service  # noqa: E402

RUN_SH = wine.ROOT / "scripts" / "run.sh"


def refuses_connections(address):
    host, port = address
    try:
        socket.create_connection((host, port), timeout=5).close()
    except OSError:
        return True
    return False


class RunScript:
    """run.sh as a user starts it, again and again with one run folder of its own; every
    start's whole process group is ended should the test fail before the program does."""

    def __init__(self, tmp_path, channel):
        self.folder = wine.make_run_folder(tmp_path / "run")
        self.demo_log = tmp_path / "demo_requests.log"
        self.env = dict(os.environ, VELMORA_RUN_FOLDER=str(self.folder), VELMORA_DEMO_LOG=str(self.demo_log))
        self.env.pop("VELMORA_BASE_URL", None)
        self.env[automation.VARIABLE] = channel.address
        self.tmp_path = tmp_path
        self.started = []

    def start(self):
        """(the script's process, its output file)"""
        log = self.tmp_path / f"run{len(self.started) + 1}.log"
        with open(log, "wb") as out:
            script = subprocess.Popen(["bash", str(RUN_SH)], env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                                      stderr=subprocess.STDOUT, start_new_session=True)
        self.started.append(script)
        return script, log

    def demo_requests(self, path):
        """The demo's record of every request for the path that it has answered."""
        lines = self.demo_log.read_text(encoding="utf-8").splitlines() if self.demo_log.exists() else []
        return [r for r in map(json.loads, lines) if r["path"] == path]

    def end(self):
        for script in self.started:
            if script.poll() is None:
                os.killpg(script.pid, signal.SIGKILL)
                script.wait(timeout=10)


@pytest.fixture
def run_script(tmp_path, automation_channel):
    runs = RunScript(tmp_path, automation_channel)
    yield runs
    runs.end()


def demo_address(log):
    """The base address run.sh announces for its demo, once it has."""
    found = re.search(r"demo web service at (http://127\.0\.0\.1:(\d+)/)", log.read_text(errors="replace"))
    return (found.group(1), int(found.group(2))) if found else None


def reported_since(channel, since, kind, **fields):
    """Whether a message of this type with these fields came after the channel's first `since`."""
    return any(m.get("type") == kind and all(m.get(k) == v for k, v in fields.items())
               for m in channel.messages[since:])


def started_demo(script, log, channel, since=0):
    """The demo's (base address, port) once the program shows its page and the download page."""
    assert wine.wait_until(lambda: demo_address(log) or script.poll() is not None, timeout=60)
    announced = demo_address(log)
    assert announced, log.read_text(errors="replace")
    assert wine.wait_until(lambda: reported_since(channel, since, "load", url=announced[0], status=200), timeout=90)
    assert wine.wait_until(lambda: reported_since(channel, since, "ready", url=announced[0] + "download_home"),
                           timeout=60)
    return announced


def rows_since(channel, since):
    """The download page's rows as last reported after the channel's first `since` messages."""
    reports = [m for m in channel.messages[since:] if m.get("type") == "rows"]
    return reports[-1]["rows"] if reports else []


def row_named(channel, since, name):
    """(the row's control name in the download window, the row) of the task with that file name."""
    rows = rows_since(channel, since)
    names = [r["name"] for r in rows]
    return ("row_%d" % (1 + names.index(name)), rows[names.index(name)]) if name in names else (None, {})


def confirm_download(button, name):
    """Presses a download link of the main page and confirms the dialog it opens."""
    wine.drive("press", CAPTION, button)
    assert wine.wait_until(lambda: dialog_shown("btn_download"), timeout=30)
    dialog = wine.Window(DOWNLOAD_DIALOGS)
    assert dialog.text("input_filename") == name
    dialog.click("btn_download")


def test_the_demo_downloads_plays_and_continues_a_paused_download_after_a_restart(run_script, automation_channel):
    channel = automation_channel
    script, log = run_script.start()
    base_url, port = started_demo(script, log, channel)

    # The main page's own links, as the browser control offers them: two downloads, one play,
    # each button reading what it does.
    texts = [tuple(line.split("\t", 1)) for line in wine.drive("texts", CAPTION).splitlines()]
    buttons = [text for kind, text in texts if kind.lower() == "button" and text.startswith(("下载 ", "播放 "))]
    assert buttons == ["下载 sample.bin (2.0 MB)", "下载 示例说明.txt (46.9 KB)", "播放 示例视频.mp4"], buttons

    # The video lasts over two minutes in the player; closing the player leaves it in mid-body.
    wine.drive("press", CAPTION, buttons[2])
    channel.wait("hello", 60, component=player.ENGINE)
    channel.inject({"type": "engine"}, component=player.ENGINE)
    video = wine.Window(player.CAPTION)
    assert video.wait()
    assert wine.wait_until(lambda: video.text("bq_full_time") == "00:02:10", timeout=30), video.text("bq_full_time")
    # It plays: the engine draws its pictures and its clock runs.
    state = channel.inject({"type": "query"}, component=player.ENGINE)
    assert wine.wait_until(lambda: channel.inject({"type": "query"}, component=player.ENGINE)["frames"]["drawn"] >
                           state["frames"]["drawn"] + 10, timeout=30)
    video.close()
    assert video.gone(30000)
    video_path, _, video_body = demo_service.VIDEO
    assert wine.wait_until(lambda: run_script.demo_requests(video_path), timeout=30)
    assert 0 < run_script.demo_requests(video_path)[0]["sent"] < len(video_body)

    # A small sample downloads whole, and its row reads as a user reads it, with what a
    # finished file offers.
    path, name, body = demo_service.SAMPLES[1]
    confirm_download(buttons[1], name)
    completed = lambda: row_named(channel, 0, name)[1].get("status") == "3"
    assert wine.wait_until(completed, timeout=90)
    target = run_script.folder / "down" / name
    assert wine.wait_until(lambda: target.is_file() and target.read_bytes() == body, timeout=30)
    row = row_named(channel, 0, name)[0]
    window = wine.Window(DOWNLOAD_WINDOW)
    facts = f"{size_text(len(body))} · 已完成 · 100%"
    assert wine.wait_until(lambda: (window.text(row), window.text(row + "_facts")) == (name, facts), timeout=30), \
        (window.text(row), window.text(row + "_facts"))
    offered = {n: c["text"] for n, c in window.controls().items() if n.startswith(row + "_") and c["class"] == "Button"}
    assert offered == {row + "_del_list": "移除", row + "_delete": "删除", row + "_open_file": "打开文件位置",
                       row + "_open_dir": "打开文件夹"}

    # The larger one comes at the pace of a line: it is paused while it downloads (as its
    # row's 暂停 asks the page to: the row is drawn anew at every poll while it downloads).
    path, name, body = demo_service.SAMPLES[0]
    confirm_download(buttons[0], name)
    downloading = lambda: row_named(channel, 0, name)[1].get("status") == "1" and \
        row_named(channel, 0, name)[1].get("percent") not in ("", "0", "100")
    assert wine.wait_until(downloading, timeout=60), row_named(channel, 0, name)
    native(channel, "file_menu", "pause", row_named(channel, 0, name)[1]["id"], "")
    assert wine.wait_until(lambda: row_named(channel, 0, name)[1].get("status") == "2", timeout=30), \
        row_named(channel, 0, name)
    assert wine.wait_until(lambda: run_script.demo_requests(path), timeout=30)
    assert end_session(script) == 0
    assert wine.wait_until(lambda: refuses_connections(("127.0.0.1", port)), timeout=30)
    partial = run_script.folder / "down" / (name + ".td")
    kept = partial.stat().st_size
    assert 0 < kept < len(body)
    assert not (run_script.folder / "down" / name).exists()
    assert (run_script.folder / "demo_port").read_text().strip() == str(port)

    # After a restart the demo is at the same address, the task comes back paused, and a
    # start asks only for the rest, which completes the file.
    since = len(channel.messages)
    script, log = run_script.start()
    assert started_demo(script, log, channel, since) == (base_url, port)
    restored = lambda: row_named(channel, since, name)[1].get("status") == "2" and \
        row_named(channel, since, name)[1].get("percent") not in ("", "0")
    assert wine.wait_until(restored, timeout=60), rows_since(channel, since)
    wine.drive("click", CAPTION, "btn_show_download")
    window = wine.Window(DOWNLOAD_WINDOW)
    assert window.wait()
    window.click(row_named(channel, since, name)[0] + "_start")
    assert wine.wait_until(lambda: row_named(channel, since, name)[1].get("status") == "3", timeout=90), \
        row_named(channel, since, name)
    target = run_script.folder / "down" / name
    assert wine.wait_until(target.is_file, timeout=30)
    assert servers.sha256(target) == hashlib.sha256(body).hexdigest()
    requests = run_script.demo_requests(path)
    assert [(r["range"], r["status"]) for r in requests] == [("", 200), (f"bytes={kept}-", 206)], requests
    # The first answer was cut short by the pause (some of what it sent was never read).
    assert kept <= requests[0]["sent"] < len(body) and requests[1]["sent"] == len(body) - kept, requests

    assert end_session(script) == 0
    assert wine.wait_until(lambda: refuses_connections(("127.0.0.1", port)), timeout=30)
    # The clients that went away (the player, the paused download) were not reported.
    for output in sorted(run_script.tmp_path.glob("run*.log")):
        assert "Traceback" not in output.read_text(errors="replace"), output.read_text(errors="replace")


@pytest.fixture(scope="module")
def demo(tmp_path_factory):
    """The demo on a port of its own, which leaves the default one free for other tests."""
    port_file = tmp_path_factory.mktemp("demo") / "demo_port"
    port_file.write_text(str(servers.free_port()))
    service = demo_service.DemoService(port_file)
    yield service
    service.stop()


README_PATH, _, README = demo_service.SAMPLES[1]
ETAG = demo_service.FILES[README_PATH][2]
SIZE = len(README)


@pytest.mark.parametrize("headers, status, content_range, part", [
    ({}, 200, None, slice(None)),
    ({"Range": "bytes=10-19"}, 206, f"bytes 10-19/{SIZE}", slice(10, 20)),
    ({"Range": f"bytes={SIZE - 10}-"}, 206, f"bytes {SIZE - 10}-{SIZE - 1}/{SIZE}", slice(SIZE - 10, None)),
    ({"Range": f"bytes=5-{SIZE + 100}"}, 206, f"bytes 5-{SIZE - 1}/{SIZE}", slice(5, None)),
    ({"Range": "bytes=-10"}, 206, f"bytes {SIZE - 10}-{SIZE - 1}/{SIZE}", slice(SIZE - 10, None)),
    ({"Range": f"bytes=-{SIZE + 1}"}, 206, f"bytes 0-{SIZE - 1}/{SIZE}", slice(None)),
    ({"Range": f"bytes={SIZE}-"}, 416, f"bytes */{SIZE}", slice(0)),
    ({"Range": "bytes=-0"}, 416, f"bytes */{SIZE}", slice(0)),
    # Not understood, or more than one range: the whole file, as a server may answer.
    ({"Range": "bytes=20-10"}, 200, None, slice(None)),
    ({"Range": "bytes=0-1,5-6"}, 200, None, slice(None)),
    ({"Range": "lines=0-1"}, 200, None, slice(None)),
    # A part kept from this version continues; one of another version gets the whole file.
    ({"Range": "bytes=100-", "If-Range": ETAG}, 206, f"bytes 100-{SIZE - 1}/{SIZE}", slice(100, None)),
    ({"Range": "bytes=100-", "If-Range": demo_service.MODIFIED}, 206, f"bytes 100-{SIZE - 1}/{SIZE}",
     slice(100, None)),
    ({"Range": "bytes=100-", "If-Range": '"another"'}, 200, None, slice(None)),
    ({"Range": f"bytes={SIZE}-", "If-Range": '"another"'}, 200, None, slice(None)),
])
def test_the_demo_answers_ranges_as_a_web_server_does(demo, headers, status, content_range, part):
    connection = http.client.HTTPConnection("127.0.0.1", demo.port, timeout=30)
    connection.request("GET", README_PATH, headers=headers)
    answer = connection.getresponse()
    got = answer.read()
    connection.close()
    assert (answer.status, answer.getheader("Content-Range")) == (status, content_range)
    assert got == README[part] and int(answer.getheader("Content-Length")) == len(got)
    # A strong tag, which a client may send back in If-Range.
    assert (answer.getheader("ETag"), answer.getheader("Last-Modified"), answer.getheader("Accept-Ranges")) == \
        (ETAG, demo_service.MODIFIED, "bytes") and re.fullmatch(r'"[^"]+"', ETAG)


def port_of_a_start(port_file):
    """The port the demo takes when it starts with that port file (it is stopped again)."""
    service = demo_service.DemoService(port_file)
    service.stop()
    return service.port


def test_the_demo_keeps_its_port_from_start_to_start(tmp_path):
    default = demo_service.DEFAULT_PORT
    port_file = tmp_path / "demo_port"
    assert port_of_a_start(port_file) == default
    assert port_file.read_text().strip() == str(default)
    # While that port is taken, a start takes the next free one and keeps it.
    with socket.create_server(("127.0.0.1", default)):
        assert port_of_a_start(port_file) == default + 1
    assert port_file.read_text().strip() == str(default + 1)
    # The kept port again, though the default one is free.
    assert port_of_a_start(port_file) == default + 1
    # A file that keeps no port gives the default one; so does a folder that cannot keep it.
    for kept in ["", "garbage", "0", "70000"]:
        port_file.write_text(kept)
        assert port_of_a_start(port_file) == default, kept
    assert port_of_a_start(tmp_path / "missing" / "demo_port") == default
