"""ewe.dll, the download window's browser view, driven through the program's own WkeView
by a host program: real page loads against the fake web service, every operation of the
class against the calls ewe.dll reports, and the routines the class adapts."""
import itertools
import json
import struct
import time

import pytest

import wine

HOST = "wke_host.exe"
COMPONENT = "ewe.dll"


class Host:
    """The test host in a run folder; its log is one JSON object per line."""

    def __init__(self, started, folder, url, env, channel, options):
        self.folder = folder
        self.channel = channel
        self.log_path = folder / "host.log"
        self.program = started(folder / HOST, url, wine.windows_path(self.log_path), *options, env=env)
        self._seq = itertools.count(1)

    def events(self, name):
        if not self.log_path.exists():
            return []
        lines = self.log_path.read_text(encoding="utf-8").splitlines()
        return [e for e in map(json.loads, lines) if e["event"] == name]

    def wait_event(self, name, timeout=30, **fields):
        deadline = time.monotonic() + timeout
        while True:
            found = [e for e in self.events(name) if all(e.get(k) == v for k, v in fields.items())]
            if found:
                return found[0]
            assert self.program.process.poll() is None, f"host ended with {self.program.process.returncode}"
            assert time.monotonic() < deadline, f"no {name} with {fields} in {self.log_path.read_text()}"
            time.sleep(0.1)

    def op(self, name, *args):
        """Runs one WkeView operation in the host and returns its result."""
        seq = next(self._seq)
        command = json.dumps({"op": name, "args": list(args), "seq": seq}, ensure_ascii=False)
        assert self.channel.inject({"type": "console", "message": command}, COMPONENT)["raised"]
        result = self.wait_event("result", seq=seq)
        assert "error" not in result, result
        return result["result"]

    def inject(self, message):
        return self.channel.inject(message, COMPONENT)

    def close(self):
        assert wine.windriver("close", "wke host")[0] == 0
        return self.program.wait(timeout=30)


@pytest.fixture
def start_host(tmp_path, started, program_env, web_service, automation_channel):
    def start(path="/view", *options):
        folder = wine.make_run_folder(tmp_path / "run", tools=[HOST])
        host = Host(started, folder, web_service.url(path), program_env, automation_channel, options)
        assert host.wait_event("created")["ok"]
        return host
    return start


@pytest.fixture
def host(start_host, web_service, automation_channel):
    """A host whose view has loaded the service's /view page."""
    web_service.pages["/view"] = "<html><head><title>视图</title></head><body>view</body></html>"
    started = start_host()
    started.wait_event("ready")
    return started


def test_view_is_made_in_the_host_and_the_page_loads(host, web_service, automation_channel):
    created = host.wait_event("created")
    assert created["view_size"] == created["client"] == [800, 500]
    assert created["view_visible"]
    assert created["ex_style_after"] == created["ex_style_before"]   # not transparent: the style stays
    ready = host.wait_event("ready")
    assert ready == dict(ready, view_matches=True, url=web_service.url("/view"), frame=1, load_number=1,
                         title="视图")
    assert web_service.wait_for_request("/view").headers["User-Agent"] == "velmora_host_test"
    assert automation_channel.wait("load", _from=COMPONENT)["status"] == 200
    assert host.op("Handles") == dict(host.op("Handles"), host_is_wke_window=True, view=True, entries_set=True)
    assert host.close() == 0
