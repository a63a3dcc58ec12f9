"""The download window of the main program: the download page in its view with the three
native functions, the new-download and batch dialogs turning the page's queries into
tasks, and the window's own commands from the page."""
import json
import struct
import subprocess

import pytest

import servers
import wine
from fake_service import FakeWebService, Reply, query_link
from main_program import CAPTION, DOWNLOAD_DIALOGS, config, end_session, start_ready
from test_download_manager import list_file
from test_main_program import DPI_KEY

DOWNLOAD_WINDOW = "Velmora下载器下载组件"
EWE = "ewe.dll"


def ask(channel, request):
    done = channel.inject({"type": "query", "request": request, "persistent": False})
    assert done["handled"] is True, request
    channel.wait("query_answer", query_id=done["query_id"])


def native(channel, name, *args):
    done = channel.inject({"type": "native_call", "name": name, "args": list(args)}, EWE)
    assert "error" not in done, done
    return done


def last_rows(channel):
    rows = channel.received("rows")
    return rows[-1]["rows"] if rows else []


def shown(control):
    return wine.drive("shown", DOWNLOAD_DIALOGS, control) == "1"


def window_state():
    return wine.Window(DOWNLOAD_WINDOW).state("-")


@pytest.fixture
def program(run_folder, started, program_env, automation_channel, web_service):
    program = start_ready(started, run_folder, program_env, automation_channel, web_service)
    automation_channel.wait("ready", url=web_service.url("download_home"), timeout=60)
    return program


def test_the_download_page_is_loaded_with_the_three_functions(program, automation_channel, web_service):
    request = web_service.wait_for_request("/download_home")
    assert request.headers.get("User-Agent") == "velmora_win_3.0"
    bound = [c["args"][0] for c in automation_channel.received("call", function="wkeJSSetGlobal")]
    assert sorted(bound) == ["eMoveMsg", "file_menu", "window_do"]
    left, top, width, height, visible = wine.Window(DOWNLOAD_WINDOW).rect()
    assert (width, height, visible) == (700, 400, 0)
    assert end_session(program) == 0


def test_a_download_query_becomes_a_task_that_arrives(program, run_folder, automation_channel, faults):
    name = "..\\sub/../电影 'q' x.bin"
    ask(automation_channel, query_link("download", name, "5000", faults.url("file/5000"), "sid=abc"))
    dialog = wine.Window(DOWNLOAD_DIALOGS)
    assert shown("btn_download")
    assert dialog.text("input_filename") == "sub/电影 'q' x.bin"
    assert dialog.text("input_save_dir") == wine.windows_path(run_folder) + "\\down\\"
    dialog.set_text("input_filename", "电影 'q' x.bin")
    dialog.click("btn_download")
    assert wine.wait_until(lambda: not shown("btn_download"))
    assert wine.Window(DOWNLOAD_WINDOW).wait()
    target = run_folder / "down" / "电影 'q' x.bin"
    assert wine.wait_until(lambda: target.is_file() and target.stat().st_size == 5000, timeout=60)
    assert target.read_bytes() == servers.body(5000)
    assert any(h.get("Cookie") == "sid=abc" for path, h in faults.seen if path == "/file/5000")
    assert wine.wait_until(lambda: any(r["name"] == "电影 'q' x.bin" and r["status"] == "3"
                                       for r in last_rows(automation_channel)), timeout=30)
    assert (run_folder / "down_list.dat").stat().st_size > 0
    assert end_session(program) == 0


@pytest.mark.parametrize("name,folder,message", [
    ("", "C:\\down", "文件名不能为空！"),
    # Windows drops a name's trailing blanks and dots: nothing of these is left.
    ("   ", "C:\\down", "文件名不能为空！"),
    ("..", "C:\\down", "文件名不能为空！"),
    ("a.bin", "", "保存路径不能为空！"),
])
def test_an_empty_name_or_folder_is_refused(program, run_folder, automation_channel, faults, name, folder, message):
    ask(automation_channel, query_link("download", "x.bin", "10", faults.url("file/10"), ""))
    dialog = wine.Window(DOWNLOAD_DIALOGS)
    dialog.set_text("input_filename", name)
    dialog.set_text("input_save_dir", folder)
    dialog.click("btn_download")
    box = wine.Window("信息：")
    assert box.wait()
    assert message in "\n".join(c["text"] for c in box.controls().values())
    box.click("#1")
    assert shown("btn_download")
    assert not any("add_list" in s["code"] for s in automation_channel.received("script"))
    assert end_session(program) == 0


def test_a_typed_missing_folder_is_created_and_saved_as_typed(program, run_folder, automation_channel, faults):
    ask(automation_channel, query_link("download", "n.bin", "100", faults.url("file/100"), ""))
    folder = wine.windows_path(run_folder) + "\\new\\deeper"
    dialog = wine.Window(DOWNLOAD_DIALOGS)
    dialog.set_text("input_filename", "  n.bin  ")
    dialog.set_text("input_save_dir", folder)
    dialog.click("btn_download")
    assert wine.wait_until(lambda: (run_folder / "new" / "deeper").is_dir())
    assert wine.wait_until(lambda: config(run_folder).get("down", "save_path", fallback="") == folder)
    # Leading blanks stay in a name, trailing ones go.
    assert wine.wait_until(lambda: any(r["name"] == "  n.bin" for r in last_rows(automation_channel)), timeout=30)
    assert end_session(program) == 0


def test_a_batch_confirms_each_query_unseen_until_it_ends_or_is_closed(program, run_folder, automation_channel,
                                                                      faults):
    ask(automation_channel, "velmora://batch_download/start")
    assert shown("btn_start_batch_download")
    wine.Window(DOWNLOAD_DIALOGS).click("btn_start_batch_download")
    assert wine.wait_until(lambda: not shown("btn_start_batch_download"))
    started_batch = [s for s in automation_channel.received("script")
                     if s.get("code") == "vedeviz.start_pc_batch_download()"]
    assert len(started_batch) == 1
    for i in range(3):
        ask(automation_channel, query_link("download", f"b{i}.bin", "100000", faults.url(f"stall/{100000 + i}"), ""))
        assert not shown("btn_download")
    assert wine.wait_until(lambda: len(last_rows(automation_channel)) == 3, timeout=30)
    # The close button ends the batch: the next query asks again.
    ask(automation_channel, "velmora://batch_download/start")
    wine.Window(DOWNLOAD_DIALOGS).click("关闭1")
    ask(automation_channel, query_link("download", "single.bin", "10", faults.url("file/10"), ""))
    assert shown("btn_download")
    assert end_session(program) == 0


def test_the_page_drives_the_window_only_from_the_download_page(program, automation_channel, web_service):
    window = wine.Window(DOWNLOAD_WINDOW)
    for action in ["Hide", "", "other"]:
        assert native(automation_channel, "window_do", action)["kind"] == "undefined"
    native(automation_channel, "window_do")
    assert window.rect()[4] == 0
    wine.drive("click", "Velmora下载器主程序", "btn_show_download")
    assert window.wait()
    native(automation_channel, "window_do", "hide")
    assert wine.wait_until(lambda: window.state("-")["minimised"] == 1)
    # Away from the first press: two presses on one spot within the double-click time make a
    # double click, which the button does not take as a click.
    wine.drive("click", "Velmora下载器主程序", "btn_show_download", 5, 5)
    assert wine.wait_until(lambda: window.state("-")["minimised"] == 0 and window.rect()[4] == 1)
    native(automation_channel, "window_do", "close")
    assert wine.wait_until(lambda: window.rect()[4] == 0)
    assert native(automation_channel, "file_menu", "unknown", "1", "")["kind"] == "undefined"

    assert end_session(program) == 0


def test_a_page_elsewhere_drives_nothing(run_folder, started, program_env, automation_channel, web_service):
    web_service.pages["/download_home"] = Reply(302, b"", headers={"Location": web_service.url("elsewhere")})
    web_service.pages["/elsewhere"] = "<html><body>elsewhere</body></html>"
    program = start_ready(started, run_folder, program_env, automation_channel, web_service)
    automation_channel.wait("ready", url=web_service.url("elsewhere"), timeout=60)
    wine.drive("click", "Velmora下载器主程序", "btn_show_download")
    window = wine.Window(DOWNLOAD_WINDOW)
    assert window.wait()
    for call in [("window_do", "close"), ("window_do", "hide"), ("eMoveMsg",), ("file_menu", "start", "1", "")]:
        assert native(automation_channel, *call)["kind"] == "undefined"
    assert window.rect()[4] == 1 and window.state("-")["minimised"] == 0
    assert end_session(program) == 0


@pytest.fixture
def screen_dpi(request):
    """Wine's display setting for the DPI the test names, put back afterwards."""
    assert wine.reg("add", DPI_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(request.param), "/f") == 0
    yield request.param
    wine.reg("delete", DPI_KEY, "/v", "LogPixels", "/f")


@pytest.mark.parametrize("screen_dpi,size", [(120, (840, 480)), (150, (1050, 600))], indirect=["screen_dpi"])
def test_the_window_and_its_view_scale_with_the_screen_dpi(screen_dpi, size, program):
    window = wine.Window(DOWNLOAD_WINDOW)
    assert window.rect()[2:4] == size
    assert window.rect("EweViewWindow#0")[:4] == (0, 0, *size)
    assert end_session(program) == 0


def row_of(channel, task_id):
    return next((r for r in last_rows(channel) if r["id"] == task_id), None)


def row_status(channel, task_id, status, timeout=30):
    return wine.wait_until(lambda: (row_of(channel, task_id) or {}).get("status") == status, timeout=timeout)


def stored_statuses(path):
    """{task id: status} of a task list file, each from the state slot with the higher sequence."""
    data, at, found = path.read_bytes(), 16, {}
    while at + 16 <= len(data):
        _, length, _, _ = struct.unpack_from("<IIII", data, at)
        body = data[at + 16:at + 16 + length]
        task_id = body[4:4 + struct.unpack_from("<I", body)[0]].decode("gbk")
        slots = [struct.unpack_from("<IIiiI", data, at + 16 + length + 20 * i) for i in range(2)]
        sequence, flags, status, _, _ = max(slots)
        if not flags & 1:
            found[task_id] = status
        at += 16 + length + 40
    return found


SPECIAL_NAME = 'q"uo\'te\\back\r\n电影.bin'


@pytest.fixture
def stored_tasks(run_folder, faults):
    save = (wine.windows_path(run_folder / "down") + "\\").encode("gbk")
    (run_folder / "down_list.dat").write_bytes(list_file([
        (b"t1", save, b"one.bin", 100000, faults.url("stall/100000").encode(), b"", 2, 0),
        (b"t2", save, SPECIAL_NAME.encode("gbk"), 10, b"http://127.0.0.1:1/none", b"", 3, 100),
        (b"t3", save, b"three.bin", 100001, faults.url("stall/100001").encode(), b"", 2, 0),
    ]))


def test_the_page_commands_act_on_tasks_and_a_log_off_pauses_the_running_one(stored_tasks, program, run_folder,
                                                                            started, program_env, web_service,
                                                                            automation_channel):
    channel = automation_channel
    assert wine.wait_until(lambda: len(last_rows(channel)) == 3, timeout=30)
    # A name with quotes, a backslash, a line break and Chinese reaches its row and, as node
    # reads the script, the page unchanged.
    assert row_of(channel, "t2")["name"] == SPECIAL_NAME
    script = next(s["code"] for s in channel.received("script") if s["code"].startswith('download_home.add_list("t2"'))
    reader = "const download_home = {add_list: (...a) => process.stdout.write(JSON.stringify(a))};\n" + script
    read = subprocess.run(["node", "-e", reader], capture_output=True, text=True, timeout=60, check=True)
    assert json.loads(read.stdout) == ["t2", SPECIAL_NAME, "10B"]

    # The commands act on the task the page names.
    for command, task_id, status in [("start", "t1", "1"), ("pause", "t1", "2"), ("start", "t3", "1")]:
        assert native(channel, "file_menu", command, task_id, "x")["kind"] == "undefined"
        assert row_status(channel, task_id, status), (command, task_id, row_of(channel, task_id))
    assert native(channel, "file_menu", "delete", "t1", "")["kind"] == "undefined"
    assert wine.wait_until(lambda: row_of(channel, "t1") is None, timeout=30)
    assert [s["code"] for s in channel.received("script") if "remove_item" in s["code"]] == [
        'download_home.remove_item("t1")']

    # A press on the view's title strip drags the window with the mouse.
    wine.drive("click", CAPTION, "btn_show_download")
    window = wine.Window(DOWNLOAD_WINDOW)
    assert window.wait()
    left, top = window.rect()[:2]
    window.drag("title_strip", 60, 40)
    assert wine.wait_until(lambda: window.rect()[:2] == (left + 60, top + 40)), window.rect()
    assert channel.received("native", name="eMoveMsg")

    # The session ends with t3 downloading: the program stops it and ends. Its record keeps
    # the last status the poll wrote, which the next start restores as paused.
    assert row_of(channel, "t3")["status"] == "1"
    assert end_session(program) == 0
    assert stored_statuses(run_folder / "down_list.dat") == {"t2": 3, "t3": 1}
    seen = len(channel.messages)
    program = start_ready(started, run_folder, program_env, channel, web_service)
    restored = lambda: [r for m in channel.messages[seen:] if m.get("type") == "rows" for r in m["rows"]
                        if r["id"] == "t3"]
    assert wine.wait_until(lambda: restored() and restored()[-1]["status"] == "2", timeout=60), restored()
    assert end_session(program) == 0


def page_calls_elsewhere(channel, home):
    """The download page's calls that reached a page other than the download page."""
    return [s["code"] for s in channel.received("script") if s["code"].startswith("download_home.") and
            s["url"] != home]


def rows_since(channel, start):
    """The last rows the view reported after message `start` ({id: (name, status)})."""
    reports = [m for m in channel.messages[start:] if m.get("type") == "rows"]
    return {r["id"]: (r["name"], r["status"]) for r in reports[-1]["rows"]} if reports else None


@pytest.fixture
def other_site():
    """A site of its own on another port, where a link of the download page may lead."""
    service = FakeWebService()
    service.pages["/elsewhere"] = "<html><head><title>elsewhere</title></head><body>elsewhere</body></html>"
    yield service
    service.stop()


def test_a_page_led_elsewhere_learns_nothing_of_the_tasks_until_the_view_returns(
        stored_tasks, program, run_folder, automation_channel, web_service, faults, other_site):
    channel = automation_channel
    home, elsewhere = web_service.url("download_home"), other_site.url("elsewhere")
    web_service.pages["/away"] = Reply(302, b"", headers={"Location": elsewhere})
    assert wine.wait_until(lambda: len(last_rows(channel)) == 3, timeout=30)
    for task_id in ["t1", "t3"]:
        native(channel, "file_menu", "start", task_id, "")
        assert row_status(channel, task_id, "1")

    # A link of the page, redirected to the other site.
    channel.inject({"type": "follow_link", "url": web_service.url("away")}, EWE)
    channel.wait("ready", url=elsewhere, timeout=60)
    # There the view is ready again, a download is added and runs to its end, and the two
    # stalled tasks are polled every second.
    assert channel.inject({"type": "ready"}, EWE)["load_number"] > 0
    ask(channel, query_link("download", "new.bin", "3000", faults.url("file/3000"), ""))
    dialog = wine.Window(DOWNLOAD_DIALOGS)
    assert shown("btn_download")
    dialog.click("btn_download")
    added = lambda: {t: s for t, s in stored_statuses(run_folder / "down_list.dat").items()
                     if t not in ("t1", "t2", "t3")}
    assert wine.wait_until(lambda: list(added().values()) == [3], timeout=60), added()
    new_id = next(iter(added()))
    assert (run_folder / "down" / "new.bin").read_bytes() == servers.body(3000)
    assert page_calls_elsewhere(channel, home) == []

    # Back on the download page, the rows come back as the tasks stand.
    back = len(channel.messages)
    channel.inject({"type": "follow_link", "url": home}, EWE)
    channel.wait("ready", url=home, timeout=60)
    assert wine.wait_until(lambda: rows_since(channel, back) == {
        "t1": ("one.bin", "1"), "t2": (SPECIAL_NAME, "3"), "t3": ("three.bin", "1"), new_id: ("new.bin", "3")},
        timeout=30), rows_since(channel, back)

    # A running task deleted in the turn in which the page goes back to the other site (both
    # in one write, handled one after the other): the engine stops it later, and its removal
    # reaches no page.
    delete = {"type": "native_call", "name": "file_menu", "args": ["delete", "t3", ""], "id": "delete t3"}
    channel.send_line(json.dumps(delete) + "\n" + json.dumps({"type": "go_back", "id": "back"}), EWE)
    assert "error" not in channel.wait("done", id="delete t3")
    assert channel.wait("done", id="back")["went"] is True
    channel.wait("ready", url=elsewhere, timeout=60)
    assert wine.wait_until(lambda: "t3" not in stored_statuses(run_folder / "down_list.dat"), timeout=60)
    assert not (run_folder / "down" / "three.bin").exists()

    back = len(channel.messages)
    channel.inject({"type": "follow_link", "url": home}, EWE)
    channel.wait("ready", url=home, timeout=60)
    assert wine.wait_until(lambda: set(rows_since(channel, back) or {}) == {"t1", "t2", new_id}, timeout=30)
    # Reports come in order: a removal's call would have come before this ready.
    assert page_calls_elsewhere(channel, home) == []
    assert not [s for s in channel.received("script") if s["code"] == 'download_home.remove_item("t3")']
    assert end_session(program) == 0


def test_tasks_added_before_the_download_page_first_shows_are_listed_once(
        stored_tasks, run_folder, started, program_env, automation_channel, web_service, faults, other_site):
    channel = automation_channel
    home, elsewhere = web_service.url("download_home"), other_site.url("elsewhere")
    page = web_service.pages["/download_home"]
    web_service.pages["/download_home"] = Reply(302, b"", headers={"Location": elsewhere})
    program = start_ready(started, run_folder, program_env, channel, web_service)
    channel.wait("ready", url=elsewhere, timeout=60)
    ask(channel, query_link("download", "new.bin", "3000", faults.url("file/3000"), ""))
    assert shown("btn_download")
    wine.Window(DOWNLOAD_DIALOGS).click("btn_download")
    added = lambda: [t for t, s in stored_statuses(run_folder / "down_list.dat").items() if s == 3 and t != "t2"]
    assert wine.wait_until(lambda: len(added()) == 1, timeout=60)
    new_id = added()[0]
    assert page_calls_elsewhere(channel, home) == []

    # The first showing lists the stored tasks and the new one, each once: deleted, it stays gone.
    web_service.pages["/download_home"] = page
    back = len(channel.messages)
    channel.inject({"type": "follow_link", "url": home}, EWE)
    channel.wait("ready", url=home, timeout=60)
    assert wine.wait_until(lambda: set(rows_since(channel, back) or {}) == {"t1", "t2", "t3", new_id}, timeout=30)
    native(channel, "file_menu", "delete", new_id, "")
    assert wine.wait_until(lambda: not (run_folder / "down" / "new.bin").exists(), timeout=30)
    back = len(channel.messages)
    channel.inject({"type": "follow_link", "url": home}, EWE)
    channel.wait("ready", url=home, timeout=60)
    assert wine.wait_until(lambda: set(rows_since(channel, back) or {}) == {"t1", "t2", "t3"}, timeout=30), \
        rows_since(channel, back)
    assert end_session(program) == 0


def shown_with_rows(channel, count):
    """The download window, shown by its button once the view lists `count` rows."""
    assert wine.wait_until(lambda: len(last_rows(channel)) == count, timeout=30)
    wine.drive("click", CAPTION, "btn_show_download")
    window = wine.Window(DOWNLOAD_WINDOW)
    assert window.wait()
    return window


@pytest.fixture
def completed_task(run_folder, faults):
    """A completed download whose file is in the download folder, listed before the start."""
    save = (wine.windows_path(run_folder / "down") + "\\").encode("gbk")
    (run_folder / "down").mkdir(exist_ok=True)
    done = run_folder / "down" / "完成.bin"
    done.write_bytes(b"the user's download")
    (run_folder / "down_list.dat").write_bytes(list_file([
        (b"c1", save, "完成.bin".encode("gbk"), 19, faults.url("file/19").encode(), b"", 3, 100),
        (b"c2", save, b"paused.bin", 100000, faults.url("stall/100002").encode(), b"", 2, 40),
    ]))
    return done


def test_a_completed_row_reads_clearly_offers_no_pause_and_asks_before_its_file_goes(completed_task, program,
                                                                                     run_folder, automation_channel):
    channel = automation_channel
    window = shown_with_rows(channel, 2)
    assert wine.wait_until(lambda: "row_2_facts" in window.controls())
    controls = window.controls()
    assert (controls["row_1"]["text"], controls["row_1_facts"]["text"]) == ("完成.bin", "19B · 已完成 · 100%")
    assert (controls["row_2"]["text"], controls["row_2_facts"]["text"]) == ("paused.bin", "97.7KB · 暂停中 · 40%")
    commands = lambda row: sorted(name[len(row) + 1:] for name in controls if name.startswith(row + "_") and
                                  controls[name]["class"] == "Button")
    assert commands("row_1") == ["del_list", "delete", "open_dir", "open_file"]
    assert commands("row_2") == ["del_list", "delete", "force_finish", "open_dir", "start"]
    assert controls["row_1_open_file"]["text"] == "打开文件位置" and controls["row_2_start"]["text"] == "开始"

    # Cancel keeps the file and the row.
    window.click("row_1_delete")
    question = wine.Window("删除下载任务")
    assert question.wait()
    question.click("#2")
    assert question.gone()
    assert not channel.received("native", name="file_menu")
    assert completed_task.read_bytes() == b"the user's download"
    assert "c1" in stored_statuses(run_folder / "down_list.dat")
    # OK deletes both.
    window.click("row_1_delete")
    assert question.wait()
    question.click("#1")
    assert wine.wait_until(lambda: not completed_task.exists(), timeout=30)
    assert wine.wait_until(lambda: [r["id"] for r in last_rows(channel)] == ["c2"], timeout=30)
    assert end_session(program) == 0


def reached(window, name):
    """Whether a press on the control reaches it: it shows in the window, in view."""
    return window.hit(name) == name


def list_paused_tasks(run_folder, faults, count):
    """Paused downloads m1, m2, ... (many1.bin, ...) of stalling addresses, listed before the start."""
    save = (wine.windows_path(run_folder / "down") + "\\").encode("gbk")
    (run_folder / "down_list.dat").write_bytes(list_file([
        (f"m{i}".encode(), save, f"many{i}.bin".encode(), 100000 + i, faults.url(f"stall/{110000 + i}").encode(),
         b"", 2, 0) for i in range(1, count + 1)]))


@pytest.fixture
def many_tasks(run_folder, faults):
    """Twelve paused downloads: more rows than the window shows at once."""
    list_paused_tasks(run_folder, faults, 12)


@pytest.fixture
def three_tasks(run_folder, faults):
    list_paused_tasks(run_folder, faults, 3)


def test_a_held_press_acts_on_its_rows_task_though_the_row_above_goes_meanwhile(three_tasks, program,
                                                                                 automation_channel):
    channel = automation_channel
    window = shown_with_rows(channel, 3)
    assert wine.wait_until(lambda: window.text("row_3") == "many3.bin")
    window.hold("row_2_start")
    try:
        assert wine.wait_until(lambda: window.state("row_2_start")["pushed"] == 1)
        # The first task leaves the list while the button is down: the rows move up under it.
        native(channel, "file_menu", "del_list", "m1", "")
        assert wine.wait_until(lambda: window.text("row_2") == "many3.bin")
        assert window.state("row_2_start")["pushed"] == 1
    finally:
        window.let_go("row_2_start")
    menu_calls = lambda: [c["args"][:2] for c in channel.received("native", name="file_menu")]
    assert wine.wait_until(lambda: len(menu_calls()) == 2)
    assert menu_calls() == [["del_list", "m1"], ["start", "m2"]]
    assert row_status(channel, "m2", "1") and row_of(channel, "m3")["status"] == "2"
    assert end_session(program) == 0


def test_every_row_scrolls_into_reach_and_a_new_task_is_shown_at_once(many_tasks, program, automation_channel,
                                                                      faults):
    channel = automation_channel
    window = shown_with_rows(channel, 12)
    assert wine.wait_until(lambda: "row_12_start" in window.controls())
    # Up the wheel goes to the first row; the last lies below the window's edge.
    window.wheel("rows", 30)
    assert wine.wait_until(lambda: reached(window, "row_1_start"))
    assert not reached(window, "row_12_start")
    # A press on the scroll bar below its thumb shows the next page: the first row out of
    # reach comes into it.
    first_hidden = next(i for i in range(2, 13) if not reached(window, f"row_{i}_start"))
    _, _, width, height, _ = window.rect("rows")
    window.click("rows", width - 6, height - 24)
    assert wine.wait_until(lambda: reached(window, f"row_{first_hidden}_start"))
    assert not reached(window, "row_1_start")
    # Down the wheel goes to the twelfth row, whose commands work as a press gives them.
    window.wheel("rows", -30)
    assert wine.wait_until(lambda: reached(window, "row_12_start"))
    window.click("row_12_start")
    assert row_status(channel, "m12", "1")
    assert wine.wait_until(lambda: reached(window, "row_12_pause"))
    window.click("row_12_pause")
    assert row_status(channel, "m12", "2")
    assert [c["args"][:2] for c in channel.received("native", name="file_menu")] == [["start", "m12"],
                                                                                     ["pause", "m12"]]
    # Scrolled back to the top, a new download's row, added at the bottom, comes into view.
    window.wheel("rows", 30)
    assert wine.wait_until(lambda: reached(window, "row_1_start"))
    ask(channel, query_link("download", "newest.bin", "100000", faults.url("stall/120000"), ""))
    assert shown("btn_download")
    wine.Window(DOWNLOAD_DIALOGS).click("btn_download")
    assert wine.wait_until(lambda: "row_13_del_list" in window.controls(), timeout=30)
    assert window.text("row_13") == "newest.bin"
    assert wine.wait_until(lambda: reached(window, "row_13_del_list"))
    assert not reached(window, "row_1_start")
    assert end_session(program) == 0


def test_the_window_shows_its_own_title_and_chinese_buttons_and_no_debugging_text(
        stored_tasks, program, automation_channel, web_service):
    channel = automation_channel
    home = web_service.url("download_home")
    window = shown_with_rows(channel, 3)
    assert wine.wait_until(lambda: window.text("row_3") == "three.bin")
    # The window's own title and icon show; the page's two buttons read in Chinese.
    assert reached(window, "标签1") and reached(window, "图片框1")
    assert window.text("标签1") == "我的下载"
    assert (window.text("btn_hide"), window.text("btn_close")) == ("最小化", "关闭")
    assert reached(window, "btn_hide") and reached(window, "btn_close")
    # Neither the page's address nor the scripts the program ran show; the channel still
    # reports both.
    texts = window.visible_texts()
    assert not [t for _, t in texts if "http" in t or "download_home" in t or t in ("hide", "close")], texts
    assert not [k for k, _ in texts if k.lower() == "listbox"], texts
    assert channel.received("load", url=home, status=200)
    assert [s for s in channel.received("script") if s["code"].startswith('download_home.add_list("t3"')]
    # The two buttons still act: 最小化 minimises, 关闭 hides.
    window.click("btn_hide")
    assert wine.wait_until(lambda: window_state()["minimised"] == 1)
    wine.drive("click", CAPTION, "btn_show_download", 5, 5)
    assert wine.wait_until(lambda: window_state()["minimised"] == 0 and window.rect()[4] == 1)
    window.click("btn_close")
    assert wine.wait_until(lambda: window.rect()[4] == 0)
    assert end_session(program) == 0
