"""The update check at start: the update window shows the service's notes and its button
opens the download address and ends the program; without an update it never shows."""
import json

import pytest

import wine
from fake_service import Reply
from main_program import CAPTION, end_session, recorded_calls, start_main

UPDATE = "Velmora下载器更新"
NOTES = "1. 下载更快\n2. 修复了已知问题"


def offer(go_url):
    return {"code": "1", "data": {"go_url": go_url, "notice": NOTES}}


def start_checked(run_folder, started, program_env, web_service, reply):
    """Starts the program (no association question in the way) with the service's answer to
    the update check; the check is over once the main window shows."""
    (run_folder / "config").write_text("[system]\nalerted_union_magnet=1\n", encoding="gbk")
    web_service.check_update = reply
    program = start_main(started, run_folder, program_env)
    request = web_service.wait_for_request("/client/check_update")
    assert (request.method, request.body) == ("POST", b"type=win&ver=3.0")
    return program


@pytest.mark.parametrize("reply", [{"code": "0", "data": {}}, "<html>no json</html>",
                                   # An error page is no offer, whatever its body says.
                                   Reply(500, json.dumps(offer("http://127.0.0.1/setup.exe")).encode(),
                                         "application/json"),
                                   None],
                         ids=["code 0", "not JSON", "status 500", "no answer"])
def test_no_update_destroys_the_window(run_folder, started, program_env, web_service, reply):
    program = start_checked(run_folder, started, program_env, web_service, reply)
    assert wine.Window(UPDATE).gone(timeout_ms=0)
    assert end_session(program) == 0


def test_update_notes_and_close(run_folder, started, program_env, web_service, web_browser):
    program = start_checked(run_folder, started, program_env, web_service, offer("http://127.0.0.1/setup.exe"))
    window = wine.Window(UPDATE)
    assert window.wait()
    # The helper's output turns each line feed into CR LF.
    assert window.text("bq_notice").replace("\r\n", "\n") == NOTES
    assert window.text("btn_update") == "立即更新"
    # The title icon: the arrow's white head above the blue foot of its disc.
    left, top, width, height = window.screen_rect("图片框1")
    icon = wine.screen_pixels(left, top, width, height)
    colour = lambda x, y: tuple(icon[(y * width + x) * 3:(y * width + x) * 3 + 3])
    assert (width, height) == (30, 30)
    assert colour(14, 9) == (255, 255, 255) and colour(14, 27) == (30, 91, 198)
    window.click("关闭1")
    assert window.gone()
    # The program goes on; nothing was opened.
    assert wine.Window(CAPTION).rect()[4] == 1
    assert end_session(program) == 0
    assert recorded_calls(web_browser) == []


@pytest.mark.parametrize("go_url, opened", [
    ("http://127.0.0.1/velmora/setup_3.1.exe", True),
    ("HTTPS://example.com/setup.exe?from=client", True),
    ("{unsafe}", False),
    ("file:///{unsafe_url}", False),
], ids=["http", "https", "program path", "file address"])
def test_update_button_opens_web_addresses_only_and_ends(run_folder, started, program_env, web_service,
                                                         web_browser, go_url, opened):
    # A program the shell would run if it were given the path.
    unsafe = run_folder / "unsafe.exe"
    unsafe.write_bytes((wine.TOOLS_DIR / "recorder.exe").read_bytes())
    windows = wine.windows_path(unsafe)
    go_url = go_url.format(unsafe=windows, unsafe_url=windows.replace("\\", "/"))
    program = start_checked(run_folder, started, program_env, web_service, offer(go_url))
    window = wine.Window(UPDATE)
    assert window.wait()
    window.click("btn_update")
    assert program.wait(timeout=30) == 0
    if opened:
        assert wine.wait_until(lambda: recorded_calls(web_browser), timeout=30)
        assert recorded_calls(web_browser)[0]["command_line"].endswith(f'"{go_url}"')
    else:
        # Whatever the shell would have started had its moment while the program ended.
        assert not wine.wait_until(lambda: recorded_calls(web_browser) or recorded_calls(run_folder / "unsafe.calls"),
                                   timeout=3)
