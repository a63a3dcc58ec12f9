"""The new-download and batch dialogs as a user meets them (the folder chooser opening at
the saved folder, the batch dialog's refused and accepted folders), and a stored task list
coming back as rows of the download window at the next start."""
import shutil
import tempfile
from pathlib import Path

import pytest

import download_host
import servers
import wine
from fake_service import query_link
from main_program import DOWNLOAD_DIALOGS, ask, config, dialog_shown, end_session, shows_program_icon, start_ready

CHOOSER = "选择文件夹"  # Wine's caption of the folder chooser
# The query that shows each dialog, and a control only that dialog holds.
DIALOGS = [(query_link("download", "c.bin", "10", "http://127.0.0.1:1/c.bin", ""), "btn_download"),
           ("velmora://batch_download/start", "btn_start_batch_download")]


def start_with_download_page(started, folder, env, channel, service):
    program = start_ready(started, folder, env, channel, service)
    channel.wait("ready", url=service.url("download_home"), timeout=60)
    return program


def save_folder_setting(run_folder, folder):
    """Makes the folder and stores it as the saved folder; returns it as the program sees it."""
    folder.mkdir()
    text = wine.windows_path(folder)
    (run_folder / "config").write_text(f"[down]\nsave_path={text}\n", encoding="gbk")
    return text


@pytest.fixture
def calm_folder():
    """A folder whose parents nothing else changes meanwhile, unlike the shared temporary
    folder: Wine's folder chooser walks to its start folder comparing each folder as parsed
    with the folder as listed, time stamps included, and stops early at one that changed."""
    folder = Path(tempfile.mkdtemp(prefix="chooser-", dir=wine.BUILD.parent))
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


def choose_folder(dialog, button, start):
    """Opens the dialog's folder chooser, checks the folder it opens at (the selected item of
    its tree, below the drive) and answers it with its OK (#1) or Cancel (#2) button."""
    dialog.click("btn_select_dir")
    chooser = wine.Window(CHOOSER)
    assert chooser.wait(), "the folder chooser never showed"
    assert any(line.endswith("\t选择保存目录") for line in wine.drive("texts", CHOOSER).splitlines())
    below_drive = start.split("\\")[1:]
    assert wine.drive("treepath", CHOOSER).splitlines()[-len(below_drive):] == below_drive
    chooser.click(button)
    assert chooser.gone()


def test_the_folder_chooser_opens_at_the_saved_folder_and_cancel_keeps_the_text(
        run_folder, calm_folder, started, program_env, automation_channel, web_service):
    saved = save_folder_setting(run_folder, calm_folder / "saved")
    typed = wine.windows_path(run_folder) + "\\typed elsewhere"
    program = start_with_download_page(started, run_folder, program_env, automation_channel, web_service)
    for request, own_control in DIALOGS:
        ask(automation_channel, request)
        assert dialog_shown(own_control)
        dialog = wine.Window(DOWNLOAD_DIALOGS)
        assert shows_program_icon(dialog.screen_rect("图片框1")), "the title bar lacks the program's icon"
        dialog.set_text("input_save_dir", typed)
        choose_folder(dialog, "#2", saved)
        assert dialog.text("input_save_dir") == typed
        # Its OK gives what it opened at: the saved folder, not the typed one.
        choose_folder(dialog, "#1", saved)
        assert dialog.text("input_save_dir") == saved
        dialog.click("关闭1")
        assert wine.wait_until(lambda: not dialog_shown(own_control))
    assert end_session(program) == 0


def batch_starts(channel):
    return [s for s in channel.received("script") if s.get("code") == "vedeviz.start_pc_batch_download()"]


def test_the_batch_dialog_refuses_an_empty_folder_and_creates_a_typed_one(
        run_folder, started, program_env, automation_channel, web_service):
    saved = save_folder_setting(run_folder, run_folder / "saved")
    program = start_with_download_page(started, run_folder, program_env, automation_channel, web_service)
    ask(automation_channel, "velmora://batch_download/start")
    dialog = wine.Window(DOWNLOAD_DIALOGS)
    dialog.set_text("input_save_dir", "")
    dialog.click("btn_start_batch_download")
    box = wine.Window("信息：")
    assert box.wait()
    assert "保存路径不能为空！" in "\n".join(c["text"] for c in box.controls().values())
    box.click("#1")
    assert box.gone()
    assert dialog_shown("btn_start_batch_download")
    assert batch_starts(automation_channel) == []
    assert config(run_folder).get("down", "save_path") == saved

    typed = wine.windows_path(run_folder) + "\\批量\\new\\deeper"
    dialog.set_text("input_save_dir", typed)
    dialog.click("btn_start_batch_download")
    assert wine.wait_until(lambda: not dialog_shown("btn_start_batch_download"))
    assert (run_folder / "批量" / "new" / "deeper").is_dir()
    assert config(run_folder).get("down", "save_path") == typed
    assert len(batch_starts(automation_channel)) == 1
    assert end_session(program) == 0


def test_escape_closes_each_dialog_and_return_confirms_the_new_download(
        run_folder, started, program_env, automation_channel, web_service):
    program = start_with_download_page(started, run_folder, program_env, automation_channel, web_service)
    dialog = wine.Window(DOWNLOAD_DIALOGS)
    # Escape, pressed on the keyboard as a dialog opens, closes it: no task, no batch.
    for request, own_control in DIALOGS:
        ask(automation_channel, request)
        assert dialog_shown(own_control)
        assert wine.wait_until(dialog.is_foreground)
        dialog.press("Escape")
        assert wine.wait_until(lambda: not dialog_shown(own_control)), own_control
    assert download_rows(automation_channel) == [] and batch_starts(automation_channel) == []
    # A single download asked for now is offered again, not confirmed unseen by a batch left open.
    ask(automation_channel, DIALOGS[0][0])
    assert dialog_shown("btn_download")
    # Return in the name box confirms the download as 立即下载 does.
    dialog.click("input_filename")
    assert wine.wait_until(lambda: dialog.is_foreground() and dialog.focus() == "input_filename")
    dialog.press("Return")
    assert wine.wait_until(lambda: not dialog_shown("btn_download"))
    assert wine.wait_until(lambda: [name for name, _ in download_rows(automation_channel)] == ["c.bin"])
    assert end_session(program) == 0


# Each stored status and the row it comes back as: (status, status text).
STORED = [(-1, ("", "")), (1, ("2", "暂停中")), (2, ("2", "暂停中")), (3, ("3", "已完成")), (5, ("", ""))]


def test_a_stored_list_comes_back_as_rows_at_the_next_start(tmp_path, started, automation_channel, web_service,
                                                           program_env):
    host = download_host.DownloadHost(tmp_path / "run")
    try:
        for status, _ in STORED:
            host.command("record", task_id=f"t{status}", save_path=str(host.save), file_name=f"恢复 {status}.bin",
                         size=2048, url="http://127.0.0.1:1/never", cookie="", status=status, progress=40)
    finally:
        host.kill()
    run_folder = host.folder
    # No download may start, so the rows keep what the list file gave them.
    (run_folder / "config").write_text("[down]\nmax_down_num=0\n", encoding="gbk")
    program = start_with_download_page(started, run_folder, program_env, automation_channel, web_service)

    def seen():
        rows = automation_channel.received("rows")
        return [(r["id"], r["name"], r["size"], (r["status"], r["status_text"]), r["percent"]) for r in rows[-1]["rows"]] \
            if rows else []
    wanted = [(f"t{status}", f"恢复 {status}.bin", "2.0KB", shown, "40") for status, shown in STORED]
    wine.wait_until(lambda: seen() == wanted, timeout=30)
    assert seen() == wanted
    assert end_session(program) == 0


def download_rows(channel):
    reports = channel.received("rows")
    return [(r["name"], r["status"]) for r in reports[-1]["rows"]] if reports else []


def confirm_download(channel, request, shown_name=None, typed_name=None):
    """Asks for the download, checks the name the dialog offers (when one is given), and
    confirms it (typed over first when a typed name is given); the name the dialog shows
    once confirmed."""
    ask(channel, request)
    assert wine.wait_until(lambda: dialog_shown("btn_download"))
    dialog = wine.Window(DOWNLOAD_DIALOGS)
    assert shown_name is None or dialog.text("input_filename") == shown_name
    if typed_name is not None:
        dialog.set_text("input_filename", typed_name)
    dialog.click("btn_download")
    assert wine.wait_until(lambda: not dialog_shown("btn_download"))
    return dialog.text("input_filename")


def test_a_second_download_of_one_file_gets_the_next_free_name_in_its_row_and_its_file(
        run_folder, started, program_env, automation_channel, web_service, faults):
    program = start_with_download_page(started, run_folder, program_env, automation_channel, web_service)
    request = query_link("download", "示例说明.txt", "1000", faults.url("file/1000"), "")
    for _ in range(2):
        confirm_download(automation_channel, request, "示例说明.txt")
    wanted = [("示例说明.txt", "3"), ("示例说明(1).txt", "3")]
    wine.wait_until(lambda: download_rows(automation_channel) == wanted, timeout=60)
    assert download_rows(automation_channel) == wanted
    for name, _ in wanted:
        assert (run_folder / "down" / name).read_bytes() == servers.body(1000), name
    assert end_session(program) == 0


# (name the page sends, name the dialog offers, name typed over it or None, name the file gets)
FORBIDDEN_NAMES = [("aux:stream.txt", "aux_stream.txt", None, "aux_stream.txt"),
                   ("a.bin:hidden", "a.bin_hidden", None, "a.bin_hidden"),
                   ("CON:", "CON_", None, "CON_"),
                   # 東 and 億 are GBK characters whose second byte is "|".
                   ("|東億:.txt", "_東億_.txt", None, "_東億_.txt"),
                   # A bar after such a character still parts no fields of the request.
                   ("東|億.txt", "東_億.txt", None, "東_億.txt"),
                   ("typed.bin", "typed.bin", '東 "my"<file>|?*:x.bin', '東 _my__file_____x.bin')]


def test_names_windows_refuses_land_whole_in_the_save_folder_with_the_name_shown(
        run_folder, started, program_env, automation_channel, web_service, faults):
    program = start_with_download_page(started, run_folder, program_env, automation_channel, web_service)
    sizes = [1000 + i for i in range(len(FORBIDDEN_NAMES))]
    for (sent, shown, typed, _), size in zip(FORBIDDEN_NAMES, sizes):
        confirm_download(automation_channel, query_link("download", sent, str(size), faults.url(f"file/{size}"), ""),
                         shown, typed)
    wanted = [(name, "3") for _, _, _, name in FORBIDDEN_NAMES]
    wine.wait_until(lambda: download_rows(automation_channel) == wanted, timeout=60)
    assert download_rows(automation_channel) == wanted
    down = run_folder / "down"
    for (_, _, _, name), size in zip(FORBIDDEN_NAMES, sizes):
        assert (down / name).read_bytes() == servers.body(size), name
    # Nothing else: no data stream's host file, no file a device swallowed the name of.
    assert sorted(p.name for p in down.iterdir() if not p.name.endswith(".td.cfg")) == sorted(
        name for _, _, _, name in FORBIDDEN_NAMES)
    assert end_session(program) == 0


# (name the page sends, name typed over it or None, the name the dialog shows once confirmed,
# the row's name and the file's below the save folder)
PATH_NAMES = [("a/b.txt", None, "a/b.txt", "a/b.txt"),
              ("sub\\c.txt", None, "sub\\c.txt", "sub\\c.txt"),
              # The next free name is looked for in the sub-folder.
              ("sub\\c.txt", None, "sub\\c.txt", "sub\\c(1).txt"),
              # A typed name gets the page's rules: Windows drops trailing dots and blanks,
              # and nothing leaves the save folder.
              ("typed.bin", "t1.bin.", "t1.bin", "t1.bin"),
              ("typed.bin", "t2.bin ", "t2.bin", "t2.bin"),
              ("typed.bin", "..\\..\\t3.bin", "t3.bin", "t3.bin")]


def test_names_with_folders_and_typed_names_land_whole_inside_the_save_folder(
        tmp_path, run_folder, started, program_env, automation_channel, web_service, faults):
    program = start_with_download_page(started, run_folder, program_env, automation_channel, web_service)
    sizes = [2000 + i for i in range(len(PATH_NAMES))]
    for (sent, typed, used, _), size in zip(PATH_NAMES, sizes):
        request = query_link("download", sent, str(size), faults.url(f"file/{size}"), "")
        assert confirm_download(automation_channel, request, sent, typed) == used
    wanted = [(name, "3") for _, _, _, name in PATH_NAMES]
    wine.wait_until(lambda: download_rows(automation_channel) == wanted, timeout=60)
    assert download_rows(automation_channel) == wanted
    down = run_folder / "down"
    landed = [down / Path(*name.replace("\\", "/").split("/")) for _, _, _, name in PATH_NAMES]
    for path, size in zip(landed, sizes):
        assert path.read_bytes() == servers.body(size), path
    # Nothing anywhere else, inside the save folder or outside it.
    files = {p for p in tmp_path.rglob("*") if p.is_file() and p.suffix in (".txt", ".bin")}
    assert files == set(landed)
    assert end_session(program) == 0


# Longer than one name may be with the temporary files' additions, the first by its
# characters, the second by the bytes its characters take on the Linux side.
LONG_NAMES = ["n" * 246 + ".bin", "长" * 116 + ".mp4"]
FITTING_NAME = "长" * 70 + ".mp4"


def test_long_names_land_shortened_with_their_extension_and_a_fitting_one_stays(
        run_folder, started, program_env, automation_channel, web_service, faults):
    program = start_with_download_page(started, run_folder, program_env, automation_channel, web_service)
    sizes = [3000 + i for i in range(3)]
    used = []
    for sent, size in zip(LONG_NAMES + [FITTING_NAME], sizes):
        used.append(confirm_download(automation_channel,
                                     query_link("download", sent, str(size), faults.url(f"file/{size}"), "")))
    for sent, name in zip(LONG_NAMES, used):
        stem, extension = sent[:-4], sent[-4:]
        assert name != sent and name.endswith(extension) and stem.startswith(name[:-4]), name
    assert used[2] == FITTING_NAME
    wanted = [(name, "3") for name in used]
    wine.wait_until(lambda: download_rows(automation_channel) == wanted, timeout=60)
    assert download_rows(automation_channel) == wanted
    for name, size in zip(used, sizes):
        assert (run_folder / "down" / name).read_bytes() == servers.body(size), name
    assert end_session(program) == 0


def wine_has_drive(letter):
    return (Path(wine.wine_env()["WINEPREFIX"]) / "dosdevices" / f"{letter}:").exists()


def test_a_save_folder_that_cannot_be_made_is_refused_and_the_dialog_stays_open(
        run_folder, started, program_env, automation_channel, web_service):
    saved = save_folder_setting(run_folder, run_folder / "saved")
    (run_folder / "plain-file").write_text("not a folder")
    assert not wine_has_drive("q")
    unmakeable = ["Q:\\nodrive\\", wine.windows_path(run_folder / "plain-file") + "\\sub"]
    program = start_with_download_page(started, run_folder, program_env, automation_channel, web_service)
    for request, confirm in DIALOGS:
        ask(automation_channel, request)
        assert dialog_shown(confirm)
        dialog = wine.Window(DOWNLOAD_DIALOGS)
        for folder in unmakeable:
            dialog.set_text("input_save_dir", folder)
            dialog.click(confirm)
            box = wine.Window("信息：")
            assert box.wait(), folder
            assert "保存目录创建失败，请重新选择！" in "\n".join(c["text"] for c in box.controls().values())
            box.click("#1")
            assert box.gone()
            assert dialog_shown(confirm), folder
            assert dialog.text("input_save_dir") == folder
            assert config(run_folder).get("down", "save_path") == saved, folder
        dialog.click("关闭1")
        assert wine.wait_until(lambda: not dialog_shown(confirm))
    assert not any("add_list" in s["code"] for s in automation_channel.received("script"))
    assert batch_starts(automation_channel) == []
    assert (run_folder / "plain-file").read_text() == "not a folder"
    assert end_session(program) == 0
