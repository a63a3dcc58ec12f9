"""The player over our media engine playing the containers and codecs users download: the
build's test media in formats/ (each picture shows its own frame number, with a 440 Hz tone),
pictures whose rows are no multiple of 4 bytes, sound alone, a subtitle track inside a media,
and what cannot be played: a run folder without its decoders, and random bytes."""
import math
import random
from collections import namedtuple

import pytest

import player
import wine
from player import CONFIG, FRAME_RATE, Player
from test_player import argument_for, env, start  # noqa: F401  (fixtures)
from test_player_media import goertzel, has_subtitle, recording_device, shown_with_position

# (the file in the build's formats/, the picture's width and height)
MEDIA = [
    ("h264_flac.mkv", (320, 240)),
    ("hevc_ac3_51.mkv", (320, 240)),
    ("hevc_aac.mp4", (320, 240)),
    ("vp9_opus.webm", (320, 240)),
    ("vp8_vorbis.webm", (320, 240)),
    ("mpeg4_mp3.avi", (320, 240)),
    ("flv1_mp3.flv", (320, 240)),
    ("h264_aac.flv", (320, 240)),
    ("rv20_ra144.rm", (320, 240)),
    ("h264_aac.ts", (320, 240)),
    ("mpeg2_mp2.mpg", (320, 240)),
    ("wmv2_wmav2.wmv", (320, 240)),
    ("theora_vorbis.ogv", (320, 240)),
    ("mjpeg_pcm.mov", (320, 240)),
    ("h264_aac_mono_22k.mp4", (320, 240)),
    ("h264_aac_854x480.mp4", (854, 480)),
    ("vp9_opus_854x480.webm", (854, 480)),
    ("vp9_opus_321x241.webm", (321, 241)),
]
MEDIA_MS = 10000
PLAYED_SECONDS = 2.5  # of the clock, over which the pictures' pace is seen


@pytest.fixture
def play_format(started, run_folder, automation_channel, env):
    """Starts the player on one of the media in formats/, given the picture's aspect and what
    the environment adds."""
    def play(name, aspect=(4, 3), more_env=None):
        (run_folder / "config").write_text(CONFIG, encoding="gbk")
        media = player.media_file(run_folder, name, "formats/" + name)
        p = Player(started, run_folder, argument_for(media, title=name), automation_channel, dict(env, **(more_env or {})))
        p.aspect = aspect
        return p
    return play


Look = namedtuple("Look", "shown before after seen faults")


def look(p):
    """The picture shown (its time, the engine's positions just before and after, in s) and
    what is wrong with it."""
    before = p.position() / 1000
    pixels, width, height = p.screen()
    after = p.position() / 1000
    frame = player.frame_number(pixels, width, height, p.aspect)
    seen, faults = player.picture_faults(pixels, width, height, p.aspect)
    return Look(None if frame is None else frame / FRAME_RATE, before, after, seen, faults)


def follows_the_clock(seen):
    return seen.shown is not None and seen.before - 1 <= seen.shown <= seen.after + 1


def seconds_of_tone(recording, tone=440, others=(220, 880)):
    """How much of the recording holds the tone, heard: the device takes the sound as fast as
    it comes (and silence once none comes), so all of a media's sound is in it soon."""
    if not recording.size():
        return 0
    rate, samples = recording.last(3600)
    step = rate // 4
    quarters = [samples[i:i + step] for i in range(0, len(samples) - step + 1, step)]
    return sum(0.25 for quarter in quarters if math.sqrt(sum(x * x for x in quarter) / step) > 0.02 and
               goertzel(quarter, rate, tone) > max(goertzel(quarter, rate, other) for other in others))


def heard(recording, seconds):
    """Waits until the recording holds that much of the tone."""
    return wine.wait_until(lambda: seconds_of_tone(recording) >= seconds, 20, interval=1)


@pytest.mark.parametrize("name,size", MEDIA, ids=[name for name, _ in MEDIA])
def test_a_format_plays_its_pictures_with_the_clock_its_sound_and_its_length(play_format, tmp_path, name, size):
    device, recording = recording_device(tmp_path)
    p = play_format(name, size, device)
    p.wait_state("playing")
    assert p.wait_text("bq_full_time", player.clock_text(MEDIA_MS // 1000))
    assert abs(p.query()["duration"] - MEDIA_MS) <= 200, p.query()["duration"]
    # The picture shown is the one of the clock's time, whole, from the first picture on, and
    # the pictures advance as fast as the clock. (The device takes the sound as fast as it
    # comes, and the clock may follow it ahead of time: that pace is not this test's.)
    looks = [look(p)]
    assert wine.wait_until(lambda: looks.append(look(p)) or follows_the_clock(looks[-1]), 20), looks[-1]
    looks = looks[-1:]
    assert wine.wait_until(lambda: looks.append(look(p)) or looks[-1].before >= looks[0].before + PLAYED_SECONDS, 20), \
        looks[-1]
    assert all(follows_the_clock(seen) and not seen.faults for seen in looks), [
        seen for seen in looks if not follows_the_clock(seen) or seen.faults]
    assert sum(seen.seen for seen in looks) > 0  # borders between blocks were there to be looked at
    first, last = looks[0], looks[-1]
    assert 0.7 < (last.shown - first.shown) / (last.before - first.before) < 1.4, looks
    # All of its sound reached the device.
    assert heard(recording, MEDIA_MS / 1000 - 0.5), seconds_of_tone(recording)
    p.window.close()
    assert p.exit_code() == 0


def test_sound_alone_plays_to_its_end(play_format, tmp_path):
    device, recording = recording_device(tmp_path)
    p = play_format("aac.m4a", more_env=device)
    p.wait_state("playing")
    assert p.wait_text("bq_full_time", "00:00:04")
    p.wait_state("reset", timeout=30)
    assert heard(recording, 3.5), seconds_of_tone(recording)
    p.window.close()
    assert p.exit_code() == 0


CUES = ((6, 9), (12, 15))  # where the subtitle track of h264_aac_srt.mkv shows its text (s)


def within(shown, spans, margin=0.1):
    return any(first + margin < shown < last - margin for first, last in spans)


def test_a_subtitle_track_inside_a_media_is_listed_and_shows_its_text_at_its_times(play_format):
    p = play_format("h264_aac_srt.mkv")
    p.wait_state("playing")
    assert p.query()["subtitles"] == {"tracks": ["English"], "shown": 0}
    p.window.move("video", 400, 100)  # the mouse rests on the video: the control bar slides away
    # (the picture's time before, whether text shows, the picture's time after), each time
    # the bar was away; no subtitle file is loaded.
    seen = []

    def looked():
        before = shown_with_position(p)[0]
        text = has_subtitle(p)
        after = shown_with_position(p)[0]
        if None not in (before, text, after):
            seen.append((before, text, after))
        return after is not None and after > CUES[-1][1] + 0.5

    assert wine.wait_until(looked, 40, interval=0)
    gaps = ((0, CUES[0][0]), (CUES[0][1], CUES[1][0]), (CUES[1][1], 100))
    for before, text, after in seen:
        if within(before, CUES) and within(after, CUES):
            assert text, seen
        if within(before, gaps) and within(after, gaps):
            assert not text, seen
    for first, last in CUES:
        assert any(text for before, text, after in seen if first < before and after < last), seen
    assert any(not text for before, text, after in seen if CUES[0][1] < before and after < CUES[1][0]), seen


@pytest.mark.parametrize("case", ["no decoders", "random bytes"])
def test_what_cannot_be_played_ends_in_the_failure_state_with_its_notice(start, run_folder, case):
    if case == "no decoders":
        (run_folder / "codecs" / "avcodec-59.dll").unlink()
        media = player.media_file(run_folder, "clip.mp4", "short.mp4")
    else:
        media = run_folder / "clip.mp4"
        media.write_bytes(random.Random(5).randbytes(300000))
    p = start(argument_for(media), config=CONFIG)
    p.wait_state("nothing", timeout=30)
    assert [m["state"] for m in p.channel.received("callback", callback=2)][-3:] == [1, 6, 0]
    assert p.query()["notice"] == "文件无法播放"
    assert p.program.process.poll() is None
    p.window.close()
    assert p.exit_code() == 0
