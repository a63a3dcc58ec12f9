"""ewe.dll, the download window's browser view, driven through the program's own WkeView
by a host program: real page loads against the fake web service, every operation of the
class against the calls ewe.dll reports, and the routines the class adapts."""
import hashlib
import itertools
import json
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
        done = self.channel.inject(message, COMPONENT)
        assert "error" not in done, done
        return done

    def calls_after(self, start, function, timeout=30):
        """The calls of `function` reported after message `start`, once there is one."""
        deadline = time.monotonic() + timeout
        while True:
            calls = [m for m in self.channel.messages[start:] if m.get("type") == "call" and m["function"] == function]
            if calls or time.monotonic() > deadline:
                return calls
            time.sleep(0.05)

    def marker(self):
        """Runs a script of its own and returns the position of its report among the channel's
        messages: every report of an earlier operation comes before it."""
        text = f"marker_{next(self._seq)}"
        self.op("RunScript", text)
        report = self.channel.wait("script", code=text)
        return self.channel.messages.index(report)

    def scripts_since(self, start):
        """The codes of the scripts reported after message `start`, up to a new marker."""
        end = self.marker()
        return [m["code"] for m in self.channel.messages[start + 1:end] if m.get("type") == "script"]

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
    handles = host.op("Handles")
    assert handles == dict(handles, host_is_wke_window=True, view=True, entries_set=True)
    # Not transparent: no layered style, no paint routine.
    assert not automation_channel.received("call", function="wkeSetTransparent")
    assert not automation_channel.received("call", function="wkeWindowOnPaint")
    assert host.close() == 0


def test_a_transparent_view_makes_the_host_layered_and_installs_the_paint_entry(start_host, web_service,
                                                                                automation_channel):
    web_service.pages["/view"] = "<html><body>view</body></html>"
    host = start_host("/view", "--transparent")
    created = host.wait_event("created")
    assert created["ex_style_after"] == created["ex_style_before"] | 0x80000
    assert automation_channel.wait("call", function="wkeSetTransparent")["args"] == [1]
    assert automation_channel.wait("call", function="wkeLimitPlugins")["args"] == [1]
    assert automation_channel.wait("call", function="wkeWindowOnPaint")["args"][0] != 0
    host.wait_event("ready")
    assert host.close() == 0


def test_a_second_create_is_refused_and_a_copy_stands_for_the_same_view(host):
    assert host.op("CreateInWindow") == {"created": False, "same_view": True, "same_window": True}
    assert host.op("Copy") == {"same_view": True, "same_window": True, "own_entries": True, "same_entries": True}
    assert host.op("Close") == {"view": False, "window_gone": True}


def hex16(text):
    return (text + "\0").encode("utf-16-le").hex()


# One operation each: its arguments, the ewe.dll function it calls with the arguments it
# passes (converted), and its result (None: nothing returned). In order: getters read
# what the setters before them kept.
OPERATIONS = [
    ("SetZoomFactor", [1.5], "wkeSetZoomFactor", [1.5], None),
    ("GetZoomFactor", [], "wkeGetZoomFactor", [], 1.5),
    ("SetMediaVolume", [0.25], "wkeSetMediaVolume", [0.25], None),
    ("GetMediaVolume", [], "wkeGetMediaVolume", [], 0.25),
    ("IsCookieEnabled", [], "wkeIsCookieEnabled", [], True),
    ("SetCookieEnabled", [False], "wkeSetCookieEnabled", [False], None),
    ("IsCookieEnabled", [], "wkeIsCookieEnabled", [], False),
    ("GetCookie", [], "wkeGetCookieW", [], ""),
    ("GetCookieW", [], "wkeGetCookieW", [], "0000"),
    ("SetUserAgent", ["代理 agent"], "wkeSetUserAgent", ["代理 agent"], None),
    ("GetUserAgent", [], "wkeGetUserAgent", [], "代理 agent"),
    ("LimitPlugins", [True], "wkeLimitPlugins", [1], None),
    ("LimitPlugins", [False], "wkeLimitPlugins", [0], None),
    ("GetWidth", [], "wkeGetWidth", [], 800),
    ("GetHeight", [], "wkeGetHeight", [], 500),
    ("GetContentWidth", [], "wkeGetContentWidth", [], 800),
    ("GetContentHeight", [], "wkeGetContentHeight", [], 500),
    ("MoveTo", [0, 0, 600, 300], "wkeGetHostWindow", [], None),
    ("GetWidth", [], "wkeGetWidth", [], 600),
    ("GetHeight", [], "wkeGetHeight", [], 300),
    ("MoveTo", [0, 0, 800, 500], "wkeGetHostWindow", [], None),
    ("GetLoadingStatus", [], "wkeGetLoadingStatus", [], 1),
    ("GetTitle", [], "wkeTitleW", [], "视图"),
    ("GetTitleW", [], "wkeTitleW", [], hex16("视图")),
    ("CanGoBack", [], "wkeCanGoBack", [], False),
    ("CanGoForward", [], "wkeCanGoForward", [], False),
    ("GoBack", [], "wkeGoBack", [], False),
    ("GoForward", [], "wkeGoForward", [], False),
    ("EditSelectAll", [], "wkeExecCommand", ["SelectAll", ""], None),
    ("EditCopy", [], "wkeExecCommand", ["Copy", ""], None),
    ("EditCut", [], "wkeExecCommand", ["Cut", ""], None),
    ("EditPaste", [], "wkeExecCommand", ["Paste", ""], None),
    ("EditDelete", [], "wkeExecCommand", ["Delete", ""], None),
    ("ExecCommand", ["Bold"], "wkeExecCommand", ["Bold", ""], None),
    ("ExecCommand", ["FontName", "宋体"], "wkeExecCommand", ["FontName", "宋体"], None),
    ("ExecCommandW", [hex16("Undo"), hex16("")], "wkeExecCommand", ["Undo", ""], None),
    ("ExecCommandW", ["5500", "00"], "wkeExecCommand", ["", ""], None),    # no terminator: passed empty
    ("SetUserPwdForUrl", ["http://127.0.0.1/a", "用户", "secret-word"], "wkeSetUserPwdForUrl",
     ["http://127.0.0.1/a", "用户", {"password_set": True}], None),
    ("SetUserPwdForUrlW", [hex16("http://127.0.0.1/b"), "u", ""], "wkeSetUserPwdForUrl",
     ["http://127.0.0.1/b", "u", {"password_set": False}], None),
    ("RunScript", ["1+1"], "wkeRunJSW", ["1+1"], True),
    ("RunScriptW", [hex16("x=1")], "wkeRunJSW", ["x=1"], True),
    ("RunScriptText", ["x"], "wkeJSToString", [{"value": "undefined", "kind": "undefined"}], "undefined"),
    ("RunScriptBool", ["x"], "wkeJSToBool", [{"value": "undefined", "kind": "undefined"}], False),
    ("RunScriptInt", ["x"], "wkeJSToInt", [{"value": "undefined", "kind": "undefined"}], 0),
    ("GetElementAtPoint", [3, 4, "id"], "wkeRunJSW", ["document.elementFromPoint(3,4).id"], "undefined"),
    ("GlobalExec", [], "wkeGlobalExec", [], True),
    ("SetFocus", [], "wkeSetFocus", [], None),
    ("KillFocus", [], "wkeKillFocus", [], False),
    ("StopLoading", [], "wkeStopLoading", [], None),
]


def test_every_other_operation_calls_its_function_with_its_arguments(host, automation_channel):
    failures = []
    for op, args, function, call_args, result in OPERATIONS:
        start = len(automation_channel.messages)
        got = host.op(op, *args)
        if result is not None and got != pytest.approx(result):
            failures.append(f"{op}{args} gave {got!r}, not {result!r}")
        calls = host.calls_after(start, function)
        if not any(c["args"] == pytest.approx(call_args) and c["view"] == 1 for c in calls):
            failures.append(f"{op}{args} called {function} with {[c['args'] for c in calls]}, not {call_args}")
    assert not failures, "\n".join(failures)
    # The password is kept, never reported.
    assert not any("secret-word" in json.dumps(m, ensure_ascii=False) for m in automation_channel.messages)
