"""The product package as a user meets it: installer.exe with its payload, in a fresh Wine
prefix of its own (D: is a temporary folder), driven through its skinned pages and the
message boxes; then the uninstaller the installer registered."""
import os
import shutil
import signal
import subprocess
import threading

import pytest

import setup_prefix
import wine

INSTALLER = "Velmora下载器安装程序"
BOX = "信息："
MAIN_WINDOW = "Velmora下载器主程序"
DEFAULT_DIR = "C:\\Program Files\\velmora\\"
PRODUCT_DATA = ["config", "down_list.dat", "down_err.dat"]
LIST_FILE = "product_files.lst"


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    assert (setup_prefix.PACKAGE / "installer.exe").is_file(), "the build made no package"
    made = setup_prefix.SetupPrefix(tmp_path_factory.mktemp("setup_prefix"))
    with pytest.MonkeyPatch.context() as patch:
        patch.setenv("WINEPREFIX", str(made.path))
        made.start()
        yield made
        made.stop()


@pytest.fixture(autouse=True)
def fresh(prefix):
    assert prefix.nothing_installed(), "a product key, link or folder was left by an earlier test"
    yield
    prefix.clean()


@pytest.fixture
def started(started, tmp_path):
    """Programs log into the test's folder: nothing may appear beside the installed files."""
    logs = tmp_path / "logs"
    logs.mkdir()
    return lambda exe, *args, **kwargs: started(exe, *args, log_dir=logs, **kwargs)


@pytest.fixture
def installer_copy(tmp_path):
    """The package's installer in a download folder of its own."""
    def copy(name="installer.exe", folder="downloads"):
        target = tmp_path / folder / name
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(setup_prefix.PACKAGE / "installer.exe", target)
        return target
    return copy


def box_texts():
    """The texts of the open message box; None when there is none."""
    code, out = wine.windriver("texts", BOX)
    if code != 0:
        return None
    return out  # "CLASS<tab>TEXT" lines; a text of several lines spans several


def shown(window, name, timeout=60):
    """Whether the control is, or becomes, visible on a shown window. A window is found as soon
    as it exists, while a program may still build it hidden: a click there reaches nothing."""
    def visible():
        try:
            return window.state(name)["visible"] == 1
        except wine.WindriverError:
            return False
    return wine.wait_until(visible, timeout=timeout)


def box_text(timeout_ms=30000):
    """The text of the message box that is open (waits for it to be shown)."""
    assert wine.windriver("wait", BOX, timeout_ms)[0] == 0, "no message box"
    assert shown(wine.Window(BOX), "#1"), "the message box was never shown"
    text = box_texts()
    assert text is not None
    return text


def answer(ok=True):
    """Answers the open box; returns once it is gone or another box stands in its place."""
    shown = box_texts()
    wine.drive("click", BOX, "#1" if ok else "#2")
    assert wine.wait_until(lambda: wine.windriver("gone", BOX, 300)[0] == 0 or box_texts() != shown, timeout=20)


def expect_box(text, ok=True):
    shown = box_text()
    assert text in shown, shown
    answer(ok)


def opened_installer():
    """The installer's window once it stands built and shown, ready for a press."""
    window = wine.Window(INSTALLER)
    assert window.wait()
    assert shown(window, "install_button"), "the installer's start page was never shown"
    return window


def press_install(window, program, timeout=300):
    """Presses the install button and waits while the installer works: its close button is
    disabled from the press until the install has finished or failed."""
    window.click("install_button")
    assert wine.wait_until(lambda: window.state("start_page")["visible"] == 0, timeout=30), "the press was not taken"

    def working():
        try:
            return program.process.poll() is None and window.state("close_button")["enabled"] == 0
        except wine.WindriverError:
            return False
    assert wine.wait_until(lambda: not working(), timeout=timeout), "the install never ended"


def install(started, prefix, exe, folder=None, env=None):
    """Runs the installer to its done page; returns the running program and its window."""
    program = started(exe, env=env)
    window = opened_installer()
    if folder is not None:
        window.retype("path_edit", folder)
    press_install(window, program)
    assert window.state("done_page")["visible"] == 1, "no done page"
    return program, window


def sleeper(tmp_path, started, name):
    copy = tmp_path / "sleepers" / name
    copy.parent.mkdir(exist_ok=True)
    shutil.copy2(wine.TOOLS_DIR / "sleeper.exe", copy)
    return started(copy, 600000)


def running(program):
    return program.process.poll() is None


# ---- the main road -------------------------------------------------------------------------

def test_install_registers_launches_and_uninstalls_keeping_the_users_own(prefix, installer_copy, started,
                                                                        program_env):
    program, window = install(started, prefix, installer_copy(), env=program_env)
    folder = prefix.default_folder
    # What the payload holds, byte for byte, with the folder record beside it.
    installed = setup_prefix.tree(folder)
    assert installed.pop("remover.dat") is not None
    assert installed == setup_prefix.tree(setup_prefix.PACKAGE / "stage")
    record = (folder / "remover.dat").read_bytes().decode("gbk")
    assert "[path]" in record and f"path={DEFAULT_DIR}" in record
    target = DEFAULT_DIR + "Velmora下载器.exe"
    desktop = setup_prefix.read_link(prefix.desktop_link)
    assert desktop["target"] == target and desktop["workdir"] == DEFAULT_DIR
    assert desktop["description"] == "你的下载伴侣！"
    assert desktop["icon"] == target + ",0"
    menu = setup_prefix.read_link(prefix.menu_folder / "Velmora下载器.lnk")
    assert menu["target"] == target and menu["description"] == "你的下载伴侣！"
    assert prefix.keys() == {
        setup_prefix.PRODUCT_KEY: {"DisplayVersion": "3.0", "InstallPath": DEFAULT_DIR},
        setup_prefix.UNINSTALL_KEY: {
            "DisplayIcon": target, "DisplayName": "Velmora下载器", "DisplayVersion": "3.0",
            "InstallPath": DEFAULT_DIR, "Publisher": "Velmora下载器",
            "UninstallString": f'"{DEFAULT_DIR}remover.exe"', "URLInfoAbout": "www.velmora.app"},
    }
    assert wine.reg("query", setup_prefix.PRODUCT_KEY_64) != 0
    assert wine.reg("query", setup_prefix.UNINSTALL_KEY_64) != 0
    assert window.state("progress_bar")["value"] == 100
    assert window.state("close_button")["enabled"] == 1
    assert not list(prefix.temp.glob("velmora-setup-*")), "SZ.DLL was left behind"

    # The launch button starts the installed main program and the installer goes.
    window.click("launch_button")
    assert program.wait(timeout=30) == 0
    main = wine.Window(MAIN_WINDOW)
    assert main.wait(60000), "the main program did not start"
    assert wine.wait_until(lambda: (folder / "config").exists(), timeout=30), "it runs from elsewhere"
    main.end_session()
    assert main.gone(30000)

    # Simulated use, a foreign file and folder, a user's download, a link the user renamed.
    for name in PRODUCT_DATA:
        (folder / name).write_bytes(b"data")
    for name in ["Cache", "UserData", "play_cache"]:
        (folder / name / "sub").mkdir(parents=True, exist_ok=True)
        (folder / name / "sub" / "f.bin").write_bytes(b"x")
    (folder / "down").mkdir(exist_ok=True)
    (folder / "down" / "电影.mp4").write_bytes(b"movie")
    (folder / "foreign.txt").write_bytes(b"mine")
    (folder / "foreign_dir").mkdir()
    (folder / "foreign_dir" / "keep.txt").write_bytes(b"mine too")
    shutil.copy2(prefix.desktop_link, prefix.desktop / "我的下载器.lnk")

    uninstall = prefix.keys()[setup_prefix.UNINSTALL_KEY]["UninstallString"]
    remover = prefix.unix(uninstall.strip('"'))
    for run in range(2):
        program = started(remover)
        expect_box("您确定卸载Velmora下载器及所有的组件吗？")
        expect_box("卸载成功！")
        assert program.wait(timeout=30) == 0
        assert setup_prefix.tree(folder) == {
            "remover.exe": (setup_prefix.PACKAGE / "stage" / "remover.exe").read_bytes(), "down": None,
            "down/电影.mp4": b"movie", "foreign.txt": b"mine", "foreign_dir": None,
            "foreign_dir/keep.txt": b"mine too"}, f"run {run + 1}"
        assert not prefix.keys_exist()
        assert not prefix.desktop_link.exists() and not prefix.menu_folder.exists()
        assert (prefix.desktop / "我的下载器.lnk").exists()


# ---- the uninstaller's questions and failures ----------------------------------------------

def test_uninstall_cancelled_at_either_question_leaves_everything(prefix, installer_copy, started, tmp_path):
    program, window = install(started, prefix, installer_copy())
    window.click("close_button")
    assert program.wait(timeout=30) == 0
    before = setup_prefix.tree(prefix.default_folder), prefix.keys()
    remover = prefix.default_folder / "remover.exe"

    program = started(remover)
    expect_box("您确定卸载", ok=False)
    assert program.wait(timeout=30) == 0
    main = sleeper(tmp_path, started, "Velmora下载器.exe")
    program = started(remover)
    expect_box("您确定卸载")
    expect_box("安装需要先结束Velmora下载器，是否立即结束？", ok=False)
    assert program.wait(timeout=30) == 0
    assert running(main)
    assert (setup_prefix.tree(prefix.default_folder), prefix.keys()) == before
    assert prefix.desktop_link.exists() and prefix.menu_folder.exists()


def test_a_product_file_held_open_gives_the_failure_box_and_a_second_run_finishes(prefix, installer_copy, started,
                                                                                  tmp_path):
    program, window = install(started, prefix, installer_copy())
    window.click("close_button")
    assert program.wait(timeout=30) == 0
    folder = prefix.default_folder
    ready = tmp_path / "ready"
    holder = started(wine.TOOLS_DIR / "fileholder.exe", wine.windows_path(folder / "player.exe"),
                     wine.windows_path(ready))
    assert wine.wait_until(ready.exists, timeout=30)
    program = started(folder / "remover.exe")
    expect_box("您确定卸载")
    assert "player.exe" in box_text() and "卸载成功" not in box_text()
    answer()
    assert program.wait(timeout=30) == 0
    assert (folder / "player.exe").exists() and (folder / LIST_FILE).exists()
    holder.kill()
    program = started(folder / "remover.exe")
    expect_box("您确定卸载")
    expect_box("卸载成功！")
    assert program.wait(timeout=30) == 0
    assert sorted(p.name for p in folder.iterdir()) == ["remover.exe"]


def test_the_uninstaller_refuses_a_drive_root(prefix, started):
    remover = prefix.d_drive / "remover.exe"
    shutil.copy2(setup_prefix.PACKAGE / "stage" / "remover.exe", remover)
    for name in ["config", "player.exe", LIST_FILE]:
        (prefix.d_drive / name).write_bytes(b"keep")
    (prefix.d_drive / "Cache").mkdir()
    before = setup_prefix.tree(prefix.d_drive)
    program = started(remover)
    expect_box("您确定卸载")
    expect_box("不能在此文件夹中运行")
    assert program.wait(timeout=30) == 0
    assert setup_prefix.tree(prefix.d_drive) == before


# ---- the installer's questions --------------------------------------------------------------

VERSIONS = [
    # installed DisplayVersion, InstallPath, question shown (None: none), answer, path shown
    ("3.0", "D:\\Old\\", "您已安装3.0版本，无需重复安装，是否继续？", False, None),
    ("3.0", "D:\\Old\\", "您已安装3.0版本，无需重复安装，是否继续？", True, "D:\\Old\\"),
    ("3.0.1", "D:\\Old\\", "您已安装3.0版本，无需重复安装，是否继续？", False, None),
    ("3.1", "D:\\Old\\", "您已安装较新的版本，确定要用旧版覆盖吗？", False, None),
    ("3.1", "D:\\Old\\", "您已安装较新的版本，确定要用旧版覆盖吗？", True, "D:\\Old\\"),
    ("2.9", "D:\\Old\\", None, None, "D:\\Old\\"),
    ("abc", None, None, None, DEFAULT_DIR),
    (None, None, None, None, DEFAULT_DIR),
]


@pytest.mark.parametrize("version,path,question,ok,shown", VERSIONS,
                         ids=[f"{v}-{'ok' if ok else 'cancel' if q else 'none'}" for v, _, q, ok, _ in VERSIONS])
def test_earlier_installs_are_asked_about_as_their_version_says(prefix, installer_copy, started, version, path,
                                                                question, ok, shown):
    if version is not None:
        assert wine.reg("add", setup_prefix.PRODUCT_KEY, "/v", "DisplayVersion", "/d", version, "/f") == 0
    if path is not None:
        assert wine.reg("add", setup_prefix.PRODUCT_KEY, "/v", "InstallPath", "/d", path, "/f") == 0
    before = prefix.keys()
    program = started(installer_copy())
    window = wine.Window(INSTALLER)
    if question:
        expect_box(question, ok)
    if question and not ok:
        assert program.wait(timeout=30) == 0
        assert window.gone()
    else:
        window = opened_installer()
        # The question would come right after the window shows, in the same handler.
        assert wine.windriver("wait", BOX, 1000)[0] != 0, "an unexpected question"
        assert window.text("path_edit") == shown
        window.click("close_button")
        assert program.wait(timeout=30) == 0
    assert prefix.keys() == before
    assert not prefix.default_folder.exists() and not prefix.desktop_link.exists()


def test_ok_ends_every_main_program_and_nothing_else_cancel_ends_none(prefix, installer_copy, started, tmp_path):
    programs = {name: sleeper(tmp_path, started, name) for name in ["Velmora下载器.exe", "player.exe"]}
    second = tmp_path / "second" / "VELMORA下载器.EXE"
    second.parent.mkdir()
    shutil.copy2(wine.TOOLS_DIR / "sleeper.exe", second)
    programs["upper"] = started(second, 600000)
    installer = installer_copy()
    program = started(installer)
    expect_box("安装需要先结束Velmora下载器，是否立即结束？", ok=False)
    assert program.wait(timeout=30) == 0
    assert all(running(p) for p in programs.values())
    program = started(installer)
    expect_box("安装需要先结束Velmora下载器，是否立即结束？")
    window = opened_installer()
    assert wine.wait_until(lambda: not running(programs["Velmora下载器.exe"]) and not running(programs["upper"]),
                           timeout=30)
    assert running(programs["player.exe"])
    window.click("close_button")
    assert program.wait(timeout=30) == 0


# ---- install folders and what the installer refuses -----------------------------------------

@pytest.mark.parametrize("typed,expected", [("D:\\Apps", "D:\\Apps\\"), ("D:\\我的 软件\\下载器", "D:\\我的 软件\\下载器\\")],
                         ids=["plain", "chinese-with-blanks"])
def test_a_typed_folder_is_used_everywhere(prefix, installer_copy, started, typed, expected):
    program, window = install(started, prefix, installer_copy(), folder=typed)
    folder = prefix.unix(expected)
    assert (folder / "Velmora下载器.exe").is_file() and (folder / "remover.exe").is_file()
    assert f"path={expected}" in (folder / "remover.dat").read_bytes().decode("gbk")
    keys = prefix.keys()
    assert keys[setup_prefix.PRODUCT_KEY]["InstallPath"] == expected
    assert keys[setup_prefix.UNINSTALL_KEY]["UninstallString"] == f'"{expected}remover.exe"'
    assert setup_prefix.read_link(prefix.desktop_link)["target"] == expected + "Velmora下载器.exe"
    assert not prefix.default_folder.exists()
    window.click("close_button")
    assert program.wait(timeout=30) == 0


@pytest.mark.parametrize("typed", ["", "relative\\folder", "D:\\a|b", "D:\\", "C:\\Program Files",
                                   "C:\\windows\\system32\\velmora"],
                         ids=["empty", "relative", "bad-character", "drive-root", "program-files", "windows"])
def test_a_folder_that_cannot_hold_the_product_gets_a_box_and_no_install(prefix, installer_copy, started, typed):
    program = started(installer_copy())
    window = opened_installer()
    window.retype("path_edit", typed)
    window.click("install_button")
    expect_box("安装路径无效")
    assert window.state("install_button")["visible"] == 1 and window.state("start_page")["visible"] == 1
    window.click("close_button")
    assert program.wait(timeout=30) == 0
    assert not prefix.keys_exist() and not prefix.desktop_link.exists()


def button_ground(window, name):
    """The colour of a button's picture at its left end, beside its words."""
    left, top = window.screen_rect(name)[:2]
    return tuple(wine.screen_pixels(left + 20, top + 30, 1, 1))


def test_the_agreement_unticked_leaves_the_install_button_disabled(prefix, installer_copy, started):
    program = started(installer_copy())
    window = opened_installer()
    wine.drive("mouse", 5, 5)  # off the button, which the mouse over it shows grey
    assert window.state("agreement_check")["checked"] == 1
    assert wine.wait_until(lambda: button_ground(window, "install_button") == (255, 255, 255))
    # Unticked: the button shows its disabled look, pale over the blue background...
    window.click("agreement_check")
    assert wine.wait_until(lambda: window.state("install_button")["enabled"] == 0)
    assert wine.wait_until(lambda: button_ground(window, "install_button") != (255, 255, 255))
    red, green, blue = button_ground(window, "install_button")
    assert blue > red + 40, (red, green, blue)
    # ...and a press on it does nothing: the tick that follows it finds the start page as it was.
    window.click("install_button")
    window.click("agreement_check")
    assert wine.wait_until(lambda: window.state("agreement_check")["checked"] == 1)
    assert window.state("start_page")["visible"] == 1 and window.state("installing_page")["visible"] == 0
    assert box_texts() is None
    # Ticked again, it is the install button as before.
    assert window.state("install_button")["enabled"] == 1
    assert wine.wait_until(lambda: button_ground(window, "install_button") == (255, 255, 255))
    window.click("close_button")
    assert program.wait(timeout=30) == 0
    assert not prefix.keys_exist() and not prefix.default_folder.exists()


def test_browse_cancelled_changes_nothing(prefix, installer_copy, started):
    program = started(installer_copy())
    window = opened_installer()
    window.click("browse_button")
    dialog = wine.Window("选择文件夹")
    assert dialog.wait(15000), "no folder dialog"
    dialog.close()
    assert dialog.gone()
    assert window.text("path_edit") == DEFAULT_DIR
    window.click("close_button")
    assert program.wait(timeout=30) == 0


def test_a_renamed_installer_with_a_planted_library_beside_it_installs_with_its_own(prefix, installer_copy,
                                                                                   started):
    installer = installer_copy("Velmora下载器安装程序 (1).exe")
    planted = installer.parent / "SZ.DLL"
    shutil.copy2(wine.TOOLS_DIR / "planted_library.dll", planted)
    planted_bytes = planted.read_bytes()
    program, window = install(started, prefix, installer)
    assert (prefix.default_folder / "Velmora下载器.exe").is_file()
    assert not (prefix.temp / "planted_library_loaded").exists(), "the planted library was loaded"
    assert planted.read_bytes() == planted_bytes
    assert prefix.keys()[setup_prefix.PRODUCT_KEY]["DisplayVersion"] == "3.0"
    window.click("close_button")
    assert program.wait(timeout=30) == 0


# Libraries of system names that Windows does not always take from System32 by itself.
PLANTED_SYSTEM_LIBRARIES = ["dbghelp.dll", "bcrypt.dll"]


def test_system_libraries_planted_beside_the_installer_and_the_uninstaller_are_never_loaded(prefix, installer_copy,
                                                                                          started):
    # Wine would take its own of these names even from a program's folder; told to prefer a
    # library found on disk, it searches as Windows does.
    names = ",".join(name.removesuffix(".dll") for name in PLANTED_SYSTEM_LIBRARIES)
    env = {"WINEDLLOVERRIDES": wine.wine_env()["WINEDLLOVERRIDES"] + f";{names}=n,b"}
    installer = installer_copy()
    for name in PLANTED_SYSTEM_LIBRARIES:
        shutil.copy2(wine.TOOLS_DIR / "planted_library.dll", installer.parent / name)
    marker = prefix.temp / "planted_library_loaded"
    program, window = install(started, prefix, installer, env=env)
    assert not marker.exists(), marker.read_text(errors="replace")
    window.click("close_button")
    assert program.wait(timeout=30) == 0
    folder = prefix.default_folder
    assert (folder / "Velmora下载器.exe").is_file()
    for name in PLANTED_SYSTEM_LIBRARIES:
        shutil.copy2(wine.TOOLS_DIR / "planted_library.dll", folder / name)
    program = started(folder / "remover.exe", env=env)
    expect_box("您确定卸载")
    expect_box("卸载成功！")
    assert program.wait(timeout=30) == 0
    assert not marker.exists(), marker.read_text(errors="replace")
    assert not (folder / "Velmora下载器.exe").exists()


def test_a_truncated_payload_gets_a_box_registers_nothing_and_leaves_no_library(prefix, installer_copy, started):
    installer = installer_copy()
    data = installer.read_bytes()
    installer.write_bytes(data[:-4096])
    program = started(installer)
    window = opened_installer()
    press_install(window, program)
    expect_box("安装失败")
    assert window.state("close_button")["enabled"] == 1
    assert window.state("done_page")["visible"] == 0
    assert not prefix.keys_exist() and not prefix.desktop_link.exists() and not prefix.menu_folder.exists()
    assert not list(prefix.temp.glob("velmora-setup-*"))
    window.click("close_button")
    assert program.wait(timeout=30) == 0


# ---- links, junctions and the download folder -----------------------------------------------

def uninstall_once(started, folder):
    """Runs the installed uninstaller through its question; returns the text of its last box."""
    program = started(folder / "remover.exe")
    expect_box("您确定卸载")
    text = box_text()
    answer()
    assert program.wait(timeout=30) == 0
    return text


def test_the_uninstaller_follows_no_link_and_keeps_every_download(prefix, installer_copy, started):
    program, window = install(started, prefix, installer_copy())
    window.click("close_button")
    assert program.wait(timeout=30) == 0
    folder = prefix.default_folder
    # Files outside the install folder that links planted inside it point at.
    outside = prefix.d_drive / "outside"
    outside.mkdir()
    for name in ["x.dll", "y.dll", "z.dll"]:
        (outside / name).write_bytes(b"keep " + name.encode())
    (folder / "j").symlink_to(outside, target_is_directory=True)  # a link to a folder
    (folder / "alias.dll").symlink_to(outside / "y.dll")  # a link to a file
    (folder / "Cache").mkdir()
    (folder / "Cache" / "cached.bin").write_bytes(b"cache")
    (folder / "Cache" / "z.dll").symlink_to(outside / "z.dll")  # inside a data folder
    (folder / "UserData").mkdir()
    (folder / "UserData" / "linked").symlink_to(outside, target_is_directory=True)
    downloads = {"down/movie.mp4": b"movie", "down/电影.mp4": b"film", "down/sub/part.bin": b"part"}
    for name, data in downloads.items():
        (folder / name).parent.mkdir(parents=True, exist_ok=True)
        (folder / name).write_bytes(data)
    appended = ["j\\x.dll", "alias.dll", "down\\movie.mp4", "DOWN\\电影.mp4", "down/sub/part.bin", "down\\sub\\",
                "down.\\movie.mp4"]
    with open(folder / LIST_FILE, "ab") as listed:
        listed.write("".join(line + "\r\n" for line in appended).encode("gbk"))

    text = uninstall_once(started, folder)
    assert "卸载未完成" in text, text
    # What was reached through a link is named and left; what the links point at is whole.
    for name in ["j\\x.dll", "alias.dll", "Cache"]:
        assert name in text, text
    assert sorted(p.name for p in outside.iterdir()) == ["x.dll", "y.dll", "z.dll"]
    for name in ["x.dll", "y.dll", "z.dll"]:
        assert (outside / name).read_bytes() == b"keep " + name.encode()
    assert (folder / "j").is_symlink() and (folder / "alias.dll").is_symlink()
    assert (folder / "Cache" / "z.dll").is_symlink() and not (folder / "Cache" / "cached.bin").exists()
    assert (folder / "UserData" / "linked").is_symlink()
    # The downloads stay, whatever the list says about them.
    for name, data in downloads.items():
        assert (folder / name).read_bytes() == data, name
    # The product's own files went all the same.
    assert not (folder / "Velmora下载器.exe").exists() and not (folder / "player.exe").exists()
    for link in [folder / "j", folder / "alias.dll", folder / "Cache" / "z.dll", folder / "UserData" / "linked"]:
        link.unlink()


def test_a_folder_the_installer_creates_inherits_the_rights_of_its_parent(prefix, installer_copy, started):
    # Wine keeps of a folder's rights only what its Unix mode can hold (Administrators map to
    # the owner, Everyone to the others) and hands nothing down: a folder made with inherited
    # rights gets the mode any folder made plainly gets, one made with rights of its own the
    # mode those rights give. The parent here has the plain mode, so the folders the installer
    # makes below it read back with its rights exactly when none of their own were given.
    umask = os.umask(0)
    os.umask(umask)
    parent = prefix.d_drive / "Apps"
    parent.mkdir()
    parent.chmod(0o777 & ~umask)
    program, window = install(started, prefix, installer_copy(), folder="D:\\Apps\\deeper\\velmora")
    window.click("close_button")
    assert program.wait(timeout=30) == 0
    for made in [parent / "deeper", parent / "deeper" / "velmora"]:
        assert oct(made.stat().st_mode & 0o7777) == oct(parent.stat().st_mode & 0o7777), made
    assert (parent / "deeper" / "velmora" / "Velmora下载器.exe").is_file()


@pytest.mark.parametrize("link,points_at", [("velmora", "folder"), ("velmora/player.exe.~velmora-part", "file")],
                         ids=["the-folder-itself", "a-file-to-be-written"])
def test_an_install_folder_reached_through_a_link_gets_a_box_and_nothing_written(prefix, installer_copy, started,
                                                                                link, points_at):
    elsewhere = prefix.d_drive / "elsewhere"
    elsewhere.mkdir()
    (elsewhere / "victim.dll").write_bytes(b"keep")
    planted = prefix.d_drive / link
    planted.parent.mkdir(parents=True, exist_ok=True)
    planted.symlink_to(elsewhere if points_at == "folder" else elsewhere / "victim.dll",
                       target_is_directory=points_at == "folder")
    before = setup_prefix.tree(prefix.d_drive)
    program = started(installer_copy())
    window = opened_installer()
    window.retype("path_edit", "D:\\velmora")
    press_install(window, program)
    expect_box("安装失败")
    assert sorted(p.name for p in elsewhere.iterdir()) == ["victim.dll"], "files were written where the link points"
    assert (elsewhere / "victim.dll").read_bytes() == b"keep"
    assert setup_prefix.tree(prefix.d_drive) == before
    assert not prefix.keys_exist() and not prefix.desktop_link.exists()
    window.click("close_button")
    assert program.wait(timeout=30) == 0


class LinkPlanter(threading.Thread):
    """Plants links at the names the archiver is about to write, once it has checked every path
    and written its first entry: a link to the outside file at every part name that is still
    free, and a link to the outside folder at every subfolder not made yet. The installer is
    held stopped meanwhile, so every planted name still lies ahead of it."""

    def __init__(self, program, folder, victim):
        super().__init__(daemon=True)
        self.pid = program.process.pid
        self.folder = folder
        self.victim = victim
        stage = setup_prefix.PACKAGE / "stage"
        self.entries = sorted(p.relative_to(stage) for p in stage.rglob("*"))
        self.folders = {p.relative_to(stage) for p in stage.rglob("*") if p.is_dir()}
        self.planted = []
        self.done = threading.Event()

    def started_writing(self):
        return self.folder.is_dir() and any(self.folder.iterdir())

    def run(self):
        try:
            while not self.started_writing():
                if self.done.wait(0.001):
                    return
            os.kill(self.pid, signal.SIGSTOP)
            try:
                for entry in self.entries:
                    target = self.folder / entry
                    if not target.parent.is_dir() or os.path.lexists(target):
                        continue
                    if entry in self.folders:
                        target.symlink_to(self.victim.parent, target_is_directory=True)
                        self.planted.append(target)
                    else:
                        part = target.with_name(target.name + ".~velmora-part")
                        if not os.path.lexists(part):
                            part.symlink_to(self.victim)
                            self.planted.append(part)
            finally:
                os.kill(self.pid, signal.SIGCONT)
        finally:
            self.done.set()


def test_links_planted_while_the_archiver_writes_are_never_followed(prefix, installer_copy, started):
    outside = prefix.d_drive / "outside"
    outside.mkdir()
    victim = outside / "victim.dll"
    victim.write_bytes(b"keep")
    folder = prefix.d_drive / "velmora"
    program = started(installer_copy())
    window = opened_installer()
    window.retype("path_edit", "D:\\velmora")
    planter = LinkPlanter(program, folder, victim)
    planter.start()
    try:
        press_install(window, program)
    finally:
        planter.done.set()
        planter.join(timeout=30)
    assert planter.planted, "the install was over before the probe saw it write"
    assert sorted(p.name for p in outside.iterdir()) == ["victim.dll"], "files were written where a link points"
    assert victim.read_bytes() == b"keep"
    expect_box("安装失败")
    assert not prefix.keys_exist() and not prefix.desktop_link.exists() and not prefix.menu_folder.exists()
    window.click("close_button")
    assert program.wait(timeout=30) == 0
