"""The download manager in the download host: real xldl.dll, nginx and the fault server
on 127.0.0.1, the task list file and the failure log in the run folder."""
import hashlib
import os
import re
import struct
import subprocess
import zlib
from pathlib import Path

import pytest

import download_host
import engine
import servers
import wine

KIB = 1024
MIB = 1 << 20


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    root = tmp_path_factory.mktemp("files")
    for name, size in [("small.bin", 300 * KIB), ("one.bin", MIB), ("four.bin", 4 * MIB), ("run.bat", 0)]:
        (root / name).write_bytes(os.urandom(size))
    (root / "run.bat").write_bytes(b"echo ran > ran.txt\r\n")
    return root


@pytest.fixture(scope="module")
def nginx(files, tmp_path_factory):
    server = servers.Nginx(tmp_path_factory.mktemp("nginx"), files, rate="400k")
    yield server
    server.stop()


@pytest.fixture
def hosts(tmp_path):
    """Starts hosts in one run folder; none outlives the test."""
    started = []

    def start(**kwargs):
        host = download_host.DownloadHost(tmp_path / "run", **kwargs)
        started.append(host)
        return host

    yield start
    for host in started:
        host.kill()


def digest(path) -> str:
    return hashlib.sha256(Path(path).read_bytes()).hexdigest()


def test_a_new_task_gets_its_row_starts_on_its_own_and_completes(hosts, nginx, files):
    host = hosts()
    task = host.add("one.bin", nginx.url("slow/one.bin"), size=MIB)
    assert host.calls(task_id=task)[0][1:] == ("add_list", [task, "one.bin", "1.0MB"])
    started = host.wait_call("set_status", task, "1", "下载中", timeout=30)
    # Nothing told the page about the waiting task before the poll saw it download.
    assert [c for c in host.calls("set_status", task) if c[0] < started[0]] == []
    done = host.wait_call("set_status", task, "3", "已完成", timeout=60)
    host.wait_call("set_progress", task, "100")
    assert digest(host.save / "one.bin") == digest(files / "one.bin")
    speeds = [c[2][1] for c in host.calls("set_speed", task)]
    assert speeds and all(re.fullmatch(r"\d+K/S|\d+\.\dM/S", s) for s in speeds), speeds
    progress = [int(c[2][1]) for c in host.calls("set_progress", task)]
    assert progress == sorted(progress) and progress[-1] == 100
    floats = host.messages("float_speed")
    assert floats and all(re.fullmatch(r"[\d.]+[KMG]?B/S", m["text"]) for m in floats), floats
    assert host.messages("float_progress")
    # Once nothing runs, the ball hears nothing more.
    host.wait_ticks(2)
    ticks_after = len(host.messages("float_progress")), len(host.messages("float_speed"))
    host.wait_ticks(2)
    assert (len(host.messages("float_progress")), len(host.messages("float_speed"))) == ticks_after
    # Commands on a completed task leave it completed and its file whole.
    for command in ("start", "pause", "force_finish", "open_dir"):
        host.menu(command, task)
    tasks, listing = host.tasks()
    assert tasks[task]["status"] == 3 and not tasks[task]["started"] and listing["running_count"] == 0
    assert digest(host.save / "one.bin") == digest(files / "one.bin")
    assert done


def ticks_within(host, limit):
    return all(t["running_count"] <= limit and t["started"] <= limit for t in host.messages("tick"))


@pytest.mark.parametrize("limit", [1, 2])
def test_the_limit_is_never_exceeded(hosts, nginx, files, limit):
    host = hosts()
    host.command("limit", value=limit)
    ids = [host.add(f"l{i}.bin", nginx.url("slow/one.bin"), size=MIB) for i in range(limit + 1)]
    for task in ids:
        host.wait_call("set_status", task, "3", "已完成", timeout=60)
        assert digest(host.save / f"l{ids.index(task)}.bin") == digest(files / "one.bin")
    assert ticks_within(host, limit), host.messages("tick")
    assert any(t["running_count"] == limit for t in host.messages("tick"))
    # The last one waited, at -1, until another had finished.
    first_done = min(host.wait_call("set_status", t, "3")[0] for t in ids[:-1])
    assert host.wait_call("set_status", ids[-1], "1")[0] > first_done


def test_a_waiting_task_stays_waiting_at_the_limit(hosts, faults):
    host = hosts()
    host.command("limit", value=0)
    task = host.add("wait.bin", faults.url("file/1000"), size=1000)
    host.wait_ticks(3)
    tasks, listing = host.tasks()
    assert tasks[task]["status"] == -1 and not tasks[task]["started"] and listing["running_count"] == 0
    assert host.calls("set_status", task) == []
    host.command("limit", value=1)
    host.wait_call("set_status", task, "3", "已完成", timeout=30)


def test_retries_then_failure_with_toasts_and_a_log_block_each(hosts, faults):
    host = hosts()
    host.command("retries", value=2)
    name = "失败的文件名称很长.bin"  # 12 bytes of GBK are its first six characters
    task = host.add(name, faults.url("status/500"), size=5000)
    host.wait(lambda: len(host.messages("toast")) >= 3, 60, "three toasts")
    toasts = [(m["text"], m["error"]) for m in host.messages("toast")]
    assert toasts == [("失败的文件名…下载出错，正在重试", True)] * 2 + [("失败的文件名…下载失败", True)]
    host.wait_ticks(2)
    assert len(host.messages("toast")) == 3
    tasks, listing = host.tasks()
    assert tasks[task]["status"] == 2 and not tasks[task]["started"] and tasks[task]["retry_count"] == 2
    assert listing["running_count"] == 0
    assert len([c for c in host.calls("set_status", task) if c[2][1:] == ["2", "下载失败"]]) == 3
    log = (host.folder / "down_err.dat").read_bytes().decode("gbk")
    blocks = re.findall(r"下载失败：(.*?)\r\n时间：(\d+年\d+月\d+日[^,]*),文件名：(.*?),文件大小：(.*?),下载进度：(\d+)\r\n", log)
    assert len(blocks) == 3 and "".join("下载失败：%s\r\n时间：%s,文件名：%s,文件大小：%s,下载进度：%s\r\n" % b
                                         for b in blocks) == log
    assert all(b[2] == name and b[3] == "4.9KB" and b[4] == "0" for b in blocks), blocks


# (where, what the request for the rest names the kept file by: its ETag, or, from a server
# that sends no validator, nothing but the kept bytes it brings again)
@pytest.mark.parametrize("where,named_by", [("slow", "etag"), ("novalidators", "nothing")])
def test_a_failed_resume_after_a_restart_keeps_the_partial_file_and_a_later_start_continues_it(hosts, files,
                                                                                                 tmp_path, where,
                                                                                                 named_by):
    server = servers.Nginx(tmp_path / "own-nginx", files, rate="1m")
    try:
        host = hosts()
        task = host.add("r.bin", server.url(f"{where}/four.bin"), size=4 * MIB)
        partial, record = host.save / "r.bin.td", host.save / "r.bin.td.cfg"
        host.wait(lambda: partial.exists() and partial.stat().st_size >= MIB, 30, "a mebibyte on disk")
        host.kill()
        kept = partial.read_bytes(), record.read_bytes()
        assert MIB <= len(kept[0]) < 4 * MIB
        server.stop()
        host = hosts()
        host.command("retries", value=1)
        host.command("restore")
        host.menu("start", task)
        # The failure, the automatic restart and its failure: the task is paused again.
        host.wait(lambda: len(host.messages("toast")) >= 2, 90, "two failure toasts")
        assert [m["text"] for m in host.messages("toast")] == ["r.bin下载出错，正在重试", "r.bin下载失败"]
        tasks, _ = host.tasks()
        assert tasks[task]["status"] == 2 and not tasks[task]["started"]
        assert len([c for c in host.calls("set_status", task) if c[2][1:] == ["2", "下载失败"]]) == 2
        assert (partial.read_bytes(), record.read_bytes()) == kept
        # The page shows how far the kept bytes go.
        assert abs(int(host.calls("set_progress", task)[-1][2][1]) - len(kept[0]) * 100 / (4 * MIB)) < 1
        server.start()
        before = len(server.requests())
        host.menu("start", task)
        host.wait_call("set_status", task, "3", "已完成", timeout=60)
        assert digest(host.save / "r.bin") == digest(files / "four.bin")
        [(status, asked, if_range)] = [r[1:] for r in server.requests()[before:]]
        start = engine.overlap_start(len(kept[0])) if named_by == "nothing" else len(kept[0])
        assert (status, asked) == (206, f"bytes={start}-")
        assert if_range.startswith("\\x22") if named_by == "etag" else if_range == "-"
        assert not list(host.save.glob("*.td*"))
    finally:
        server.stop()


@pytest.fixture
def small_disk(tmp_path):
    """A file system of 2 MiB of the test's own, which `grow` gives more space: a disk that fills up."""
    place = tmp_path / "disk"
    place.mkdir()
    made = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m", "tmpfs", str(place)], capture_output=True)
    if made.returncode != 0:
        pytest.skip("the tests may mount no file system here: " + made.stderr.decode(errors="replace").strip())

    def grow():
        subprocess.run(["mount", "-o", "remount,size=16m", str(place)], check=True)

    yield place, grow
    subprocess.run(["umount", "-l", str(place)], check=True)


def test_a_download_stopped_by_a_full_disk_continues_where_it_stopped_once_there_is_space(small_disk, hosts, files,
                                                                                          tmp_path):
    disk, grow = small_disk
    save = disk / "down"
    # A server that sends no validator: the kept bytes are named by the length and their last bytes.
    server = servers.Nginx(tmp_path / "own-nginx", files, rate="4m")
    try:
        host = hosts()
        host.command("retries", value=0)
        task = host.add("full.bin", server.url("novalidators/four.bin"), size=4 * MIB,
                        save_path=wine.windows_path(save))
        host.wait(lambda: host.messages("toast"), 60, "the failure toast")
        assert [m["text"] for m in host.messages("toast")] == ["full.bin下载失败"]
        assert (host.folder / "down_err.dat").read_bytes().decode("gbk").startswith("下载失败：写文件失败\r\n")
        kept = (save / "full.bin.td").read_bytes()
        assert MIB <= len(kept) < 2 * MIB and (files / "four.bin").read_bytes().startswith(kept)
        grow()
        before = len(server.requests())
        host.menu("start", task)
        host.wait_call("set_status", task, "3", "已完成", timeout=60)
        assert digest(save / "full.bin") == digest(files / "four.bin")
        assert [r[1:] for r in server.requests()[before:]] == [(206, f"bytes={engine.overlap_start(len(kept))}-", "-")]
        assert not list(save.glob("*.td*"))
    finally:
        server.stop()


def test_a_name_with_quotes_and_breaks_reaches_the_page_whole_and_the_log_grows_at_its_end(hosts, tmp_path):
    log = tmp_path / "run" / "down_err.dat"
    host = hosts()
    # A log past 2 GiB (sparse) gets the next block at its very end.
    start = (1 << 31) + 4096
    with open(log, "wb") as f:
        f.truncate(start)
    name = 'q"uo\'te\\back\nline.bin'
    task = host.add(name, "ftp://127.0.0.1/none.bin", size=10)
    row = host.calls("add_list", task)[0][0]
    code = host.channel.messages[row]["code"]
    script = "const download_home = {add_list: (...a) => console.log(JSON.stringify(a))};\n" + code
    read = subprocess.run(["node", "-e", script], capture_output=True, text=True, timeout=60, check=True)
    assert eval(read.stdout) == [task, name, "10B"]
    host.wait(lambda: host.messages("toast"), 30, "the failure toast")
    assert host.messages("toast")[0]["text"] == name.encode("gbk")[:12].decode("gbk") + "…下载失败"
    with open(log, "rb") as f:
        f.seek(start)
        block = f.read().decode("gbk")
    assert block.startswith("下载失败：无效的下载地址\r\n时间：") and block.endswith(
        ",文件名：%s,文件大小：10B,下载进度：0\r\n" % name), block
    with open(log, "rb") as f:
        assert f.read(4096) == b"\0" * 4096


@pytest.mark.parametrize("name, shown", [
    ("a失败的文件名.bin", "a失败的文件…"),  # the sixth character would end at byte 13
    ("失败的文件名.bin", "失败的文件名…"),
    ("十二字节名称", "十二字节名称"),  # 12 bytes: whole, unmarked
    ("ab.bin", "ab.bin"),
])
def test_a_failure_toast_cuts_the_name_between_characters_and_marks_the_cut(hosts, name, shown):
    host = hosts()
    host.add(name, "ftp://127.0.0.1/none.bin", size=10)
    host.wait(lambda: host.messages("toast"), 30, "the failure toast")
    assert host.messages("toast")[0]["text"] == shown + "下载失败"


def test_delete_and_del_list_remove_only_what_the_task_made(hosts, nginx, faults, files):
    host = hosts()
    own = host.save / "same.bin"
    own.write_bytes(b"the user's own older file")
    # Completed under the name the engine chose, since the user's file holds the name.
    done = host.add("same.bin", nginx.url("small.bin"), size=300 * KIB)
    host.wait_call("set_status", done, "3", "已完成", timeout=60)
    tasks, _ = host.tasks()
    assert tasks[done]["file_name"] == "same(1).bin"
    assert digest(host.save / "same(1).bin") == digest(files / "small.bin")
    host.menu("delete", done)
    assert host.calls("remove_item", done)
    assert not (host.save / "same(1).bin").exists() and own.read_bytes() == b"the user's own older file"
    # A started task is stopped first and removed when the engine reports it stopped.
    running = host.add("same.bin", faults.url("stall/100000"), size=100000)
    host.wait_call("set_status", running, "1", timeout=30)
    host.menu("delete", running)
    tasks, _ = host.tasks()
    assert running not in tasks or tasks[running]["status"] == 6
    host.wait_call("remove_item", running, timeout=30)
    tasks, listing = host.tasks()
    assert running not in tasks and listing["running_count"] == 0
    assert own.read_bytes() == b"the user's own older file"
    assert sorted(p.name for p in host.save.iterdir()) == ["same.bin"]
    # A waiting one goes at once; the count of running tasks stays.
    host.command("limit", value=0)
    waiting = host.add("wait.bin", faults.url("file/100"), size=100)
    host.menu("delete", waiting)
    tasks, listing = host.tasks()
    assert waiting not in tasks and listing["running_count"] == 0 and host.calls("remove_item", waiting)
    # "del_list" of a started task stops it in the engine: nothing downloads on unseen.
    host.command("limit", value=1)
    listed = host.add("listed.bin", faults.url("stall/100000"), size=100000)
    host.wait_call("set_status", listed, "1", timeout=30)
    host.menu("del_list", listed)
    tasks, listing = host.tasks()
    assert listed not in tasks and listing["running_count"] == 0
    host.wait_ticks(2)
    assert host.messages("tick")[-1]["started"] == 0
    assert own.read_bytes() == b"the user's own older file"


def test_restore_statuses_long_texts_and_the_sealed_cookie(hosts, faults):
    host = hosts()
    host.command("limit", value=0)
    url = "http://127.0.0.1:1/long?" + "u" * 3000
    cookie = "sid=" + "c" * 1496
    for status in (-1, 1, 2, 3, 5):
        host.command("record", task_id=f"r{status}", save_path=str(host.save), file_name=f"r{status}.bin",
                     size=2048, url=url, cookie=cookie, status=status, progress=40)
    sent = host.add("cookie.bin", faults.url("cookie"), size=3, cookie=cookie)
    host.kill()
    stored = (host.folder / "down_list.dat").read_bytes()
    assert url.encode() in stored and cookie.encode() not in stored and b"c" * 100 not in stored

    host = hosts()
    host.command("limit", value=0)
    host.command("restore")
    tasks, listing = host.tasks()
    assert [(t, tasks[t]["status"]) for t in tasks] == [
        ("r-1", -1), ("r1", 2), ("r2", 2), ("r3", 3), ("r5", -1), (sent, -1)]
    assert all(tasks[t]["url"] == url and tasks[t]["cookie"] == cookie and tasks[t]["progress"] == 40
               for t in tasks if t != sent)
    assert [c[2] for c in host.calls("set_status")] == [["r1", "2", "暂停中"], ["r2", "2", "暂停中"],
                                                        ["r3", "3", "已完成"]]
    assert [c[2][0] for c in host.calls("set_progress")][:5] == ["r-1", "r1", "r2", "r3", "r5"]
    # Again: the rows go to the page once more, the list stays.
    before = len(host.calls("add_list"))
    host.command("restore")
    assert len(host.calls("add_list")) == before + 6 and host.tasks()[1]["task_count"] == 6
    # The cookie that was stored reaches the server.
    host.menu("start", sent)
    host.wait_call("set_status", sent, "3", "已完成", timeout=30)
    cookies = [h.get("Cookie") for path, h in faults.seen if path == "/cookie"]
    assert cookies[-1] == cookie


def test_damaged_or_held_list_files(hosts, tmp_path):
    run = tmp_path / "run"
    host = hosts()
    host.command("limit", value=0)
    first = host.add("first.bin", "http://127.0.0.1:1/a", size=1)
    host.add("second.bin", "http://127.0.0.1:1/b", size=1)
    host.kill()
    path = run / "down_list.dat"
    whole = path.read_bytes()
    path.write_bytes(whole[:-10])
    host = hosts()
    host.command("limit", value=0)
    host.command("restore")
    assert list(host.tasks()[0]) == [first]
    host.kill()

    garbage = b"no task list here\n" * 20
    path.write_bytes(garbage)
    host = hosts()
    host.command("limit", value=0)
    host.command("restore")
    assert host.tasks()[0] == {}
    assert (run / "down_list.dat.unreadable").read_bytes() == garbage

    # Held by another handle without sharing: the add returns, the file stays as it was.
    assert host.command("hold_list_file")["held"]
    kept = path.read_bytes()
    host.add("held.bin", "http://127.0.0.1:1/c", size=1)
    assert path.read_bytes() == kept
    host.command("release_list_file")
    after = host.add("after.bin", "http://127.0.0.1:1/d", size=1)
    host.kill()
    host = hosts()
    host.command("limit", value=0)
    host.command("restore")
    assert list(host.tasks()[0]) == [after]


def test_open_file_and_open_dir_never_run_the_download(hosts, nginx):
    host = hosts()
    task = host.add("run.bat", nginx.url("run.bat"), size=20)
    host.wait_call("set_status", task, "3", "已完成", timeout=30)
    host.menu("open_file", task)
    host.menu("open_dir", task)
    host.wait_ticks(2)
    assert not list(host.folder.rglob("ran.txt"))
    assert (host.save / "run.bat").exists()


def test_the_destroy_sequence_stops_everything_and_starts_nothing(hosts, faults):
    host = hosts()
    host.command("limit", value=2)
    ids = [host.add(f"d{i}.bin", faults.url(f"stall/{100000 + i}"), size=100000) for i in range(3)]
    for task in ids[:2]:
        host.wait_call("set_status", task, "1", timeout=30)
    host.command("destroy", timeout=30)
    assert host.program.wait(timeout=30) == 0
    assert host.calls("set_status", ids[2]) == []
    host = hosts()
    host.command("limit", value=0)
    host.command("restore")
    tasks, _ = host.tasks()
    assert [tasks[t]["status"] for t in ids] == [2, 2, -1]


def test_force_finish_takes_the_temporary_file_unless_the_name_is_taken(hosts, faults):
    host = hosts()
    host.command("limit", value=2)
    free = host.add("free.bin", faults.url("stall/50000"), size=50000)
    blocked = host.add("taken.bin", faults.url("stall/50001"), size=50001)
    for task in (free, blocked):
        host.wait_call("set_status", task, "1", timeout=30)
    # The user's file takes the name once the task has it.
    taken = host.save / "taken.bin"
    taken.write_bytes(b"the user's")
    host.menu("force_finish", free)
    host.menu("force_finish", blocked)
    tasks, listing = host.tasks()
    assert tasks[free]["status"] == 3 and tasks[free]["progress"] == 100 and not tasks[free]["has_engine_task"]
    assert host.calls("set_status", free)[-1][2] == [free, "3", "已完成"]
    assert host.calls("set_progress", free)[-1][2] == [free, "100"]
    assert servers.body(50000).startswith((host.save / "free.bin").read_bytes())
    assert not list(host.save.glob("free.bin.td*"))
    # The copy found the name taken: the task keeps its status and goes on downloading in a
    # new engine task from its kept temporary file, and the user hears of the failure.
    assert tasks[blocked]["status"] == 1 and tasks[blocked]["started"] and tasks[blocked]["has_engine_task"]
    assert listing["running_count"] == 1
    assert [(m["text"], m["error"]) for m in host.messages("toast")] == [("taken.bin下载失败", True)]
    assert taken.read_bytes() == b"the user's" and (host.save / "taken.bin.td").exists()
    host.kill()
    host = hosts()
    host.command("limit", value=0)
    host.command("restore")
    assert host.tasks()[0][free]["status"] == 3


@pytest.mark.parametrize("state", ["downloading", "paused"])
def test_force_finish_with_the_name_taken_then_start_completes_the_download(hosts, nginx, files, state):
    host = hosts()
    task = host.add("ff.bin", nginx.url("slow/four.bin"), size=4 * MIB)
    host.wait_call("set_status", task, "1", timeout=30)
    partial = host.save / "ff.bin.td"
    host.wait(lambda: partial.exists() and partial.stat().st_size > 0, 30, "the first bytes")
    if state == "paused":
        host.menu("pause", task)
        host.wait_call("set_status", task, "2", timeout=30)
    # Taken after the task was created with the name.
    mine = host.save / "ff.bin"
    mine.write_bytes(b"the user's")
    host.menu("force_finish", task)
    tasks, _ = host.tasks()
    assert tasks[task]["status"] == (1 if state == "downloading" else 2) and tasks[task]["has_engine_task"]
    assert host.messages("toast")[-1]["text"] == "ff.bin下载失败"
    host.menu("start", task)
    host.wait_call("set_status", task, "3", "已完成", timeout=90)
    tasks, listing = host.tasks()
    # The engine gave the finished file the next free name; the task follows it.
    assert tasks[task]["file_name"] == "ff(1).bin" and listing["running_count"] == 0
    assert digest(host.save / "ff(1).bin") == digest(files / "four.bin")
    assert mine.read_bytes() == b"the user's"
    assert not list(host.save.glob("*.td*"))


def test_a_new_download_takes_the_next_free_name_as_it_is_created(hosts, nginx, files):
    host = hosts()
    host.command("limit", value=0)
    host.save.mkdir(exist_ok=True)
    (host.save / "示例说明.txt").write_bytes(b"the user's")
    (host.save / "y.bin.td").write_bytes(b"another download's part")
    # (name asked, name given, why)
    cases = [("示例说明.txt", "示例说明(1).txt", "a file of the name"),
             ("示例说明.txt", "示例说明(2).txt", "another task of the name, not begun"),
             ("y.bin", "y(1).bin", "another download's temporary file"),
             ("z.bin", "z.bin", "nothing")]
    ids = [host.add(asked, nginx.url("small.bin"), size=300 * KIB) for asked, _, _ in cases]
    for task, (_, given, why) in zip(ids, cases):
        assert host.calls("add_list", task)[0][2] == [task, given, "300.0KB"], why
    host.command("limit", value=4)
    for task in ids:
        host.wait_call("set_status", task, "3", "已完成", timeout=60)
    tasks, _ = host.tasks()
    for task, (_, given, why) in zip(ids, cases):
        assert tasks[task]["file_name"] == given, why
        assert digest(host.save / given) == digest(files / "small.bin"), why
    assert (host.save / "示例说明.txt").read_bytes() == b"the user's"
    assert (host.save / "y.bin.td").read_bytes() == b"another download's part"
    host.kill()
    # The list file holds the same names.
    host = hosts()
    host.command("limit", value=0)
    host.command("restore")
    assert [t["file_name"] for t in host.tasks()[0].values()] == [given for _, given, _ in cases]


def test_one_folder_written_two_ways_gives_two_new_downloads_of_one_name_two_names(hosts, nginx, files):
    host = hosts()
    host.command("limit", value=0)
    back = wine.windows_path(host.save) + "\\"
    forward = back.replace("\\", "/")
    ids = [host.add("x.bin", nginx.url(f"slow/{source}"), size=MIB if source == "one.bin" else 300 * KIB,
                    save_path=place) for source, place in (("one.bin", back), ("small.bin", forward))]
    assert [host.calls("add_list", task)[0][2][1] for task in ids] == ["x.bin", "x(1).bin"]
    host.command("limit", value=2)
    for task in ids:
        host.wait_call("set_status", task, "3", "已完成", timeout=60)
    tasks, _ = host.tasks()
    assert [tasks[task]["file_name"] for task in ids] == ["x.bin", "x(1).bin"]
    assert digest(host.save / "x.bin") == digest(files / "one.bin")
    assert digest(host.save / "x(1).bin") == digest(files / "small.bin")
    assert not list(host.save.glob("*.td*"))


def test_a_task_the_list_file_cannot_keep_is_not_added_and_the_user_hears_of_it(hosts, tmp_path):
    host = hosts()
    host.command("limit", value=0)
    kept = host.add("kept.bin", "http://127.0.0.1:1/k", size=1)
    before = (tmp_path / "run" / "down_list.dat").read_bytes()
    # A cookie of 64 MiB and a byte, as a page may send: over what a record can hold.
    refused = host.command("add", file_name="huge.bin", url="http://127.0.0.1:1/h", size=1,
                           cookie_length=64 * MIB + 1, timeout=120)["task_id"]
    assert refused == ""
    assert [(m["text"], m["error"]) for m in host.messages("toast")] == [("huge.bin下载失败", True)]
    assert [c[2][1] for c in host.calls("add_list")] == ["kept.bin"]
    tasks, listing = host.tasks()
    assert list(tasks) == [kept] and listing["task_count"] == 1
    assert (tmp_path / "run" / "down_list.dat").read_bytes() == before
    later = host.add("later.bin", "http://127.0.0.1:1/l", size=1)
    host.kill()
    host = hosts()
    host.command("limit", value=0)
    host.command("restore")
    assert list(host.tasks()[0]) == [kept, later]


def test_no_path_is_built_from_a_name_that_leaves_the_save_folder(hosts, tmp_path):
    run = tmp_path / "run"
    host = hosts()  # makes the run folder
    host.kill()
    victim = run / "victim.bin"
    victim.write_bytes(b"outside the save folder")
    (run / "copied.bin.td").write_bytes(b"would be copied out")
    save = wine.windows_path(run / "down").encode()
    # 0xFF leads no GBK character: the backslashes and ".." parts after it are real ones.
    (run / "down_list.dat").write_bytes(list_file([
        (b"done", save, b"\xff\\..\\..\\victim.bin", 5, b"http://127.0.0.1:1/a", b"", 3, 100),
        (b"paused", save, b"\xff\\..\\..\\copied.bin", 5, b"http://127.0.0.1:1/b", b"", 2, 30),
    ]))
    host = hosts()
    host.command("limit", value=0)
    host.command("restore")
    for command, task in [("force_finish", "paused"), ("open_file", "done"), ("delete", "done")]:
        host.menu(command, task)
    assert victim.read_bytes() == b"outside the save folder"
    assert not (run / "copied.bin").exists()
    tasks, _ = host.tasks()
    assert "done" not in tasks and tasks["paused"]["status"] == 2


def test_a_missing_list_file_is_made_at_the_first_operation(hosts, tmp_path):
    host = hosts()
    host.command("restore")
    assert host.tasks()[0] == {} and (tmp_path / "run" / "down_list.dat").exists()


def test_a_failure_is_logged_with_the_progress_last_polled(hosts, faults):
    host = hosts()
    # Half the announced body, then the connection closes: the engine fails at 50 %.
    task = host.add("half.bin", faults.url("short/400000"), size=400000)
    host.wait(lambda: host.messages("toast"), 30, "the failure toast")
    log = (host.folder / "down_err.dat").read_bytes().decode("gbk")
    assert log.endswith(",文件名：half.bin,文件大小：390.6KB,下载进度：50\r\n"), log
    assert host.tasks()[0][task]["status"] == 2


def list_file(records):
    """A task list file as the program writes it: head, then per record its block and
    two state slots (the first in use)."""
    head = b"VELMTASK" + struct.pack("<I", 1)
    out = head + struct.pack("<I", zlib.crc32(head))
    for task_id, save_path, name, size, url, cookie, status, progress in records:
        body = b"".join(struct.pack("<I", len(t)) + t for t in (task_id, save_path, name))
        body += struct.pack("<q", size)
        body += b"".join(struct.pack("<I", len(t)) + t for t in (url, cookie))
        block = struct.pack("<III", 0x52544C56, len(body), zlib.crc32(body))
        block += struct.pack("<I", zlib.crc32(block)) + body
        slot = struct.pack("<IIii", 1, 0, status, progress)
        block += slot + struct.pack("<I", zlib.crc32(slot + struct.pack("<I", zlib.crc32(body)))) + b"\0" * 20
        out += block
    return out


def test_a_cookie_that_cannot_be_opened_comes_back_empty_and_the_task_stays(hosts, tmp_path):
    run = tmp_path / "run"
    host = hosts()  # makes the run folder
    host.kill()
    save = str(run / "down").encode()
    (run / "down_list.dat").write_bytes(list_file([
        (b"t1", save, b"a.bin", 5, b"http://127.0.0.1:1/a", b"not a sealed cookie", 2, 30),
        (b"t2", save, b"b.bin", 6, b"http://127.0.0.1:1/b", b"", 3, 100),
    ]))
    host = hosts()
    host.command("limit", value=0)
    host.command("restore")
    tasks, _ = host.tasks()
    assert [(t, v["cookie"], v["status"], v["progress"]) for t, v in tasks.items()] == [
        ("t1", "", 2, 30), ("t2", "", 3, 100)]
