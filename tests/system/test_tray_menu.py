"""The tray icon, its menu window with the automatic hiding, and the title bar's drag."""
import wine
from main_program import CAPTION, TRAY_MENU, shows_program_icon, start_ready

MENU_WIDTH, MENU_HEIGHT = 110, 120


def tray(how, by_message=False, mouse=(900, 700)):
    """Clicks the tray icon (in Wine's tray window when it shows ours alone, else by the
    shell's callback message, with the mouse first put at mouse); returns the mouse position
    at the click."""
    wine.drive("mouse", *mouse)
    out = wine.drive("tray", CAPTION, how, *(["message"] if by_message else [])).split()
    return int(out[1]), int(out[2])


def menu_place(x, y):
    """Where the menu belongs for a click at (x, y): its corner 5 pixels beside the mouse,
    moved inside the work area."""
    left, top, right, bottom = map(int, wine.drive("workarea").split())
    return (max(left, min(x - 5, right - MENU_WIDTH)), max(top, min(y - MENU_HEIGHT + 5, bottom - MENU_HEIGHT)),
            MENU_WIDTH, MENU_HEIGHT)


ITEMS = ("超级按钮_显示软件", "超级按钮_软件设置", "超级按钮_退出软件")
WHITE = (255, 255, 255)


def highlighted(menu):
    """The menu items whose margin left of the text is not white on the screen."""
    found = []
    for item in ITEMS:
        left, top = menu.screen_rect(item)[:2]
        pixels = wine.screen_pixels(left + 4, top + 8, 6, 16)
        if all(tuple(pixels[i:i + 3]) != WHITE for i in range(0, len(pixels), 3)):
            found.append(item)
    return found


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

    # A left click or a double click brings a hidden or minimised window back, restored and
    # holding the keyboard focus.
    back = lambda: shown(CAPTION) and window.state("-")["minimised"] == 0 and window.focus() != ""

    def handled():
        """Waits until the tray's events so far are handled: a double click reports left
        clicks after its own event, which would restore the window again after the next
        step minimised it. The menu asked for after them shows once they are done."""
        tray("right", by_message=True)
        assert wine.wait_until(lambda: shown(TRAY_MENU))
        menu.key(menu.focus(), "ESCAPE")
        assert wine.wait_until(lambda: not shown(TRAY_MENU), timeout=10)

    for how in ("left", "double"):
        window.close()
        assert wine.wait_until(lambda: not shown(CAPTION))
        tray(how, by_message=how == "double")
        assert wine.wait_until(back), (how, window.state("-"), window.focus())
        handled()
        window.click("最小化1")
        assert wine.wait_until(lambda: window.state("-")["minimised"] == 1)
        tray(how, by_message=how == "double")
        assert wine.wait_until(back), (how, window.state("-"), window.focus())
        handled()
    window.click("最小化1")
    assert wine.wait_until(lambda: window.state("-")["minimised"] == 1)

    # The right button puts the menu's corner beside the mouse, inside the screen wherever
    # the tray lies (Wine's own tray window sits at the top of the screen).
    x, y = tray("right")
    assert wine.wait_until(lambda: shown(TRAY_MENU))
    assert window.state("-")["minimised"] == 1
    assert menu.rect()[:4] == menu_place(x, y)
    left, top, right, bottom = map(int, wine.drive("workarea").split())
    for mouse in [(900, 700), (900, 10), (right - 3, bottom - 3), (left + 2, top + 2)]:
        x, y = tray("right", by_message=True, mouse=mouse)
        assert wine.wait_until(lambda: menu.rect()[:4] == menu_place(x, y)), (mouse, menu.rect())
        place = menu.rect()
        assert left <= place[0] and place[0] + place[2] <= right and top <= place[1] and place[1] + place[3] <= bottom
    # Where there is room, the menu's bottom edge lies 5 pixels below the mouse.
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

    # The item under the mouse stands out from the menu's white, the others do not.
    tray("right", by_message=True)
    assert wine.wait_until(lambda: shown(TRAY_MENU))
    for item in ITEMS:
        menu.move(item, 55, 16)
        assert wine.wait_until(lambda: highlighted(menu) == [item]), (item, highlighted(menu))
    # Escape, pressed where the menu's keyboard focus lies, closes it.
    focused = menu.focus()
    assert focused
    menu.key(focused, "ESCAPE")
    assert wine.wait_until(lambda: not shown(TRAY_MENU), timeout=10)
    # So does Escape pressed on the keyboard after a right click on the icon: the menu is the
    # foreground window then, which takes the keys, and the focus lies on its first item.
    tray("right")
    assert wine.wait_until(lambda: shown(TRAY_MENU) and menu.is_foreground())
    assert menu.focus() == "超级按钮_显示软件"
    menu.press("Escape")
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
