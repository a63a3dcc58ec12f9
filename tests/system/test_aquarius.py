"""aquarius2.dll, the browser control, loaded by a host program the way the main program
loads it: real page loads against the fake web service, link buttons, injected queries and
popups over the automation channel, and the local HTTP server."""
import selectors
import socket
import threading
import time
from pathlib import Path

import pytest

import fake_service
import wine
from host_program import HostProgram

HOST = "aquarius_host.exe"
CAPTION = "aquarius host"


@pytest.fixture
def start_host(tmp_path, started, program_env, web_service):
    """Starts the host at a path of the fake service (or a full address) with host options."""
    def start(path="/", *options, env=program_env):
        folder = wine.make_run_folder(tmp_path / "run", tools=[HOST])
        url = path if "://" in path else web_service.url(path)
        host = HostProgram(started, folder, HOST, CAPTION, url, env, options)
        assert host.wait_event("initialize")["ok"]
        assert host.wait_event("create_browser")["ok"]
        return host
    return start


def window_texts():
    code, text = wine.windriver("texts", CAPTION)
    assert code == 0
    # A last window without text loses its tab to the output's trimming.
    return [tuple((line.split("\t", 1) + [""])[:2]) for line in text.splitlines()]


def link_buttons():
    return [text for kind, text in window_texts() if kind.lower() == "button"]


def shows_notice(reason):
    """Whether the window shows, in place of the page, the notice that it could not be opened,
    with the reason and that a refresh tries again."""
    text = wine.drive("texts", CAPTION)
    return all(part in text for part in ("页面无法打开", "原因：" + reason, "点击“刷新”重试"))


@pytest.mark.parametrize("path,status,final_path,reason", [
    ("/", 200, "/", None),
    ("/missing", 404, "/missing", "服务器返回错误（HTTP 404）"),
    ("/moved", 200, "/", None),        # redirects are followed; the frame shows where they led
])
def test_load_end_carries_the_real_status(start_host, web_service, automation_channel, path, status, final_path,
                                          reason):
    web_service.pages["/moved"] = fake_service.Reply(302, b"", headers={"Location": "/"})
    host = start_host(path)
    final_url = web_service.url(final_path)
    created = host.wait_event("OnAfterCreated")
    browse = host.wait_event("OnBeforeBrowse")
    load_end = host.wait_event("OnLoadEnd")
    assert browse["url"] == web_service.url(path)
    assert (load_end["status"], load_end["url"]) == (status, final_url)
    assert not load_end["ui"] and load_end["thread"] == created["thread"] == browse["thread"]
    report = automation_channel.wait("load")
    assert (report["status"], report["url"], report["browser"]) == (status, final_url, 1)
    request = web_service.wait_for_request(path)
    assert request.headers["User-Agent"] == "velmora_host_test"
    assert request.headers["Accept-Language"] == "zh-CN"
    # The address and status are reported, not shown; an error status gives the notice in
    # place of the page, and the main page's links with it.
    assert not [text for _, text in window_texts() if final_url in text or f"[{status}]" in text], window_texts()
    if reason:
        assert wine.wait_until(lambda: shows_notice(reason)), window_texts()
        assert link_buttons() == []
    else:
        assert wine.wait_until(lambda: len(link_buttons()) == 4), window_texts()
        assert not shows_notice("")
    assert (host.log_path.parent / "Cache").is_dir() and (host.log_path.parent / "UserData").is_dir()
    assert host.close() == 0
    assert host.events("shutdown")


def test_load_end_without_a_response_has_status_zero(start_host, free_port, automation_channel):
    url = f"http://127.0.0.1:{free_port()}/"
    host = start_host(url)
    assert host.wait_event("OnLoadEnd")["status"] == 0
    assert automation_channel.wait("load")["status"] == 0
    assert wine.wait_until(lambda: shows_notice("无法连接到服务器，请检查网络")), window_texts()
    assert host.close() == 0


@pytest.fixture
def silent_server():
    """A loopback port that takes connections and never answers; closed at the test's end."""
    server = socket.create_server(("127.0.0.1", 0))
    taken = []
    threading.Thread(target=lambda: taken.append(server.accept()), daemon=True).start()
    yield server.getsockname()[1]
    for connection, _ in taken:
        connection.close()
    server.close()


def test_a_server_that_never_answers_times_the_load_out(start_host, silent_server, automation_channel):
    host = start_host(f"http://127.0.0.1:{silent_server}/")
    # The wait for an answer lasts half a minute.
    assert host.wait_event("OnLoadEnd", timeout=90)["status"] == 0
    assert automation_channel.wait("load")["status"] == 0
    assert wine.wait_until(lambda: shows_notice("连接超时，服务器没有响应")), window_texts()
    assert host.close() == 0


def test_pressed_link_raises_on_query_on_the_callback_thread(start_host, web_service, automation_channel):
    download = fake_service.query_link("download", "电影.mp4", "123", "http://127.0.0.1/a.mp4", "k=v")
    web_service.pages["/links"] = fake_service.page_with_links(
        download, "VELMORA://play/00", "http://127.0.0.1/other", download)
    host = start_host("/links")
    load_end = host.wait_event("OnLoadEnd")
    # Only the page's own query links, each once, in page order.
    assert link_buttons() == [download, "VELMORA://play/00"]
    assert wine.windriver("press", CAPTION, download)[0] == 0
    query = host.wait_event("OnQuery")
    assert query["request"] == download
    assert not query["ui"] and query["thread"] == load_end["thread"]
    assert query["same_browser"] and not query["persistent"]
    answer = automation_channel.wait("query_answer")
    assert answer == dict(answer, query_id=query["query_id"], success=True, text="")
    assert automation_channel.wait("script", code=f"host.answered({query['query_id']})")
    assert host.close() == 0


def test_link_buttons_read_their_anchors_text(start_host, web_service):
    download = fake_service.query_link("download", "电影.mp4", "123", "http://127.0.0.1/a.mp4", "k=v")
    play = fake_service.query_link("play", "电影.mp4", "0", "http://127.0.0.1/a.mp4", "k=v")
    web_service.pages["/texts"] = fake_service.page_with_anchors(
        (download, "\n  下载 <b>电影.mp4</b>\n  (123 B) &amp; more&nbsp;&#x2192;\n"),
        (play, "<img src='p.png'>"), title="texts")
    host = start_host("/texts")
    host.wait_event("OnLoadEnd")
    # The anchor's text, tags left out, entities decoded and blanks joined; the address where
    # the anchor has none.
    assert wine.wait_until(lambda: link_buttons() == ["下载 电影.mp4 (123 B) & more →", play]), link_buttons()
    assert wine.windriver("press", CAPTION, "下载 电影.mp4 (123 B) & more →")[0] == 0
    assert host.wait_event("OnQuery")["request"] == download
    assert host.close() == 0


@pytest.mark.parametrize("options,handled,answer", [
    ((), True, (True, "")),
    (("--queries", "unhandled"), False, (False, "unhandled")),
])
def test_injected_query_reaches_the_client(start_host, automation_channel, options, handled, answer):
    host = start_host("/", *options)
    host.wait_event("OnLoadEnd")
    request = "velmora://ajax/7||/user/info||null||user_id=5"
    done = automation_channel.inject({"type": "query", "request": request})
    assert "error" not in done and done["handled"] == handled
    query = host.wait_event("OnQuery", request=request)
    assert not query["ui"] and query["query_id"] == done["query_id"]
    reply = automation_channel.wait("query_answer", query_id=done["query_id"])
    assert (reply["success"], reply["text"]) == answer
    assert host.close() == 0


def test_injected_load_end_and_bad_injections(start_host, web_service, automation_channel):
    host = start_host("/")
    host.wait_event("OnLoadEnd", status=200)
    done = automation_channel.inject({"type": "load_end", "status": 200, "url": web_service.url("/#page")})
    assert "error" not in done
    assert host.wait_event("OnLoadEnd", url=web_service.url("/#page"))["status"] == 200
    assert automation_channel.inject({"type": "query", "browser": 9, "request": "velmora://a/b"})["error"]
    assert automation_channel.inject({"type": "shout"})["error"] == "unknown injection"
    assert "error" in automation_channel.inject({"type": "load_end", "status": "two hundred"})
    automation_channel.send_line("[1, 2]")
    assert automation_channel.wait("error")["message"] == "not a JSON object"
    assert host.close() == 0


def test_scripts_and_zoom_are_reported_not_shown(start_host, web_service, automation_channel):
    web_service.pages["/"] = fake_service.page_with_links("velmora://play/00")
    host = start_host("/", "--zoom", "-0.8333")
    host.wait_event("OnLoadEnd")
    code = f"host.loaded('{web_service.base_url}')"
    script = automation_channel.wait("script")
    assert script == dict(script, code=code, code_hex=code.encode().hex().upper(), script_url="native", start_line=1,
                          frame_url=web_service.base_url)
    assert automation_channel.wait("zoom")["level"] == pytest.approx(-0.8333)
    # The page shows its link, but neither the script log nor the address with its zoom.
    assert wine.wait_until(lambda: link_buttons() == ["velmora://play/00"])
    texts = window_texts()
    assert not [kind for kind, _ in texts if kind.lower() in ("listbox", "listbox-item")], texts
    assert not [text for _, text in texts if "zoom" in text or web_service.base_url in text], texts
    assert host.close() == 0


def http_exchange(connection, request):
    """Sends one request and reads one whole response: (status, body)."""
    connection.sendall(request)
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = connection.recv(4096)
        assert chunk, f"closed before a response: {data!r}"
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    length = int([line.split(b":")[1] for line in head.split(b"\r\n") if line.lower().startswith(b"content-length")][0])
    while len(body) < length:
        body += connection.recv(4096)
    return int(head.split(b" ")[1]), body


def is_closed(connection, timeout=10):
    connection.settimeout(timeout)
    try:
        return connection.recv(1) == b""
    except socket.timeout:
        return False


def test_local_server_answers_and_closes(start_host, free_port):
    port = free_port()
    host = start_host("/", "--server", str(port))
    assert host.wait_event("create_server")["ok"]
    with socket.create_connection(("127.0.0.1", port), timeout=10) as one:
        assert http_exchange(one, b"GET /one HTTP/1.1\r\nHost: x\r\n\r\n") == (500, b"system error")
        assert is_closed(one)
    request = host.wait_event("OnHttpRequest", url=f"http://127.0.0.1:{port}/one")
    assert request["client"] == "127.0.0.1" and not request["ui"]
    # Without CloseConnection the connection stays open, but only its first request is taken:
    # one sent behind it, at once or later, is dropped, and the connection is closed once its
    # request has waited the server's time.
    with socket.create_connection(("127.0.0.1", port), timeout=10) as kept:
        body = b"a=1&b=2"
        post = b"POST /keep/open HTTP/1.1\r\nContent-Length: %d\r\n\r\n%s" % (len(body), body)
        assert http_exchange(kept, post + b"GET /again/open HTTP/1.1\r\n\r\n") == (500, b"system error")
        kept.sendall(b"GET /later/open HTTP/1.1\r\n\r\n")
        assert is_closed(kept, timeout=60)
        first = host.wait_event("OnHttpRequest", url=f"http://127.0.0.1:{port}/keep/open")
        assert first["connection"] != request["connection"]
    # A request that is no HTTP gets its connection closed and reaches nobody.
    with socket.create_connection(("127.0.0.1", port), timeout=10) as bad:
        bad.sendall(b"hello there\r\n\r\n")
        assert is_closed(bad)
    assert len(host.events("OnHttpRequest")) == 2
    assert host.close() == 0


def private_bytes(pid):
    """The process's anonymous memory, resident or swapped out: what its heaps and private
    allocations take (the Windows program runs as this Linux process under Wine)."""
    lines = Path(f"/proc/{pid}/status").read_bytes().decode("utf-8", "replace").splitlines()
    fields = dict(line.split(":", 1) for line in lines if ":" in line)
    return sum(int(fields.get(name, "0 kB").split()[0]) * 1024 for name in ("RssAnon", "VmSwap"))


class PipelinedFlood:
    """Connections that each send nothing but minimal requests, one after another without
    waiting for an answer; a connection the server ends is opened again."""

    REQUESTS = b"GET / HTTP/1.1\r\n\r\n" * 3000

    def __init__(self, address, connections):
        self.address = address
        self.selector = selectors.DefaultSelector()
        for _ in range(connections):
            self._open()

    def _open(self):
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(self.address)
        self.selector.register(s, selectors.EVENT_WRITE)

    def run(self, seconds, keep_going):
        """Streams for the given time, or until keep_going() says no."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and keep_going():
            for key, _ in self.selector.select(timeout=0.2):
                try:
                    key.fileobj.send(self.REQUESTS)
                except BlockingIOError:
                    pass
                except OSError:
                    self.selector.unregister(key.fileobj)
                    key.fileobj.close()
                    self._open()

    def stop(self):
        for key in list(self.selector.get_map().values()):
            key.fileobj.close()
        self.selector.close()


def assert_flood_neither_grows_nor_holds_up(address, pid, exe):
    """63 connections stream pipelined requests at the server for 20 s: the program's private
    bytes grow by less than 10 MiB, and a new request is answered within 2 s after they stop."""
    assert exe in Path(f"/proc/{pid}/cmdline").read_bytes().decode("utf-8", "replace")
    start = private_bytes(pid)
    grown = lambda: private_bytes(pid) - start
    limit = 10 * 1024 * 1024
    flood = PipelinedFlood(address, 63)
    try:
        flood.run(20, lambda: grown() < limit)  # a program already past the bound need not go on
        growth = grown()
    finally:
        flood.stop()
    stopped = time.monotonic()
    try:
        with socket.create_connection(address, timeout=60) as s:
            s.sendall(b"GET /one HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            answer = s.recv(4096)
    except OSError as error:
        answer = error
    answered = time.monotonic() - stopped
    assert growth < limit, f"grew by {growth / 1048576:.1f} MiB; then the answer {answer!r} after {answered:.1f} s"
    assert isinstance(answer, bytes) and answer.startswith(b"HTTP/1.1 500") and answered < 2, (answer, answered)


def test_pipelined_requests_neither_grow_the_host_nor_hold_up_the_next_answer(start_host, free_port):
    port = free_port()
    host = start_host("/", "--server", str(port))
    assert host.wait_event("create_server")["ok"]
    assert_flood_neither_grows_nor_holds_up(("127.0.0.1", port), host.program.process.pid, HOST)
    assert host.close() == 0


def test_local_server_on_a_taken_port_fails(start_host):
    with socket.create_server(("127.0.0.1", 0)) as taken:
        host = start_host("/", "--server", str(taken.getsockname()[1]))
        assert host.wait_event("create_server")["ok"] is False
        assert host.close() == 0


@pytest.mark.parametrize("options,cancelled", [((), True), (("--popups", "allow"), False)])
def test_popup_follows_on_before_popup(start_host, web_service, automation_channel, options, cancelled):
    host = start_host("/", *options)
    host.wait_event("OnLoadEnd")
    target = web_service.url("/missing")
    done = automation_channel.inject({"type": "popup", "url": target, "frame_name": "ad", "disposition": 3,
                                      "user_gesture": True})
    assert done["cancelled"] == cancelled
    popup = host.wait_event("OnBeforePopup")
    assert (popup["url"], popup["frame_name"], popup["disposition"], popup["user_gesture"]) == \
        (target, "ad", 3, True)
    if cancelled:
        assert "popup_browser" not in done
        assert wine.windriver("wait", target, 2000)[0] != 0
    else:
        assert wine.windriver("wait", target, 10000)[0] == 0
        assert host.wait_event("OnAfterCreated", first=False)
        load = automation_channel.wait("load", browser=done["popup_browser"])
        assert (load["url"], load["status"]) == (target, 404)
    assert host.close() == 0


@pytest.mark.parametrize("option,run_called,shown", [
    (None, True, True),      # the component's own menu
    ("own", True, False),    # the host runs it and picks reload
    ("none", False, False),  # the host cleared the menu
])
def test_context_menu_follows_the_callbacks(start_host, automation_channel, option, run_called, shown):
    host = start_host("/", *(("--context-menu", option) if option else ()))
    automation_channel.wait("load")
    assert wine.windriver("context", CAPTION, "AquariusBrowserWindow", 30, 200)[0] == 0
    before = host.wait_event("OnBeforeContextMenu")
    assert (before["x"], before["y"], before["items"], before["ui"]) == (30, 200, 1, False)
    assert automation_channel.wait("context_menu")["shown"] == shown
    assert bool(host.events("RunContextMenu")) == run_called
    if shown:
        assert wine.windriver("cancelmenu", 10000)[0] == 0
    if option == "own":
        assert automation_channel.wait("load")["status"] == 200  # reloaded
    assert host.close() == 0
