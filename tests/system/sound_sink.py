"""A sound device that takes sound in real time, as a sound card does (ALSA's null device
takes it as fast as it comes): a PulseAudio daemon of the run's own with one null sink.
Wine's ALSA driver reaches it through ALSA's pulse plugin in the programs started with
`env` added to their environment."""
import os
import subprocess
import time


class NullSink:
    def __init__(self, folder):
        folder.mkdir(parents=True, exist_ok=True)
        self.socket = folder / "native"
        self.log = folder / "pulseaudio.log"
        env = dict(os.environ, HOME=str(folder), XDG_RUNTIME_DIR=str(folder))
        env.pop("DISPLAY", None)
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--log-level=info", f"--log-target=file:{self.log}",
             "-L", "module-null-sink sink_name=null", "-L", f"module-native-protocol-unix socket={self.socket}"],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while subprocess.run(["pactl", "info"], env=dict(env, **self.env), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL).returncode != 0:
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise RuntimeError("the PulseAudio null sink did not start")
            time.sleep(0.1)

    @property
    def env(self):
        return {"PULSE_SERVER": f"unix:{self.socket}"}

    def streams(self):
        """How many playback streams were opened on the sink so far."""
        return self.log.read_text(errors="replace").count("Created input") if self.log.exists() else 0

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait(timeout=30)
