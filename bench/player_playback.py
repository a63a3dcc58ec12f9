"""The player playing a 1080p H.264 video of one minute (25 frames a second, with sound)
from nginx on 127.0.0.1, through our media engine under Wine. Prints the pictures decoded,
drawn and dropped each second of the play, the player process's CPU (user + system, as a
share of one core) and its memory (resident set) at each tenth of the play, so that growth
with the length played shows. The video is made once with ffmpeg and kept in the build's
bench folder."""
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "system"))
import automation  # noqa: E402
import player  # noqa: E402
import servers  # noqa: E402
import wine  # noqa: E402

SECONDS = 60
VIDEO = wine.BUILD / "bench" / "video_1080p.mp4"
TICK = 100  # jiffies a second


def make_video():
    if VIDEO.exists():
        return
    VIDEO.parent.mkdir(parents=True, exist_ok=True)
    part = VIDEO.with_suffix(".part.mp4")
    subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", str(SECONDS),
                    "-c:v", "libx264", "-preset", "veryfast", "-b:v", "6M", "-g", "50", "-pix_fmt", "yuv420p",
                    "-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart", str(part)], check=True)
    part.rename(VIDEO)


def cpu_and_memory(pid):
    """(CPU seconds used, resident kilobytes) of a process."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / TICK
    rss = next(int(line.split()[1]) for line in Path(f"/proc/{pid}/status").read_text().splitlines()
               if line.startswith("VmRSS:"))
    return cpu, rss


def main():
    make_video()
    channel = automation.AutomationServer()
    programs = []

    def started(exe, *args, **kwargs):
        programs.append(wine.Program(exe, args, **kwargs))
        return programs[-1]

    try:
        with tempfile.TemporaryDirectory() as work:
            work = Path(work)
            folder = wine.make_run_folder(work / "run")
            (folder / "config").write_text("[play]\nshowed_desp=1\nfront=0\n", encoding="gbk")
            root = work / "www"
            root.mkdir()
            (root / "video.mp4").symlink_to(VIDEO)
            server = servers.Nginx(work / "nginx", root)
            try:
                p = player.Player(started, folder, f"v.mp4||{server.url('video.mp4')}||k=v", channel,
                                  {automation.VARIABLE: channel.address})
                p.wait_state("playing", timeout=120)
                pid = p.program.process.pid
                samples = []
                start = time.monotonic()
                while True:
                    state = p.query()
                    cpu, rss = cpu_and_memory(pid)
                    samples.append((time.monotonic() - start, state["frames"], cpu, rss, state["position"]))
                    if state["state"] != 5 or time.monotonic() - start > SECONDS + 30:
                        break
                    time.sleep(1)  # a benchmark samples at its own pace
                p.window.close()
                p.exit_code(60)
            finally:
                server.stop()
    finally:
        for program in programs:
            program.kill()
        channel.stop()

    played = [s for s in samples if s[1]["decoded"] > 0]
    first, last = played[0], played[-1]
    wall = last[0] - first[0]
    decoded = last[1]["decoded"] - first[1]["decoded"]
    drawn = last[1]["drawn"] - first[1]["drawn"]
    dropped = last[1]["dropped"] - first[1]["dropped"]
    print(f"1080p H.264, {SECONDS} s at 25 frames a second, from nginx on 127.0.0.1; {wall:.1f} s of play measured")
    print(f"  frames a second: decoded {decoded / wall:.1f}, drawn {drawn / wall:.1f}; dropped {dropped} in all")
    print(f"  CPU of the player process: {(last[2] - first[2]) / wall * 100:.0f} % of one core on average")
    tenth = max(1, len(played) // 10)
    print("  resident memory (MB) by the position played: " +
          ", ".join(f"{s[4] / 1000:.0f} s {s[3] / 1024:.0f}" for s in played[::tenth]))


if __name__ == "__main__":
    main()
