"""The settings window: filled from the settings file, its pages, and each change saved at once
with its notice."""
import pytest

import wine
from main_program import CAPTION, config, end_session, start_main, toast, wait_for_toast

SETTINGS = "Velmora下载器设置"
BALL = "Velmora下载器悬浮窗"
BACK = "Velmora下载器悬浮窗背景"


def open_settings(run_folder, started, program_env, down):
    (run_folder / "config").write_text("[down]\n" + "".join(f"{k}={v}\n" for k, v in down.items()), encoding="gbk")
    program = start_main(started, run_folder, program_env)
    assert wine.wait_until(lambda: config(run_folder).has_option("system", "is_union_magnet"))
    before = (run_folder / "config").read_bytes()
    wine.Window(CAPTION).click("btn_show_config")
    assert wine.Window(SETTINGS).wait()
    # Opening writes nothing and shows no notice.
    assert (run_folder / "config").read_bytes() == before
    assert not toast()[1]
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


def saved_notice():
    """Waits for the notice, then for it to go, so the next change's notice is its own."""
    assert wait_for_toast("设置已保存")
    assert wine.wait_until(lambda: not toast()[1], timeout=10)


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
    window.choose("select_max_down_num", "10")
    saved_notice()
    assert config(run_folder)["down"]["max_down_num"] == "10"
    window.choose("select_retry_num", "3")
    saved_notice()
    assert config(run_folder)["down"]["retry_num"] == "3"

    window.click("btn_set_system")
    assert wine.wait_until(lambda: window.state("system")["visible"] == 1)
    window.click("radio_show_float")
    saved_notice()
    assert config(run_folder)["system"]["show_float"] == "0"
    assert wine.Window(BALL).rect()[4] == 0 and wine.Window(BACK).rect()[4] == 0
    window.click("radio_show_float")
    saved_notice()
    assert config(run_folder)["system"]["show_float"] == "1"
    assert wine.Window(BALL).rect()[4] == 1 and wine.Window(BACK).rect()[4] == 1
    assert end_session(program) == 0
