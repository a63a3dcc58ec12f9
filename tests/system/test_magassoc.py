"""magassoc.exe get|set|del: the main program of its folder as the magnet: handler of the
current user, checked in the prefix's real registry and the config file beside it."""
import pytest

import wine

USER_KEY = r"HKCU\Software\Classes\magnet"
MACHINE_KEY = r"HKLM\Software\Classes\magnet"
CHOICE_KEY = r"HKCU\Software\Microsoft\Windows\Shell\Associations\UrlAssociations\magnet"
OTHER_CLASS_KEY = r"HKCU\Software\Classes\OtherMagnetApp"
FOREIGN = r'"C:\Other App\torrent.exe" "%1"'
LONG_NAMES = {"HKCU": "HKEY_CURRENT_USER", "HKLM": "HKEY_LOCAL_MACHINE"}


def long_name(key):
    root, _, rest = key.partition("\\")
    return LONG_NAMES[root] + "\\" + rest


def export(key):
    return wine.reg_export(key)


def open_command(key):
    """The default value of the key's shell\\open\\command, or None."""
    return export(key).get(long_name(key) + r"\shell\open\command", {}).get("")


def set_open_command(key, command):
    assert wine.reg("add", key + r"\shell\open\command", "/ve", "/d", command, "/f") == 0


def our_command(folder):
    return f'"{wine.windows_path(folder)}\\Velmora下载器.exe" "%1"'


def magassoc(folder, *args):
    return wine.run(folder / "magassoc.exe", *args)


def get(folder):
    """Runs "get" and returns what it wrote."""
    assert magassoc(folder, "get") == 0
    return wine.config(folder).get("system", "is_union_magnet")


@pytest.fixture(autouse=True)
def clean_registry():
    keys = [USER_KEY, MACHINE_KEY, CHOICE_KEY, OTHER_CLASS_KEY]
    for key in keys:
        wine.reg("delete", key, "/f")
    yield
    for key in keys:
        wine.reg("delete", key, "/f")


def test_set_then_get_reads_1_and_del_then_get_reads_0(run_folder):
    (run_folder / "config").write_text("[system]\nshow_float=0\n[play]\nvolume=30\n", encoding="gbk")
    assert get(run_folder) == "0"
    assert magassoc(run_folder, "set") == 0
    assert open_command(USER_KEY) == our_command(run_folder)
    assert export(USER_KEY)[long_name(USER_KEY)]["URL Protocol"] == ""
    assert get(run_folder) == "1"
    assert magassoc(run_folder, "set") == 0  # a second set changes nothing
    assert magassoc(run_folder, "del") == 0
    assert export(USER_KEY) == {}
    assert get(run_folder) == "0"
    # "get" writes its one key and leaves the others alone.
    written = wine.config(run_folder)
    assert (written.get("system", "show_float"), written.get("play", "volume")) == ("0", "30")


def test_del_puts_back_the_handler_set_replaced(run_folder):
    set_open_command(USER_KEY, FOREIGN)
    assert wine.reg("add", USER_KEY, "/v", "URL Protocol", "/d", "", "/f") == 0
    assert wine.reg("add", USER_KEY + r"\DefaultIcon", "/ve", "/d", "torrent.ico", "/f") == 0
    before = export(USER_KEY)
    assert get(run_folder) == "0"
    assert magassoc(run_folder, "set") == 0
    assert get(run_folder) == "1"
    assert magassoc(run_folder, "del") == 0
    assert export(USER_KEY) == before
    assert get(run_folder) == "0"


@pytest.mark.parametrize("situation", ["machine handler", "taken over after set", "foreign without set",
                                       "user choice elsewhere"])
def test_a_foreign_handler_stays(run_folder, situation):
    if situation == "machine handler":
        set_open_command(MACHINE_KEY, FOREIGN)
        assert magassoc(run_folder, "set") == 0
        assert get(run_folder) == "1"  # the user's registration comes before the machine's
        assert magassoc(run_folder, "del") == 0
        assert export(USER_KEY) == {}
        assert open_command(MACHINE_KEY) == FOREIGN
    elif situation == "taken over after set":
        assert magassoc(run_folder, "set") == 0
        set_open_command(USER_KEY, FOREIGN)
        assert get(run_folder) == "0"
        assert magassoc(run_folder, "del") == 0
        assert open_command(USER_KEY) == FOREIGN
    elif situation == "foreign without set":
        set_open_command(USER_KEY, FOREIGN)
        before = export(USER_KEY)
        assert magassoc(run_folder, "del") == 0
        assert export(USER_KEY) == before
    else:
        assert magassoc(run_folder, "set") == 0
        set_open_command(OTHER_CLASS_KEY, FOREIGN)
        assert wine.reg("add", CHOICE_KEY + r"\UserChoice", "/v", "ProgId", "/d", "OtherMagnetApp", "/f") == 0
        assert get(run_folder) == "0"  # the user's choice of handler wins
    assert get(run_folder) == "0"


def test_only_the_main_program_of_its_own_folder_counts(tmp_path):
    first = wine.make_run_folder(tmp_path / "first")
    second = wine.make_run_folder(tmp_path / "second")
    assert magassoc(first, "set") == 0
    assert get(second) == "0"
    assert magassoc(second, "del") == 0  # not its registration: left alone
    assert open_command(USER_KEY) == our_command(first)
    assert get(first) == "1"
    (first / "Velmora下载器.exe").unlink()
    assert get(first) == "0"


@pytest.mark.parametrize("args", [(), ("Get",), ("",), ("get", "set"), ("remove",)])
def test_any_other_argument_changes_nothing(run_folder, args):
    assert magassoc(run_folder, *args) == 2
    assert not (run_folder / "config").exists()
    assert export(USER_KEY) == {}
