"""A test host program (tests/tools/*_host.cpp) in a run folder: it is started with an
address and the path of its log, and writes the log as one JSON object per line, each
with an "event" field."""
import json
import time

import wine


class HostProgram:
    """The host `program` of `folder`, whose window has the caption `caption`."""

    def __init__(self, started, folder, program, caption, url, env, options):
        self.folder = folder
        self.caption = caption
        self.log_path = folder / "host.log"
        self.program = started(folder / program, url, wine.windows_path(self.log_path), *options, env=env)

    def log(self):
        """Every entry so far, in order."""
        if not self.log_path.exists():
            return []
        return [json.loads(line) for line in self.log_path.read_text(encoding="utf-8").splitlines()]

    def events(self, event):
        return [e for e in self.log() if e["event"] == event]

    def wait_event(self, event, timeout=30, **fields):
        """The first entry of `event` with the given fields (such as name=...), once there is one."""
        deadline = time.monotonic() + timeout
        while True:
            found = [e for e in self.events(event) if all(e.get(k) == v for k, v in fields.items())]
            if found:
                return found[0]
            assert self.program.process.poll() is None, f"host ended with {self.program.process.returncode}"
            assert time.monotonic() < deadline, f"no {event} with {fields} in {self.log_path.read_text()}"
            time.sleep(0.1)

    def close(self):
        """Closes the window as a user would; the host's exit code."""
        assert wine.windriver("close", self.caption)[0] == 0
        return self.program.wait(timeout=30)
