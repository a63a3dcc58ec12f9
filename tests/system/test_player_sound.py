"""The player's sound on a device that plays in real time (sound_device.py), recorded: the
pictures and the sound keep the media's pace at every rate of sound and at the speeds of the
panel, the sound at its pitch, and what is heard, the clock and the picture shown agree. The
media beep at the start of each second, a tone for each second in a round of four, and show
their frame numbers (scripts/make-test-media.sh)."""
import math
import statistics
import time

import pytest

import player
import wine
from player import CONFIG, FRAME_RATE, Player
from sound_device import RATE
from test_player import argument_for, env  # noqa: F401  (fixtures)
from test_player_media import goertzel, shown_with_position

TONES = (500, 700, 950, 1300)  # second k beeps at TONES[k % 4]
BEEP_SECONDS = 0.2
BLOCK = RATE // 200  # the recording is looked at in blocks of 5 ms
LOUD = 0.05          # a block at this level (RMS) or more holds a beep


def beeps_heard(samples, speed):
    """The beeps wholly in the samples, as (frame where it begins, frames it lasts, which of the
    tones is the strongest, among them and the tones the speed would shift them to)."""
    loud = [math.sqrt(sum(x * x for x in samples[i:i + BLOCK]) / BLOCK) >= LOUD
            for i in range(0, len(samples) - BLOCK + 1, BLOCK)]
    runs, begin = [], None
    for i, on in enumerate(loud + [False]):
        if on and begin is None:
            begin = i
        elif not on and begin is not None:
            if runs and begin - runs[-1][1] <= 4:  # a dip of 20 ms or less within a beep
                begin = runs.pop()[0]
            runs.append((begin, i))
            begin = None
    candidates = list(TONES) + [tone * speed for tone in TONES if speed != 1]
    found = []
    for begin, end in runs:
        if begin == 0 or end == len(loud):
            continue  # cut by the recording's edges
        middle = samples[(begin + end) // 2 * BLOCK - RATE // 50:(begin + end) // 2 * BLOCK + RATE // 50]
        strongest = max(candidates, key=lambda f: goertzel(middle, RATE, f))
        found.append((begin * BLOCK, (end - begin) * BLOCK, strongest))
    return found


def at(readings, frame):
    """The value of (recording frame, value) readings at a frame, between the readings around it."""
    for (f0, v0), (f1, v1) in zip(readings, readings[1:]):
        if f0 <= frame <= f1:
            return v0 if f1 == f0 else v0 + (v1 - v0) * (frame - f0) / (f1 - f0)
    return None


def choose_speed(p, percent):
    p.bar_click("btn_speed")
    assert wine.wait_until(lambda: p.visible("bg_speed"))
    name = {25: "0_25", 50: "0_5", 150: "1_5", 200: "2"}[percent]
    p.window.click(f"btn_speed_{name}")
    p.wait_setting(104, str(percent))


def watch(p, recording, seconds):
    """Watches the play while the recording grows by that many seconds: the clock beside the
    recording's length, and the picture shown at the start and at the end as (picture's time,
    the clock just before and after the look, when it was looked at, the recording's length then)."""
    def look():
        frames = recording.frames()
        shown = shown_with_position(p)
        return shown + (time.monotonic(), frames)

    first = look()
    clock = []

    def read_clock():
        before = recording.frames()
        position = p.position() / 1000
        clock.append(((before + recording.frames()) / 2, position))
        return recording.frames() - first[4] >= seconds * RATE

    assert wine.wait_until(read_clock, seconds * 4 + 30, interval=0.05), "the recording did not grow"
    return first, look(), clock


def second_of(beep, clock):
    """(the clock when the beep was heard, the second of the media it begins) for a beep that
    was recorded while the clock was read: the second its tone stands for nearest the clock."""
    heard_at = at(clock, beep[0])
    return heard_at, min((k for k in range(int(heard_at) - 3, int(heard_at) + 4) if TONES[k % 4] == beep[2]),
                         key=lambda k: abs(k - heard_at))


MEDIA_AT_SPEEDS = [("beeps_22k.mp4", 100), ("beeps_44k.mp4", 100), ("beeps_48k.mp4", 100),
                   ("beeps_44k.mp4", 150), ("beeps_48k.mp4", 50), ("beeps_22k.mp4", 25), ("beeps_48k.mp4", 200)]


@pytest.mark.parametrize("media,percent", MEDIA_AT_SPEEDS, ids=[f"{m[6:9]}-{s}%" for m, s in MEDIA_AT_SPEEDS])
def test_sound_and_pictures_keep_the_pace_at_its_pitch_and_agree(started, run_folder, automation_channel, env,
                                                                 sound_device, media, percent):
    speed = percent / 100
    (run_folder / "config").write_text(CONFIG + "volume=100\n", encoding="gbk")
    p = Player(started, run_folder, argument_for(player.media_file(run_folder, media=media)), automation_channel,
               dict(env, **sound_device.env()))
    p.wait_state("playing")
    recording = sound_device.recording
    if percent != 100:
        choose_speed(p, percent)
    # Watched from a second on, when the start or the change of speed lies behind.
    since = recording.frames()
    assert wine.wait_until(lambda: recording.frames() - since >= RATE, 20)
    first, last, clock = watch(p, recording, max(6, 3 / speed))
    start, end = int(clock[0][0]), int(clock[-1][0])
    beeps = [(start + begin, length, tone) for begin, length, tone in
             beeps_heard(recording.samples(start, end), speed)]
    report = {"beeps (s recorded, s long, Hz)": [(round(b / RATE, 3), round(n / RATE, 3), t) for b, n, t in beeps],
              "pictures (shown, clock before and after, at)": (first[:4], last[:4])}
    # The sound: each second's beep at its pitch, one after the other, as long as the speed
    # makes it, and as many a second as the speed.
    assert len(beeps) >= 2 and all(tone in TONES for _, _, tone in beeps), report
    seconds = report["clock at each (s), its second"] = [second_of(beep, clock) for beep in beeps]
    assert [k for _, k in seconds] == list(range(seconds[0][1], seconds[0][1] + len(beeps))), report
    heard_pace = (seconds[-1][1] - seconds[0][1]) * RATE / (beeps[-1][0] - beeps[0][0])
    beep_stretch = statistics.median(length for _, length, _ in beeps) / RATE * speed / BEEP_SECONDS
    assert 0.8 < heard_pace / speed < 1.25 and 0.75 < beep_stretch < 1.5, (heard_pace, beep_stretch, report)
    # The clock and the pictures at that pace.
    clock_pace = (clock[-1][1] - clock[0][1]) * RATE / (end - start)
    picture_pace = (last[0] - first[0]) / (last[3] - first[3])
    assert 0.8 < clock_pace / speed < 1.25 and 0.8 < picture_pace / speed < 1.25, (clock_pace, picture_pace, report)
    # What is heard is where the clock is, and the picture shown is the clock's (within a
    # quarter of a second as heard, and a frame).
    lag = statistics.median(heard_at - k for heard_at, k in seconds) / speed
    assert abs(lag) < 0.25, (lag, report)
    within = 0.25 * speed + 1 / FRAME_RATE
    for shown, before, after, _, _ in (first, last):
        assert before - within <= shown <= after + within, report
    p.window.close()
    assert p.exit_code() == 0
