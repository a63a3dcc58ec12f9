"""The player beside mpv and ffmpeg on the same media. Three interleaved rounds; for each
clip (a 1080p H.264 minute and a 4K clip of 10 s, both with AAC sound) the player plays it
from nginx on 127.0.0.1 through our media engine under Wine, mpv plays the file in a window
of the size of the player's video area on the same display (software decoding, X11 output,
no sound device), and ffmpeg decodes it to nothing. Prints the medians: CPU seconds per
second of video (the player alone, and with Wine's own processes of the prefix: wineserver,
services, devices, explorer), peak resident memory, pictures dropped; then the player's and
mpv's CPU while paused, and the player's memory along the 1080p play.

The player's sound goes to a PulseAudio null sink of the benchmark's own (sound_device.py),
which takes sound in real time as a sound card does (ALSA's null device takes it as fast as
it comes). The
media are made once with ffmpeg and kept in the build's bench folder; mpv is installed here
when it is missing."""
import argparse
import json
import os
import shutil
import socket
import statistics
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
from sound_device import SoundDevice  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")
MIB = 1 << 20
PAUSED_SECONDS = 10


class Clip:
    def __init__(self, name, size, seconds, bitrate, preset):
        self.name, self.size, self.seconds, self.bitrate, self.preset = name, size, seconds, bitrate, preset
        self.path = wine.BUILD / "bench" / f"video_{name}.mp4"

    def make(self):
        if self.path.exists():
            return
        self.path.parent.mkdir(parents=True, exist_ok=True)
        part = self.path.with_suffix(".part.mp4")
        subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi",
                        "-i", f"testsrc2=size={self.size}:rate=25",
                        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", str(self.seconds),
                        "-c:v", "libx264", "-preset", self.preset, "-b:v", self.bitrate, "-g", "50",
                        "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart", str(part)],
                       check=True)
        part.rename(self.path)


CLIPS = [Clip("1080p", "1920x1080", 60, "6M", "veryfast"), Clip("4k", "3840x2160", 10, "20M", "veryfast")]


# ---- what the processes used ----

def stat_fields(path):
    """The fields of a /proc stat file after the program's name."""
    return Path(path).read_text().rsplit(")", 1)[1].split()


def cpu_of(fields):
    return (int(fields[11]) + int(fields[12])) / TICK


def cpu_seconds(pid):
    """User + system CPU seconds of a process (its threads together); 0 once it is gone."""
    try:
        return cpu_of(stat_fields(f"/proc/{pid}/stat"))
    except OSError:
        return 0.0


def status_kb(pid, key):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(key + ":"):
            return int(line.split()[1])
    return 0


def prefix_processes(prefix, leave_out):
    """Wine's processes running in this prefix (the wineserver and Wine's services), but for
    those left out and the window driver that keeps the run's desktop (a tool of the bench's)."""
    wanted = f"WINEPREFIX={prefix}".encode()
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit() or int(entry.name) in leave_out:
            continue
        try:
            wine_program = os.readlink(entry / "exe").startswith("/usr/lib/wine/")
            if wine_program and (entry / "comm").read_bytes().strip() != b"windriver.exe" and \
                    wanted in (entry / "environ").read_bytes().split(b"\0"):
                found.append(int(entry.name))
        except OSError:
            pass
    return found


class Services:
    """The CPU Wine's own processes of the prefix use over a span."""

    def __init__(self, leave_out):
        self.prefix = wine.wine_env()["WINEPREFIX"]
        self.leave_out = set(leave_out)
        self.start = self._now()

    def _now(self):
        return {pid: cpu_seconds(pid) for pid in prefix_processes(self.prefix, self.leave_out)}

    def used(self):
        now = self._now()
        return sum(cpu - self.start.get(pid, 0.0) for pid, cpu in now.items())


def thread_cpu(pid):
    """CPU seconds by thread id of a process."""
    out = {}
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            out[int(task.name)] = cpu_of(stat_fields(task / "stat"))
        except OSError:
            pass
    return out


def minor_faults(pid):
    return int(stat_fields(f"/proc/{pid}/stat")[7])


# ---- the three programs ----

class Bench:
    def __init__(self, work):
        self.work = Path(work)
        self.channel = automation.AutomationServer()
        self.sound = SoundDevice(self.work / "sound")
        self.folder = wine.make_run_folder(self.work / "run")
        (self.folder / "config").write_text(player.CONFIG, encoding="gbk")
        root = self.work / "www"
        root.mkdir()
        for clip in CLIPS:
            (root / clip.path.name).symlink_to(clip.path)
        self.server = servers.Nginx(self.work / "nginx", root)
        self.video_size = None

    def stop(self):
        self.server.stop()
        self.sound.stop()
        self.channel.stop()

    def start_player(self, clip):
        programs = []

        def started(exe, *args, **kwargs):
            programs.append(wine.Program(exe, args, **kwargs))
            return programs[-1]

        p = player.Player(started, self.folder, f"v.mp4||{self.server.url(clip.path.name)}||k=v", self.channel,
                          dict({automation.VARIABLE: self.channel.address}, **self.sound.env()))
        return p, programs[0]

    def end_player(self, p, program):
        try:
            if program.process.poll() is None:
                p.window.close()
            program.wait(60)
        finally:
            program.kill()

    def player(self, clip):
        """Plays the clip to its end."""
        p, program = self.start_player(clip)
        try:
            p.wait_state("playing", timeout=120)
            pid = program.process.pid
            if self.video_size is None:
                self.video_size = p.window.rect("video")[2:4]
            services = Services([pid])

            def sample():
                state = p.query()
                return {"state": state, "cpu": cpu_seconds(pid), "services": services.used(),
                        "faults": minor_faults(pid), "threads": thread_cpu(pid), "rss": status_kb(pid, "VmRSS"),
                        "peak": player.peak_working_set(pid), "at": time.monotonic()}

            # At the end the player goes back to the start: the last sample taken while it
            # played counts.
            first = last = sample()
            memory, dropped_at, samples = [], [], [first]
            while last["at"] - first["at"] < clip.seconds + 60:
                time.sleep(1)  # a benchmark samples at its own pace
                now = sample()
                if now["state"]["state"] != player.STATES["playing"]:
                    break
                if now["state"]["frames"]["dropped"] > last["state"]["frames"]["dropped"]:
                    dropped_at.append(round(now["state"]["position"] / 1000))
                last = now
                samples.append(now)
                memory.append((now["state"]["position"], now["rss"]))
            played = (last["state"]["position"] - first["state"]["position"]) / 1000
            frames = {kind: last["state"]["frames"][kind] - first["state"]["frames"][kind]
                      for kind in ("decoded", "drawn", "dropped")}
            busiest = sorted(((cpu - first["threads"].get(t, 0)) / played for t, cpu in last["threads"].items()),
                             reverse=True)
            used = last["cpu"] - first["cpu"]
            # Page faults once the queues and the decoder's pools have grown: over the play's second half.
            middle = samples[len(samples) // 2]
            faults = (last["faults"] - middle["faults"]) / max(1.0, last["at"] - middle["at"])
            return {"cpu": used / played, "with_services": (used + last["services"] - first["services"]) / played,
                    "peak_mb": last["peak"] / MIB, "drops": frames["dropped"], "drawn": frames["drawn"] / played,
                    "pace": played / (last["at"] - first["at"]), "sound": last["state"]["sound"],
                    "faults": faults, "threads": busiest[:6], "memory": memory,
                    "dropped_at": dropped_at}
        finally:
            self.end_player(p, program)

    def player_paused(self, clip):
        """Plays a few seconds, pauses, and measures the paused player."""
        p, program = self.start_player(clip)
        try:
            p.wait_state("playing", timeout=120)
            assert wine.wait_until(lambda: p.position() >= 3000, 60)
            assert wine.wait_until(p.window.is_foreground, 30)
            p.window.press("space")
            p.wait_state("paused")
            time.sleep(2)  # the queues fill and the threads settle
            pid = program.process.pid
            services = Services([pid])
            cpu0 = cpu_seconds(pid)
            time.sleep(PAUSED_SECONDS)  # the span measured
            return {"cpu": (cpu_seconds(pid) - cpu0) / PAUSED_SECONDS,
                    "with_services": (cpu_seconds(pid) - cpu0 + services.used()) / PAUSED_SECONDS}
        finally:
            self.end_player(p, program)

    def idle(self):
        """Wine's processes of the prefix while no player runs: what they use anyway."""
        services = Services([])
        time.sleep(PAUSED_SECONDS)  # the span measured
        return {"with_services": services.used() / PAUSED_SECONDS}

    def mpv(self, clip, paused=False):
        """mpv plays the file in a window of the player's video size, without hardware
        decoding and with no sound device, kept open at its end to be asked for its drops."""
        ipc = self.work / "mpv.socket"
        width, height = self.video_size
        process = subprocess.Popen(
            ["mpv", "--no-config", "--no-terminal", "--hwdec=no", "--vo=x11", "--ao=null",
             f"--geometry={width}x{height}", "--keep-open=yes", f"--pause={'yes' if paused else 'no'}",
             f"--input-ipc-server={ipc}", str(clip.path)],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            assert wine.wait_until(ipc.exists, 30), "mpv never opened its control socket"
            control = MpvControl(ipc)
            control.wait_event("playback-restart", 60)
            pid = process.pid
            cpu0, started = cpu_seconds(pid), time.monotonic()
            if paused:
                time.sleep(PAUSED_SECONDS)  # the span measured
                return {"cpu": (cpu_seconds(pid) - cpu0) / PAUSED_SECONDS}
            control.command("observe_property", 1, "eof-reached")
            time.sleep(clip.seconds / 2)  # page faults are counted over the second half, as the player's
            faults0, middle = minor_faults(pid), time.monotonic()
            control.wait_property("eof-reached", True, clip.seconds + 60)
            cpu, faults, ended = cpu_seconds(pid), minor_faults(pid), time.monotonic()
            drops = control.command("get_property", "frame-drop-count") + \
                control.command("get_property", "decoder-frame-drop-count")
            return {"cpu": (cpu - cpu0) / clip.seconds, "peak_mb": player.peak_working_set(pid) / MIB, "drops": drops,
                    "pace": clip.seconds / (ended - started), "faults": (faults - faults0) / (ended - middle)}
        finally:
            process.kill()
            process.wait(timeout=30)
            ipc.unlink(missing_ok=True)

    def ffmpeg(self, clip):
        """ffmpeg decodes pictures and sound to nothing, as fast as it can."""
        process = subprocess.Popen(["ffmpeg", "-v", "error", "-nostdin", "-i", str(clip.path), "-f", "null", "-"],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        assert process.returncode == 0, "ffmpeg could not decode the clip"
        return {"cpu": (usage.ru_utime + usage.ru_stime) / clip.seconds, "peak_mb": usage.ru_maxrss / 1024}


class MpvControl:
    """mpv's JSON control socket: commands with their answers, and the events between."""

    def __init__(self, path):
        self.socket = socket.socket(socket.AF_UNIX)
        self.socket.connect(str(path))
        self.socket.settimeout(1)
        self.buffer = b""
        self.ids = 0

    def _messages(self, deadline):
        while time.monotonic() < deadline:
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                yield json.loads(line)
            try:
                data = self.socket.recv(65536)
            except socket.timeout:
                continue
            if not data:
                raise RuntimeError("mpv closed its control socket")
            self.buffer += data
        raise TimeoutError("mpv did not answer in time")

    def command(self, *args):
        self.ids += 1
        self.socket.sendall(json.dumps({"command": list(args), "request_id": self.ids}).encode() + b"\n")
        for message in self._messages(time.monotonic() + 30):
            if message.get("request_id") == self.ids:
                if message.get("error") != "success":
                    raise RuntimeError(f"mpv refused {args}: {message}")
                return message.get("data")

    def wait_event(self, name, timeout):
        for message in self._messages(time.monotonic() + timeout):
            if message.get("event") == name:
                return message

    def wait_property(self, name, value, timeout):
        for message in self._messages(time.monotonic() + timeout):
            if message.get("event") == "property-change" and message.get("name") == name and \
                    message.get("data") == value:
                return message


def ensure_mpv():
    if shutil.which("mpv"):
        return
    print("installing mpv, the yardstick of this benchmark")
    subprocess.run(["apt-get", "install", "-y", "mpv"], check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


# ---- the figures ----

def median(runs, key):
    values = [run[key] for run in runs if run.get(key) is not None]
    return statistics.median(values) if values else None


def spread(runs, key, form):
    return " / ".join(form.format(run[key]) for run in runs)


def report(results, paused, video_size, rounds):
    print(f"\nMedians of {rounds} interleaved rounds (each round's figures after the slash); player window's "
          f"video area {video_size[0]} x {video_size[1]}, mpv's window the same")
    print(f"  {'':8} {'':24} {'CPU s / s of video':>20} {'with Wine services':>20} {'peak MB':>9} {'dropped':>8}")
    for clip in CLIPS:
        for program in ("player", "mpv", "ffmpeg"):
            runs = results[clip.name][program]
            title = {"player": "player (our engine)", "mpv": "mpv --hwdec=no --vo=x11",
                     "ffmpeg": "ffmpeg -f null"}[program]
            services = f"{median(runs, 'with_services'):.2f}" if program == "player" else ""
            drops = f"{median(runs, 'drops'):.0f}" if program != "ffmpeg" else ""
            print(f"  {clip.name:8} {title:24} {median(runs, 'cpu'):>20.2f} {services:>20} "
                  f"{median(runs, 'peak_mb'):>9.0f} {drops:>8}")
        ours, theirs = results[clip.name]["player"], results[clip.name]["mpv"]
        print(f"  {clip.name:8} ratio player / mpv: CPU {median(ours, 'with_services') / median(theirs, 'cpu'):.2f} "
              f"with services ({median(ours, 'cpu') / median(theirs, 'cpu'):.2f} alone), peak memory "
              f"{median(ours, 'peak_mb') / median(theirs, 'peak_mb'):.2f}")
        print(f"           rounds: player CPU {spread(ours, 'cpu', '{:.2f}')}, with services "
              f"{spread(ours, 'with_services', '{:.2f}')}, peak {spread(ours, 'peak_mb', '{:.0f}')} MB; "
              f"mpv CPU {spread(theirs, 'cpu', '{:.2f}')}, peak {spread(theirs, 'peak_mb', '{:.0f}')} MB")
        print(f"           player: drawn {spread(ours, 'drawn', '{:.1f}')} a second, play at "
              f"{spread(ours, 'pace', '{:.2f}')} of real time, sound heard {[run['sound'] for run in ours]}; "
              f"drops in the second of the play {' / '.join(str(run['dropped_at']) for run in ours)}")
        print(f"           page faults a second over the play's second half: player {median(ours, 'faults'):.0f}, "
              f"mpv {median(theirs, 'faults'):.0f}; the player's busiest threads (cores): "
              f"{', '.join(f'{t:.2f}' for t in ours[len(ours) // 2]['threads'])}")
    print(f"  paused {PAUSED_SECONDS} s after 3 s of the 1080p play, CPU as a share of one core: player "
          f"{median(paused['player'], 'cpu') * 100:.1f} % ({spread(paused['player'], 'cpu', '{:.3f}')}), with "
          f"Wine services {median(paused['player'], 'with_services') * 100:.1f} % "
          f"({spread(paused['player'], 'with_services', '{:.3f}')}); mpv {median(paused['mpv'], 'cpu') * 100:.1f} %; "
          f"Wine's processes with no player {median(paused['idle'], 'with_services') * 100:.1f} %")
    middle = sorted(results["1080p"]["player"], key=lambda run: run["peak_mb"])[len(results["1080p"]["player"]) // 2]
    tenth = max(1, len(middle["memory"]) // 10)
    print("  the player's resident memory (MB) along the 1080p play: " +
          ", ".join(f"{position / 1000:.0f} s {kb / 1024:.0f}" for position, kb in middle["memory"][::tenth]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--clips", default=",".join(clip.name for clip in CLIPS))
    args = parser.parse_args()
    chosen = args.clips.split(",")
    CLIPS[:] = [clip for clip in CLIPS if clip.name in chosen]
    ensure_mpv()
    for clip in CLIPS:
        clip.make()
    print(f"load average at the start: {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    results = {clip.name: {"player": [], "mpv": [], "ffmpeg": []} for clip in CLIPS}
    paused = {"player": [], "mpv": [], "idle": []}
    with tempfile.TemporaryDirectory() as work:
        bench = Bench(work)
        try:
            for round_number in range(args.rounds):
                for clip in CLIPS:
                    for program in ("player", "mpv", "ffmpeg"):
                        run = getattr(bench, program)(clip)
                        results[clip.name][program].append(run)
                        print(f"round {round_number + 1}, {clip.name}, {program}: "
                              f"{json.dumps({k: v for k, v in run.items() if k != 'memory'}, default=str)}",
                              flush=True)
                paused["player"].append(bench.player_paused(CLIPS[0]))
                paused["mpv"].append(bench.mpv(CLIPS[0], paused=True))
                paused["idle"].append(bench.idle())
                print(f"round {round_number + 1}, paused: {paused['player'][-1]}, mpv {paused['mpv'][-1]}, "
                      f"no player {paused['idle'][-1]}, "
                      f"load average {os.getloadavg()[0]:.1f}", flush=True)
        finally:
            bench.stop()
    report(results, paused, bench.video_size, args.rounds)
    print(f"load average at the end: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
