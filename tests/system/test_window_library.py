"""The window library and the skinned-UI kit, driven on the virtual display through the gallery
program, which writes every event its handlers receive into gallery_events.log."""
import pytest

import wine

GALLERY = wine.Window("控件画廊")
SKIN = wine.Window("皮肤画廊")


class GalleryLog:
    def __init__(self, path):
        self.path = path

    def lines(self):
        return self.path.read_text("utf-8").splitlines() if self.path.exists() else []

    def wait_for(self, line, timeout=10.0):
        """The index of the first line that starts with the text, waited for."""
        found = wine.wait_until(lambda: next((i for i, l in enumerate(self.lines()) if l.startswith(line)), None)
                                is not None, timeout)
        assert found, f"no line {line!r} in gallery_events.log:\n" + "\n".join(self.lines()[-30:])
        return next(i for i, l in enumerate(self.lines()) if l.startswith(line))

    def last(self, line):
        return max(i for i, l in enumerate(self.lines()) if l.startswith(line))

    def count(self, line):
        return sum(l.startswith(line) for l in self.lines())

    def has(self, line):
        return any(l.startswith(line) for l in self.lines())


@pytest.fixture
def gallery(tmp_path, started):
    program = started(wine.TOOLS_DIR / "gallery.exe", cwd=tmp_path, log_dir=tmp_path)
    assert GALLERY.wait() and SKIN.wait(), "the gallery's windows did not appear"
    log = GalleryLog(tmp_path / "gallery_events.log")
    log.wait_for("created ui=1")
    log.program = program
    return log


def pixel(window, name, x, y):
    left, top, *_ = window.screen_rect(name)
    return tuple(wine.screen_pixels(left + x, top + y, 1, 1))


@pytest.mark.parametrize("action,expected", [
    (("click", "btn_plain"), ["pressed btn_plain 50 15 0 0 0 ui=1", "released btn_plain 50 15 0 0 0 ui=1",
                              "clicked btn_plain 0 0 0 0 0 ui=1"]),
    (("click", "bq_on_pic", "right", 5, 6), ["right bq_on_pic 5 6 0 0 0 ui=1"]),
    (("click", "标签1", "double", 7, 8), ["double 标签1 7 8 0 0 0 ui=1"]),
    (("move", "bq_face", 12, 9), ["moved bq_face 12 9 0 0 0 ui=1"]),
    (("click", "pic_box", 30, 60), ["pressed pic_box 30 60", "clicked pic_box 0 0 0 0 0 ui=1"]),
    (("choose", "select_num", "3"), ["selected select_num 0 0 2 0 0 ui=1"]),
    (("key", "bar_volume", "RIGHT"), ["position bar_volume 0 0 1 0 0 ui=1"]),
    (("click", "input_text"), ["focus input_text 0 0 0 0 0 ui=1"]),
], ids=["click", "right", "double", "move", "picture", "list", "track", "focus"])
def test_each_event_reaches_its_handler_with_its_arguments(gallery, action, expected):
    command, name, *options = action
    getattr(GALLERY, command)(name, *options)
    for line in expected:
        gallery.wait_for(line)


@pytest.mark.parametrize("name", ["btn_plain", "btn_pic", "btn_image"])
def test_two_quick_presses_on_a_button_are_two_clicks(gallery, name):
    # The second press comes within the double-click time, at the same place.
    GALLERY.click(name, "double")
    assert wine.wait_until(lambda: gallery.count(f"clicked {name} ") == 2, timeout=10), gallery.lines()[-10:]


def test_hidden_and_disabled_controls_raise_nothing(gallery):
    assert GALLERY.state("btn_hidden")["visible"] == 0
    assert GALLERY.state("btn_disabled")["enabled"] == 0
    GALLERY.click("btn_disabled")
    GALLERY.click("btn_plain")  # a later event that must arrive after any of the disabled one
    gallery.wait_for("clicked btn_plain")
    assert not gallery.has("clicked btn_disabled") and not gallery.has("pressed btn_disabled")


def test_check_button_toggles_and_image_button_shows_its_selected_picture(gallery):
    assert GALLERY.state("radio_switch")["checked"] == 0
    GALLERY.click("radio_switch")
    gallery.wait_for("checked radio_switch 1")
    GALLERY.click("radio_switch")
    gallery.wait_for("checked radio_switch 0")
    assert GALLERY.state("radio_switch")["checked"] == 0

    assert pixel(GALLERY, "btn_image", 3, 3) == (0xE0, 0xE0, 0xE0)  # the normal picture
    GALLERY.click("btn_image")
    gallery.wait_for("clicked btn_image")
    GALLERY.move("btn_plain", 5, 5)  # off the button, so neither hover nor press is drawn
    assert wine.wait_until(lambda: pixel(GALLERY, "btn_image", 3, 3) == (0x00, 0x71, 0xE1))


def test_typed_text_and_chosen_item_are_read_back(gallery):
    GALLERY.type("input_text", "abc中文")
    assert wine.wait_until(lambda: GALLERY.text("input_text") == "abc中文")
    GALLERY.choose("select_num", "2")
    gallery.wait_for("selected select_num 0 0 1")
    assert GALLERY.state("select_num")["value"] == 1
    with pytest.raises(wine.WindriverError, match="not found"):
        GALLERY.choose("select_num", "9")


def test_a_refused_close_leaves_the_window_and_an_allowed_one_ends_the_program(gallery):
    GALLERY.click("radio_refuse")
    assert wine.wait_until(lambda: GALLERY.state("radio_refuse")["checked"] == 1)
    GALLERY.close()
    gallery.wait_for("can_close 0")
    assert GALLERY.rect()[4] == 1 and not gallery.has("will_destroy")

    GALLERY.click("radio_refuse")
    assert wine.wait_until(lambda: GALLERY.state("radio_refuse")["checked"] == 0)
    GALLERY.close()
    gallery.wait_for("can_close 1")
    gallery.wait_for("will_destroy")
    assert GALLERY.gone()
    SKIN.close()  # the last window: the message loop ends
    assert gallery.program.wait(timeout=30) == 0


def test_timer_ticks_while_its_interval_is_above_zero_and_stops_at_zero(gallery):
    GALLERY.click("btn_timer")
    gallery.wait_for("tick 时钟1")
    wine.wait_until(lambda: gallery.count("tick 时钟1") >= 3, 5)
    GALLERY.click("btn_timer_stop")
    gallery.wait_for("timer stopped")
    ticks = gallery.count("tick 时钟1")
    assert ticks >= 3
    # Ten periods later no tick has come.
    wine.wait_until(lambda: False, 1.0)
    assert gallery.count("tick 时钟1") == ticks


def test_track_bar_keeps_its_position_within_its_range(gallery):
    GALLERY.key("bar_volume", "END")
    gallery.wait_for("position bar_volume 0 0 100")
    GALLERY.key("bar_volume", "RIGHT")
    GALLERY.click("btn_plain")
    gallery.wait_for("clicked btn_plain")
    assert GALLERY.state("bar_volume")["value"] == 100
    assert gallery.count("position bar_volume") == 1  # no move, no event
    GALLERY.click("btn_clamp")  # range 0..50, then positions 80 and -5
    assert gallery.wait_for("clamped 50") < gallery.wait_for("clamped 0")
    assert GALLERY.state("bar_volume")["value"] == 0


def test_tab_pages_show_and_hide_their_controls(gallery):
    visible = lambda name: GALLERY.state(name)["visible"]
    assert (visible("bq_system"), visible("bq_down")) == (1, 0)
    GALLERY.click("btn_page_down")
    assert wine.wait_until(lambda: (visible("bq_system"), visible("bq_down")) == (0, 1))
    assert GALLERY.state("选择夹1")["value"] == 1
    assert not gallery.has("selected 选择夹1")  # shown by the program, not chosen by the user
    GALLERY.key("选择夹1", "LEFT")  # the user picks the first tab
    gallery.wait_for("selected 选择夹1 0 0 0")
    assert (visible("bq_system"), visible("bq_down")) == (1, 0)


def test_drag_anywhere_moves_the_window_on_a_press_over_a_label(gallery):
    left, top, width, height, _ = GALLERY.rect()
    GALLERY.move("bq_title", 300, 10)  # crossing the title bar switches it on
    GALLERY.drag("bq_title", 100, 50)
    assert wine.wait_until(lambda: GALLERY.rect()[:2] == (left + 100, top + 50))
    GALLERY.move("pic_box", 5, 5)  # the picture switches it off again
    GALLERY.drag("pic_box", 100, 50)
    gallery.wait_for("pressed pic_box")
    assert GALLERY.rect()[:4] == (left + 100, top + 50, width, height)


def test_feedback_from_another_thread_arrives_on_the_ui_thread(gallery):
    GALLERY.click("btn_feedback")
    raised = gallery.wait_for("raised 1 2 ui=0")
    # Raised synchronously: the handler ran on the UI thread before the raising thread went on.
    assert gallery.wait_for("feedback bq_feedback 0 0 0 1 2 ui=1") < raised
    gallery.wait_for("feedback bq_feedback 0 0 0 3 4 ui=1")
    assert gallery.wait_for("run on ui ui=1") < gallery.wait_for("posted to ui ui=1")


def test_popup_menu_item_raises_its_event_and_escape_chooses_nothing(gallery):
    GALLERY.click("bq_feedback", "right")
    assert wine.Window(wine.OPEN_MENU).state("显示主界面")["visible"] == 1
    wine.choose_menu("隐藏浮窗")
    assert gallery.wait_for("clicked 隐藏浮窗 0 0 0 0 0 ui=1") < gallery.wait_for("menu closed")

    GALLERY.click("bq_feedback", "right")
    assert wine.Window(wine.OPEN_MENU).state("显示主界面")["visible"] == 1  # open again
    GALLERY.key("-", "ESCAPE")
    assert wine.wait_until(lambda: gallery.count("menu closed") == 2)
    assert not gallery.has("clicked 显示主界面")


@pytest.mark.parametrize("button,answer,expected", [
    ("btn_message", "#1", "message closed"),
    ("btn_ask", "#1", "ask 1"),
    ("btn_ask", "#2", "ask 0"),
], ids=["ok", "ask-ok", "ask-cancel"])
def test_message_boxes_are_task_modal_with_the_default_caption(gallery, button, answer, expected):
    GALLERY.click(button)
    box = wine.Window("信息：")
    assert box.wait(10000)
    texts = [c["text"] for c in box.controls().values()]
    assert ("消息内容" if button == "btn_message" else "继续吗？") in texts
    assert GALLERY.state("-")["enabled"] == 0  # every window of the program waits for the answer
    box.click(answer)
    gallery.wait_for(expected)
    assert box.gone()
    assert GALLERY.state("-")["enabled"] == 1


def test_open_file_dialog_returns_the_chosen_path(gallery, tmp_path):
    subtitle = tmp_path / "字幕.srt"
    subtitle.write_text("1\n")
    GALLERY.click("btn_open_file")
    dialog = wine.Window("请选择字幕文件")
    assert dialog.wait(15000)
    windows_path = "Z:" + str(subtitle).replace("/", "\\")
    dialog.type("Edit#1148", windows_path)  # the file-name box
    dialog.click("Button#1")
    index = gallery.wait_for("file ")
    line = gallery.lines()[index]
    assert line.lower() == ("file " + windows_path).lower()


def test_screenshot_shows_chinese_texts_in_the_chosen_face(gallery):
    shots = {name: wine.screen_pixels(*GALLERY.screen_rect(name))
             for name in ("bq_face", "bq_face_default", "bq_face_other")}
    background = bytes([240, 240, 240])
    for name, shot in shots.items():
        inked = sum(shot[i:i + 3] != background for i in range(0, len(shot), 3))
        assert inked > 40, f"{name} shows no text"
    assert shots["bq_face"] != shots["bq_face_default"], "the chosen face changed nothing"
    assert shots["bq_face"] != shots["bq_face_other"], "different Chinese texts look the same (no glyphs)"


# ---- the kit ----

def test_kit_pages_show_and_hide_their_elements_and_the_bar_keeps_its_range(gallery):
    assert SKIN.state("path_edit")["visible"] == 1 and SKIN.state("progress_bar")["visible"] == 0
    assert SKIN.state("progress_bar")["value"] == 50
    SKIN.click("page_button")
    gallery.wait_for("skin_click page_button")
    assert SKIN.state("path_edit")["visible"] == 0 and SKIN.state("status_label")["visible"] == 1
    assert SKIN.state("progress_bar")["value"] == 100  # 130 asked
    assert SKIN.text("status_label") == "正在安装中，请稍后"
    SKIN.click("page_button")
    assert wine.wait_until(lambda: SKIN.state("path_edit")["visible"] == 1)
    assert SKIN.state("progress_bar")["visible"] == 0


def test_kit_buttons_check_box_and_edit_box(gallery):
    assert SKIN.state("agreement_check")["checked"] == 1
    SKIN.click("agreement_check")
    gallery.wait_for("skin_click agreement_check 0")
    SKIN.click("install_button")
    gallery.wait_for("skin_click install_button")
    SKIN.click("disable_button")
    gallery.wait_for("skin_click disable_button")
    assert SKIN.state("install_button")["enabled"] == 0
    SKIN.click("install_button")
    SKIN.click("page_button")
    gallery.wait_for("skin_click page_button")
    assert gallery.count("skin_click install_button") == 1
    SKIN.click("page_button")
    SKIN.type("path_edit", "D:")
    assert wine.wait_until(lambda: SKIN.text("path_edit").startswith("D:") or SKIN.text("path_edit").endswith("D:"))


def test_kit_menu_check_marks_follow_the_calls(gallery):
    menu = wine.Window(wine.OPEN_MENU)
    SKIN.click("menu_button")
    wine.choose_menu("窗口最前")  # opens the submenu
    assert [menu.state(i)["checked"] for i in ("播放时最前", "总在最前", "取消最前")] == [1, 0, 0]
    assert menu.state("画质增强")["checked"] == 0
    SKIN.key("-", "ESCAPE")
    gallery.wait_for("skin menu closed")

    SKIN.click("mark_button")  # marks item 2 of the submenu, and item 9, which does not exist
    gallery.wait_for("skin_click mark_button")
    SKIN.click("menu_button")
    wine.choose_menu("窗口最前")
    assert [menu.state(i)["checked"] for i in ("播放时最前", "总在最前", "取消最前")] == [0, 1, 0]
    wine.choose_menu("取消最前")
    assert wine.wait_until(lambda: gallery.count("skin menu closed") == 2)
    assert gallery.wait_for("menu 取消最前") < gallery.last("skin menu closed")  # run once the menu closed

    SKIN.click("menu_button")
    wine.choose_menu("画质增强")
    gallery.wait_for("menu 画质增强 1")
    SKIN.click("menu_button")
    assert menu.state("画质增强")["checked"] == 1


def test_kit_draws_its_background_pictures_and_progress(gallery):
    left, top, *_ = SKIN.rect()
    assert tuple(wine.screen_pixels(left + 480, top + 380, 1, 1)) == (0x1E, 0x50, 0xA0)  # the background
    assert pixel(SKIN, "slogan_picture", 50, 20) == (255, 255, 255)
    assert pixel(SKIN, "path_underline", 100, 0) == (255, 255, 255)
    SKIN.click("page_button")  # the bar, now full, shows the gradient from orange to green
    gallery.wait_for("skin_click page_button")
    start = pixel(SKIN, "progress_bar", 2, 15)
    end = pixel(SKIN, "progress_bar", 397, 15)
    assert start[0] > 200 and start[2] < 120, start
    assert end[1] > 180 and end[0] < 170, end
