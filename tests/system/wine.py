"""Running the win64 build's programs under Wine the way a user starts them."""
import configparser
import os
import queue
import re
import shutil
import subprocess
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("VELMORA_BUILD", ROOT / "build")) / "win64"
RUN_DIR = BUILD / "bin"
TOOLS_DIR = BUILD / "tools"
WINE64 = "/usr/lib/wine/wine64"


def wine_env(extra=None):
    env = dict(os.environ)
    env.setdefault("WINEPREFIX", str(Path(os.environ.get("VELMORA_BUILD", ROOT / "build")) / "wine"))
    env.update(WINEDEBUG="-all", WINEARCH="win64", LANG="zh_CN.UTF-8", LC_ALL="zh_CN.UTF-8",
               WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d")
    env.update(extra or {})
    return env


class Program:
    """One started program; its output goes to a file so Wine's services never hold a pipe."""

    def __init__(self, exe: Path, args=(), cwd=None, log_dir: Path = None, env=None):
        self.exe = Path(exe)
        log_dir = Path(log_dir or self.exe.parent)
        self.log = open(log_dir / f"{self.exe.stem}.log", "wb")
        self.process = subprocess.Popen([WINE64, str(self.exe), *map(str, args)], cwd=cwd or self.exe.parent,
                                        env=wine_env(env), stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT)

    def wait(self, timeout=30):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.write_backtraces()
            raise
        finally:
            self.log.close()

    def write_backtraces(self):
        """Writes where every thread of the prefix's programs stands beside the log of a
        program that did not end, and prints its own threads, so that a hang seen once can
        be read afterwards (the test's output shows what it printed)."""
        dump = subprocess.run([WINE64, "winedbg", "--command", "bt all"], env=wine_env(), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=120).stdout
        Path(self.log.name).with_suffix(".hang.txt").write_bytes(dump)
        # Each thread's part begins with its process's path, whose non-ASCII letters come in
        # a code page of their own: matched by the name's ASCII letters.
        name = bytes(c for c in self.exe.name.encode() if c < 0x80)
        for part in dump.split(b"\nBacktracing for thread")[1:]:
            header = bytes(c for c in part.split(b"\n", 1)[0] if c < 0x80)
            if header.endswith(name + b"):"):
                print("Backtracing for thread" + part.decode("utf-8", "replace"))

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)
        self.log.close()


def windriver(*args, timeout=60):
    """Runs the window-driving helper; returns (exit code, printed text)."""
    result = subprocess.run([WINE64, str(TOOLS_DIR / "windriver.exe"), *map(str, args)], env=wine_env(),
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            timeout=timeout)
    return result.returncode, result.stdout.decode("utf-8", "replace").strip()


# What every run folder holds; the build puts all of it into RUN_DIR.
RUN_FOLDER_FILES = ["Velmora下载器.exe", "player.exe", "installer.exe", "remover.exe", "aquarius2.dll",
                    "ewe.dll", "magassoc.exe", "libcrypto-3-x64.dll", "APlayerCaller.dll", "player.dat",
                    "play_desp.png"]


def make_run_folder(dest: Path, tools=()) -> Path:
    """A fresh copy of the run folder (the programs, our components, libcrypto and the data
    files), with the named test tools beside them."""
    shutil.copytree(RUN_DIR, dest)
    missing = [name for name in RUN_FOLDER_FILES if not (dest / name).is_file()]
    assert not missing, f"the build left out {missing}"
    for tool in tools:
        shutil.copy2(TOOLS_DIR / tool, dest / tool)
    return dest


def config(folder):
    """The config file of a run folder, which all of its programs share (GBK)."""
    parser = configparser.ConfigParser(interpolation=None)
    parser.read(Path(folder) / "config", encoding="gbk")
    return parser


def windows_path(path: Path) -> str:
    """The path as Windows programs under Wine see it (drive Z: is the Unix root)."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def run(exe, *args, timeout=60, env=None):
    """Runs a Windows program to its end; returns its exit code. Output goes to a file."""
    with tempfile.TemporaryFile() as out:
        return subprocess.run([WINE64, str(exe), *map(str, args)], env=wine_env(env), stdin=subprocess.DEVNULL,
                              stdout=out, stderr=subprocess.STDOUT, timeout=timeout).returncode


def reg(*args):
    """Wine's reg.exe with the given arguments; returns its exit code (0: done or found)."""
    return run("reg", *args)


def reg_export(key):
    """The key and its subkeys as {key path: {value name ("" for the default): text}};
    empty when the key does not exist. Only text values are read."""
    with tempfile.TemporaryDirectory() as folder:
        target = Path(folder) / "export.reg"
        if reg("export", key, windows_path(target), "/y") != 0 or not target.exists():
            return {}
        text = target.read_bytes().decode("utf-16")
    keys, current = {}, None
    for line in text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            current = keys.setdefault(line[1:-1], {})
        elif current is not None and line[:1] in ('"', "@"):
            name, at = ("", 1) if line[0] == "@" else _read_quoted(line, 0)
            if line[at:at + 2] == '="':  # a text value; others (dword:, hex:) are left out
                current[name] = _read_quoted(line, at + 1)[0]
    return keys


def _read_quoted(line, at):
    """The quoted .reg text starting at line[at] with its escapes undone, and where it ends."""
    out, i = [], at + 1
    while i < len(line) and line[i] != '"':
        if line[i] == "\\" and i + 1 < len(line):
            i += 1
        out.append(line[i])
        i += 1
    return "".join(out), i + 1


class WindriverError(AssertionError):
    """The window-driving helper could not do what a test asked."""


EXIT_TEXTS = {1: "window not found", 2: "bad usage", 3: "control or item not found", 4: "action failed"}
OPEN_MENU = "@menu"  # the caption that names the open popup menu


def drive(*args):
    """Runs the helper and returns what it printed; raises WindriverError when it fails."""
    code, out = windriver(*args)
    if code != 0:
        raise WindriverError(f"windriver {' '.join(map(str, args))}: {EXIT_TEXTS.get(code, code)}")
    return out


class Window:
    """A top-level window of a running program, found by its caption, driven as a user would."""

    def __init__(self, caption):
        self.caption = caption

    def wait(self, timeout_ms=30000):
        return windriver("wait", self.caption, timeout_ms)[0] == 0

    def gone(self, timeout_ms=10000):
        return windriver("gone", self.caption, timeout_ms)[0] == 0

    def close(self):
        drive("close", self.caption)

    def topmost(self):
        return drive("topmost", self.caption) == "1"

    def above(self, other):
        """Whether this window lies above the window captioned other on the screen."""
        return drive("above", self.caption, other) == "1"

    def focus(self):
        """The name of the control holding the keyboard focus ("-" the window, "" none)."""
        return drive("focus", self.caption)

    def end_session(self):
        """Tells the window the session ends, as a log-off does."""
        drive("endsession", self.caption)

    def rect(self, name=None):
        """(left, top, width, height, visible): on the screen, or a control in its parent."""
        values = drive("rect", self.caption, *([name] if name else [])).split()
        return tuple(int(v) for v in values[:5])

    def screen_rect(self, name):
        """(left, top, width, height) of a control on the screen."""
        left, top, width, height, _, screen_left, screen_top = map(int, drive("rect", self.caption, name).split())
        return screen_left, screen_top, width, height

    def _listed(self):
        """(name, {"class", "rect", "visible", "text"}) of every window inside it."""
        for line in drive("list", self.caption).splitlines():
            name, kind, place, visible, text = (line.split("\t") + [""])[:5]
            yield name, {"class": kind, "rect": tuple(map(int, place.split())), "visible": visible == "1",
                         "text": text}

    def controls(self):
        """Every control by name: {"class", "rect", "visible", "text"}."""
        return dict(self._listed())

    def text(self, name):
        return drive("text", self.caption, name)

    def visible_texts(self):
        """(class, text) of every window inside it that shows."""
        return [(control["class"], control["text"]) for _, control in self._listed() if control["visible"]]

    def state(self, name):
        """{"visible", "enabled", "checked", "value"} as integers."""
        return {key: int(value) for key, value in (part.split("=") for part in drive("state", self.caption, name).split())}

    def click(self, name, *options):
        """options: "right", "double", and/or x, y inside the control."""
        drive("click", self.caption, name, *options)

    def move(self, name, x, y):
        drive("move", self.caption, name, x, y)

    def drag(self, name, dx, dy):
        drive("drag", self.caption, name, dx, dy)

    def place(self, name, x, y):
        """Puts the control at (x, y) of its parent, as the program moves it."""
        drive("place", self.caption, name, x, y)

    def hold(self, name):
        """Presses the left button on the control's centre and keeps it down (see `let_go`)."""
        drive("down", self.caption, name)

    def let_go(self, name):
        """Lets the held button go on the control's centre: with `hold`, a click."""
        drive("up", self.caption, name)

    def wheel(self, name, notches):
        """Turns the mouse wheel over the control (negative: down the page)."""
        drive("wheel", self.caption, name, notches)

    def hit(self, name):
        """The name of what a press on the control's centre reaches: its own when it shows there."""
        return drive("hit", self.caption, name)

    def type(self, name, text):
        drive("type", self.caption, name, text)

    def retype(self, name, text=""):
        """Selects all of an edit box's text and types over it (deletes it when text is empty)."""
        drive("retype", self.caption, name, *([text] if text else []))

    def set_text(self, name, text):
        """Replaces the control's whole text, as a select-all and typing over it would."""
        drive("settext", self.caption, name, text)

    def key(self, name, key):
        drive("key", self.caption, name, key)

    def is_foreground(self):
        """Whether it is the foreground window, the one whose program takes the keys."""
        return windriver("foreground") == (0, self.caption)

    def press(self, *keys):
        """Presses and releases each key on the display's keyboard (X key names: "space",
        "Return", "Up"), as X key events while the window holds the X keyboard focus; Wine
        hands each to the window holding the keyboard focus of the foreground program. The
        virtual display has no window manager, which on a desktop gives the X focus to the
        window Wine activates: it is given here to this window's X window."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(self.caption)}$"],
                               capture_output=True, text=True, timeout=30).stdout.split()
        if not found:
            raise WindriverError(f"no X window shows {self.caption}")
        subprocess.run(["xdotool", "windowfocus", "--sync", found[0], "key", "--delay", "50", *keys], check=True,
                       stdout=subprocess.DEVNULL, timeout=30)

    def choose(self, name, item):
        drive("choose", self.caption, name, item)


class TextWatch:
    """Every text a control shows, read as it changes (windriver watch), until the control is
    hidden or timeout seconds pass."""

    def __init__(self, caption, name, timeout=60):
        self.texts = []
        self._ended = False
        self._changed = threading.Condition()
        self._process = subprocess.Popen([WINE64, str(TOOLS_DIR / "windriver.exe"), "watch", caption, name,
                                          str(int(timeout * 1000))], env=wine_env(), stdin=subprocess.DEVNULL,
                                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self._timeout = timeout
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self._process.stdout:
            with self._changed:
                self.texts.append(line.decode("utf-8", "replace").rstrip("\r\n"))
                self._changed.notify_all()
        with self._changed:
            self._ended = True
            self._changed.notify_all()

    def wait_for(self, text, timeout=30):
        """Whether the control has shown the text (now or before)."""
        with self._changed:
            return self._changed.wait_for(lambda: text in self.texts or self._ended, timeout) \
                and text in self.texts

    def finish(self):
        """The texts seen, once the control is hidden; None when the time ran out first."""
        try:
            code = self._process.wait(timeout=self._timeout + 30)
        except subprocess.TimeoutExpired:
            self._process.kill()
            self._process.wait(timeout=10)
            code = None
        self._reader.join(timeout=10)
        return list(self.texts) if code == 0 else None

    def stop(self):
        if self._process.poll() is None:
            self._process.kill()
            self._process.wait(timeout=10)


def start_watching(command, caption, name, *args):
    """Starts a helper that watches in the background (appears, sight); returns its process
    once it says it watches."""
    process = subprocess.Popen([WINE64, str(TOOLS_DIR / "windriver.exe"), command, caption, name, *args],
                               env=wine_env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    if process.stdout.readline().decode("utf-8", "replace").strip() != "ready":
        process.wait(timeout=10)
        raise WindriverError(f"windriver {command} {caption} {name}: "
                             f"{EXIT_TEXTS.get(process.returncode, process.returncode)}")
    return process


class ShowWatch:
    """Waits in the background for a control to show (windriver appears), so that a control
    shown for a moment only is seen too; watching once the constructor returns."""

    def __init__(self, caption, name, timeout=30):
        self._timeout = timeout
        self._process = start_watching("appears", caption, name, str(int(timeout * 1000)))

    def text(self):
        """The text the control showed with; None when it did not show in time."""
        try:
            out, _ = self._process.communicate(timeout=self._timeout + 30)
        except subprocess.TimeoutExpired:
            self._process.kill()
            self._process.wait(timeout=10)
            return None
        return out.decode("utf-8", "replace").strip() if self._process.returncode == 0 else None


class Picture:
    """What the screen showed in a rectangle: RGB bytes, row by row from the top."""

    def __init__(self, width, height, rgb):
        assert len(rgb) == width * height * 3, (width, height, len(rgb))
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.rgb[at:at + 3])


class Seen:
    """What one look at a shown control saw: its text, its window's (left, top, width, height)
    on the screen, each picture the screen showed there while it stayed up, and whether it was
    hidden again before the look ended."""

    def __init__(self, text, rect, pictures, hidden):
        self.text, self.rect, self.pictures, self.hidden = text, rect, pictures, hidden


class Sight:
    """Waits in the background for a control to show (windriver sight) and then reads, in the
    same helper, its text, its window's place and what the screen shows there until it is
    hidden: a window up for a few seconds only is seen whole, however slowly a new helper would
    start. Watching once the constructor returns: start it before the action that shows the
    control. text: the text to wait for (any when None)."""

    def __init__(self, caption, name, text=None, timeout=90):
        self._timeout = timeout
        self._said = []  # the helper's lines taken so far
        self._ended = False
        self._lines = queue.Queue()
        self._process = start_watching("sight", caption, name, str(int(timeout * 1000)),
                                       *([text] if text is not None else []))
        threading.Thread(target=self._read, daemon=True).start()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()

    def _read(self):
        for line in self._process.stdout:
            self._lines.put(line.decode("utf-8", "replace").rstrip("\r\n"))
        self._lines.put(None)

    def _take(self, enough):
        """Takes the helper's lines until enough() holds or it has ended; False when it said
        nothing for longer than it may take (then it is stopped)."""
        while not self._ended and not enough():
            try:
                line = self._lines.get(timeout=self._timeout + 30)
            except queue.Empty:
                self.stop()
                return False
            if line is None:
                self._ended = True
            else:
                self._said.append(line)
        return True

    def shown(self):
        """Whether the control has shown (waits for it as long as the helper does)."""
        return self._take(lambda: len(self._said) >= 2) and len(self._said) >= 2  # its text and place

    def seen(self):
        """What the look saw, once the control is hidden again (or the time ran out while it
        showed); None when it did not show in time."""
        if not self.shown() or not self._take(lambda: False) or self._process.wait(timeout=30) != 0:
            return None
        text = self._said[0].removeprefix("text ")
        rect = tuple(int(v) for v in self._said[1].split()[1:])
        pictures = [Picture(rect[2], rect[3], bytes.fromhex(line.split(" ", 1)[1]))
                    for line in self._said[2:] if line.startswith("picture ")]
        return Seen(text, rect, pictures, self._said[-1] == "hidden")

    def stop(self):
        if self._process.poll() is None:
            self._process.kill()
            self._process.wait(timeout=10)


def choose_menu(*items):
    """Chooses items of the open popup menu, opening submenus in turn."""
    drive("menu", *items)


def wait_until(condition, timeout=30.0, interval=0.1):
    """Polls a condition until it holds; returns its last value. The time is generous: a busy
    machine can hold a program up for many seconds, and a condition that holds ends the wait.
    A window the condition reads may for a moment not be found (a busy program answers late):
    that counts as "not yet", until the time is up."""
    end = time.monotonic() + timeout
    while True:
        try:
            value = condition()
        except WindriverError:
            if time.monotonic() >= end:
                raise
            value = None
        if value or time.monotonic() >= end:
            return value
        time.sleep(interval)


def screen_pixels(left, top, width, height):
    """The RGB bytes of a rectangle of the virtual display."""
    result = subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{left}+{top}", "-depth", "8",
                             "rgb:-"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60, check=True)
    return result.stdout


def colour_pixels(rect, colour, tolerance=12):
    """How many pixels of the screen rectangle (left, top, width, height) show the colour."""
    pixels = screen_pixels(*rect)
    return sum(1 for i in range(0, len(pixels), 3) if all(abs(pixels[i + c] - colour[c]) <= tolerance for c in range(3)))
