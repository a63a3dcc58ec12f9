"""The download engine xldl.dll under Wine, driven through the program's own binding and
records, against nginx and a fault server on 127.0.0.1."""
import os
import subprocess
import time
from pathlib import Path

import pytest

import engine
import servers
import wine

MIB = 1 << 20


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    root = tmp_path_factory.mktemp("files")
    for name, size in [("empty.bin", 0), ("one.bin", 1), ("four.bin", 4 * MIB), ("two.bin", 2 * MIB)]:
        (root / name).write_bytes(servers.body(size) if size != 2 * MIB else os.urandom(size))
    for i in range(10):
        (root / f"part{i}.bin").write_bytes(os.urandom(2 * MIB))
    (root / "big.bin").write_bytes(os.urandom(24 * MIB))
    return root


@pytest.fixture(scope="module")
def nginx(files, tmp_path_factory):
    server = servers.Nginx(tmp_path_factory.mktemp("nginx"), files, rate="512k")
    yield server
    server.stop()


@pytest.fixture(scope="module")
def fast_nginx(files, tmp_path_factory):
    """Fast enough that blocks are still on their way to the file when a stop comes, slow
    enough that the stop comes before the end."""
    server = servers.Nginx(tmp_path_factory.mktemp("fast-nginx"), files, rate="8m")
    yield server
    server.stop()


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    return engine.make_engine_folder(tmp_path_factory.mktemp("engine") / "run")


@pytest.fixture
def save(tmp_path):
    return tmp_path / "save"


def last(reports, task_id):
    found = engine.task_reports(reports, task_id)
    assert found, reports
    return found[-1]


def download(folder, url, save, name, *extra, seconds=60):
    """Creates, starts and waits for one task; the last report."""
    reports = engine.run(folder, [["init"], ["create", "t", url, engine.windows_path(save), name, *extra],
                                  ["start", "t"], ["wait", "t", "14", seconds], ["uninit"]])
    return last(reports, "t")


def leftovers(save):
    return sorted(p.name for p in Path(save).glob("*.td*")) if Path(save).exists() else []


def kill_at(folder, url, save, name, partial_bytes):
    """A download killed once its temporary file holds at least that many bytes."""
    partial = save / f"{name}.td"
    program = engine.start(folder, [["init"], ["create", "t", url, engine.windows_path(save), name],
                                    ["start", "t"], ["wait", "t", "14", 60]])
    try:
        end = time.monotonic() + 30
        while not (partial.exists() and partial.stat().st_size >= partial_bytes) and time.monotonic() < end:
            time.sleep(0.02)  # waits for the file to grow
    finally:
        program.kill()


ENGINE_EXPORTS = {"XL_Init", "XL_UnInit", "XL_CreateTask", "XL_StartTask", "XL_QueryTaskInfoEx", "XL_ForceStopTask",
                  "XL_DeleteTask", "XL_DelTempFile"}
VIEW_EXPORTS = {
    "wkeCanGoBack", "wkeCanGoForward", "wkeCreateWindow", "wkeExecCommand", "wkeGetContentHeight",
    "wkeGetContentWidth", "wkeGetCookieW", "wkeGetFromWindow", "wkeGetHeight", "wkeGetHostWindow",
    "wkeGetLoadingStatus", "wkeGetMediaVolume", "wkeGetUserAgent", "wkeGetUserData", "wkeGetViewDC",
    "wkeGetWebView", "wkeGetWidth", "wkeGetZoomFactor", "wkeGlobalExec", "wkeGoBack", "wkeGoForward",
    "wkeIsCookieEnabled", "wkeJSFunction", "wkeJSParam", "wkeJSSetGlobal", "wkeJSToBool", "wkeJSToDouble",
    "wkeJSToFloat", "wkeJSToInt", "wkeJSToString", "wkeJSUndefined", "wkeKillFocus", "wkeLimitPlugins",
    "wkeLoadFile", "wkeLoadHTML", "wkeLoadURL", "wkeOnAlertBox", "wkeOnConfirmBox", "wkeOnConsoleMessage",
    "wkeOnDocumentReady", "wkeOnDownloadFile", "wkeOnJsCall", "wkeOnLoadingFinish", "wkeOnNavigation",
    "wkeOnPromptBox", "wkeOnResponseHttp401", "wkeOnTitleChanged", "wkeOnURLChanged", "wkePaint", "wkePostURL",
    "wkeReload", "wkeResize", "wkeRunJSW", "wkeSetCookieEnabled", "wkeSetFocus", "wkeSetMediaVolume",
    "wkeSetTransparent", "wkeSetUserAgent", "wkeSetUserData", "wkeSetUserPwdForUrl", "wkeSetWTFString",
    "wkeSetZoomFactor", "wkeStopLoading", "wkeTitleW", "wkeWindowMessageFilter", "wkeWindowOnPaint"}


@pytest.mark.parametrize("dll,names", [("xldl.dll", ENGINE_EXPORTS), ("ewe.dll", VIEW_EXPORTS)])
def test_exports_are_exactly_the_undecorated_functions_at_both_widths(dll, names):
    build = wine.BUILD.parent
    for triplet, path in [("x86_64-w64-mingw32", build / "win64/bin" / dll),
                          ("i686-w64-mingw32", build / "win32/bin" / dll)]:
        assert path.exists(), f"{path} was not built"
        table = subprocess.run([f"{triplet}-objdump", "-p", str(path)], capture_output=True, text=True,
                               check=True).stdout
        section = table.split("[Ordinal/Name Pointer] Table")[1].split("\n\n")[0]
        exported = {line.split("]")[1].strip() for line in section.strip().splitlines()}
        assert exported == names, triplet


@pytest.mark.parametrize("name", ["empty.bin", "one.bin", "four.bin"])
def test_files_of_every_size_arrive_whole(folder, nginx, files, save, name):
    report = download(folder, nginx.url(name), save, name)
    size = (files / name).stat().st_size
    assert (report["stat"], report["fail"], report["total"], report["done"]) == ("4", "0", str(size), str(size))
    assert float(report["percent"]) == 1.0
    assert servers.sha256(save / name) == servers.sha256(files / name)
    assert leftovers(save) == []


def test_redirects_are_followed(folder, faults, save):
    faults.seen.clear()
    report = download(folder, faults.url("redirect/redirect/file/1000"), save, "r.bin")
    assert report["stat"] == "4"
    assert (save / "r.bin").read_bytes() == servers.body(1000)
    assert [p for p, _ in faults.seen] == ["/redirect/redirect/file/1000", "/redirect/file/1000", "/file/1000"]


@pytest.mark.parametrize("path,code", [("status/404", "10"), ("status/500", "30"), ("status/403", "10"),
                                       ("status/503", "30")])
def test_error_statuses_fail_with_their_code(folder, faults, save, path, code):
    report = download(folder, faults.url(path), save, "e.bin")
    assert (report["stat"], report["fail"]) == ("1", code)
    assert not (save / "e.bin").exists() and leftovers(save) == []


def test_a_missing_file_on_nginx_is_an_invalid_address(folder, nginx, save):
    report = download(folder, nginx.url("no-such-file.bin"), save, "m.bin")
    assert (report["stat"], report["fail"]) == ("1", "10")


def test_a_refused_connection_has_no_source(folder, save):
    port = servers.free_port()
    report = download(folder, f"http://127.0.0.1:{port}/x", save, "x.bin")
    assert (report["stat"], report["fail"]) == ("1", "30")


def test_the_cookie_arrives_and_no_line_break_gets_through(folder, faults, save):
    faults.seen.clear()
    assert download(folder, faults.url("cookie"), save, "c.bin", "cookie=sid=abc; lang=zh")["stat"] == "4"
    assert download(folder, faults.url("cookie"), save, "d.bin", "cookie=a=1%0D%0AX-Injected: 1")["stat"] == "4"
    headers = [h for p, h in faults.seen]
    assert headers[0]["Cookie"] == "sid=abc; lang=zh"
    assert headers[1]["Cookie"] == "a=1"
    assert "X-Injected" not in headers[1]


def test_the_cookie_is_not_sent_on_to_another_host(folder, faults, save):
    faults.seen.clear()
    report = download(folder, faults.url("redirect-host/cookie"), save, "h.bin", "cookie=sid=secret")
    assert report["stat"] == "4"
    (first_path, first), (second_path, second) = faults.seen
    assert first["Cookie"] == "sid=secret"
    assert second_path == "/cookie" and "Cookie" not in second


def test_a_reset_mid_body_fails_and_the_next_task_resumes_with_a_range(folder, faults, save):
    faults.seen.clear()
    url = faults.url("reset/300000")
    steps = [["init"], ["create", "a", url, engine.windows_path(save), "z.bin"], ["start", "a"],
             ["wait", "a", "14", 30], ["delete", "a"],
             ["create", "b", url, engine.windows_path(save), "z.bin"], ["start", "b"], ["wait", "b", "14", 30],
             ["uninit"]]
    reports = engine.run(folder, steps)
    broken, resumed = last(reports, "a"), last(reports, "b")
    # The server sent half before its reset; the reset may drop some of that on the way.
    assert (broken["stat"], broken["fail"]) == ("1", "30") and 0 < int(broken["done"]) <= 150000
    assert resumed["stat"] == "4"
    assert (save / "z.bin").read_bytes() == servers.body(300000)
    assert faults.seen[1][1].get("Range") == f"bytes={broken['done']}-"
    assert faults.seen[1][1].get("If-Range") == servers.ETAG
    assert leftovers(save) == []


@pytest.mark.parametrize("path,status", [("slow", 206), ("noranges", 200)])
def test_stop_then_start_continues_or_begins_again(folder, nginx, files, save, path, status):
    steps = [["init"], ["create", "t", nginx.url(f"{path}/four.bin"), engine.windows_path(save), "s.bin"],
             ["start", "t"], ["waitbytes", "t", MIB, 30], ["stop", "t"], ["wait", "t", "2", 10],
             ["start", "t"], ["query", "t"], ["wait", "t", "14", 60], ["uninit"]]
    before = len(nginx.requests())
    reports = engine.run(folder, steps)
    stopped, restarted, done = engine.task_reports(reports, "t")[1:4]
    assert stopped["stat"] == "2" and 0 < int(stopped["done"]) < 4 * MIB
    assert restarted["stat"] == "3"
    assert (done["stat"], done["done"]) == ("4", str(4 * MIB))
    assert servers.sha256(save / "s.bin") == servers.sha256(files / "four.bin")
    second = nginx.requests()[before + 1]
    # The rest was asked for with the file's ETag (the log writes quotes as \x22).
    assert second[2] == f"bytes={stopped['done']}-" and second[3].startswith("\\x22")
    assert second[1] == status


def test_a_stop_while_blocks_are_in_flight_leaves_only_written_bytes_and_a_start_continues(folder, fast_nginx,
                                                                                          files, save):
    steps = [["init"], ["create", "t", fast_nginx.url("slow/big.bin"), engine.windows_path(save), "f.bin"],
             ["start", "t"], ["waitbytes", "t", 3 * MIB, 30], ["stop", "t"], ["wait", "t", "2", 10],
             ["filesize", engine.windows_path(save / "f.bin.td")], ["start", "t"], ["wait", "t", "14", 60],
             ["uninit"]]
    before = len(fast_nginx.requests())
    reports = engine.run(folder, steps)
    stopped, done = engine.task_reports(reports, "t")[1:3]
    on_disk = next(r for r in reports if r.get("id") == "file")
    # Paused only once the file is closed, and what it counts is what the file holds.
    assert (stopped["stat"], on_disk["closed"]) == ("2", "1")
    assert stopped["done"] == on_disk["size"] and 3 * MIB <= int(on_disk["size"]) < 24 * MIB
    assert (done["stat"], done["done"]) == ("4", str(24 * MIB))
    assert servers.sha256(save / "f.bin") == servers.sha256(files / "big.bin")
    second = fast_nginx.requests()[before + 1]
    assert (second[1], second[2]) == (206, f"bytes={on_disk['size']}-")


def test_a_killed_engine_leaves_a_file_that_a_new_start_continues(folder, nginx, files, save):
    url = nginx.url("slow/four.bin?killed")  # a request line of this test's own in the log
    kill_at(folder, url, save, "k.bin", MIB)
    on_disk = (save / "k.bin.td").stat().st_size
    assert MIB <= on_disk < 4 * MIB
    report = download(folder, url, save, "k.bin")
    assert report["stat"] == "4"
    assert servers.sha256(save / "k.bin") == servers.sha256(files / "four.bin")
    ranges = [r[2] for r in nginx.requests() if r[0] == "/slow/four.bin?killed" and r[2].startswith("bytes=")]
    assert len(ranges) == 1 and int(ranges[0][6:-1]) <= on_disk


@pytest.fixture
def restartable_nginx(files, tmp_path):
    """A server of the test's own, which it stops and starts again on the same port."""
    server = servers.Nginx(tmp_path / "own-nginx", files, rate="1m")
    yield server
    server.stop()


# (where, outage, failure code, what the request for the rest names the kept file by: its
# ETag, or, from a server that sends no validator, nothing but the kept bytes it brings again)
FAILED_RESUMES = [("slow", "server down", "30", "etag"), ("slow", "file gone", "10", "etag"),
                  ("novalidators", "server down", "30", "nothing")]


@pytest.mark.parametrize("where,outage,code,named_by", FAILED_RESUMES)
def test_a_failed_resume_keeps_the_partial_file_and_its_record_for_a_later_start(folder, restartable_nginx, files,
                                                                                  save, where, outage, code,
                                                                                  named_by):
    server = restartable_nginx
    url = server.url(f"{where}/four.bin")
    partial, record = save / "f.bin.td", save / "f.bin.td.cfg"
    kill_at(folder, url, save, "f.bin", 2 * MIB)
    kept = partial.read_bytes(), record.read_bytes()
    assert 2 * MIB <= len(kept[0]) < 4 * MIB
    hidden = files / "four.bin.away"
    if outage == "server down":
        server.stop()
    else:
        (files / "four.bin").rename(hidden)
    try:
        failed = download(folder, url, save, "f.bin")
    finally:
        if outage == "server down":
            server.start()
        else:
            hidden.rename(files / "four.bin")
    assert (failed["stat"], failed["fail"]) == ("1", code)
    assert (partial.read_bytes(), record.read_bytes()) == kept
    # Kept bytes that can be continued count for the status.
    assert (failed["done"], failed["total"]) == (str(len(kept[0])), str(4 * MIB))
    before = len(server.requests())
    report = download(folder, url, save, "f.bin")
    assert (report["stat"], report["done"]) == ("4", str(4 * MIB))
    assert servers.sha256(save / "f.bin") == servers.sha256(files / "four.bin")
    # One request, for the rest (the log writes quotes as \x22, a header not sent as "-"),
    # from a little before the kept end where nothing but the bytes can name the kept file.
    [(status, asked, if_range)] = [r[1:] for r in server.requests()[before:]]
    start = engine.overlap_start(len(kept[0])) if named_by == "nothing" else len(kept[0])
    assert (status, asked) == (206, f"bytes={start}-")
    assert if_range.startswith("\\x22") if named_by == "etag" else if_range == "-"
    assert leftovers(save) == []


# Kept bytes of a server that sent no validator, whose file is not what the record says any
# more: (case, where it is served now, bytes kept, the length the record names, the answer
# to the request for the rest). The 2 MiB file is fetched anew each time.
CHANGED_FILES = [("grown", "novalidators", MIB, 3 * MIB // 2, 206),
                 ("shrunk", "novalidators", 3 * MIB, 4 * MIB, 416),
                 ("now with validators", "slow", MIB, 2 * MIB, 206)]


@pytest.mark.parametrize("case,where,kept,recorded,answer", CHANGED_FILES, ids=[c[0] for c in CHANGED_FILES])
def test_kept_bytes_without_a_validator_are_dropped_when_the_server_names_another_file(folder, fast_nginx, files,
                                                                                      save, case, where, kept,
                                                                                      recorded, answer):
    url = fast_nginx.url(f"{where}/two.bin?{case.replace(' ', '-')}")
    engine.keep_part(save, "c.bin", url, b"\0" * recorded, kept)  # zeros would show in the file, were it continued
    report = download(folder, url, save, "c.bin")
    assert (report["stat"], report["done"]) == ("4", str(2 * MIB))
    assert servers.sha256(save / "c.bin") == servers.sha256(files / "two.bin")
    asked = [r[1:] for r in fast_nginx.requests() if r[0] == url.split(str(fast_nginx.port), 1)[1]]
    assert asked == [(answer, f"bytes={engine.overlap_start(kept)}-", "-"), (200, "-", "-")]
    assert leftovers(save) == []


@pytest.fixture
def bare_server(files):
    server = servers.BareRangeServer(files)
    yield server
    server.stop()


# A download from a server that sends no validator, stopped part-way, then started again after
# the server's file was replaced by another of the same length, or left as it was.
@pytest.mark.parametrize("replaced", [True, False], ids=["replaced", "unchanged"])
def test_a_part_kept_without_a_validator_continues_only_when_its_last_bytes_come_again(folder, nginx, files, save,
                                                                                      replaced):
    name = "replaced.bin" if replaced else "unchanged.bin"
    (files / name).write_bytes(os.urandom(4 * MIB))
    url = nginx.url(f"novalidators/{name}")
    engine.run(folder, [["init"], ["create", "t", url, engine.windows_path(save), "s.bin"], ["start", "t"],
                        ["waitbytes", "t", MIB, 30], ["stop", "t"], ["wait", "t", "2", 10], ["uninit"]])
    kept = (save / "s.bin.td").read_bytes()
    assert MIB <= len(kept) < 4 * MIB and (files / name).read_bytes().startswith(kept)
    if replaced:
        (files / name).write_bytes(os.urandom(4 * MIB))
    report = download(folder, url, save, "s.bin")
    assert (report["stat"], report["done"]) == ("4", str(4 * MIB))
    assert servers.sha256(save / "s.bin") == servers.sha256(files / name)
    # After the stopped download's request, the rest from a little before the kept end, and
    # when those bytes differ, the whole file (nginx logs a request that was broken off late).
    expected = [(200, "-"), (206, f"bytes={engine.overlap_start(len(kept))}-")] + ([(200, "-")] if replaced else [])
    asked = lambda: [(r[2], r[3]) for r in sorted(nginx.timed_requests()) if r[1] == f"/novalidators/{name}"]
    wine.wait_until(lambda: len(asked()) >= len(expected))
    assert asked() == expected
    assert leftovers(save) == []


# Kept bytes from a server that sends no validator, and how it answers the request for the
# rest: (case, server, path, bytes kept, the answers by status and whether a range was asked
# for). An answer that is no rest of the kept part fetches the whole file.
KEPT_PARTS = [("fewer kept than the overlap", "nginx", "novalidators", 1000, [(206, True)]),
              ("answered whole", "bare", "whole", MIB, [(200, True)]),
              ("a part from elsewhere", "bare", "elsewhere", MIB, [(206, True), (200, False)])]


@pytest.mark.parametrize("case,server,path,kept,answers", KEPT_PARTS, ids=[c[0] for c in KEPT_PARTS])
def test_a_part_kept_without_a_validator_is_continued_or_fetched_anew_by_the_answer(folder, nginx, bare_server,
                                                                                   files, save, case, server,
                                                                                   path, kept, answers):
    host = nginx if server == "nginx" else bare_server
    url = host.url(f"{path}/four.bin?{case.replace(' ', '-')}")
    engine.keep_part(save, "p.bin", url, (files / "four.bin").read_bytes(), kept)
    report = download(folder, url, save, "p.bin")
    assert (report["stat"], report["done"]) == ("4", str(4 * MIB))
    assert servers.sha256(save / "p.bin") == servers.sha256(files / "four.bin")
    own = "/" + url.split("/", 3)[3]
    if server == "nginx":
        asked = [r[1:3] for r in nginx.requests() if r[0] == own]
    else:
        asked = [r[1:] for r in bare_server.seen if r[0] == own]
    assert asked == [(status, f"bytes={engine.overlap_start(kept)}-" if ranged else "-") for status, ranged in answers]
    assert leftovers(save) == []


# The answer to the request for the rest ends while it brings kept bytes again: the engine is
# killed then, or the connection breaks. The kept part stays as it was (and is all a failed
# start counts), and a later start continues it.
@pytest.mark.parametrize("ending", ["killed", "broken"])
def test_an_answer_that_ends_inside_the_overlap_leaves_the_kept_part_for_a_later_start(folder, bare_server, files,
                                                                                      save, ending):
    body = (files / "two.bin").read_bytes()
    kept_size = MIB + 4321
    url = bare_server.url(f"{'stall' if ending == 'killed' else 'cut'}/two.bin")
    kept = engine.keep_part(save, "o.bin", url, body, kept_size)
    if ending == "killed":
        program = engine.start(folder, [["init"], ["create", "t", url, engine.windows_path(save), "o.bin"],
                                        ["start", "t"], ["wait", "t", "14", 60]])
        try:
            assert bare_server.part_sent.wait(30)
        finally:
            program.kill()
        bare_server.release.set()
    else:
        failed = download(folder, url, save, "o.bin")
        assert (failed["stat"], failed["fail"]) == ("1", "30")
        assert (failed["done"], failed["total"]) == (str(kept_size), str(len(body)))
    assert ((save / "o.bin.td").read_bytes(), (save / "o.bin.td.cfg").read_bytes()) == kept
    report = download(folder, url, save, "o.bin")
    assert (report["stat"], report["done"]) == ("4", str(len(body)))
    assert servers.sha256(save / "o.bin") == servers.sha256(files / "two.bin")
    assert [r[1:] for r in bare_server.seen] == [(206, f"bytes={engine.overlap_start(kept_size)}-")] * 2
    assert leftovers(save) == []


def test_a_download_finished_before_the_engine_was_killed_is_found_not_fetched_again(folder, nginx, files, save):
    url = nginx.url("two.bin?finished")  # a request line of this test's own in the log
    # The driver ends without deleting its task, as a program killed before it saw the end.
    first = engine.run(folder, [["init"], ["create", "t", url, engine.windows_path(save), "f.bin"], ["start", "t"],
                                ["wait", "t", "14", 60]])
    assert last(first, "t")["stat"] == "4"
    again = download(folder, url, save, "f.bin")
    assert (again["stat"], again["name"], again["done"]) == ("4", "f.bin", str(2 * MIB))
    assert [r[0] for r in nginx.requests()].count("/two.bin?finished") == 1
    assert servers.sha256(save / "f.bin") == servers.sha256(files / "two.bin")
    assert leftovers(save) == []  # the task went: its record with it


@pytest.mark.parametrize("case", ["not yet moved", "finished file gone"])
def test_a_record_of_a_finished_download_is_trusted_only_with_its_file(folder, nginx, files, save, case):
    url = nginx.url(f"two.bin?{case.replace(' ', '-')}")
    body = (files / "two.bin").read_bytes()
    save.mkdir()
    (save / "f.bin.td.cfg").write_text(f"url={url}\netag=\nlast-modified=\ntotal={len(body)}\nfinished=f.bin\n")
    if case == "not yet moved":
        (save / "f.bin.td").write_bytes(body)  # whole, killed before it took its name
    report = download(folder, url, save, "f.bin")
    assert (report["stat"], report["name"]) == ("4", "f.bin")
    assert servers.sha256(save / "f.bin") == servers.sha256(files / "two.bin")
    fetched = [r for r in nginx.requests() if r[0] == url.split(str(nginx.port), 1)[1]]
    assert fetched == ([] if case == "not yet moved" else [(fetched[0][0], 200, "-", "-")])
    assert leftovers(save) == []


@pytest.mark.parametrize("name", ["one.bin", "four.bin"])
def test_a_write_failure_fails_with_code_2_and_keeps_the_partial_file(folder, nginx, files, save, name):
    save.mkdir()
    (save / f"{name}.td").symlink_to("/dev/full")  # every write fails for want of space
    # The temporary file is this download's own (its record says so), left from an earlier start.
    record = save / f"{name}.td.cfg"
    record.write_text(f"url={nginx.url(name)}\netag=\nlast-modified=\ntotal=-1\nfinished=\n")
    report = download(folder, nginx.url(name), save, name)
    assert (report["stat"], report["fail"]) == ("1", "2")
    # The file was begun anew (its record names the length): the body's bytes are what failed.
    assert (save / f"{name}.td").is_symlink()
    assert f"total={(files / name).stat().st_size}" in record.read_text().splitlines()
    assert not (save / name).exists()


def test_unsupported_address_kinds_fail_at_once(folder, save):
    kinds = ["magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567",
             "ed2k://|file|a.bin|100|0123456789ABCDEF0123456789ABCDEF|/", "ftp://127.0.0.1/a.bin",
             "file:///etc/passwd", "thunder://QUFodHRwOi8vYS9iWlo=", ""]
    steps = [["init"]]
    for i, url in enumerate(kinds):
        steps += [["create", f"k{i}", url, engine.windows_path(save), "k.bin"], ["start", f"k{i}"], ["query", f"k{i}"]]
    reports = engine.run(folder, steps + [["uninit"]])
    for i, url in enumerate(kinds):
        report = last(reports, f"k{i}")
        assert (report["stat"], report["fail"]) == ("1", "10"), url
    assert not save.exists()


def test_a_save_folder_that_cannot_be_made_or_written_fails_with_code_1(folder, nginx, tmp_path):
    blocker = tmp_path / "plain-file"
    blocker.write_text("not a folder")
    report = download(folder, nginx.url("one.bin"), blocker / "sub", "o.bin")
    assert (report["stat"], report["fail"]) == ("1", "1")
    assert blocker.read_text() == "not a folder"


def test_a_temporary_name_taken_by_something_else_gives_way_to_the_next_free_name(folder, nginx, files, tmp_path):
    occupied = tmp_path / "occupied"
    (occupied / "o.bin.td").mkdir(parents=True)  # a folder holds the temporary file's name
    (occupied / "o(1).bin.td").write_bytes(b"another download's part")  # with no record of this one
    report = download(folder, nginx.url("one.bin"), occupied, "o.bin")
    assert (report["stat"], report["name"]) == ("4", "o(2).bin")
    assert (occupied / "o(2).bin").read_bytes() == (files / "one.bin").read_bytes()
    assert (occupied / "o.bin.td").is_dir() and (occupied / "o(1).bin.td").read_bytes() == b"another download's part"


def test_a_file_name_cannot_leave_its_folder_or_name_a_device(folder, nginx, tmp_path):
    save = tmp_path / "inner"
    names = ["..\\outside.bin", "../outside.bin", "C:outside.bin", "a:stream", "..",
             "CON", "nul.bin", "Aux.txt", "com1", "LPT9.tar.gz", "dot.bin.", "blank.bin ",
             "CON:", "nul:x", "COM1:", "aux:stream.txt", "a.bin:hidden", "q?.bin", "x|y", "<a>", '"q"', "s*",
             # Each part of a name with folders is held to the same.
             "sub/../../outside.bin", "sub\\..\\..\\outside.bin", "sub/./x.bin", "\\outside.bin", "/outside.bin",
             "sub//x.bin", "sub/", "sub\\CON", "nul/x.bin", "sub./x.bin", "sub /x.bin", "s:t/x.bin", "sub/q?.bin"]
    for name in names:
        report = download(folder, nginx.url("one.bin"), save, name)
        assert (report["stat"], report["fail"]) == ("1", "1"), name
    assert not list(tmp_path.rglob("outside*"))
    assert not save.exists() or list(save.iterdir()) == []


def test_the_names_the_program_gives_in_place_of_refused_ones_land_whole(folder, nginx, files, save):
    # What the program's name cleaning makes of "aux:stream.txt", "a.bin:hidden", "CON:",
    # "CON", "aux.txt" and "東|億:.txt" (GBK characters whose second byte is "|").
    names = ["aux_stream.txt", "a.bin_hidden", "CON_", "_CON", "_aux.txt", "東_億_.txt"]
    steps = [["init"]]
    for i, name in enumerate(names):
        steps += [["create", f"t{i}", nginx.url("one.bin"), engine.windows_path(save), name], ["start", f"t{i}"]]
    steps += [["wait", f"t{i}", "14", 60] for i in range(len(names))] + [["uninit"]]
    reports = engine.run(folder, steps)
    for i, name in enumerate(names):
        assert (last(reports, f"t{i}")["stat"], last(reports, f"t{i}")["name"]) == ("4", name), name
        assert (save / name).read_bytes() == (files / "one.bin").read_bytes(), name
    assert sorted(p.name for p in save.iterdir()) == sorted(names)


def test_a_name_with_folders_lands_in_its_sub_folders_with_the_next_free_name_there(folder, nginx, files, save):
    (save / "d.x").mkdir(parents=True)
    (save / "d.x" / "f").write_bytes(b"earlier file")
    # (name asked for, name it gets: numbered in its last part)
    names = [("a/b.bin", "a/b.bin"), ("sub\\c.bin", "sub\\c.bin"), ("x/y\\z.bin", "x/y\\z.bin"),
             ("d.x/f", "d.x/f(1)")]
    steps = [["init"]]
    for i, (name, _) in enumerate(names):
        steps += [["create", f"t{i}", nginx.url("one.bin"), engine.windows_path(save), name], ["start", f"t{i}"]]
    steps += [["wait", f"t{i}", "14", 60] for i in range(len(names))] + [["uninit"]]
    reports = engine.run(folder, steps)
    landed = set()
    for i, (name, given) in enumerate(names):
        assert (last(reports, f"t{i}")["stat"], last(reports, f"t{i}")["name"]) == ("4", given), name
        path = save / given.replace("\\", "/")
        assert path.read_bytes() == (files / "one.bin").read_bytes(), name
        landed.add(path)
    assert {p for p in save.rglob("*") if p.is_file()} == landed | {save / "d.x" / "f"}
    assert (save / "d.x" / "f").read_bytes() == b"earlier file"


# Longer than one name may be with the temporary files' additions: by characters, and by
# the bytes the characters take on the Linux side.
@pytest.mark.parametrize("name", ["n" * 246 + ".bin", "长" * 116 + ".mp4"], ids=["characters", "bytes"])
def test_a_long_name_lands_shortened_with_its_extension(folder, nginx, files, save, name):
    report = download(folder, nginx.url("one.bin"), save, name)
    given = report["name"]
    assert report["stat"] == "4" and given != name, given
    assert given.endswith(name[-4:]) and name[:-4].startswith(given[:-4]), given
    assert (save / given).read_bytes() == (files / "one.bin").read_bytes()
    assert [p.name for p in save.iterdir()] == [given]


def test_a_name_that_fits_stays_as_it_is(folder, nginx, files, save):
    name = "长" * 70 + ".mp4"
    report = download(folder, nginx.url("one.bin"), save, name)
    assert (report["stat"], report["name"]) == ("4", name)
    assert (save / name).read_bytes() == (files / "one.bin").read_bytes()


def test_deltempfile_removes_the_partial_download(folder, nginx, save):
    save.mkdir()
    (save / "keep.bin").write_bytes(b"mine")
    steps = [["init"], ["create", "t", nginx.url("slow/four.bin"), engine.windows_path(save), "keep.bin"],
             ["start", "t"], ["waitbytes", "t", 100000, 30], ["stop", "t"], ["wait", "t", "2", 10],
             ["deltemp", "t"], ["delete", "t"], ["uninit"]]
    reports = engine.run(folder, steps)
    assert last(reports, "t")["stat"] == "2"
    assert {"id": "t", "deltemp": "1"} in reports
    assert leftovers(save) == []
    assert (save / "keep.bin").read_bytes() == b"mine"


def test_a_taken_name_is_never_overwritten(folder, nginx, files, save):
    save.mkdir()
    (save / "one.bin").write_bytes(b"earlier file")
    renamed = download(folder, nginx.url("one.bin"), save, "one.bin")
    assert (renamed["stat"], renamed["name"]) == ("4", "one(1).bin")
    assert (save / "one(1).bin").read_bytes() == (files / "one.bin").read_bytes()
    refused = download(folder, nginx.url("one.bin"), save, "one.bin", "norename=1")
    assert (refused["stat"], refused["fail"]) == ("1", "4")
    assert (save / "one.bin").read_bytes() == b"earlier file"
    assert (save / "one.bin.td").read_bytes() == (files / "one.bin").read_bytes()  # kept for a later try


# How the second download writes the one save folder: as the first does, or with "/" and a
# trailing separator, which is the same folder to Windows.
@pytest.mark.parametrize("spelling", ["alike", "with slashes"])
def test_two_downloads_of_one_name_at_once_both_complete_whole_under_two_names(folder, nginx, files, save,
                                                                               spelling):
    back = engine.windows_path(save)
    second = back if spelling == "alike" else (back + "\\").replace("\\", "/")
    steps = [["init"]]
    for task, source, place in (("a", "part0.bin", back), ("b", "part1.bin", second)):
        steps.append(["create", task, nginx.url(f"slow/{source}"), place, "same.bin"])
    steps += [["start", "a"], ["start", "b"], ["wait", "a", "14", 60], ["wait", "b", "14", 60], ["uninit"]]
    reports = engine.run(folder, steps)
    a, b = last(reports, "a"), last(reports, "b")
    assert (a["stat"], a["name"], b["stat"], b["name"]) == ("4", "same.bin", "4", "same(1).bin")
    assert servers.sha256(save / "same.bin") == servers.sha256(files / "part0.bin")
    assert servers.sha256(save / "same(1).bin") == servers.sha256(files / "part1.bin")
    assert leftovers(save) == []


@pytest.mark.parametrize("address", ["the same", "another"])
def test_a_stopped_tasks_partial_file_is_untouched_by_a_new_task_of_its_name(folder, nginx, files, save, address):
    partial = engine.windows_path(save / "s.bin.td")
    newer = nginx.url("slow/four.bin" if address == "the same" else "two.bin")
    steps = [["init"], ["create", "t", nginx.url("slow/four.bin"), engine.windows_path(save), "s.bin"],
             ["start", "t"], ["waitbytes", "t", MIB // 2, 30], ["stop", "t"], ["wait", "t", "2", 10],
             ["filesize", partial],
             ["create", "n", newer, engine.windows_path(save), "s.bin"], ["start", "n"], ["wait", "n", "14", 60],
             ["filesize", partial], ["start", "t"], ["wait", "t", "14", 60], ["uninit"]]
    reports = engine.run(folder, steps)
    before, after = [r for r in reports if r.get("id") == "file"]
    stopped = engine.task_reports(reports, "t")[1]
    assert stopped["stat"] == "2" and before == after and before["size"] == stopped["done"]
    new, old = last(reports, "n"), last(reports, "t")
    assert (new["stat"], new["name"]) == ("4", "s(1).bin")
    assert servers.sha256(save / "s(1).bin") == servers.sha256(files / ("four.bin" if address == "the same" else "two.bin"))
    # The stopped task carries on from its own bytes, to the whole file.
    assert (old["stat"], old["name"]) == ("4", "s.bin")
    assert servers.sha256(save / "s.bin") == servers.sha256(files / "four.bin")
    assert [r[2] for r in nginx.requests() if r[2].startswith("bytes=")][-1] == f"bytes={stopped['done']}-"


def test_a_short_body_never_completes(folder, faults, save):
    report = download(folder, faults.url("short/10000"), save, "short.bin")
    assert (report["stat"], report["fail"], report["done"]) == ("1", "30", "5000")
    assert not (save / "short.bin").exists()


def test_a_server_that_stops_answering_times_out(folder, faults, save):
    report = download(folder, faults.url("stall/5000"), save, "stall.bin", seconds=60)
    assert (report["stat"], report["fail"]) == ("1", "40")
    assert int(report["ms"]) >= 14000


def test_ten_tasks_at_once_all_end_right(folder, nginx, files, save):
    steps = [["init"]]
    for i in range(10):
        steps.append(["create", f"p{i}", nginx.url(f"part{i}.bin"), engine.windows_path(save), f"part{i}.bin"])
    steps += [["start", f"p{i}"] for i in range(10)]
    steps += [["wait", f"p{i}", "14", 60] for i in range(10)]
    reports = engine.run(folder, steps + [["uninit"]])
    for i in range(10):
        assert last(reports, f"p{i}")["stat"] == "4"
        assert servers.sha256(save / f"part{i}.bin") == servers.sha256(files / f"part{i}.bin")


def test_speed_and_progress_while_downloading(folder, nginx, save):
    steps = [["init"], ["create", "t", nginx.url("slow/four.bin"), engine.windows_path(save), "p.bin"],
             ["start", "t"], ["sleep", 3000], ["query", "t"], ["stop", "t"], ["delete", "t"], ["uninit"]]
    running = engine.task_reports(engine.run(folder, steps), "t")[0]
    assert running["stat"] == "3"
    assert int(running["total"]) == 4 * MIB
    assert 0 < float(running["percent"]) < 1
    assert 256 * 1024 <= int(running["speed"]) <= 1024 * 1024  # the server sends 512 KiB a second


@pytest.fixture
def tls_nginx(files, tmp_path):
    cert, key, der = tmp_path / "cert.pem", tmp_path / "key.pem", tmp_path / "cert.der"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key), "-out",
                    str(cert), "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, capture_output=True)
    subprocess.run(["openssl", "x509", "-in", str(cert), "-outform", "DER", "-out", str(der)], check=True)
    server = servers.Nginx(tmp_path / "tls", files, cert=cert, key=key)
    yield server, der
    server.stop()


def test_https_trusts_what_the_windows_certificate_store_trusts(folder, tls_nginx, files, save):
    server, der = tls_nginx
    url = server.url("two.bin", scheme="https")
    untrusted = download(folder, url, save, "u.bin")
    assert (untrusted["stat"], untrusted["fail"]) == ("1", "30")
    steps = [["init"], ["trust", engine.windows_path(der)],
             ["create", "t", url, engine.windows_path(save), "t.bin"], ["start", "t"], ["wait", "t", "14", 30],
             ["untrust", engine.windows_path(der)], ["uninit"]]
    try:
        reports = engine.run(folder, steps)
    finally:
        engine.run(folder, [["untrust", engine.windows_path(der)]])  # the prefix keeps no test certificate
    assert last(reports, "t")["stat"] == "4"
    assert servers.sha256(save / "t.bin") == servers.sha256(files / "two.bin")
