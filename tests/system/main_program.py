"""The main program as the tests start, watch and end it: its window, its settings file,
the scripts it runs in the page, and the programs it starts."""
import configparser
import json
import subprocess

import wine

EXE = "Velmora下载器.exe"
CAPTION = "Velmora下载器主程序"
TOAST = "Velmora下载器通知"
TRAY_MENU = "Velmora下载器菜单"
CLIPBOARD_DIALOG = "Velmora下载器剪贴板链接"
DOWNLOAD_DIALOGS = "下载设置"  # the caption of both download dialogs


def config(folder):
    parser = configparser.ConfigParser(interpolation=None)
    parser.read(folder / "config", encoding="gbk")
    return parser


def start_main(started, folder, env, *args):
    program = started(folder / EXE, *args, env=env)
    assert wine.Window(CAPTION).wait(), "the main window never showed"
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


def magnet_texts(scripts):
    """What each vedeviz.client_open_magnet script hands to the page, as node reads it."""
    return [evaluate_magnet_call(script) for script in scripts if "client_open_magnet" in script["code"]]


def evaluate_magnet_call(script):
    """Runs the reported script (its exact GBK bytes) in node against a stand-in page."""
    code = bytes.fromhex(script["code_hex"]).decode("gbk")
    runner = ("let seen = [];\nconst vedeviz = {client_open_magnet: (text) => seen.push(text)};\n"
              "eval(require('fs').readFileSync(0, 'utf8'));\nprocess.stdout.write(JSON.stringify(seen));")
    result = subprocess.run(["node", "-e", runner], input=code.encode("utf-8"), stdout=subprocess.PIPE, timeout=30,
                            check=True)
    seen = json.loads(result.stdout)
    assert len(seen) == 1, code
    return seen[0]


def recorded_calls(path):
    """The lines the recorder left: [{"command_line", "folder"}]."""
    if not path.exists():
        return []
    return [json.loads(line) for line in path.read_text(encoding="utf-8").splitlines() if line.strip()]


def toast():
    """(text, visible, (left, top, width, height)) of the notice window."""
    window = wine.Window(TOAST)
    left, top, width, height, visible = window.rect()
    return window.text("bq_txt"), bool(visible), (left, top, width, height)
