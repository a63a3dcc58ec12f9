"""The web application's "velmora://" queries as the page sends them (its links pressed,
odd ones injected): every query answered at once with an empty success, downloads handed
to the new-download dialog, the batch mode, and the player started with its argument."""
import re

import pytest

import player
import wine
from fake_service import page_with_links, query_link
from main_program import DOWNLOAD_DIALOGS, ask, dialog_shown as shown, end_session, recorded_calls, start_ready

URL = "http://127.0.0.1/a.mp4"


def hex_fields(*fields):
    return "||".join(fields).encode("utf-8").hex()


def escaped(text):
    """A text as the player's argument carries it: blanks and control bytes, '"', '%', '|' and
    every byte from 0x7F up of its GBK form as %XX, so the argument is ASCII."""
    return "".join("%%%02X" % b if b <= 0x20 or b >= 0x7F or chr(b) in '"%|' else chr(b) for b in text.encode("gbk"))


# Characters whose second GBK byte reads as "|" (0x7C) or as "\" (0x5C): a code-page
# conversion on the way must never see a lead byte apart from its trail byte.
BAR_AND_BACKSLASH_TITLE = "東京 億觸纜 淺乗.mp4"
BAR_AND_BACKSLASH_COOKIE = "sid=東億; v=觸纜淺"


@pytest.fixture
def player_recorder(run_folder):
    """The recorder in place of player.exe; gives the file its calls go to."""
    (run_folder / "player.exe").write_bytes((wine.TOOLS_DIR / "recorder.exe").read_bytes())
    return run_folder / "player.calls"


# (query, the player's argument, or None when nothing may start). Each field goes escaped,
# so blanks, quotes and bars reach the player whole; only a web address plays.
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
    ("velmora://play/" + hex_fields("Big Buck Bunny 1080p 大熊兔.mp4", "1", URL, "a=1; b=2"),
     f"{escaped('Big Buck Bunny 1080p 大熊兔.mp4')}||{URL}||a=1;%20b=2"),
    ("velmora://play/" + hex_fields(BAR_AND_BACKSLASH_TITLE, "1", URL, BAR_AND_BACKSLASH_COOKIE),
     f"{escaped(BAR_AND_BACKSLASH_TITLE)}||{URL}||{escaped(BAR_AND_BACKSLASH_COOKIE)}"),
    ("velmora://play/" + hex_fields('say "hi" | %41', "1", URL + '?q="1"', "k=v\tw"),
     f"say%20%22hi%22%20%7C%20%2541||{URL}?q=%221%22||k=v%09w"),
    ("velmora://play/" + hex_fields("x7.mp4", "1", "file:///c:/x7.mp4", "k=v"), None),
    ("velmora://play/" + hex_fields("x8.mp4", "1", "javascript:x", "k=v"), None),
    ("velmora://play", None),
    ("velmora:/play/00", None),
    ("", None),
]

# The player's own reading of its command line: three runs without white space joined by "||".
PLAYER_PATTERN = re.compile(r"([^\s]+)\|\|([^\s]+)\|\|([^\s]+)", re.IGNORECASE | re.MULTILINE)


def test_play_queries_start_the_player_with_one_escaped_argument(run_folder, player_recorder, started, program_env,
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

    wanted = [f"e.mp4||{URL}||k=v"] + [argument for _, argument in PLAY_CASES if argument] + [f"f.mp4||{URL}||k=v"]
    assert wine.wait_until(lambda: len(recorded_calls(player_recorder)) >= len(wanted), timeout=60)
    calls = recorded_calls(player_recorder)
    # Every play is a process of its own, started in the run folder with one argument.
    arguments = sorted(call["command_line"].split(" ", 1)[1].strip() if " " in call["command_line"] else ""
                       for call in calls)
    assert arguments == sorted(wanted)
    assert {call["folder"].rstrip("\\").lower() for call in calls} == {wine.windows_path(run_folder).lower()}
    # The player's match finds the three fields of the argument, behind the program's path.
    fields = [PLAYER_PATTERN.search(call["command_line"]).groups() for call in calls]
    assert sorted("||".join(f) for f in fields) == sorted(wanted)
    assert end_session(program) == 0


# (title, address after the service's own, cookie, whether the service's request is compared):
# the real player, started by the main program through the shell, shows the whole title, and
# its media engine gets (and sends) the whole address and cookie. Characters whose second GBK
# byte reads as "|" or "\\" pass as well as blanks, quotes and percents.
REAL_PLAYER_CASES = [
    ('Big Buck Bunny 1080p 大熊兔 "1|2" %41', "v.mp4?q=%41%20", "a=1; b=2", True),
    (BAR_AND_BACKSLASH_TITLE, "v.mp4?t=東億觸", BAR_AND_BACKSLASH_COOKIE, False),
]


@pytest.mark.parametrize("title,path,cookie,served", REAL_PLAYER_CASES, ids=["blanks quotes percents", "gbk bars"])
def test_a_play_link_reaches_the_real_player_whole(run_folder, started, program_env, automation_channel, web_service,
                                                   title, path, cookie, served):
    web_service.media["/v.mp4"] = (b"\1" * 300000, None)
    address = web_service.url(path)
    program = start_ready(started, run_folder, program_env, automation_channel, web_service)
    ask(automation_channel, "velmora://play/" + hex_fields(title, "0", address, cookie))
    automation_channel.wait("hello", 60, component=player.ENGINE)
    automation_channel.inject({"type": "engine"}, component=player.ENGINE)
    window = wine.Window(player.CAPTION)
    try:
        assert window.wait(), "the player window never showed"
        opened = automation_channel.wait("call", 30, call="OpenA")
        assert opened["address"] == address
        assert [m["value"] for m in automation_channel.received("call", call="SetConfigA", setting=1105)] == [cookie]
        assert wine.wait_until(lambda: window.text("bq_title") == title), window.text("bq_title")
        if served:
            assert web_service.wait_for_request("/" + path).headers.get("Cookie") == cookie
    finally:
        window.close()
    # The shell that started the player may still wait for it to settle: it ends first.
    assert window.gone(30000)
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
