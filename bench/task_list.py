"""The task list's figures under Wine: the restore of 1,000 stored records and one poll
pass with 100 started tasks downloading from nginx on 127.0.0.1 (task_list_bench.exe)."""
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "system"))
import servers  # noqa: E402
import wine  # noqa: E402


def main():
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        (work / "files").mkdir()
        with open(work / "files" / "big.bin", "wb") as f:
            f.truncate(1 << 30)
        nginx = servers.Nginx(work / "nginx", work / "files", rate="64k")
        try:
            folder = wine.make_run_folder(work / "run", tools=["task_list_bench.exe"])
            out = subprocess.run([wine.WINE64, str(folder / "task_list_bench.exe"), nginx.url("slow/big.bin")],
                                 env=wine.wine_env(), stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
            print(out.stdout.decode("utf-8", "replace"), end="")
        finally:
            nginx.stop()


if __name__ == "__main__":
    main()
