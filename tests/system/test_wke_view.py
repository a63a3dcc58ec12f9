"""ewe.dll, the download window's browser view, driven through the program's own WkeView
by a host program: real page loads against the fake web service, every operation of the
class against the calls ewe.dll reports, and the routines the class adapts."""
import hashlib
import itertools
import json
import socket
import time

import pytest

import fake_service
import wine
from host_program import HostProgram

HOST = "wke_host.exe"
COMPONENT = "ewe.dll"


class Host(HostProgram):
    """The test host, driven over the automation channel."""

    def __init__(self, started, folder, url, env, channel, options):
        super().__init__(started, folder, HOST, "wke host", url, env, options)
        self.channel = channel
        self._seq = itertools.count(1)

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
    # The view's paint reaches the class's layered entry, which takes the view's picture.
    assert automation_channel.wait("call", function="wkeGetViewDC")
    assert host.close() == 0


def test_a_second_create_is_refused_and_a_copy_stands_for_the_same_view(host):
    assert host.op("CreateInWindow") == {"created": False, "same_view": True, "same_window": True}
    assert host.op("Copy") == {"same_view": True, "same_window": True, "own_entries": True, "same_entries": True}
    assert host.op("Close") == {"view": False, "window_gone": True}


def hex16(text):
    return (text + "\0").encode("utf-16-le").hex().upper()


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


def test_prompt_entry_sets_the_result_only_for_a_non_empty_text(host):
    prompt = {"type": "prompt", "message": "名字?", "default": "默认"}
    # No routine installed yet: ewe.dll has nothing to raise.
    done = host.inject(prompt)
    assert (done["raised"], done["returned"], done["result"]) == (False, False, None)
    cases = [
        ("null", False, None),          # the entry without a handler: result untouched
        ("nothing", False, None),       # the handler gives no text
        ("text:", False, ""),           # an empty text is stored, and counts as none
        ("text:答案", True, "答案"),
    ]
    for mode, returned, result in cases:
        host.op("OnPromptBox", mode)
        done = host.inject(prompt)
        assert (done["raised"], done["returned"], done["result"]) == (True, returned, result), mode
    asked = host.events("prompt")
    assert len(asked) == 3 and all(e["message"] == "名字?" and e["default"] == "默认" for e in asked)


def test_console_entry_hands_the_six_values_on(host):
    host.inject({"type": "console", "message": "控制台 line", "level": 2, "source": 1, "url": "http://127.0.0.1/x.js",
                 "line": 7, "column": 3})
    event = host.wait_event("console")
    assert event == dict(event, message="控制台 line", level=2, source=1, url="http://127.0.0.1/x.js", line=7, column=3)


# Selector, then the script each DOM operation runs (None: it runs nothing).
DOM_CASES = [
    ("CallElementMethod", ["#go", "click"], "document.getElementById('go').click();"),
    ("GetElementHtml", [".item"], "document.getElementsByClassName('item')[0].outerHTML;"),
    ("SetElementProperty", ["@user", "title", "it's \"x\""],
     "document.getElementsByName('user')[0].title='it\\'s \\\"x\\\"';"),
    ("GetElementProperty", ["#a", "href"], "document.getElementById('a').href;"),
    ("GetElementValue", ["#q"], "document.getElementById('q').value;"),
    ("SetElementValue", ["#q", "中文\\'"], "document.getElementById('q').value='\\u4E2D\\u6587\\\\\\'';"),
    ("GetElementHtml", ["#it's"], "document.getElementById('it\\'s').outerHTML;"),
    ("SetElementValue", ["q", "x"], None),
    ("SetElementProperty", ["q", "title", "x"], None),
    ("CallElementMethod", ["'x", "click"], None),
    ("GetElementValue", ["q"], None),
    ("GetElementProperty", ["", "id"], None),
]


def test_dom_operations_pick_the_element_by_the_selectors_first_character(host):
    failures = []
    for op, args, script in DOM_CASES:
        start = host.marker()
        got = host.op(op, *args)
        ran = host.scripts_since(start)
        expected = [script] if script else []
        if ran != expected:
            failures.append(f"{op}{args} ran {ran}, not {expected}")
        if op.startswith("Get") and got != ("undefined" if script else ""):
            failures.append(f"{op}{args} gave {got!r}")
    assert not failures, "\n".join(failures)
    html = "document.getElementById('main').outerHTML;"
    host.inject({"type": "script_result", "script": html, "value": "<div id=\"main\">页</div>"})
    assert host.op("GetElementHtml", "#main") == "<div id=\"main\">页</div>"


# A script's value: its text, boolean, integer and number (None: not a number).
CONVERSIONS = [
    (42.9, "42.9", True, 42, 42.9),
    (-3, "-3", True, -3, -3),
    ("abc", "abc", True, 0, None),
    (" 12 ", " 12 ", True, 12, 12),
    ("", "", False, 0, 0),
    (False, "false", False, 0, 0),
    (True, "true", True, 1, 1),
    (None, "undefined", False, 0, None),
]


def test_script_values_convert_as_in_the_language(host):
    failures = []
    for value, text, boolean, integer, number in CONVERSIONS:
        host.inject({"type": "script_result", "script": "v", "value": value})
        got = (host.op("RunScriptText", "v"), host.op("RunScriptBool", "v"), host.op("RunScriptInt", "v"))
        if got != (text, boolean, integer):
            failures.append(f"{value!r}: {got}")
        if number is not None and (host.op("RunScriptDouble", "v") != pytest.approx(number) or
                                   host.op("RunScriptFloat", "v") != pytest.approx(number, rel=1e-6)):
            failures.append(f"{value!r}: not {number}")
    assert not failures, "\n".join(failures)


JQUERY_DIGEST = "87083882cc6015984eb0411a99d3981817f5dc5c90ba24f0940420c5548d82de"


def test_ensure_jquery_runs_the_published_script_only_when_the_page_lacks_it(host, automation_channel):
    # The page has none, and running the script gives no "true".
    start = host.marker()
    assert host.op("EnsureJQuery") is False
    ran = [m for m in automation_channel.messages[start + 1:host.marker()] if m.get("type") == "script"]
    assert [m["code"] for m in ran[:1]] == ["jQuery"] and len(ran) == 2
    stored = bytes.fromhex(ran[1]["code_hex"])
    assert len(stored) == 86659 and hashlib.sha256(stored).hexdigest() == JQUERY_DIGEST
    # The script's value is true: loaded.
    host.inject({"type": "script_result", "value": True})
    host.inject({"type": "script_result", "script": "jQuery", "value": None})
    assert host.op("EnsureJQuery") is True
    # The page has it: nothing else runs.
    host.inject({"type": "script_result", "script": "jQuery", "value": "function (a,b){}"})
    start = host.marker()
    assert host.op("EnsureJQuery") is True
    assert host.scripts_since(start) == ["jQuery"]


def test_snapshot_is_a_top_down_bitmap_of_the_whole_content(host, automation_channel):
    host.inject({"type": "content_size", "width": 800, "height": 2000})
    start = host.marker()
    shot = host.op("Snapshot")
    assert shot == dict(shot, size=6400054, file_size=6400054, offset=54, width=800, height=-2000,
                        image_size=6400000, view_width=800, view_height=500)
    head = bytes.fromhex(shot["head"])
    assert head[:2] == b"BM" and head[6:10] == bytes(4)
    assert head[14:18] == (40).to_bytes(4, "little")
    assert head[26:28] == (1).to_bytes(2, "little") and head[28:30] == (32).to_bytes(2, "little")
    assert head[30:34] == bytes(4) and head[38:46] == (3780).to_bytes(4, "little") * 2 and head[46:54] == bytes(8)
    resized = [c["args"] for c in automation_channel.messages[start:] if c.get("function") == "wkeResize"]
    assert resized == [[800, 2000], [800, 500]]
    assert host.scripts_since(start) == ["document.body.style.overflow='hidden'",
                                         "document.body.style.overflow='visible'"]


def test_gbk_text_becomes_utf16_with_its_terminator(host):
    cases = [("abc", "6100620063000000"), ("", "0000"), ("中文", "2D4E87650000")]
    assert [host.op("GbkToUtf16", text) for text, _ in cases] == [hex_bytes for _, hex_bytes in cases]


def test_loads_history_and_reload_act_on_the_views_documents(host, web_service, automation_channel):
    web_service.pages["/second"] = "<title>第二</title>"
    web_service.pages["/moved"] = fake_service.Reply(302, b"", headers={"Location": "/second"})
    host.op("LoadUrl", web_service.url("/second"))
    assert host.wait_event("ready", load_number=2)["url"] == web_service.url("/second")
    assert host.op("GetTitle") == "第二" and host.op("CanGoBack") is True
    assert host.op("GoBack") is True
    assert host.wait_event("ready", load_number=3)["url"] == web_service.url("/view")
    assert host.op("CanGoForward") is True and host.op("GoForward") is True
    assert host.wait_event("ready", load_number=4)["url"] == web_service.url("/second")
    host.op("Reload")
    host.wait_event("ready", load_number=5)
    assert len([r for r in web_service.requests if r.path == "/second"]) == 2
    assert host.op("CanGoForward") is False
    host.op("LoadHtml", "<html><title>页面</title></html>")
    assert host.wait_event("ready", load_number=6) == dict(host.wait_event("ready", load_number=6),
                                                           url="about:blank", title="页面")
    page = host.folder / "本地.html"
    page.write_text("<title>文件</title>", encoding="utf-8")
    host.op("LoadFile", wine.windows_path(page))
    assert host.wait_event("ready", load_number=7)["title"] == "文件"
    host.op("PostUrl", web_service.url("/second"), b"a=1&b=%E4".hex())
    host.wait_event("ready", load_number=8)
    post = [r for r in web_service.requests if r.method == "POST"]
    assert len(post) == 1 and post[0].body == b"a=1&b=%E4"
    assert post[0].headers["Content-Type"] == "application/x-www-form-urlencoded"
    host.op("OnUrlChanged")
    host.op("LoadUrl", web_service.url("/moved"))
    assert host.wait_event("ready", load_number=9)["url"] == web_service.url("/second")
    assert host.wait_event("url_changed")["url"] == web_service.url("/second")     # the final address
    # A page that is not found still got a response; no response at all is no document.
    host.op("LoadUrl", web_service.url("/missing"))
    assert host.wait_event("ready", load_number=10)["url"] == web_service.url("/missing")
    assert automation_channel.wait("load", status=404)
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        nobody = f"http://127.0.0.1:{s.getsockname()[1]}/"
    host.op("LoadUrl", nobody)
    assert automation_channel.wait("load", url=nobody)["status"] == 0
    assert host.op("GetLoadingStatus") == 2
    assert not host.events("ready")[10:]
    # The routines are raised from the window's messages, after the call that loaded.
    log = [(e["event"], e.get("op"), e.get("load_number")) for e in host.log()]
    assert log.index(("ready", None, 6)) > log.index(("result", "LoadHtml", None))
    # The page's globals outlive the loads: bound once, callable after every document.
    assert host.inject({"type": "native_call", "name": "host_call", "args": ["after"]})["kind"] == "undefined"
    assert host.wait_event("native", args=["after", "undefined", "undefined"])


INPUT_CASES = [
    ("PressKey", [65], [(0x100, 65, 0), (0x101, 65, 0)]),
    ("ClickMouse", [1, 5, 6], [(0x201, 1, 5 | 6 << 16), (0x202, 0, 5 | 6 << 16)]),
    ("ClickMouse", [2, 5, 6], [(0x203, 1, 5 | 6 << 16)]),
    ("ClickMouse", [3, 7, 8], [(0x204, 1, 7 | 8 << 16), (0x205, 0, 7 | 8 << 16)]),
    ("ClickMouse", [4, 7, 8], [(0x206, 1, 7 | 8 << 16)]),
    ("ClickMouse", [5, 7, 8], []),
    ("TypeText", ["ab"], [(0x102, 97, 0), (0x102, 98, 0)]),
    ("PressKey", [65, 2], []),
]


def test_input_simulation_reaches_the_views_window(host, automation_channel):
    failures = []
    for op, args, expected in INPUT_CASES:
        start = host.marker()
        host.op(op, *args)
        # Posted messages arrive once the host's queue runs: a second marker comes after them.
        host.marker()
        end = host.marker()
        # The host's message loop translates a key press into a character of its own.
        got = [(m["message"], m["wparam"], m["lparam"]) for m in automation_channel.messages[start:end]
               if m.get("type") == "input" and not (op == "PressKey" and m["message"] == 0x102)]
        if got != expected:
            failures.append(f"{op}{args}: {got} instead of {expected}")
    assert not failures, "\n".join(failures)


def test_native_functions_get_their_arguments_by_position(host, automation_channel):
    done = host.inject({"type": "native_call", "name": "host_call", "args": ["一", "two"]})
    assert (done["value"], done["kind"]) == ("undefined", "undefined")
    assert host.wait_event("native", name="host_call")["args"] == ["一", "two", "undefined"]
    report = automation_channel.wait("native", name="host_call")
    assert report == dict(report, args=["一", "two"], value="undefined", kind="undefined", entry_value=0)
    assert "error" in automation_channel.inject({"type": "native_call", "name": "nothing"}, COMPONENT)


def rows_report(channel, start):
    """The last download list the view reported after message `start`."""
    reports = [m for m in channel.messages[start:] if m.get("type") == "rows"]
    return [(r["id"], r["name"], r["size"], r["status"], r["status_text"], r["percent"], r["speed"])
            for r in reports[-1]["rows"]] if reports else None


COMMANDS = ["pause", "start", "del_list", "delete", "open_file", "open_dir", "force_finish"]
CAPTIONS = dict(zip(COMMANDS, ["暂停", "开始", "移除", "删除", "打开文件位置", "打开文件夹", "强制完成"]))
DELETE_QUESTION = "删除下载任务"


def offered(window, row):
    """The commands the row's buttons offer, each with its caption."""
    controls = window.controls()
    return {c: controls[f"{row}_{c}"]["text"] for c in COMMANDS if f"{row}_{c}" in controls}


def test_the_pages_calls_become_rows_whose_buttons_call_the_page_functions(host, automation_channel):
    window = wine.Window("wke host")
    name = "电影 \"1\" 'b' \\ \r\n.mp4"
    start = host.marker()
    assert host.op("PageCall", "add_list", "t1", name, "1.0 MB") == \
        'download_home.add_list("t1","\\u7535\\u5F71 \\"1\\" \\\'b\\\' \\\\ \\r\\n.mp4","1.0 MB")'
    host.op("PageCall", "add_list", "t2", "b.mp4", "2.0 MB")
    host.op("PageCall", "set_status", "t2", "1", "下载中")
    host.op("PageCall", "set_progress", "t2", "40")
    host.op("PageCall", "set_speed", "t2", "1.0 MB/s")
    host.marker()
    assert rows_report(automation_channel, start) == [("t1", name, "1.0 MB", "", "", "", ""),
                                                      ("t2", "b.mp4", "2.0 MB", "1", "下载中", "40", "1.0 MB/s")]
    assert wine.wait_until(lambda: "row_2" in window.controls())
    # A row reads as the page shows it: its name, then size, status, percent and speed.
    assert (window.text("row_2"), window.text("row_2_facts")) == ("b.mp4", "2.0 MB · 下载中 · 40% · 1.0 MB/s")
    assert window.text("row_1") == name.replace("\r\n", "  ")
    assert window.text("row_1_facts") == "1.0 MB · 等待中 · 0%"
    # Each offers the commands that fit it, with their captions.
    assert offered(window, "row_1") == {c: CAPTIONS[c] for c in ["start", "del_list", "delete", "open_dir"]}
    assert offered(window, "row_2") == {c: CAPTIONS[c] for c in ["pause", "del_list", "delete", "open_dir",
                                                                  "force_finish"]}
    # Every command button calls file_menu (command, id, "").
    window.click("row_2_pause")
    assert host.wait_event("native", name="file_menu")["args"] == ["pause", "t2", ""]
    window.click("btn_hide")
    assert host.wait_event("native", name="window_do")["args"] == ["hide", "undefined", "undefined"]
    window.click("btn_close")
    assert host.wait_event("native", name="window_do", args=["close", "undefined", "undefined"])
    window.click("title_strip")
    assert host.wait_event("native", name="eMoveMsg")["args"] == ["undefined"] * 3
    # A delete asks first: Cancel keeps the row and calls nothing.
    window.click("row_1_delete")
    box = wine.Window(DELETE_QUESTION)
    assert box.wait()
    assert "“电影" in wine.drive("texts", DELETE_QUESTION)
    box.click("#2")
    assert box.gone()
    window.click("row_1_open_dir")
    assert host.wait_event("native", args=["open_dir", "t1", ""])
    assert not [e for e in host.events("native") if e["args"][0] == "delete"]
    # OK: the delete removes its row from inside the page's call.
    start = len(automation_channel.messages)
    window.click("row_1_delete")
    assert box.wait()
    box.click("#1")
    assert host.wait_event("native", args=["delete", "t1", ""])
    assert wine.wait_until(lambda: "row_2" not in window.controls() and "row_1" in window.controls())
    assert window.text("row_1") == "b.mp4"
    assert rows_report(automation_channel, start) == [("t2", "b.mp4", "2.0 MB", "1", "下载中", "40", "1.0 MB/s")]
    assert automation_channel.wait("script", code='download_home.remove_item("t1")')
    # A completed row offers no pause, start or force finish, but the file's place.
    host.op("PageCall", "set_status", "t2", "3", "已完成")
    assert wine.wait_until(lambda: window.text("row_1_facts") == "2.0 MB · 已完成 · 40%")
    assert offered(window, "row_1") == {c: CAPTIONS[c] for c in ["del_list", "delete", "open_file", "open_dir"]}
    # A new document clears the rows. The scripts and the addresses are reported, never shown.
    start = len(automation_channel.messages)
    host.op("LoadHtml", "<title>new</title>")
    host.wait_event("ready", load_number=2)
    assert wine.wait_until(lambda: "row_1" not in window.controls())
    assert rows_report(automation_channel, start) == []
    assert automation_channel.wait("load", url="about:blank")
    texts = window.visible_texts()
    assert not [t for _, t in texts if "download_home" in t or "about:blank" in t or "[200]" in t], texts
    assert not [k for k, _ in texts if k.lower() == "listbox"], texts


def test_rows_fit_the_download_windows_width_with_their_facts_clear_of_the_commands(host):
    window = wine.Window("wke host")
    host.op("MoveTo", 0, 0, 700, 400)
    host.op("PageCall", "add_list", "t1", "一个很长的文件名" * 12 + ".mp4", "1023.9MB")
    host.op("PageCall", "set_status", "t1", "1", "下载中")
    host.op("PageCall", "set_progress", "t1", "100")
    host.op("PageCall", "set_speed", "t1", "1023.9M/S")
    host.op("PageCall", "add_list", "t2", "b.mp4", "10B")
    host.op("PageCall", "set_status", "t2", "3", "已完成")
    assert wine.wait_until(lambda: "row_2_open_file" in window.controls())
    controls = window.controls()
    width = window.rect("EweViewWindow#0")[2]
    assert width == 700
    for row in ["row_1", "row_2"]:
        facts = controls[f"{row}_facts"]["rect"]
        buttons = [controls[f"{row}_{c}"]["rect"] for c in COMMANDS if f"{row}_{c}" in controls]
        name = controls[row]["rect"]
        # The name has a line of its own; the facts end before the first command.
        assert name[1] + name[3] <= facts[1] and name[0] + name[2] <= width
        assert facts[2] >= 250 and facts[0] + facts[2] <= min(b[0] for b in buttons)
        assert all(b[1] == facts[1] and b[0] + b[2] <= width for b in buttons)
        assert all(b[2] >= 30 for b in buttons)
    # The rows lie below the title strip, in the pane that scrolls them.
    rows = window.rect("rows")
    strip = window.rect("title_strip")
    assert rows[1] >= strip[1] + strip[3] and rows[0] + rows[2] <= width
