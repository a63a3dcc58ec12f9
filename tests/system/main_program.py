"""The main program as the tests start, watch and end it: its window, its settings file,
the scripts it runs in the page, and the programs it starts."""
import contextlib
import json
import subprocess

import wine

EXE = "Velmora下载器.exe"
CAPTION = "Velmora下载器主程序"
TOAST = "Velmora下载器通知"
TRAY_MENU = "Velmora下载器菜单"
CLIPBOARD_DIALOG = "Velmora下载器剪贴板链接"
DOWNLOAD_DIALOGS = "下载设置"  # the caption of both download dialogs
# Where the prefix keeps the shell's handlers of web addresses (Wine reads the machine's).
WEB_CLASSES = [r"HKLM\Software\Classes\http", r"HKLM\Software\Classes\https"]


config = wine.config
PRODUCT_BLUE = (30, 91, 198)  # the ground of the programs' icon


def shows_program_icon(rect, size=None):
    """Whether the screen rectangle shows the programs' icon drawn size pixels wide (default:
    filling the rectangle): its blue covers a third of the picture, where the system's blank
    program icon has none of it. Waits a little for the picture to be painted."""
    size = size or min(rect[2], rect[3])
    return wine.wait_until(lambda: wine.colour_pixels(rect, PRODUCT_BLUE) >= size * size / 3)


def start_main(started, folder, env, *args):
    program = started(folder / EXE, *args, env=env)
    if not wine.Window(CAPTION).wait():
        # Whether it ended (a second instance hands over and ends; a crash ends too) or
        # still runs without a window tells two different faults apart.
        ended = program.process.poll()
        program.write_backtraces()
        raise AssertionError("the main window never showed; the program " +
                             ("still runs" if ended is None else f"ended with {ended}"))
    return program


def start_ready(started, folder, env, channel, service, *args):
    """Starts the program and waits until the browser has loaded the web application."""
    program = start_main(started, folder, env, *args)
    channel.wait("load", url=service.base_url, status=200, timeout=60)
    return program


def end_session(program):
    """Ends the program: closing only hides its window, but the end of the session destroys it."""
    wine.Window(CAPTION).end_session()
    return program.wait(timeout=30)


def ask(channel, request):
    """Injects the query as the page's frame sends it; returns once the program has acted."""
    done = channel.inject({"type": "query", "request": request, "persistent": False})
    assert done["handled"] is True, request
    answer = channel.wait("query_answer", query_id=done["query_id"])
    assert (answer["success"], answer["text"]) == (True, ""), request


def dialog_shown(control):
    """Whether a visible download dialog holds the control."""
    return wine.drive("shown", DOWNLOAD_DIALOGS, control) == "1"


def magnet_texts(scripts):
    """What each vedeviz.client_open_magnet script hands to the page, as node reads it."""
    return [evaluate_magnet_call(script) for script in scripts if "client_open_magnet" in script["code"]]


def evaluate_magnet_call(script):
    """Runs the reported script (its exact bytes) in node against a stand-in page."""
    page = "let seen = [];\nconst vedeviz = {client_open_magnet: (text) => seen.push(text)};\n"
    seen = json.loads(run_page_script(bytes.fromhex(script["code_hex"]), page,
                                      "\nprocess.stdout.write(JSON.stringify(seen));"))
    assert len(seen) == 1, script["code_hex"]
    return seen[0]


def run_page_script(code, page, end=""):
    """What node prints when it runs the stand-in page, the script's bytes and the end. The
    browser may take the script as GBK or as UTF-8: both readings must run alike."""
    outputs = []
    for encoding in ("gbk", "utf-8"):
        source = page + code.decode(encoding, errors="replace") + end
        result = subprocess.run(["node"], input=source.encode("utf-8"), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=30)
        assert result.returncode == 0, (encoding, code, result.stderr.decode("utf-8", "replace"))
        outputs.append(result.stdout.decode("utf-8"))
    assert outputs[0] == outputs[1], f"read as GBK: {outputs[0]!r}; as UTF-8: {outputs[1]!r}"
    return outputs[0]


def recorded_calls(path):
    """The lines the recorder left: [{"command_line", "folder"}]."""
    if not path.exists():
        return []
    return [json.loads(line) for line in path.read_text(encoding="utf-8").splitlines() if line.strip()]


@contextlib.contextmanager
def web_handler(program):
    """The program as the prefix's handler of http and https addresses, and then the handler
    that was there before."""
    commands = [key + r"\shell\open\command" for key in WEB_CLASSES]
    long_names = [command.replace("HKLM", "HKEY_LOCAL_MACHINE", 1) for command in commands]
    saved = [wine.reg_export(command).get(name, {}).get("") for command, name in zip(commands, long_names)]
    try:
        for command in commands:
            assert wine.reg("add", command, "/ve", "/d", f'"{wine.windows_path(program)}" "%1"', "/f") == 0
        yield
    finally:
        for command, value in zip(commands, saved):
            if value is None:
                wine.reg("delete", command, "/f")
            else:
                wine.reg("add", command, "/ve", "/d", value, "/f")


def toast_shown():
    """Whether the notice window shows now."""
    return wine.Window(TOAST).controls()["bq_txt"]["visible"]  # a child shows only while its window does


def watch_toast(text):
    """Watches for the notice with the text from now on, and sees it from its showing until it
    goes (wine.Sight): a notice is up for three seconds only. Start it before the action that
    raises the notice."""
    return wine.Sight(TOAST, "bq_txt", text)


def shows_colour(seen, colour):
    """Whether a picture of the notice shows the colour at its right edge, past its text (the
    notice may still be painting in the first one)."""
    width, height = seen.rect[2:]
    return any(all(abs(a - b) <= 8 for a, b in zip(picture.pixel(width - 3, height // 2), colour))
               for picture in seen.pictures)
