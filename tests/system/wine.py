"""Running the win64 build's programs under Wine the way a user starts them."""
import os
import shutil
import subprocess
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("VELMORA_BUILD", ROOT / "build")) / "win64"
RUN_DIR = BUILD / "bin"
TOOLS_DIR = BUILD / "tools"
WINE64 = "/usr/lib/wine/wine64"


def wine_env():
    env = dict(os.environ)
    env.setdefault("WINEPREFIX", str(Path(os.environ.get("VELMORA_BUILD", ROOT / "build")) / "wine"))
    env.update(WINEDEBUG="-all", WINEARCH="win64", LANG="zh_CN.UTF-8", LC_ALL="zh_CN.UTF-8",
               WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d")
    return env


class Program:
    """One started program; its output goes to a file so Wine's services never hold a pipe."""

    def __init__(self, exe: Path, args=(), cwd=None, log_dir: Path = None):
        self.exe = Path(exe)
        log_dir = Path(log_dir or self.exe.parent)
        self.log = open(log_dir / f"{self.exe.stem}.log", "wb")
        self.process = subprocess.Popen([WINE64, str(self.exe), *args], cwd=cwd or self.exe.parent,
                                        env=wine_env(), stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT)

    def wait(self, timeout=30):
        try:
            return self.process.wait(timeout=timeout)
        finally:
            self.log.close()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)
        self.log.close()


def windriver(*args, timeout=60):
    """Runs the window-driving helper; returns (exit code, printed text)."""
    result = subprocess.run([WINE64, str(TOOLS_DIR / "windriver.exe"), *map(str, args)], env=wine_env(),
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            timeout=timeout)
    return result.returncode, result.stdout.decode("utf-8", "replace").strip()


def make_run_folder(dest: Path) -> Path:
    """A fresh copy of the run folder: the programs, our components and libcrypto."""
    shutil.copytree(RUN_DIR, dest)
    return dest
