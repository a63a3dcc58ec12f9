"""The product package of each width: the installer with SZ.DLL of its width inside and the
payload appended, holding the run folder's product files, stripped, as one solid block."""
import subprocess

import pytest

import wine

BUILDS = wine.BUILD.parent
WIDTHS = [("win64", "x86_64-w64-mingw32"), ("win32", "i686-w64-mingw32")]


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
    files = {e["Path"]: e for e in entries if e.get("Folder") != "+"}
    assert all(e["Method"].startswith("BCJ LZMA2") for e in files.values())
    product = {p.name for p in (BUILDS / preset / "bin").iterdir()} - {"installer.exe"}
    assert product <= {path.split("/")[0] for path in entries_paths(entries)}
    assert "installer.exe" not in files
    assert "关于杀毒软件误报的说明.txt" in files and "product_files.lst" in files
    # The programs and libraries ship without their debug information.
    subprocess.run(["7zz", "x", "-bd", "-y", f"-o{tmp_path}", str(installer)], check=True,
                   stdout=subprocess.DEVNULL)
    for name in files:
        if name.lower().endswith((".exe", ".dll")):
            sections = subprocess.run([f"{triplet}-objdump", "-h", str(tmp_path / name)], capture_output=True,
                                      text=True, check=True).stdout
            assert ".debug_" not in sections, name
    listed = (tmp_path / "product_files.lst").read_bytes().decode("gbk").splitlines()
    assert sorted(line.rstrip("\\") for line in listed) == sorted(p.replace("/", "\\") for p in entries_paths(entries))


def entries_paths(entries):
    return [e["Path"] for e in entries]
