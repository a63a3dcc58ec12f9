"""A sound device that plays in real time, for one test: a PulseAudio daemon of the test's own
(its own folder, socket and settings, no system-wide configuration, nothing spawned on a
client's behalf) with one null sink, which takes sound at the pace it plays, and a recording
of that sink's monitor. A program reaches it through Wine's ALSA driver and ALSA's pulse
plugin, under the environment `env` gives; ALSA's own null device would take sound as fast
as it comes, so a clock that follows the device would run ahead."""
import os
import struct
import subprocess
from pathlib import Path

import wine

RATE = 48000  # what the sink plays and the recording holds: 16-bit stereo
CHANNELS = 2
FRAME_BYTES = 2 * CHANNELS
SINK = "heard"


class SoundDevice:
    def __init__(self, folder):
        self.folder = Path(folder)
        runtime = self.folder / "runtime"
        runtime.mkdir(parents=True, mode=0o700)
        self.socket = runtime / "native"
        self.server = f"unix:{self.socket}"
        # The daemon's settings (none: the machine's daemon.conf is not read) and the clients':
        # no daemon started for them. The daemon asks no cookie, but a client reads one,
        # else it would make one in the user's home.
        (self.folder / "daemon.conf").write_text("")
        (self.folder / "client.conf").write_text("autospawn = no\n")
        (self.folder / "cookie").write_bytes(os.urandom(256))
        (self.folder / "asound.conf").write_text(
            f'pcm.!default {{\n    type pulse\n    server "{self.server}"\n}}\n'
            f'ctl.!default {{\n    type pulse\n    server "{self.server}"\n}}\n')
        self.recording = Recording(self.folder / "heard.raw")
        self._log = open(self.folder / "pulseaudio.log", "wb")
        self._processes = []
        try:
            # As root the daemon warns and goes on; --system=no keeps it a private one. A bus
            # address that leads nowhere keeps it from every session bus.
            self._start(["pulseaudio", "-n", "--system=no", "--daemonize=no", "--use-pid-file=no",
                         "--exit-idle-time=-1", "--disallow-exit", "--realtime=no", "--high-priority=no",
                         "--disable-shm", "--log-target=stderr",
                         "-L", "module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0 "
                               f"socket={self.socket}",
                         "-L", f"module-null-sink sink_name={SINK} rate={RATE} channels={CHANNELS} format=s16le"],
                        stderr=self._log)
            assert wine.wait_until(lambda: self.socket.is_socket() or self._processes[0].poll() is not None, 20) \
                and self._processes[0].poll() is None, "the sound daemon did not start (see pulseaudio.log)"
            with open(self.recording.path, "wb") as out:
                self._start(["parec", f"--server={self.server}", f"--device={SINK}.monitor", "--raw",
                             "--format=s16le", f"--rate={RATE}", f"--channels={CHANNELS}", "--latency-msec=20"],
                            stdout=out, stderr=self._log)
            # The monitor gives silence from the start: data in the file means the recording runs.
            assert wine.wait_until(lambda: self.recording.frames() > 0, 20), "the recording did not start"
        except BaseException:
            self.stop()
            raise

    def _client_env(self):
        return {"PULSE_SERVER": self.server, "PULSE_CLIENTCONFIG": str(self.folder / "client.conf"),
                "PULSE_COOKIE": str(self.folder / "cookie")}

    def _start(self, command, **streams):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(self.folder),
               "PULSE_CONFIG": str(self.folder / "daemon.conf"), "PULSE_CONFIG_PATH": str(self.folder),
               "PULSE_STATE_PATH": str(self.folder), "PULSE_RUNTIME_PATH": str(self.socket.parent),
               "DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.folder / 'no-bus'}", **self._client_env()}
        self._processes.append(subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, **streams))

    def env(self):
        """What a program's environment adds to play into this device (and no other)."""
        return dict(self._client_env(), ALSA_CONFIG_PATH=str(self.folder / "asound.conf"))

    def stop(self):
        """Ends the recording, then the daemon."""
        for process in reversed(self._processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(timeout=10)
        self._processes.clear()
        self._log.close()


class Recording:
    """The sink's monitor as recorded so far: raw frames of RATE a second, one a sample of each
    channel, from the device's start; it grows at the pace the sink plays."""

    def __init__(self, path):
        self.path = Path(path)

    def frames(self):
        return self.path.stat().st_size // FRAME_BYTES if self.path.exists() else 0

    def samples(self, first=0, last=None):
        """The first channel from frame `first` up to `last` (the end), as floats in -1 to 1."""
        with open(self.path, "rb") as recorded:
            recorded.seek(first * FRAME_BYTES)
            data = recorded.read(-1 if last is None else (last - first) * FRAME_BYTES)
        count = len(data) // FRAME_BYTES
        return [v / 32768 for v in struct.unpack(f"<{count * CHANNELS}h", data[:count * FRAME_BYTES])[::CHANNELS]]
