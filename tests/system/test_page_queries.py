"""The web application's "velmora://" queries as the page sends them (its links pressed,
odd ones injected): every query answered at once with an empty success, downloads handed
to the new-download dialog, the batch mode, and the player started with its argument."""
import pytest

import wine
from fake_service import page_with_links, query_link
from main_program import DOWNLOAD_DIALOGS, ask, dialog_shown as shown, end_session, recorded_calls, start_ready

URL = "http://127.0.0.1/a.mp4"


def hex_fields(*fields):
    return "||".join(fields).encode("utf-8").hex()


@pytest.fixture
def player_recorder(run_folder):
    """The recorder in place of player.exe; gives the file its calls go to."""
    (run_folder / "player.exe").write_bytes((wine.TOOLS_DIR / "recorder.exe").read_bytes())
    return run_folder / "player.calls"


# (query, the player's argument, or None when nothing may start)
PLAY_CASES = [
    ("velmora://play/" + hex_fields("a.mp4", "123", URL, "k=v"), f"a.mp4||{URL}||k=v"),
    ("VELMORA://play/" + hex_fields("b.mp4", "1", URL, "k=v"), f"b.mp4||{URL}||k=v"),
    ("velmora://Play/" + hex_fields("x1.mp4", "1", URL, "k=v"), None),
    ("velmora://play/" + " ".join(hex_fields("c.mp4", "1", URL, "k=v")), f"c.mp4||{URL}||k=v"),
    # The payload ends at the line break; what follows is never decoded.
    ("velmora://play/" + hex_fields("d.mp4", "1", URL, "k=v") + "\nzz", f"d.mp4||{URL}||k=v"),
    # A CR ends it too: the fields before it are too few.
    ("velmora://play/" + hex_fields("x2.mp4", "1")[:-2] + "\r\n" + hex_fields("", URL, "k=v"), None),
    ("velmora://play/" + hex_fields("x3.mp4", "1", URL), None),
    ("velmora://play/" + hex_fields("a.mp4", "123", "u", "k=v"), None),
    ("velmora://play/" + hex_fields("x 4.mp4", "1", URL, "k=v"), None),
    ("velmora://play/" + hex_fields('x5".mp4', "1", URL, "k=v"), None),
    ("velmora://play/" + hex_fields("x6.mp4", "1", URL, "k=v w"), None),
    ("velmora://play/" + hex_fields("x7.mp4", "1", "file:///c:/x7.mp4", "k=v"), None),
    ("velmora://play/" + hex_fields("x8.mp4", "1", URL + '"', "k=v"), None),
    ("velmora://play", None),
    ("velmora:/play/00", None),
    ("", None),
]


def test_play_queries_start_the_player_with_a_checked_argument(run_folder, player_recorder, started, program_env,
                                                                automation_channel, web_service):
    link = query_link("play", "e.mp4", "123", URL, "k=v")
    web_service.pages["/"] = page_with_links(link)
    program = start_ready(started, run_folder, program_env, automation_channel, web_service)
    # The page's own link, pressed as a user does.
    wine.drive("press", "Velmora下载器主程序", link)
    for request, _ in PLAY_CASES:
        ask(automation_channel, request)
    # A frame of another site, or of another port, cannot start anything.
    for other in ("http://127.0.0.2:%d/" % web_service.port, "http://127.0.0.1:1/"):
        automation_channel.inject({"type": "load_end", "status": 200, "url": other})
        ask(automation_channel, "velmora://play/" + hex_fields("x9.mp4", "1", URL, "k=v"))
    automation_channel.inject({"type": "load_end", "status": 200, "url": web_service.base_url})
    ask(automation_channel, "velmora://play/" + hex_fields("f.mp4", "1", URL, "k=v"))

    wanted = [f"{name}.mp4||{URL}||k=v" for name in "eabcdf"]
    assert wine.wait_until(lambda: len(recorded_calls(player_recorder)) >= len(wanted), timeout=60)
    calls = recorded_calls(player_recorder)
    # Every play is a process of its own, started in the run folder with one argument.
    arguments = sorted(call["command_line"].split(" ", 1)[1].strip() if " " in call["command_line"] else ""
                       for call in calls)
    assert arguments == sorted(wanted)
    assert {call["folder"].rstrip("\\").lower() for call in calls} == {wine.windows_path(run_folder).lower()}
    assert end_session(program) == 0


def test_downloads_go_to_the_dialog_unless_a_batch_runs(run_folder, started, program_env, automation_channel,
                                                       web_service):
    program = start_ready(started, run_folder, program_env, automation_channel, web_service)
    download = "velmora://download/" + hex_fields("a.mp4", "123", URL, "k=v")
    for ignored in ["velmora://Download/" + hex_fields("a.mp4", "123", URL, "k=v"),
                    "velmora://download/" + hex_fields("a.mp4", "123", URL),
                    "velmora://batch_download/stop"]:
        ask(automation_channel, ignored)
    assert not shown("btn_download") and not shown("btn_start_batch_download")

    ask(automation_channel, "velmora://batch_download/start")
    assert shown("btn_start_batch_download")
    assert wine.Window(DOWNLOAD_DIALOGS).text("input_save_dir") == wine.windows_path(run_folder) + "\\down\\"
    ask(automation_channel, download)
    ask(automation_channel, "velmora://batch_download/stop")
    ask(automation_channel, download)
    assert not shown("btn_download")

    ask(automation_channel, "velmora://batch_download/end")
    ask(automation_channel, download)
    assert shown("btn_download")
    assert end_session(program) == 0
