"""The tray icon, its menu window with the automatic hiding, and the title bar's drag."""
import wine
from main_program import CAPTION, TRAY_MENU, shows_program_icon, start_ready


def tray(how, by_message=False):
    """Clicks the tray icon (in Wine's tray window when it shows ours alone, else by the
    shell's callback message, with the mouse first put where the whole menu fits above it);
    returns the mouse position at the click."""
    wine.drive("mouse", 900, 700)
    out = wine.drive("tray", CAPTION, how, *(["message"] if by_message else [])).split()
    return int(out[1]), int(out[2])


def shown(caption):
    return wine.Window(caption).rect()[4] == 1


def test_tray_icon_menu_and_title_bar(run_folder, started, program_env, automation_channel, web_service):
    program = start_ready(started, run_folder, program_env, automation_channel, web_service)
    window = wine.Window(CAPTION)
    menu = wine.Window(TRAY_MENU)

    # The tray shows the program's own icon (a magnet on the blue), not the system's blank one.
    assert wine.wait_until(lambda: wine.windriver("trayicon")[0] == 0), "Wine's tray does not show our icon alone"
    icon = tuple(map(int, wine.drive("trayicon").split()))
    assert shows_program_icon(icon, size=16)

    # A left click shows a hidden window, and leaves a minimised one minimised.
    window.click("关闭1")
    assert wine.wait_until(lambda: not shown(CAPTION))
    tray("left")
    assert wine.wait_until(lambda: shown(CAPTION))
    window.click("最小化1")
    assert wine.wait_until(lambda: window.state("-")["minimised"] == 1)
    tray("left")
    tray("double")

    # The right button puts the menu's corner beside the mouse, wherever the tray lies.
    x, y = tray("right")
    assert wine.wait_until(lambda: shown(TRAY_MENU))
    assert window.state("-")["minimised"] == 1
    assert menu.rect()[:4] == (x - 5, y - 115, 110, 120)
    # From here on the menu opens where all of it is on the screen.
    x, y = tray("right", by_message=True)
    assert wine.wait_until(lambda: menu.rect()[:2] == (x - 5, y - 115))
    # Its first item brings the window back restored.
    menu.click("超级按钮_显示软件")
    assert wine.wait_until(lambda: not shown(TRAY_MENU))
    assert wine.wait_until(lambda: window.state("-")["minimised"] == 0 and shown(CAPTION)), window.state("-")

    # The mouse leaving the menu hides it after two ticks; a click elsewhere hides it too.
    tray("right", by_message=True)
    assert wine.wait_until(lambda: shown(TRAY_MENU))
    window.move("zs", 400, 20)
    assert wine.wait_until(lambda: not shown(TRAY_MENU), timeout=10)
    tray("right", by_message=True)
    assert wine.wait_until(lambda: shown(TRAY_MENU))
    window.click("zs", 400, 20)
    assert wine.wait_until(lambda: not shown(TRAY_MENU), timeout=10)

    # A press on the title bar's free part drags the window.
    left, top = window.rect()[:2]
    window.move("zs", 600, 20)
    window.drag("zs", 40, 30)
    assert wine.wait_until(lambda: window.rect()[:2] == (left + 40, top + 30))

    # Exit with no task running: no question, exit code 0.
    tray("right", by_message=True)
    assert wine.wait_until(lambda: shown(TRAY_MENU))
    menu.click("超级按钮_退出软件")
    assert program.wait(timeout=30) == 0
