"""The floating speed ball: its place on the screen and in the settings, the drag, its menu."""
import wine
from main_program import CAPTION, config, start_main, end_session, wait_for_toast

BALL = "Velmora下载器悬浮窗"
BACK = "Velmora下载器悬浮窗背景"


def place(caption):
    return wine.Window(caption).rect()


def stored_place(run_folder):
    system = config(run_folder)["system"] if config(run_folder).has_section("system") else {}
    return system.get("float_x"), system.get("float_y")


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

    # "显示主界面" shows the hidden main window.
    wine.Window(CAPTION).click("关闭1")
    assert wine.wait_until(lambda: place(CAPTION)[4] == 0)
    ball.click("bq_speed", "right")
    wine.choose_menu("显示主界面")
    assert wine.wait_until(lambda: place(CAPTION)[4] == 1)

    # "退出程序" with no task running ends the program without a question.
    ball.click("bq_speed", "right")
    wine.choose_menu("退出程序")
    assert program.wait(timeout=30) == 0

    # The next start puts the ball where it was left; "隐藏浮窗" hides it for good.
    program = start_main(started, run_folder, program_env)
    assert wine.wait_until(lambda: place(BALL) == (1520, 300, 54, 54, 1)), place(BALL)
    assert place(BACK) == (1517, 297, 60, 60, 1)
    ball.click("bq_speed", "right")
    wine.choose_menu("隐藏浮窗")
    assert wait_for_toast("浮窗已关闭，可在设置中打开")
    assert place(BALL)[4] == 0 and place(BACK)[4] == 0
    assert config(run_folder)["system"]["show_float"] == "0"
    assert end_session(program) == 0

    program = start_main(started, run_folder, program_env)
    assert place(BALL)[4] == 0 and place(BACK)[4] == 0
    assert end_session(program) == 0
