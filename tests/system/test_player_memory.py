"""What the media engine holds: a media opened, sought and closed again and again in one
process gives its memory back each time, and a 4K media with sound plays within the memory
a 32-bit player can have (the win64 build stands in for the 32-bit one, which cannot run
here). Memory as the process's working set (under Wine its resident set); the sound plays
into a device that takes it in real time.

After a close, Wine's heap keeps the pages of freed blocks committed where Windows' heap
decommits them: at 720p the decoder's pictures are heap blocks, and those tens of MB stay in
the working set for the next media to reuse, the level stepping up once at a cycle that
differs from run to run. What the process holds is its working set less what its heaps keep
free."""
import shutil

import pytest

import automation
import player
import servers
import wine
from test_player import argument_for, start  # noqa: F401  (fixtures)

MB = 1 << 20
CYCLES = 20


@pytest.fixture
def env(automation_channel, sound_device):
    return {automation.VARIABLE: automation_channel.address, **sound_device.env()}


def cycle_memory(run_folder, address, output, sound_device):
    """What the process holds after each of the driver's open-seek-close cycles."""
    shutil.copy2(wine.TOOLS_DIR / "mediadriver.exe", run_folder)
    code = wine.run(run_folder / "mediadriver.exe", address, CYCLES, wine.windows_path(output), timeout=600,
                    env=sound_device.env())
    lines = output.read_text().splitlines() if output.exists() else []
    assert code == 0, lines
    held = []
    for line in lines:
        fields = dict(field.split("=") for field in line.split()[2:])
        held.append(int(fields["working_set"]) - int(fields["heap_free"]))
    return held


@pytest.mark.parametrize("served", [False, True], ids=["file", "http"])
def test_each_open_seek_and_close_gives_its_memory_back(tmp_path, run_folder, sound_device, served):
    media = player.media_file(run_folder, media="clip_720p.mp4")
    server = servers.Nginx(tmp_path / "nginx", run_folder) if served else None
    try:
        address = server.url(media.name) if served else wine.windows_path(media)
        held = cycle_memory(run_folder, address, tmp_path / "cycles.txt", sound_device)
    finally:
        if server:
            server.stop()
    print("held after each cycle (MB):", [round(size / MB, 1) for size in held])
    assert len(held) == CYCLES
    assert max(held[1:]) <= held[0] + 10 * MB
    assert any(sound_device.recording.samples())  # the media's sound went to the device


def test_a_4k_media_with_sound_plays_within_a_gigabyte(start, run_folder):  # noqa: F811
    media = player.media_file(run_folder, media="clip_4k.mp4")
    p = start(argument_for(media), config=player.CONFIG)
    p.wait_state("playing", timeout=60)
    assert p.query()["sound"]
    p.wait_state("reset", timeout=60)  # played to its end
    peak = player.peak_working_set(p.program.process.pid)
    frames = p.query()["frames"]
    print(f"peak working set {peak / MB:.0f} MB; pictures {frames}")
    assert frames["drawn"] >= 25  # a second of its three at the least
    assert peak < 1024 * MB
