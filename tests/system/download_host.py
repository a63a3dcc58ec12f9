"""The download manager under test: the download host (tests/tools/download_host.cpp)
plays the download window's part in a run folder of its own, and reports every call
of the download page, toast and floating-ball call over the automation channel."""
import re
import time
from pathlib import Path

import automation
import wine

HOST = "download_host.exe"
COMPONENT = "download_host"


def size_text(count: int) -> str:
    """The program's short byte-size text (B below 1 KiB, one decimal above)."""
    if count < 1024:
        return f"{count}B"
    for power, unit in ((4, "TB"), (3, "GB"), (2, "MB"), (1, "KB")):
        if count >= 1024 ** power:
            value = count / 1024 ** power
            return f"{int(value * 10 + 0.5) / 10:.1f}{unit}"
    raise AssertionError(count)


_ESCAPES = {"n": "\n", "r": "\r", "\\": "\\", "'": "'", '"': '"'}


def parse_call(code: str):
    """download_home.NAME("a","b") as (NAME, [a, b]), the escapes undone."""
    match = re.fullmatch(r'download_home\.(\w+)\((.*)\)', code, re.S)
    assert match, code
    name, rest = match.group(1), match.group(2)
    args, at = [], 0
    while at < len(rest):
        assert rest[at] == '"', code
        at += 1
        text = []
        while rest[at] != '"':
            if rest[at] == "\\":
                kind = rest[at + 1]
                if kind == "x":
                    text.append(chr(int(rest[at + 2:at + 4], 16)))
                    at += 4
                elif kind == "u":
                    text.append(chr(int(rest[at + 2:at + 6], 16)))
                    at += 6
                else:
                    text.append(_ESCAPES[kind])
                    at += 2
            else:
                text.append(rest[at])
                at += 1
        args.append("".join(text))
        at += 1
        if at < len(rest):
            assert rest[at] == ",", code
            at += 1
    return name, args


class DownloadHost:
    """One start of the host in `folder` (made on the first start, kept across restarts)."""

    def __init__(self, folder: Path, slow_writes=False):
        self.folder = Path(folder)
        if not (self.folder / HOST).exists():
            wine.make_run_folder(self.folder, tools=[HOST])
        self.save = self.folder / "down"
        self.channel = automation.AutomationServer()
        args = ["--slow-writes"] if slow_writes else []
        self.program = wine.Program(self.folder / HOST, args, log_dir=self.folder,
                                    env={automation.VARIABLE: self.channel.address})
        try:
            self.channel.wait_for_component(COMPONENT, timeout=60)
        except AssertionError:
            log = (self.folder / "download_host.log").read_text(errors="replace")
            raise AssertionError(f"the host never connected: exit {self.program.process.poll()}, log {log!r}")

    def command(self, kind, timeout=60, **fields):
        done = self.channel.inject(dict(fields, type=kind), component=COMPONENT, timeout=timeout)
        assert "error" not in done, done
        return done

    def add(self, file_name, url, size=0, cookie="", **fields):
        return self.command("add", file_name=file_name, url=url, size=size, cookie=cookie, **fields)["task_id"]

    def menu(self, command, task_id, third="x"):
        return self.command("file_menu", command=command, task_id=task_id, third=third)

    def tasks(self):
        done = self.command("list")
        return {t["task_id"]: t for t in done["tasks"]}, done

    def calls(self, name=None, task_id=None):
        """Every download_home call so far as (index, name, args), in order."""
        out = []
        for index, message in enumerate(list(self.channel.messages)):
            if message.get("type") != "script":
                continue
            call, args = parse_call(message["code"])
            if (name is None or call == name) and (task_id is None or args[:1] == [task_id]):
                out.append((index, call, args))
        return out

    def wait_call(self, name, *args, timeout=60):
        """The first call of the function whose first arguments are these."""
        def found():
            for call in self.calls(name):
                if call[2][:len(args)] == list(args):
                    return call
            return None
        return self.wait(found, timeout, f"{name}{args}")

    def wait_ticks(self, count=2, timeout=30):
        """Waits until the poll has run `count` more times; returns the last tick's report."""
        seen = len(self.channel.received("tick"))
        return self.wait(lambda: (self.channel.received("tick")[seen + count - 1:] or [None])[0], timeout,
                         f"{count} polls")

    def wait(self, found, timeout, what):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            result = found()
            if result:
                return result
            self.channel.wait_change(min(1.0, max(0.01, deadline - time.monotonic())))
        raise AssertionError(f"no {what} within {timeout} s; calls: {self.calls()[-20:]}")

    def messages(self, kind):
        return self.channel.received(kind)

    def kill(self):
        self.program.kill()
        self.channel.stop()

    def end(self):
        self.kill()

