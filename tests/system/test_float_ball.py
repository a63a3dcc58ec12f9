"""The floating speed ball: its place on the screen and in the settings, the drag, its menu,
and what it shows while a download runs."""
import re

import pytest

import servers
import wine
from fake_service import query_link
from main_program import CAPTION, DOWNLOAD_DIALOGS, config, start_main, end_session, watch_toast
from test_download_window import ask, last_rows, native, program, row_of  # noqa: F401 (program: the ready program)

BALL = "Velmora下载器悬浮窗"
BACK = "Velmora下载器悬浮窗背景"


def place(caption):
    return wine.Window(caption).rect()


def stored_place(run_folder):
    system = config(run_folder)["system"] if config(run_folder).has_section("system") else {}
    return system.get("float_x"), system.get("float_y")


# The widest texts of each unit the download poll can give the ball, and one it cut before.
WIDEST_SPEEDS = ["1023B/S", "999.9KB/S", "1023.9KB/S", "1023.9MB/S", "1023.9GB/S", "1023.9TB/S", "275.5KB/S"]


def ink_columns(ball):
    """The columns of the ball's middle rows (clear of its round corners) that show more than
    the white of an empty ball: its text."""
    left, top = ball.rect()[:2]
    shot = wine.screen_pixels(left, top + 10, 54, 34)
    return sorted({(i // 3) % 54 for i in range(0, len(shot), 3) if min(shot[i:i + 3]) < 200})


def test_ball_place_drag_and_menu(run_folder, started, program_env):
    # Defaults on the 1920-wide screen; the back picture 3 pixels above and left.
    program = start_main(started, run_folder, program_env)
    ball = wine.Window(BALL)
    assert wine.wait_until(lambda: place(BALL) == (1820, 100, 54, 54, 1)), place(BALL)
    assert place(BACK) == (1817, 97, 60, 60, 1)
    assert ball.text("bq_speed") == "0M/S"

    # A click without a move writes the place as it is.
    assert stored_place(run_folder) == (None, None)
    ball.click("bq_speed")
    assert wine.wait_until(lambda: stored_place(run_folder) == ("100", "100")), stored_place(run_folder)

    # A drag moves the ball, the back window follows, the release writes the place.
    ball.drag("bq_speed", -300, 200)
    assert wine.wait_until(lambda: place(BALL)[:2] == (1520, 300)), place(BALL)
    assert wine.wait_until(lambda: stored_place(run_folder) == ("400", "300")), stored_place(run_folder)
    assert place(BACK)[:2] == (1517, 297)

    # Every speed text fits inside the ball: none touches its edges, where the round window
    # would cut it.
    for text in WIDEST_SPEEDS:
        wine.drive("settext", BALL, "bq_speed", " ")
        assert wine.wait_until(lambda: not ink_columns(ball)), ink_columns(ball)
        wine.drive("settext", BALL, "bq_speed", text)
        assert wine.wait_until(lambda: ink_columns(ball)), text
        columns = ink_columns(ball)
        assert min(columns) >= 2 and max(columns) <= 51, (text, min(columns), max(columns))

    # "显示主界面" brings a hidden or minimised main window back, restored and holding the
    # keyboard focus.
    main = wine.Window(CAPTION)
    back = lambda: place(CAPTION)[4] == 1 and main.state("-")["minimised"] == 0 and main.focus() != ""
    for leave, left in (("关闭1", lambda: place(CAPTION)[4] == 0),
                        ("最小化1", lambda: main.state("-")["minimised"] == 1)):
        main.click(leave)
        assert wine.wait_until(left), leave
        ball.click("bq_speed", "right")
        wine.choose_menu("显示主界面")
        assert wine.wait_until(back), (leave, main.state("-"), main.focus())

    # "退出程序" with no task running ends the program without a question.
    ball.click("bq_speed", "right")
    wine.choose_menu("退出程序")
    assert program.wait(timeout=30) == 0

    # The next start puts the ball where it was left; "隐藏浮窗" hides it for good.
    program = start_main(started, run_folder, program_env)
    assert wine.wait_until(lambda: place(BALL) == (1520, 300, 54, 54, 1)), place(BALL)
    assert place(BACK) == (1517, 297, 60, 60, 1)
    ball.click("bq_speed", "right")
    with watch_toast("浮窗已关闭，可在设置中打开") as sight:
        wine.choose_menu("隐藏浮窗")
        seen = sight.seen()
    assert seen, "no notice"
    # The notice's white text stands in the middle of its height (it may still be painting in
    # the first picture).
    middle = lambda rows: rows and abs((rows[0] + rows[-1]) / 2 - 17) <= 3
    assert any(middle(text_rows(picture)) for picture in seen.pictures), [text_rows(p) for p in seen.pictures]
    assert place(BALL)[4] == 0 and place(BACK)[4] == 0
    assert config(run_folder)["system"]["show_float"] == "0"
    assert end_session(program) == 0

    program = start_main(started, run_folder, program_env)
    assert place(BALL)[4] == 0 and place(BACK)[4] == 0
    assert end_session(program) == 0


def text_rows(picture):
    """The rows of a picture of the notice that show its white text."""
    shot = picture.rgb
    return sorted({i // 3 // picture.width for i in range(0, len(shot), 3) if min(shot[i:i + 3]) > 200})


SIZE = 8 << 20
RATE = 32 << 10
FILL = (0x9F, 0xD3, 0xFF)
TEXT = (0x00, 0x5A, 0xB4)
SPEED = re.compile(r"(\d+)B/S|(\d+\.\d)(K|M|G|T)B/S")
UNITS = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30, "T": 1 << 40}


@pytest.fixture
def burst_then_slow(tmp_path):
    """nginx sending the first three quarters of a file at once and the rest slowly."""
    root = tmp_path / "files"
    root.mkdir()
    (root / "ball.bin").write_bytes(servers.body(SIZE))
    server = servers.Nginx(tmp_path / "nginx", root, rate=f"{RATE // 1024}k", rate_after=f"{SIZE * 3 // 4}")
    yield server
    server.stop()


def speed_bytes(text):
    """The bytes per second a speed text in the size notation stands for, or None."""
    match = SPEED.fullmatch(text)
    if not match:
        return None
    return int(match[1]) if match[1] else float(match[2]) * UNITS[match[3]]


def near(pixel, colour, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def test_the_ball_during_a_throttled_download(program, automation_channel, burst_then_slow):
    ask(automation_channel, query_link("download", "ball.bin", str(SIZE), burst_then_slow.url("slow/ball.bin"), ""))
    wine.Window(DOWNLOAD_DIALOGS).click("btn_download")
    ball = wine.Window(BALL)

    # The total speed in the size notation with "/S", near the server's rate once the burst is over.
    assert wine.wait_until(lambda: RATE / 4 <= (speed_bytes(ball.text("bq_speed")) or 0) <= RATE * 4,
                           timeout=60), ball.text("bq_speed")

    # The fill stands at the task's progress, under the text: both show on the screen.
    assert wine.wait_until(lambda: ball.rect("bg_progress")[1] <= 14, timeout=30), ball.rect("bg_progress")
    left, top = ball.rect()[:2]
    fill_top = ball.rect("bg_progress")[1]
    percent = int(next(r for r in last_rows(automation_channel) if r["name"] == "ball.bin")["percent"])
    assert fill_top in {int((100 - p) * 0.55) for p in range(percent - 2, percent + 3)}, (fill_top, percent)
    shot = wine.screen_pixels(left, top, 54, 54)
    pixel = lambda x, y: shot[(y * 54 + x) * 3:(y * 54 + x) * 3 + 3]
    # White above the fill, the fill's colour below its top on both sides of the text...
    assert near(pixel(27, fill_top - 3), (255, 255, 255)), pixel(27, fill_top - 3)
    assert all(near(pixel(x, fill_top + 3), FILL) for x in (4, 27, 49)), [pixel(x, fill_top + 3) for x in (4, 27, 49)]
    # ...and the text, in the ball's middle, drawn over the fill.
    assert any(near(pixel(x, y), TEXT) for y in range(fill_top + 1, 54) for x in range(54)), "the fill hides the text"

    # Exit from the ball's menu now asks first; Enter (its default button) and Cancel keep the
    # program, OK ends it.
    box = wine.Window("信息：")
    for answer in ("Return", "#2", "#1"):
        ball.click("bq_speed", "right")
        wine.choose_menu("退出程序")
        assert box.wait()
        assert "当前还有任务正在下载，确定关闭吗" in wine.drive("texts", "信息：")
        if answer == "Return":
            assert wine.wait_until(box.is_foreground)
            box.press(answer)
        else:
            box.click(answer)
        assert box.gone()
        if answer != "#1":
            assert wine.Window(CAPTION).rect()[4] == 1 and program.process.poll() is None, answer
    assert program.wait(timeout=30) == 0


SHORT = 256 << 10
ZERO = "0B/S"


@pytest.fixture
def slow_files(tmp_path):
    """nginx sending a short and a long file at 64 KB/s."""
    root = tmp_path / "slow"
    root.mkdir()
    for name, size in (("short.bin", SHORT), ("long.bin", SIZE)):
        (root / name).write_bytes(servers.body(size))
    server = servers.Nginx(tmp_path / "nginx-slow", root, rate="64k")
    yield server
    server.stop()


def start_download(channel, server, name, path, size):
    """Confirms a download of the server's file under the name; returns the task's id."""
    ask(channel, query_link("download", name, str(size), server.url(path), ""))
    wine.Window(DOWNLOAD_DIALOGS).click("btn_download")
    row = wine.wait_until(lambda: next((r for r in last_rows(channel) if r["name"] == name), None))
    assert row, last_rows(channel)
    return row["id"]


def test_the_ball_falls_to_zero_once_no_task_downloads(program, automation_channel, slow_files):
    ball = wine.Window(BALL)
    moving = lambda: (speed_bytes(ball.text("bq_speed")) or 0) > 0
    falls_to_zero = lambda: wine.wait_until(lambda: ball.text("bq_speed") == ZERO, timeout=15)

    # The last task completing on its own.
    task = start_download(automation_channel, slow_files, "short.bin", "slow/short.bin", SHORT)
    assert wine.wait_until(moving, timeout=60), ball.text("bq_speed")
    assert wine.wait_until(lambda: (row_of(automation_channel, task) or {}).get("status") == "3", timeout=60)
    assert falls_to_zero(), ball.text("bq_speed")

    # The last downloading task ended by each command of its row.
    for command in ("pause", "delete", "del_list", "force_finish"):
        task = start_download(automation_channel, slow_files, f"{command}.bin", "slow/long.bin", SIZE)
        assert wine.wait_until(moving, timeout=60), (command, ball.text("bq_speed"))
        native(automation_channel, "file_menu", command, task, "")
        assert falls_to_zero(), (command, ball.text("bq_speed"))
