"""The README's run command without VELMORA_BASE_URL: scripts/run.sh starts the local demo
of the web service, a link of its main page downloads a sample into the run folder, and
the demo stops with the program."""
import os
import re
import signal
import socket
import subprocess
import sys

import pytest

import automation
import wine
from download_host import size_text
from main_program import CAPTION, DOWNLOAD_DIALOGS, dialog_shown, end_session
from test_download_window import DOWNLOAD_WINDOW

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


@pytest.fixture
def run_script(tmp_path, automation_channel):
    """run.sh as a user starts it, in a run folder of its own; its whole process group is
    ended should the test fail before the program does."""
    folder = wine.make_run_folder(tmp_path / "run")
    env = dict(os.environ, VELMORA_RUN_FOLDER=str(folder))
    env.pop("VELMORA_BASE_URL", None)
    env[automation.VARIABLE] = automation_channel.address
    log = tmp_path / "run.log"
    with open(log, "wb") as out:
        script = subprocess.Popen(["bash", str(RUN_SH)], env=env, stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=subprocess.STDOUT, start_new_session=True)
    yield script, folder, log
    if script.poll() is None:
        os.killpg(script.pid, signal.SIGKILL)
        script.wait(timeout=10)


def demo_address(log):
    """The base address run.sh announces for its demo, once it has."""
    found = re.search(r"demo web service at (http://127\.0\.0\.1:(\d+)/)", log.read_text(errors="replace"))
    return (found.group(1), int(found.group(2))) if found else None


def test_the_demo_page_downloads_a_sample_and_ends_with_the_program(run_script, automation_channel):
    script, folder, log = run_script
    assert wine.wait_until(lambda: demo_address(log) or script.poll() is not None, timeout=60)
    announced = demo_address(log)
    assert announced, log.read_text(errors="replace")
    base_url, port = announced
    automation_channel.wait("load", url=base_url, status=200, timeout=90)
    automation_channel.wait("ready", url=base_url + "download_home", timeout=60)

    # The main page's own links, as the browser control offers them: two downloads, one play,
    # each button reading what it does.
    # The browser control's buttons follow its address line; the title bar's come before.
    windows = [tuple(line.split("\t", 1)) for line in wine.drive("texts", CAPTION).splitlines()]
    after_address = windows[windows.index(("Static", f"[200] {base_url}")) + 1:]
    buttons = [text for kind, text in after_address if kind.lower() == "button"]
    assert buttons == ["下载 sample.bin (2.0 MB)", "下载 示例说明.txt (46.9 KB)", "播放 sample.bin"], buttons
    path, name, body = demo_service.SAMPLES[1]
    wine.drive("press", CAPTION, buttons[1])
    assert wine.wait_until(lambda: dialog_shown("btn_download"), timeout=30)
    dialog = wine.Window(DOWNLOAD_DIALOGS)
    assert dialog.text("input_filename") == name
    dialog.click("btn_download")

    def completed():
        rows = automation_channel.received("rows")
        return rows and any(r["name"] == name and r["status"] == "3" for r in rows[-1]["rows"])
    assert wine.wait_until(completed, timeout=90)
    target = folder / "down" / name
    assert wine.wait_until(lambda: target.is_file() and target.read_bytes() == body, timeout=30)

    # The download window shows the row as a user reads it, with what a finished file offers.
    row = "row_%d" % (1 + [r["name"] for r in automation_channel.received("rows")[-1]["rows"]].index(name))
    window = wine.Window(DOWNLOAD_WINDOW)
    facts = f"{size_text(len(body))} · 已完成 · 100%"
    assert wine.wait_until(lambda: (window.text(row), window.text(row + "_facts")) == (name, facts), timeout=30), \
        (window.text(row), window.text(row + "_facts"))
    offered = {n: c["text"] for n, c in window.controls().items() if n.startswith(row + "_") and c["class"] == "Button"}
    assert offered == {row + "_del_list": "移除", row + "_delete": "删除", row + "_open_file": "打开文件位置",
                       row + "_open_dir": "打开文件夹"}

    assert end_session(script) == 0
    assert wine.wait_until(lambda: refuses_connections(("127.0.0.1", port)), timeout=30)
