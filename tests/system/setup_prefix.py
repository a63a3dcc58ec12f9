"""A Wine prefix of its own for the installer and uninstaller tests: made fresh as the
setup makes the project's prefix, served by its own wineserver, with drive D: mapped to a
temporary folder. While it is in use, every Wine helper of wine.py runs in it."""
import os
import re
import shutil
import subprocess
from pathlib import Path

import wine

PACKAGE = wine.BUILD / "package"
MACHINE = r"HKLM\Software\Wow6432Node"
PRODUCT_KEY = MACHINE + r"\devevorez"
UNINSTALL_KEY = MACHINE + r"\Microsoft\Windows\CurrentVersion\Uninstall\devevorez"
# The same keys as a 64-bit program sees them: nothing may land there.
PRODUCT_KEY_64 = r"HKLM\Software\devevorez"
UNINSTALL_KEY_64 = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\devevorez"
LONG = {"HKLM": "HKEY_LOCAL_MACHINE"}


def long_name(key):
    root, _, rest = key.partition("\\")
    return LONG[root] + "\\" + rest


class SetupPrefix:
    def __init__(self, base: Path):
        self.base = base
        self.path = base / "build" / "wine"
        self.d_drive = base / "d"
        self.d_drive.mkdir(parents=True)
        env = dict(os.environ, VELMORA_BUILD=str(base / "build"))
        subprocess.run(["bash", str(wine.ROOT / "scripts" / "wine-prefix.sh")], env=env, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        (self.path / "dosdevices" / "d:").symlink_to(self.d_drive)
        users = [u for u in (self.path / "drive_c" / "users").iterdir() if u.name.lower() != "public"]
        assert len(users) == 1, users
        self.user = users[0]

    def start(self):
        env = wine.wine_env({"WINEPREFIX": str(self.path)})
        subprocess.run(["/usr/lib/wine/wineserver", "-p"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        subprocess.run([wine.WINE64, "cmd", "/c", "exit"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=False)

    def stop(self):
        env = wine.wine_env({"WINEPREFIX": str(self.path)})
        subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=False)

    # Where the programs' Windows paths lie on this side.
    def unix(self, windows: str) -> Path:
        drive, rest = windows[0].lower(), windows[3:].rstrip("\\")
        root = self.path / "drive_c" if drive == "c" else self.d_drive
        return root.joinpath(*[p for p in rest.split("\\") if p]) if rest else root

    @property
    def default_folder(self):
        return self.unix("C:\\Program Files\\velmora\\")

    @property
    def desktop(self):
        return self.user / "Desktop"

    @property
    def desktop_link(self):
        return self.desktop / "Velmora下载器.lnk"

    @property
    def menu_folder(self):
        return self.user / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Velmora下载器"

    @property
    def temp(self):
        """The user's temporary folder as the programs find it (GetTempPath): the TEMP of the
        prefix's user environment."""
        text = (self.path / "user.reg").read_text(encoding="utf-8", errors="replace")
        found = re.search(r'^\[Environment\][^\[]*?^"TEMP"="([^"]*)"', text, re.M)
        assert found, "the prefix names no TEMP folder"
        return self.unix(found.group(1).replace("\\\\", "\\"))

    def keys(self):
        """The values under both product keys, 32-bit view: {short key: {name: text}}."""
        return {key: wine.reg_export(key).get(long_name(key), {}) for key in (PRODUCT_KEY, UNINSTALL_KEY)}

    def keys_exist(self):
        return any(wine.reg("query", key) == 0 for key in (PRODUCT_KEY, UNINSTALL_KEY, PRODUCT_KEY_64,
                                                           UNINSTALL_KEY_64))

    def nothing_installed(self):
        return (not self.keys_exist() and not self.desktop_link.exists() and not self.menu_folder.exists()
                and not self.default_folder.exists() and not any(self.d_drive.iterdir()))

    def clean(self):
        for key in (PRODUCT_KEY, UNINSTALL_KEY, PRODUCT_KEY_64, UNINSTALL_KEY_64):
            wine.reg("delete", key, "/f")
        for path in [self.default_folder, self.menu_folder, *self.d_drive.iterdir()]:
            if path.is_dir() and not path.is_symlink():
                shutil.rmtree(path, ignore_errors=True)
            else:
                path.unlink(missing_ok=True)
        for link in self.desktop.glob("*.lnk"):
            link.unlink()
        for left in self.temp.glob("velmora-setup-*"):
            shutil.rmtree(left, ignore_errors=True)
        (self.temp / "planted_library_loaded").unlink(missing_ok=True)


def read_link(link: Path):
    """The link's fields as the shell's link object reads them back."""
    result = subprocess.run([wine.WINE64, str(wine.TOOLS_DIR / "linkreader.exe"), wine.windows_path(link)],
                            env=wine.wine_env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, timeout=60)
    assert result.returncode == 0, f"cannot read {link}"
    return dict(line.split("=", 1) for line in result.stdout.decode("utf-8").splitlines() if "=" in line)


def tree(root: Path):
    """Every entry below root: relative path -> bytes, or None for a folder."""
    return {str(p.relative_to(root)): None if p.is_dir() else p.read_bytes() for p in sorted(root.rglob("*"))}
