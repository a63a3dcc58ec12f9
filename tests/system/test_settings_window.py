"""The settings window: filled from the settings file, its pages, and each change saved at once
with its notice."""
import pytest

import wine
from fake_service import query_link
from main_program import (CAPTION, DOWNLOAD_DIALOGS, config, end_session, shows_program_icon, start_main,
                          start_ready, toast_shown, watch_toast)
from test_download_window import ask, last_rows, shown
from test_magassoc import USER_KEY, export, open_command, our_command

SETTINGS = "Velmora下载器设置"
BALL = "Velmora下载器悬浮窗"
BACK = "Velmora下载器悬浮窗背景"


def open_settings(run_folder, started, program_env, down, system=None):
    # No association question in the way: it would stand over the window, centred as well.
    sections = {"down": down, "system": system or {"alerted_union_magnet": 1}}
    (run_folder / "config").write_text("".join(f"[{section}]\n" + "".join(f"{k}={v}\n" for k, v in keys.items())
                                               for section, keys in sections.items()), encoding="gbk")
    program = start_main(started, run_folder, program_env)
    assert wine.wait_until(lambda: config(run_folder).has_option("system", "is_union_magnet"))
    before = (run_folder / "config").read_bytes()
    wine.Window(CAPTION).click("btn_show_config")
    assert wine.Window(SETTINGS).wait()
    # Opening writes nothing and shows no notice.
    assert (run_folder / "config").read_bytes() == before
    assert not toast_shown()
    return program


def selected(window, name):
    return window.state(name)["value"]


@pytest.mark.parametrize("down, max_index, retry_index", [({"max_down_num": 5, "retry_num": 1}, 4, 0),
                                                          ({"max_down_num": 20, "retry_num": 0}, -1, -1)],
                         ids=["in range", "out of range"])
def test_filled_from_the_settings(run_folder, started, program_env, down, max_index, retry_index):
    program = open_settings(run_folder, started, program_env, down)
    window = wine.Window(SETTINGS)
    assert selected(window, "select_max_down_num") == max_index
    assert selected(window, "select_retry_num") == retry_index
    assert window.state("radio_show_float")["checked"] == 1
    assert window.state("radio_magnet_scheme")["checked"] == 0
    # Opening it again brings the same window forward: it keeps its page.
    window.click("btn_set_down")
    assert wine.wait_until(lambda: window.rect("bq_btn_sel_bg")[1] == 75)
    wine.Window(CAPTION).click("btn_show_config")
    assert wine.wait_until(lambda: window.rect()[4] == 1)
    assert window.rect("bq_btn_sel_bg")[1] == 75
    window.click("btn_close_setting")
    assert window.gone()
    assert end_session(program) == 0


def colours_at(window, name, box=None):
    """The set of RGB colours the screen shows over a control (or a box inside it)."""
    left, top, width, height = window.screen_rect(name)
    if box:
        left, top, width, height = left + box[0], top + box[1], box[2], box[3]
    data = wine.screen_pixels(left, top, width, height)
    return {tuple(data[i:i + 3]) for i in range(0, len(data), 3)}


WHITE, RED = (255, 255, 255), (255, 48, 48)
BAR = (0x00, 0x71, 0xE1)  # the title bar's blue


def test_close_cross_and_no_tab_strip(run_folder, started, program_env):
    program = open_settings(run_folder, started, program_env, {})
    window = wine.Window(SETTINGS)

    # The title bar shows the programs' icon.
    assert shows_program_icon(window.screen_rect("图片框1")), "the title bar lacks the program's icon"

    # The close button shows a white cross on the bar, red while the mouse is over it.
    left, top, width, height, _ = window.rect()
    wine.drive("mouse", left + width + 20, top + height + 20)
    centre = (46 // 2 - 3, 29 // 2 - 3, 6, 6)
    assert wine.wait_until(lambda: WHITE in colours_at(window, "btn_close_setting", centre)), \
        colours_at(window, "btn_close_setting", centre)
    assert len(colours_at(window, "btn_close_setting")) > 1
    window.move("btn_close_setting", 23, 14)
    assert wine.wait_until(lambda: any(all(abs(a - b) <= 8 for a, b in zip(c, RED))
                                       for c in colours_at(window, "btn_close_setting", centre)))

    # No tabs of its own: each page fills the whole control, and the band where tabs would
    # stand shows the page's plain background.
    for page in ("system", "down"):
        assert window.rect(page)[:4] == (0, 0, 330, 210)
    assert len(colours_at(window, "选择夹1", (1, 0, 329, 5))) == 1
    window.click("btn_set_down")
    assert wine.wait_until(lambda: window.state("down")["visible"] == 1)
    assert len(colours_at(window, "选择夹1", (1, 0, 329, 5))) == 1
    window.click("btn_close_setting")
    assert window.gone()
    assert end_session(program) == 0


def test_stays_in_front_of_the_main_window_after_saving(run_folder, started, program_env):
    program = open_settings(run_folder, started, program_env, {"max_down_num": 3, "retry_num": 2})
    window = wine.Window(SETTINGS)
    left, top, width, height, _ = wine.Window(CAPTION).rect()
    bar_left, bar_top, _, _ = window.screen_rect("bg_bar")
    assert left <= bar_left + 300 and bar_left + 340 <= left + width and top <= bar_top + 30 <= top + height - 5
    assert window.above(CAPTION)
    window.click("btn_set_down")
    assert wine.wait_until(lambda: window.state("down")["visible"] == 1)
    for retry in ("3", "1"):
        saved_notice(lambda: window.choose("select_retry_num", retry))
        # A question to the window's own thread: the notice's end has been handled there.
        assert window.state("select_retry_num")["visible"] == 1
        assert window.above(CAPTION)
        # On the screen too: its title bar shows where it lies over the main window.
        assert wine.wait_until(lambda: colours_at(window, "bg_bar", (300, 30, 40, 5)) == {BAR})
    assert end_session(program) == 0


def saved_notice(change):
    """Makes the change and sees its notice from its showing until it goes, so the next
    change's notice is its own."""
    with watch_toast("设置已保存") as sight:
        change()
        seen = sight.seen()
    assert seen and seen.hidden


def test_pages_and_changes(run_folder, started, program_env):
    program = open_settings(run_folder, started, program_env, {"max_down_num": 3, "retry_num": 2})
    window = wine.Window(SETTINGS)

    # The bar's place tells the page; a second click on the shown page's button changes nothing.
    assert window.rect("bq_btn_sel_bg")[1] == 40 and window.state("system")["visible"] == 1
    window.click("btn_set_system")
    assert window.rect("bq_btn_sel_bg")[1] == 40 and window.state("system")["visible"] == 1
    for _ in range(2):
        window.click("btn_set_down")
        assert wine.wait_until(lambda: window.rect("bq_btn_sel_bg")[1] == 75)
        assert window.state("down")["visible"] == 1 and window.state("system")["visible"] == 0
    window.click("btn_set_system")
    assert wine.wait_until(lambda: window.rect("bq_btn_sel_bg")[1] == 40)
    assert window.state("system")["visible"] == 1 and window.state("down")["visible"] == 0

    # Each change writes its key and shows the notice.
    window.click("btn_set_down")
    assert wine.wait_until(lambda: window.state("down")["visible"] == 1)
    saved_notice(lambda: window.choose("select_max_down_num", "10"))
    assert config(run_folder)["down"]["max_down_num"] == "10"
    saved_notice(lambda: window.choose("select_retry_num", "3"))
    assert config(run_folder)["down"]["retry_num"] == "3"

    window.click("btn_set_system")
    assert wine.wait_until(lambda: window.state("system")["visible"] == 1)
    saved_notice(lambda: window.click("radio_show_float"))
    assert config(run_folder)["system"]["show_float"] == "0"
    assert wine.Window(BALL).rect()[4] == 0 and wine.Window(BACK).rect()[4] == 0
    saved_notice(lambda: window.click("radio_show_float"))
    assert config(run_folder)["system"]["show_float"] == "1"
    assert wine.Window(BALL).rect()[4] == 1 and wine.Window(BACK).rect()[4] == 1
    assert end_session(program) == 0


@pytest.fixture
def no_handler_of_the_user():
    """The prefix without a magnet handler of the user's, before and after."""
    wine.reg("delete", USER_KEY, "/f")
    yield
    wine.reg("delete", USER_KEY, "/f")


def association_settings(run_folder):
    system = config(run_folder)["system"]
    return system.get("is_union_magnet"), system.get("alerted_union_magnet")


def test_the_association_switch(run_folder, started, program_env, no_handler_of_the_user):
    # Asked before: no question at start.
    program = open_settings(run_folder, started, program_env, {}, {"alerted_union_magnet": 1})
    window = wine.Window(SETTINGS)
    assert window.state("radio_magnet_scheme")["checked"] == 0

    # On: the program registers itself as the handler.
    saved_notice(lambda: window.click("radio_magnet_scheme"))
    assert open_command(USER_KEY) == our_command(run_folder)
    assert association_settings(run_folder) == ("1", "0")
    assert window.state("radio_magnet_scheme")["checked"] == 1

    # Off asks first; Cancel turns the switch back on and changes nothing.
    box = wine.Window("信息：")
    before = (run_folder / "config").read_bytes()
    window.click("radio_magnet_scheme")
    assert box.wait()
    question = "取消关联之后您将无法从浏览器直接点击磁力调起Velmora下载器！确认取消吗？"
    assert question in wine.drive("texts", "信息：")
    box.click("#2")
    assert box.gone()
    assert wine.wait_until(lambda: window.state("radio_magnet_scheme")["checked"] == 1)
    assert not toast_shown()
    assert (run_folder / "config").read_bytes() == before
    assert open_command(USER_KEY) == our_command(run_folder)

    # Off with OK: the registration goes; the question at start stays answered.
    window.click("radio_magnet_scheme")
    assert box.wait()
    saved_notice(lambda: box.click("#1"))
    assert export(USER_KEY) == {}
    assert association_settings(run_folder) == ("0", "1")
    assert window.state("radio_magnet_scheme")["checked"] == 0
    assert end_session(program) == 0


def test_choosing_10_lets_ten_downloads_run_at_once(run_folder, started, program_env, automation_channel, web_service,
                                                    faults):
    program = start_ready(started, run_folder, program_env, automation_channel, web_service)
    automation_channel.wait("ready", url=web_service.url("download_home"), timeout=60)
    # A batch turns each query into a task without its dialog; the downloads stall, so they stay running.
    ask(automation_channel, "velmora://batch_download/start")
    wine.Window(DOWNLOAD_DIALOGS).click("btn_start_batch_download")
    assert wine.wait_until(lambda: not shown("btn_start_batch_download"))
    for i in range(10):
        ask(automation_channel, query_link("download", f"ten{i}.bin", "100000", faults.url(f"stall/{300000 + i}"), ""))
    downloading = lambda: sum(row["status"] == "1" for row in last_rows(automation_channel))

    # The default five run; the others keep waiting through further rounds.
    assert wine.wait_until(lambda: downloading() == 5, timeout=60), last_rows(automation_channel)
    speeds = lambda: sum("set_speed" in s["code"] for s in automation_channel.received("script"))
    seen = speeds()
    assert wine.wait_until(lambda: speeds() >= seen + 5 * 3, timeout=30)
    assert downloading() == 5

    wine.Window(CAPTION).click("btn_show_config")
    window = wine.Window(SETTINGS)
    assert window.wait()
    window.click("btn_set_down")
    assert wine.wait_until(lambda: window.state("down")["visible"] == 1)
    saved_notice(lambda: window.choose("select_max_down_num", "10"))
    assert config(run_folder)["down"]["max_down_num"] == "10"
    assert wine.wait_until(lambda: downloading() == 10, timeout=60), last_rows(automation_channel)
    assert end_session(program) == 0


SELECTION = (0x00, 0x71, 0xE1)  # the selection bar's blue
SIDE_BUTTONS = ("btn_set_system", "btn_set_down")


def side_ground(window, name):
    """The colours of a side button's margin, right of where the bar stands and left of its text."""
    return colours_at(window, name, (6, 4, 4, 27))


def test_the_chosen_side_button_is_marked(run_folder, started, program_env):
    program = open_settings(run_folder, started, program_env, {})
    window = wine.Window(SETTINGS)
    for chosen in ("btn_set_system", "btn_set_down", "btn_set_system"):
        other = next(b for b in SIDE_BUTTONS if b != chosen)
        window.click(chosen)
        # The bar shows beside the chosen button alone, and the two buttons' grounds differ.
        assert wine.wait_until(lambda: colours_at(window, chosen, (0, 0, 5, 35)) == {SELECTION}), \
            (chosen, colours_at(window, chosen, (0, 0, 5, 35)))
        assert SELECTION not in colours_at(window, other, (0, 0, 5, 35))
        assert len(side_ground(window, chosen)) == 1 and side_ground(window, chosen) != side_ground(window, other), \
            (side_ground(window, chosen), side_ground(window, other))
    window.click("btn_close_setting")
    assert window.gone()
    assert end_session(program) == 0
