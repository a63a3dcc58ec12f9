"""The main program started as a user starts it: single instance, companion programs,
settings on a first start, scaling for the screen DPI, the browser at the web
application's address, the local server and the shutdown."""
import socket
import time

import pytest

import fake_service
import wine
from main_program import CAPTION, EXE, config, end_session, start_main, start_ready

LOCAL_SERVER = ("127.0.0.1", 50000)
DPI_KEY = r"HKCU\Control Panel\Desktop"


def local_request(path):
    """(status line, body, whether the server closed the connection) for a GET of path."""
    with socket.create_connection(LOCAL_SERVER, timeout=10) as s:
        s.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode())
        received = b""
        closed = False
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                chunk = s.recv(4096)
            except socket.timeout:
                break
            if not chunk:
                closed = True
                break
            received += chunk
    head, _, body = received.partition(b"\r\n\r\n")
    return head.split(b"\r\n")[0].decode(), body.decode(), closed


@pytest.mark.parametrize("old_config", [None, "[conn]\ndata=magnet:?xt=urn:btih:old\n"],
                         ids=["no config", "left-over mailbox"])
def test_first_start_takes_defaults_and_empties_the_mailbox(run_folder, started, program_env, old_config):
    if old_config:
        (run_folder / "config").write_text(old_config, encoding="gbk")
    program = start_main(started, run_folder, program_env)
    assert wine.wait_until(lambda: config(run_folder).has_option("system", "is_union_magnet"))
    written = config(run_folder)
    assert written.get("conn", "data") == ""
    assert written.get("system", "is_union_magnet") == "0"
    assert (run_folder / "down").is_dir()
    # Nothing but the mailbox and the association state is written at start.
    assert {s: dict(written[s]) for s in written.sections()} == {"conn": {"data": ""},
                                                                  "system": {"is_union_magnet": "0"}}
    assert end_session(program) == 0


def test_second_start_hands_its_command_line_over_and_exits(run_folder, started, program_env):
    first = start_main(started, run_folder, program_env)
    magnet = "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&dn=电影"
    second = started(run_folder / EXE, magnet, env=program_env)
    assert second.wait(timeout=30) == 0
    # The running instance takes the line from the mailbox on its next poll (what it does with
    # it is checked with the magnet links).
    assert wine.wait_until(lambda: config(run_folder).get("conn", "data", fallback="") == "", timeout=30)
    assert first.process.poll() is None
    assert end_session(first) == 0


def test_a_second_start_with_a_line_break_leaves_the_settings_file_as_it_was(run_folder, started, program_env):
    first = start_main(started, run_folder, program_env)
    assert wine.wait_until(lambda: config(run_folder).has_option("system", "is_union_magnet"))
    window = wine.Window(CAPTION)
    window.close()
    assert wine.wait_until(lambda: window.state("-")["visible"] == 0)
    before = (run_folder / "config").read_bytes()
    second = started(run_folder / EXE, "magnet:?xt=urn:btih:x\r\n[down]\r\nsave_path=C:\\evil\r\n", env=program_env)
    assert second.wait(timeout=30) == 0
    # The running instance is still shown, and the settings file holds no line of the text.
    assert wine.wait_until(lambda: window.state("-")["visible"] == 1, timeout=30)
    assert wine.wait_until(lambda: config(run_folder).get("conn", "data", fallback="") == "", timeout=30)
    assert (run_folder / "config").read_bytes() == before
    assert end_session(first) == 0


def test_two_starts_at_once_leave_exactly_one_instance(run_folder, started, program_env):
    both = [started(run_folder / EXE, env=program_env), started(run_folder / EXE, env=program_env)]
    assert wine.wait_until(lambda: any(p.process.poll() is not None for p in both), timeout=30)
    ended = [p for p in both if p.process.poll() is not None]
    assert len(ended) == 1 and ended[0].wait() == 0
    survivor = next(p for p in both if p not in ended)
    assert wine.Window(CAPTION).wait()
    time.sleep(1)
    assert survivor.process.poll() is None
    assert end_session(survivor) == 0


@pytest.mark.parametrize("missing,text", [
    (["magassoc.exe"], "magassoc.exe丢失，请重装进行修复！"),
    (["player.exe"], "player.exe丢失，请重装进行修复！"),
    (["magassoc.exe", "player.exe"], "magassoc.exe丢失，请重装进行修复！"),
])
def test_missing_companion_program_is_named_and_ends_the_program(run_folder, started, program_env, missing, text):
    for name in missing:
        (run_folder / name).unlink()
    program = started(run_folder / EXE, env=program_env)
    box = wine.Window("信息：")
    assert box.wait(), "no message box"
    assert ("Static", text) in [tuple(line.split("\t", 1)) for line in wine.drive("texts", "信息：").splitlines()]
    box.click("#1")
    assert program.wait(timeout=30) == 0
    assert not wine.Window(CAPTION).wait(1000)
    assert not (run_folder / "down").exists()  # nothing further of the start-up ran


@pytest.fixture
def screen_dpi_120():
    """Wine's display setting for 120 DPI, put back afterwards."""
    assert wine.reg("add", DPI_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "120", "/f") == 0
    yield
    wine.reg("delete", DPI_KEY, "/v", "LogPixels", "/f")


TITLE_BAR_BUTTONS = ["关闭1", "最小化1", "btn_show_download", "btn_show_config"]


def layout():
    window = wine.Window(CAPTION)
    return window.rect()[2:4], {name: window.rect(name)[0] for name in TITLE_BAR_BUTTONS}


def test_window_keeps_its_design_size_at_96_dpi(run_folder, started, program_env, automation_channel):
    program = start_main(started, run_folder, program_env)
    size, lefts = layout()
    assert size == (1100, 600)
    assert lefts == {"关闭1": 1054, "最小化1": 1009, "btn_show_download": 974, "btn_show_config": 939}
    window = wine.Window(CAPTION)
    assert (window.rect("btn_home")[0], window.rect("btn_refresh")[0]) == (165, 220)
    automation_channel.wait("load", status=200)
    assert not automation_channel.received("zoom")
    assert end_session(program) == 0


def test_120_dpi_scales_the_window_and_zooms_the_page(screen_dpi_120, run_folder, started, program_env,
                                                       automation_channel):
    program = start_main(started, run_folder, program_env)
    size, lefts = layout()
    assert size == (1320, 720)
    assert lefts == {"关闭1": 1274, "最小化1": 1229, "btn_show_download": 1194, "btn_show_config": 1159}
    window = wine.Window(CAPTION)
    assert window.rect("web1")[2:4] == (1320, 680)
    # The title label grows by the factor; the buttons beside it follow.
    assert (window.rect("btn_home")[0], window.rect("btn_refresh")[0]) == (10 + 180 + 5, 10 + 180 + 5 + 50 + 5)
    automation_channel.wait("load", status=200)
    assert automation_channel.wait("zoom")["level"] == pytest.approx(-100 / 120)
    assert end_session(program) == 0


def test_browser_opens_the_web_application_and_the_title_bar_reloads_it(run_folder, started, program_env,
                                                                         web_service, automation_channel):
    program = start_main(started, run_folder, program_env)
    request = web_service.wait_for_request("/")
    assert request.headers["User-Agent"] == "velmora_win_3.0"
    assert request.headers["Accept-Language"] == "zh-CN"
    assert automation_channel.wait("load", url=web_service.base_url, status=200)["browser"] == 1
    assert (run_folder / "Cache").is_dir() and (run_folder / "UserData").is_dir()
    window = wine.Window(CAPTION)
    window.click("btn_refresh")
    automation_channel.wait("load", url=web_service.base_url, status=200)
    # Elsewhere, the home button goes back to the web application.
    automation_channel.inject({"type": "load_end", "status": 200, "url": web_service.url("/other")})
    window.click("btn_home")
    automation_channel.wait("load", url=web_service.base_url, status=200)
    done = automation_channel.inject({"type": "popup", "url": web_service.url("/ad"), "frame_name": "",
                                      "disposition": 3, "user_gesture": True})
    assert done["cancelled"] is True
    # The page has no context menu.
    assert wine.windriver("context", CAPTION, "AquariusBrowserWindow", 30, 200)[0] == 0
    assert automation_channel.wait("context_menu")["shown"] is False
    assert end_session(program) == 0


def test_the_page_shows_no_address_line(run_folder, started, program_env, web_service, automation_channel):
    web_service.pages["/"] = fake_service.page_with_anchors(("velmora://play/00", "播放"), title="home")
    program = start_ready(started, run_folder, program_env, automation_channel, web_service)
    window = wine.Window(CAPTION)
    # The page's link shows; its address and status are only reported.
    assert wine.wait_until(lambda: ("Button", "播放") in window.visible_texts()), window.visible_texts()
    texts = window.visible_texts()
    assert not [text for _, text in texts if "http" in text or "[200]" in text], texts
    assert not [kind for kind, _ in texts if kind.lower() == "listbox"], texts
    assert end_session(program) == 0


def test_a_page_that_cannot_be_opened_says_why_and_refresh_tries_again(run_folder, started, program_env,
                                                                       web_service, automation_channel):
    web_service.pages["/"] = fake_service.Reply(503, b"<html><body>busy</body></html>")
    program = start_main(started, run_folder, program_env)
    automation_channel.wait("load", url=web_service.base_url, status=503, timeout=60)
    window = wine.Window(CAPTION)
    notice = lambda: [part in wine.drive("texts", CAPTION) for part in
                      ("页面无法打开", "原因：服务器返回错误（HTTP 503）", "点击“刷新”重试")]
    assert wine.wait_until(lambda: all(notice())), wine.drive("texts", CAPTION)
    # 刷新 loads the page again: once the service answers, the page replaces the notice.
    web_service.pages["/"] = fake_service.page_with_anchors(("velmora://play/00", "播放"), title="home")
    window.click("btn_refresh")
    automation_channel.wait("load", url=web_service.base_url, status=200)
    assert wine.wait_until(lambda: ("Button", "播放") in window.visible_texts()), window.visible_texts()
    assert not any(notice()), wine.drive("texts", CAPTION)
    assert end_session(program) == 0


@pytest.mark.parametrize("path,status,body", [
    ("/one", "HTTP/1.1 500 Internal Server Error", "system error"),
    ("/", "HTTP/1.1 500 Internal Server Error", "system error"),
    ("/api/bad-name", "HTTP/1.1 500 Internal Server Error", "system error"),
    ("/a/b/c-d", "HTTP/1.1 500 Internal Server Error", "system error"),
    ("/Video/Play_2", "HTTP/1.1 404 Not Found", ""),
])
def test_local_server_answers_and_closes_every_request(run_folder, started, program_env, automation_channel,
                                                      path, status, body):
    program = start_main(started, run_folder, program_env)
    automation_channel.wait("load", status=200)
    assert wine.wait_until(lambda: _listening(LOCAL_SERVER)), "the local server never started"
    assert local_request(path) == (status, body, True)
    assert end_session(program) == 0


def _listening(address):
    try:
        socket.create_connection(address, timeout=1).close()
        return True
    except OSError:
        return False


def test_the_browser_takes_each_new_size_of_its_host_and_the_end_shuts_its_engine_down(
        run_folder, started, program_env, automation_channel, web_service):
    program = start_ready(started, run_folder, program_env, automation_channel, web_service)
    for width, height in [(900, 500), (1100, 560)]:
        wine.drive("resize", CAPTION, "web1", width, height)
        assert automation_channel.wait("resize", width=width, height=height)["browser"] == 1
    assert not automation_channel.received("shutdown")
    assert end_session(program) == 0
    automation_channel.wait("shutdown")
    assert len(automation_channel.received("shutdown")) == 1


@pytest.mark.parametrize("how", ["close request", "关闭1"])
def test_closing_only_hides_the_window_and_the_session_end_shuts_down(run_folder, started, program_env, how):
    program = start_main(started, run_folder, program_env)
    window = wine.Window(CAPTION)
    if how == "关闭1":
        window.click("关闭1")
    else:
        window.close()
    assert wine.wait_until(lambda: window.rect()[4] == 0), "still visible after the close request"
    assert program.process.poll() is None
    assert end_session(program) == 0
    assert window.gone()


def test_idle_connections_cannot_lock_the_local_server_out(run_folder, started, program_env, automation_channel):
    program = start_main(started, run_folder, program_env)
    automation_channel.wait("load", status=200)
    assert wine.wait_until(lambda: _listening(LOCAL_SERVER)), "the local server never started"
    idle = []
    try:
        # More silent connections than the server has places; the rest wait in its backlog.
        for _ in range(80):
            s = socket.socket()
            s.setblocking(False)
            s.connect_ex(LOCAL_SERVER)
            idle.append(s)
        # Silent connections are closed after 10 s, so this request is reached and answered.
        with socket.create_connection(LOCAL_SERVER, timeout=90) as s:
            s.settimeout(90)
            s.sendall(b"GET /one HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            assert s.recv(4096).startswith(b"HTTP/1.1 500")
        # And the first silent one has been closed by the server.
        first = idle[0]
        first.setblocking(True)
        first.settimeout(30)
        assert first.recv(1) == b""
    finally:
        for s in idle:
            s.close()
    assert end_session(program) == 0
