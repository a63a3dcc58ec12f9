"""The product package of each width: the installer with SZ.DLL of its width inside and the
payload appended, holding the product files the repository's list names, stripped, as one
solid block; and the run folder of scripts/run.sh, which keeps the user's data out of the build."""
import os
import shutil
import signal
import subprocess
from pathlib import Path

import pytest

import main_program
import wine

BUILDS = wine.BUILD.parent
WIDTHS = [("win64", "x86_64-w64-mingw32"), ("win32", "i686-w64-mingw32")]
SCRIPTS = wine.ROOT / "scripts"
NOTICE = "关于杀毒软件误报的说明.txt"
LIST_FILE = "product_files.lst"
# What a run of the programs leaves in their folder.
USER_DATA = ["config", "down_list.dat", "down_err.dat", "down", "Cache", "UserData", "play_cache"]


def product_files(preset):
    """The product's files of the width, as the repository's list names them."""
    command = f'. "{SCRIPTS}/env.sh"; . "{SCRIPTS}/product_files.sh"; product_files {preset}'
    names = subprocess.run(["bash", "-c", command], capture_output=True, text=True, check=True).stdout.split()
    assert "Velmora下载器.exe" in names
    return names


def package(build, preset="win64"):
    """scripts/package.sh run on the build folder `build`; its finished process."""
    return subprocess.run(["bash", str(SCRIPTS / "package.sh"), preset], env=dict(os.environ, VELMORA_BUILD=str(build)),
                          capture_output=True, text=True, timeout=600)


def listing(archive):
    out = subprocess.run(["7zz", "l", "-slt", str(archive)], capture_output=True, text=True, check=True).stdout
    entries, current = [], {}
    for line in out.split("----------", 1)[1].splitlines():
        if not line.strip():
            if current:
                entries.append(current)
            current = {}
        elif " = " in line:
            key, value = line.split(" = ", 1)
            current[key] = value
    if current:
        entries.append(current)
    return out, entries


@pytest.mark.parametrize("preset,triplet", WIDTHS, ids=[w[0] for w in WIDTHS])
def test_the_archiver_exports_its_two_functions_undecorated(preset, triplet):
    dll = BUILDS / preset / "sevenzip" / "SZ.DLL"
    assert dll.exists(), f"{dll} was not built"
    table = subprocess.run([f"{triplet}-objdump", "-p", str(dll)], capture_output=True, text=True, check=True).stdout
    section = table.split("[Ordinal/Name Pointer] Table")[1].split("\n\n")[0]
    assert {line.split("]")[1].strip() for line in section.strip().splitlines()} == {"SevenZip",
                                                                                     "SevenZipSetOwnerWindowEx"}


# What Windows 10 always loads from System32 whatever lies beside a program (its KnownDLLs),
# and comctl32, which the programs' manifest takes from the side-by-side store.
SYSTEM_LOADED = {"advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "difxapi.dll",
                 "gdi32.dll", "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "msctf.dll", "msvcrt.dll",
                 "normaliz.dll", "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "sechost.dll",
                 "setupapi.dll", "shcore.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "wldap32.dll",
                 "ws2_32.dll", "comctl32.dll"}


@pytest.mark.parametrize("program", ["installer.exe", "remover.exe"])
@pytest.mark.parametrize("preset,triplet", WIDTHS, ids=[w[0] for w in WIDTHS])
def test_the_programs_run_as_administrator_import_only_libraries_windows_takes_from_system32(preset, triplet,
                                                                                            program):
    exe = BUILDS / preset / "bin" / program
    assert exe.exists(), f"{exe} was not built"
    table = subprocess.run([f"{triplet}-objdump", "-p", str(exe)], capture_output=True, text=True, check=True).stdout
    imported = {line.split(":", 1)[1].strip().lower() for line in table.splitlines() if "DLL Name:" in line}
    assert "kernel32.dll" in imported
    assert imported <= SYSTEM_LOADED, sorted(imported - SYSTEM_LOADED)


@pytest.mark.parametrize("preset,triplet", WIDTHS, ids=[w[0] for w in WIDTHS])
def test_the_package_carries_every_product_file_stripped_in_one_solid_block(preset, triplet, tmp_path):
    package = BUILDS / preset / "package"
    installer = package / "installer.exe"
    assert installer.is_file(), "the build made no package"
    out, entries = listing(installer)
    assert "Solid = +" in out and "Blocks = 1" in out
    files = {e["Path"]: e for e in entries if not is_folder(e)}
    assert all(e["Method"].startswith("BCJ LZMA2") for e in files.values())
    assert set(product_files(preset)) <= set(entries_paths(entries))
    assert "installer.exe" not in files
    assert NOTICE in files and LIST_FILE in files
    # The programs and libraries ship without their debug information.
    subprocess.run(["7zz", "x", "-bd", "-y", f"-o{tmp_path}", str(installer)], check=True,
                   stdout=subprocess.DEVNULL)
    for name in files:
        if name.lower().endswith((".exe", ".dll")):
            sections = subprocess.run([f"{triplet}-objdump", "-h", str(tmp_path / name)], capture_output=True,
                                      text=True, check=True).stdout
            assert ".debug_" not in sections, name
    listed = (tmp_path / LIST_FILE).read_bytes().decode("gbk").splitlines()
    assert sorted(line.rstrip("\\") for line in listed) == sorted(p.replace("/", "\\") for p in entries_paths(entries))


def entries_paths(entries):
    return [e["Path"] for e in entries]


def is_folder(entry):
    return entry.get("Folder") == "+" or entry.get("Attributes", "").startswith("D")


def folders_of(names):
    """Every folder the names lie in ("codecs" for "codecs/avcodec-59.dll")."""
    return {str(parent) for name in names for parent in Path(name).parents if str(parent) != "."}


def test_after_the_program_ran_in_a_build_folder_its_package_holds_exactly_the_product_files(
        tmp_path, started, program_env, automation_channel, web_service):
    build = tmp_path / "build"
    run = wine.make_run_folder(build / "win64" / "bin")
    program = main_program.start_ready(started, run, program_env, automation_channel, web_service)
    assert wine.wait_until(lambda: (run / "config").is_file(), timeout=30)
    assert main_program.end_session(program) == 0
    (run / "down").mkdir(exist_ok=True)
    (run / "down" / "sample.bin").write_bytes(b"a user's download")
    (run / "play_cache").mkdir(exist_ok=True)
    made = package(build)
    assert made.returncode == 0, made.stderr
    _, entries = listing(build / "win64" / "package" / "installer.exe")
    names = set(product_files("win64")) | {NOTICE, LIST_FILE}
    folders = folders_of(names)
    assert set(entries_paths(entries)) == names | folders
    # The uninstaller's list: "\" between parts, folders with a trailing one.
    listed = (build / "win64" / "package" / "stage" / LIST_FILE).read_bytes().decode("gbk").splitlines()
    assert set(listed) == {n.replace("/", "\\") for n in names} | {f.replace("/", "\\") + "\\" for f in folders}


# (what is done to a copy of the build's run folder, the name the refusal must give)
BROKEN_RUN_FOLDERS = [("remove", "player.dat"), ("remove", "xldl.dll"), ("add", "helper.dll"),
                      ("add", "Probe.EXE"), ("add", "codecs/extra.dll")]


@pytest.mark.parametrize("change,name", BROKEN_RUN_FOLDERS, ids=[f"{c}-{n}" for c, n in BROKEN_RUN_FOLDERS])
def test_packaging_fails_on_a_missing_listed_file_or_a_program_the_list_does_not_name(tmp_path, change, name):
    build = tmp_path / "build"
    run = build / "win64" / "bin"
    shutil.copytree(wine.RUN_DIR, run)
    if change == "remove":
        (run / name).unlink()
    else:
        (run / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(run / "ewe.dll", run / name)
    made = package(build)
    assert made.returncode != 0
    assert name in made.stderr, made.stderr
    assert not (build / "win64" / "package" / "installer.exe").exists()


@pytest.fixture
def own_run_folder():
    """build/run, the folder scripts/run.sh runs the program from; what it held before the test
    is kept aside and put back after."""
    folder = BUILDS / "run"
    kept = BUILDS / "run.kept-by-test"
    shutil.rmtree(kept, ignore_errors=True)
    if folder.exists():
        folder.rename(kept)
    yield folder
    shutil.rmtree(folder, ignore_errors=True)
    if kept.exists():
        kept.rename(folder)


def test_run_sh_runs_the_program_in_a_folder_of_its_own_outside_the_build_output(
        tmp_path, own_run_folder, program_env, automation_channel, web_service):
    def data_in_build():
        return {name: (wine.RUN_DIR / name).stat().st_mtime_ns for name in USER_DATA
                if (wine.RUN_DIR / name).exists()}

    before = data_in_build()
    log = tmp_path / "run.log"
    with open(log, "wb") as out:
        script = subprocess.Popen(["bash", str(SCRIPTS / "run.sh")], env=dict(os.environ, **program_env),
                                  stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                  start_new_session=True)
    try:
        # run.sh builds first: a build with nothing to do, and the packages.
        automation_channel.wait("load", url=web_service.base_url, status=200, timeout=600)
        assert wine.Window(main_program.CAPTION).wait(), "the main window never showed"
        assert wine.wait_until(lambda: (own_run_folder / "config").is_file(), timeout=30)
        assert main_program.end_session(script) == 0, log.read_text(errors="replace")
    finally:
        if script.poll() is None:
            os.killpg(script.pid, signal.SIGKILL)
            script.wait(timeout=10)
    for name in product_files("win64"):
        assert (own_run_folder / name).read_bytes() == (wine.RUN_DIR / name).read_bytes(), name
    assert data_in_build() == before
