"""The player started as the main program starts it (one argument: title, address and cookie
joined by "||"), with its media engine answering on the automation channel; the test media
the build makes (scripts/make-test-media.sh), the frame number read from a picture, and the
most memory its process held."""
import shutil
from pathlib import Path

import wine

CAPTION = "Velmora下载器播放组件"
ENGINE = "APlayerCaller.dll"
STATES = {"nothing": 0, "opening": 1, "paused": 3, "playing": 5, "reset": 6}
# The description already shown, and never on top of the other windows while playing.
CONFIG = "[play]\nshowed_desp=1\nfront=0\n"


config = wine.config


def play_value(folder, key):
    parsed = config(folder)
    return parsed.get("play", key) if parsed.has_option("play", key) else None


def peak_working_set(pid):
    """The most memory the process has held at once, in bytes: its peak resident set, which is
    a Windows program's working set under Wine."""
    status = Path(f"/proc/{pid}/status").read_text().splitlines()
    return next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmHWM:"))


def clock_text(seconds):
    """A time as the player's labels and tips show it: hours, minutes and seconds."""
    return "%02d:%02d:%02d" % (seconds // 3600, seconds % 3600 // 60, seconds % 60)


MEDIA = wine.BUILD / "media"
FRAME_RATE = 25
FRAMES_SECONDS = 150  # frames.mp4 and tail_index.mp4


def media_file(folder, name="clip.mp4", media="frames.mp4"):
    """A copy of one of the build's test media in the folder."""
    path = Path(folder) / name
    shutil.copyfile(MEDIA / media, path)
    return path


def picture_box(pixels, width, height, aspect=(4, 3)):
    """(left, top, right, bottom) of a test picture of that aspect (width, height) on its black
    ground, which it fills from top to bottom: its sides from a row in the window's upper half,
    which the control bar never covers, past the window's edges that lie over the video's sides."""
    row = height // 4
    columns = [x for x in range(8, width - 8) if pixels[(row * width + x) * 3] > 20]
    if not columns:
        return None
    left, right = columns[0], columns[-1] + 1
    picture_height = (right - left) * aspect[1] // aspect[0]
    top = (height - picture_height) // 2
    return left, top, right, top + picture_height


def frame_number(pixels, width, height, aspect=(4, 3)):
    """The frame number a test picture shows: 4x4 blocks, bit k in row k/4 and column k%4,
    white for 1 and grey for 0 (the bottom row, bits 12 to 15, is grey in every test media
    and is left to the control bar). None when the area shows no such picture."""
    box = picture_box(pixels, width, height, aspect)
    if not box:
        return None
    left, top, right, bottom = box
    number = 0
    for bit in range(12):
        x = left + (right - left) * (bit % 4 * 2 + 1) // 8
        y = top + (bottom - top) * (bit // 4 * 2 + 1) // 8
        level = pixels[(y * width + x) * 3]
        if level > 180:
            number |= 1 << bit
        elif not 20 < level < 150:
            return None  # neither white nor grey: not a test picture (a tip over it, say)
    return number


def picture_faults(pixels, width, height, aspect=(4, 3)):
    """What is wrong with a test picture of that aspect in the video window, which it fills from
    top to bottom, as rows of the middle two rows of blocks (clear of the tips over the top row
    and of the control bar over the bottom one) show it: (the borders between blocks seen,
    [(what, x, y)]) for a row where the picture does not fill the box its aspect gives (pixels
    spilt beside it, or missing), or where the level changes off the borders between its
    columns of blocks (as in a picture whose rows were read with the wrong length: sheared)."""
    box_width = height * aspect[0] // aspect[1]
    left = (width - box_width) // 2
    right = left + box_width
    borders = [left + box_width * k // 4 for k in (1, 2, 3)]
    seen, faults = 0, []
    for y in [height * (block_row * 8 + share) // 32 for block_row in (1, 2) for share in (1, 3, 5, 7)]:
        row = pixels[y * width * 3:(y + 1) * width * 3:3]
        lit = [x for x in range(8, width - 8) if row[x] > 20]  # past the window's edges over the video's sides
        if not lit or abs(lit[0] - left) > 1 or abs(lit[-1] + 1 - right) > 1:
            faults.append(("not in its box", lit and lit[0], lit and lit[-1] + 1, y))
        for x in range(left + 3, right - 3):
            if abs(row[x] - row[x - 1]) > 40:
                if min(abs(x - border) for border in borders) <= 3:
                    seen += 1
                else:
                    faults.append(("off the borders", x, y))
    return seen, faults


class Player:
    """One player process, its window and its engine's reports."""

    aspect = (4, 3)  # of the test picture it plays, as wide as it is high

    def __init__(self, started, folder, argument, channel, env, setup=None, wait_window=True):
        args = [] if argument is None else [argument]
        self.folder = Path(folder)
        self.channel = channel
        self.program = started(self.folder / "player.exe", *args, env=env)
        channel.wait("hello", 60, component=ENGINE)  # a start under Wine may take long on a busy machine
        # The engine waits for this before it makes its window.
        channel.inject(dict({"type": "engine"}, **(setup or {})), component=ENGINE)
        self.window = wine.Window(CAPTION)
        if wait_window:
            assert self.window.wait(), "the player window never showed"
            # The start-up ends with the open: the settings it writes are in the file by then.
            channel.wait("call", 30, call="OpenA")

    def query(self):
        return self.channel.inject({"type": "query"}, component=ENGINE)

    def calls(self, call, **fields):
        return self.channel.received("call", call=call, **fields)

    def settings_written(self, number):
        """Every value the player wrote to one engine setting, in order."""
        return [m["value"] for m in self.calls("SetConfigA", setting=int(number))]

    def wait_state(self, state, timeout=20):
        """The next state callback to that state."""
        return self.channel.wait("callback", timeout, callback=2, state=STATES.get(state, state))

    def wait_setting(self, number, value, timeout=20):
        return self.channel.wait("call", timeout, call="SetConfigA", setting=number, value=value)

    def wait_text(self, control, text, timeout=10):
        return wine.wait_until(lambda: self.window.text(control) == text, timeout)

    def visible(self, control):
        return self.window.state(control)["visible"] == 1

    def bar_up(self):
        """Whether the control bar stands at its place, read with the window's height: that may
        still be settling after a change of size (leaving full screen, say)."""
        return self.window.rect("bg_btns")[1] == self.window.rect()[3] - 55

    def bring_up_bar(self):
        """Moves the mouse onto the video near its bottom edge until the control bar stands up,
        as a user does: the bar slides away while the mouse rests during play, and a window
        that is still settling after a change of size may see a move land outside it."""
        def moved_and_up():
            self._moves = getattr(self, "_moves", 0) + 1
            video_height = self.window.rect("video")[3]
            # Each move changes both x and y: a move along one line does not count.
            self.window.move("video", 300 + 7 * (self._moves % 40), video_height - 12 - self._moves % 2 * 6)
            return wine.wait_until(self.bar_up, 5)

        assert wine.wait_until(moved_and_up, 30, interval=0), "the bar stayed away"

    def bar_click(self, control, *options):
        """Clicks a control of the control bar, first bringing the bar up as a user would; the
        bar stays while the mouse rests on it."""
        self.bring_up_bar()
        self.window.click(control, *options)

    def screen(self):
        """(the RGB bytes, width, height) of what the video window shows now."""
        left, top, width, height = self.window.screen_rect("video")
        return wine.screen_pixels(left, top, width, height), width, height

    def shown_frame(self):
        """The frame number the video window shows now, read from the screen."""
        return frame_number(*self.screen(), self.aspect)

    def position(self):
        return self.query()["position"]

    def exit_code(self, timeout=30):
        return self.program.wait(timeout)
