"""The clipboard watcher: links and hashes copied anywhere are offered in the clipboard
dialog and go to the page from there, while another program of the clipboard viewer chain
keeps hearing of every change, before, while and after the program runs."""
import wine
from main_program import CAPTION, CLIPBOARD_DIALOG, TRAY_MENU, magnet_texts, shows_program_icon, start_ready

HASH = "0123456789abcdef0123456789abcdef01234567"
OTHER_HASH = "89abcdef0123456789abcdef0123456789ABCDEF"


class Viewer:
    """The tests' clipboard viewer, in the chain before the main program."""

    def __init__(self, started, log):
        self.log = log
        self.program = started(wine.TOOLS_DIR / "clipviewer.exe", wine.windows_path(log))
        assert wine.wait_until(lambda: "joined" in self.lines(), timeout=30)

    def lines(self):
        return self.log.read_text(encoding="utf-8").splitlines() if self.log.exists() else []

    def copy(self, text):
        """Copies the text and returns once the viewer was told; the main program, ahead of
        it in the chain, has then handled the change."""
        notices = self.lines().count("notice " + text)
        wine.drive("copy", text)
        assert wine.wait_until(lambda: self.lines().count("notice " + text) > notices, timeout=30), text


def text_height(rect):
    """How many rows lie between the first and the last row of dark text inside a screen
    rectangle, its border left out (0: no text)."""
    left, top, width, height = rect
    pixels = wine.screen_pixels(left + 2, top + 2, width - 4, height - 4)
    row_bytes = (width - 4) * 3
    inked = [row for row in range(height - 4)
             if any(max(pixels[at:at + 3]) < 128 for at in range(row * row_bytes, (row + 1) * row_bytes, 3))]
    return inked[-1] - inked[0] + 1 if inked else 0


def settled_text_height(window, name):
    """The control's text height once two looks agree: it may still be painting when first seen."""
    looks = []

    def settled():
        looks.append(text_height(window.screen_rect(name)))
        return looks[-1] > 0 and looks[-2:] == [looks[-1]] * 2
    assert wine.wait_until(settled), looks
    return looks[-1]


def dialog_shows(text):
    dialog = wine.Window(CLIPBOARD_DIALOG)
    return dialog.rect()[4] == 1 and dialog.text("input_magnet") == text


def test_copied_links_are_offered_and_the_chain_stays_whole(run_folder, started, program_env, automation_channel,
                                                          web_service, tmp_path):
    viewer = Viewer(started, tmp_path / "notices.txt")
    viewer.copy(f"magnet:?xt=urn:btih:{HASH}&dn=film&tr=udp://x")  # before the program starts
    program = start_ready(started, run_folder, program_env, automation_channel, web_service)
    dialog = wine.Window(CLIPBOARD_DIALOG)
    # Joining the chain reports what the clipboard already holds: the link up to its hash.
    assert wine.wait_until(lambda: dialog_shows(f"magnet:?xt=urn:btih:{HASH}"), timeout=30)
    # Asked to close, it only hides. (It showed before the main window did, and Wine without a
    # window manager may stack it below its owner on the screen, so it is not clicked here.)
    dialog.close()
    assert wine.wait_until(lambda: dialog.rect()[4] == 0)

    # The same text again, and a text without a link, offer nothing.
    for text in [f"magnet:?xt=urn:btih:{HASH}&dn=film&tr=udp://x", "only words"]:
        viewer.copy(text)
        assert dialog.rect()[4] == 0, text
    # A hash followed by a file extension gives the hash alone.
    viewer.copy(f"{OTHER_HASH}.torrent")
    assert dialog_shows(OTHER_HASH)

    # The user's edit goes to the page as typed: quotes, a backslash and a line break included.
    dialog.key("input_magnet", "END")
    dialog.type("input_magnet", "&dn=it's \"a\\b\"\rnext")
    assert wine.wait_until(lambda: dialog.text("input_magnet").endswith("next"))
    # The line break as the edit box holds it (read across processes, Wine's multi-line edit
    # box of an ANSI program reports its CR LF with one CR more).
    edited = dialog.text("input_magnet").replace("\r\r\n", "\r\n")
    assert edited.startswith(OTHER_HASH + "&dn=it's \"a\\b\"") and "\n" in edited, repr(edited)
    dialog.click("btn_open_magnet")
    assert magnet_texts([automation_channel.wait("script")]) == [edited]
    assert wine.wait_until(lambda: dialog.rect()[4] == 0)
    # The title bar shows the programs' icon. A hash fits on one line of the box; a link
    # longer than the box is wide wraps onto a second line inside it, rather than running on
    # past its edge.
    viewer.copy(HASH)
    assert dialog_shows(HASH)
    assert shows_program_icon(dialog.screen_rect("图片框1")), "the title bar lacks the program's icon"
    one_line = settled_text_height(dialog, "input_magnet")
    viewer.copy(f"magnet:?xt=urn:btih:{OTHER_HASH}")
    assert dialog_shows(f"magnet:?xt=urn:btih:{OTHER_HASH}")
    assert wine.wait_until(lambda: text_height(dialog.screen_rect("input_magnet")) > one_line * 1.5), \
        (one_line, text_height(dialog.screen_rect("input_magnet")))
    # Its close button hides it as well.
    dialog.click("关闭1")
    assert wine.wait_until(lambda: dialog.rect()[4] == 0)
    # Escape pressed on the keyboard hides it too, once a click made it the foreground window.
    viewer.copy(f"magnet:?xt=urn:btih:{HASH}&dn=again")
    assert dialog_shows(f"magnet:?xt=urn:btih:{HASH}")
    dialog.click("标签2")
    assert wine.wait_until(dialog.is_foreground)
    dialog.press("Escape")
    assert wine.wait_until(lambda: dialog.rect()[4] == 0)

    # The tray menu's exit with no task running ends the program at once, leaving the chain.
    wine.drive("mouse", 900, 700)
    wine.drive("tray", CAPTION, "right", "message")
    assert wine.wait_until(lambda: wine.Window(TRAY_MENU).rect()[4] == 1)
    wine.Window(TRAY_MENU).click("超级按钮_退出软件")
    assert program.wait(timeout=30) == 0
    viewer.copy("after the program")
