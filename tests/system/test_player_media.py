"""The player over our media engine playing the build's test media for real: the pictures it
draws (each shows its own frame number), seeks far ahead served by Range requests, a media
whose index lies at its end, a line slower than the media, a change of speed, the sound as
Wine's ALSA driver hands it to a recording device, the audio tracks, subtitles, and media that
fail."""
import http.server
import math
import os
import shutil
import struct
import threading
import time

import pytest

import player
import servers
import wine
from player import CONFIG, FRAME_RATE, FRAMES_SECONDS, Player
from test_player import argument_for, env, start  # noqa: F401  (fixtures)


def frame_seconds(frame):
    return frame / FRAME_RATE


def shown_with_position(p):
    """(the time of the picture shown, the engine's positions in seconds just before and after)"""
    before = p.position() / 1000
    frame = p.shown_frame()
    after = p.position() / 1000
    return (None if frame is None else frame_seconds(frame)), before, after


def shown_time(p):
    """The time of the picture shown, once one is read."""
    times = []
    assert wine.wait_until(lambda: times.append(shown_with_position(p)[0]) or times[-1] is not None, 20)
    return times[-1]


def picture_follows_the_clock(p, within=1.0):
    shown, before, after = shown_with_position(p)
    return shown is not None and before - within <= shown <= after + within


def seek_by_bar(p, share):
    """Clicks the seek bar at a share of its width; the point the player seeks to (s)."""
    width = p.window.rect("bar_progress")[2]
    seeks = len(p.calls("SetPosition"))
    p.bar_click("bar_progress", int(width * share), 10)
    assert wine.wait_until(lambda: len(p.calls("SetPosition")) > seeks)
    return p.calls("SetPosition")[-1]["position"] / 1000


def serve_media(tmp_path, rate, *names):
    """nginx serving copies of the test media, under /slow/ at the rate given."""
    root = tmp_path / "www"
    root.mkdir()
    for name in names:
        shutil.copyfile(player.MEDIA / name, root / name)
    return servers.Nginx(tmp_path / "nginx", root, rate=rate)


@pytest.fixture
def media_server(tmp_path):
    """nginx serving the test media at a modest pace, twice what they play (about 26 KB a
    second): what lies far ahead has not arrived soon after the start."""
    server = serve_media(tmp_path, "60k", "frames.mp4", "tail_index.mp4")
    yield server
    server.stop()


@pytest.fixture
def slow_line(tmp_path):
    """nginx serving the test media at 20 KB a second, slower than it plays."""
    server = serve_media(tmp_path, "20k", "frames.mp4")
    yield server
    server.stop()


def range_starts(server, name):
    """Where each Range request for the media began, as shares of its length."""
    length = (player.MEDIA / name).stat().st_size
    return [int(r[2][6:].split("-")[0]) / length for r in server.requests()
            if r[0] == "/slow/" + name and r[2].startswith("bytes=")]


def test_plays_its_pictures_seeks_far_by_range_requests_and_changes_speed(start, media_server):
    p = start(f"frames.mp4||{media_server.url('slow/frames.mp4')}||k=v", config=CONFIG)
    p.wait_state("playing", timeout=30)
    # Seeks from the bar soon after the start, one after the other: the two far points have
    # not arrived yet, and each is asked for at once by a Range request. Each point's picture
    # shows, the clock going on from the point.
    for share in (0.1, 0.9, 0.75):
        point = seek_by_bar(p, share)
        assert point - 1 <= p.position() / 1000 <= point + 5
        assert wine.wait_until(lambda: picture_follows_the_clock(p) and shown_with_position(p)[0] >= point - 1, 30), \
            (point, shown_with_position(p))
    assert wine.wait_until(lambda: any(0.8 < s < 0.95 for s in range_starts(media_server, "frames.mp4")) and
                           any(0.65 < s < 0.8 for s in range_starts(media_server, "frames.mp4")), 40), \
        media_server.requests()
    assert p.window.text("bq_full_time") == player.clock_text(FRAMES_SECONDS)
    # The picture shown is the one of the clock's time, and it moves on with the clock.
    shown, _, after = shown_with_position(p)
    assert wine.wait_until(lambda: p.position() / 1000 > after + 1, 20)
    assert wine.wait_until(lambda: picture_follows_the_clock(p) and shown_with_position(p)[0] > shown, 20)
    # A change of speed keeps the position, and the pictures then come at the new pace.
    p.bar_click("btn_speed")
    assert wine.wait_until(lambda: p.visible("bg_speed"))
    before, asked = p.position(), time.monotonic()
    p.window.click("btn_speed_2")
    p.wait_setting(104, "200")
    after, answered = p.position(), time.monotonic()
    assert 0 <= after - before <= 2000 * (answered - asked) + 500, (before, after)
    first, first_at = shown_time(p), time.monotonic()
    assert wine.wait_until(lambda: time.monotonic() - first_at > 4, 10)
    last, last_at = shown_time(p), time.monotonic()
    pace = (last - first) / (last_at - first_at)
    assert 1.4 < pace < 2.6, (first, last, last_at - first_at)
    p.window.close()
    assert p.exit_code() == 0


def test_a_media_with_its_index_at_its_end_plays_through_a_range_request_for_it(start, media_server):
    p = start(f"tail.mp4||{media_server.url('slow/tail_index.mp4')}||k=v", config=CONFIG)
    p.wait_state("playing", timeout=60)
    assert wine.wait_until(lambda: any(s > 0.9 for s in range_starts(media_server, "tail_index.mp4")), 30), \
        media_server.requests()
    assert p.wait_text("bq_full_time", player.clock_text(FRAMES_SECONDS), timeout=20)
    assert wine.wait_until(lambda: picture_follows_the_clock(p), 20)
    shown = shown_with_position(p)[0]
    assert wine.wait_until(lambda: picture_follows_the_clock(p) and shown_with_position(p)[0] > shown + 1, 20)


def test_a_stream_slower_than_its_media_opens_and_plays_reporting_its_buffering(start, slow_line):
    p = start(f"frames.mp4||{slow_line.url('slow/frames.mp4')}||k=v", config=CONFIG)
    p.wait_state("playing", timeout=60)
    # Until it played, the buffering callback followed the bytes up to 100; the play began
    # long before the whole media had arrived (callback 4).
    callbacks = [(m["callback"], m.get("percent", m.get("state"))) for m in p.channel.received("callback")]
    played = callbacks.index((2, 5))
    percents = [value for callback, value in callbacks[:played] if callback == 5]
    assert percents == sorted(percents) and percents[-1] == 100 and len(set(percents)) >= 3, callbacks
    assert 4 not in [callback for callback, _ in callbacks[:played]], callbacks
    # The player's notice of it stayed up from the open on: the player clears a notice that
    # nothing replaced for three seconds, so a clearing before the one of 100 means silence.
    assert wine.wait_until(lambda: any(n.startswith("正在缓冲100%,") for n in p.settings_written("612")), 10)
    notices = p.settings_written("612")
    opening = notices[notices.index("正在打开视频"):]
    shown = opening[:next(i for i, n in enumerate(opening) if n.startswith("正在缓冲100%,"))]
    assert "" not in shown and all(n.startswith("正在缓冲") for n in shown[1:]) and len(shown) > 2, notices
    # The pictures move on, through the stalls of a line slower than the media.
    first = shown_time(p)
    assert wine.wait_until(lambda: (shown_with_position(p)[0] or 0) > first + 1, 30), (first, shown_with_position(p))
    p.window.close()
    assert p.exit_code() == 0


class BreakingServer:
    """Serves a media with byte ranges, but has only its first `keep` bytes (and its last
    64 KiB, where a demuxer looks first): a request that reaches past them breaks there, and
    one that begins past them finds the server gone (its connection closed unanswered)."""

    def __init__(self, body, keep):
        tail = len(body) - 64 * 1024

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                self.close_connection = True
                wanted = self.headers.get("Range", "")
                first = int(wanted[6:].split("-")[0]) if wanted.startswith("bytes=") else 0
                if keep <= first < tail:
                    return
                part = body[first:]
                self.send_response(206 if first else 200)
                if first:
                    self.send_header("Content-Range", f"bytes {first}-{len(body) - 1}/{len(body)}")
                self.send_header("Content-Type", "video/mp4")
                self.send_header("Content-Length", str(len(part)))
                self.end_headers()
                self.wfile.write(part if first >= tail else part[:keep - first])
                self.wfile.flush()

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def url(self, path):
        return f"http://127.0.0.1:{self.httpd.server_address[1]}/{path}"

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


@pytest.fixture
def breaking_server():
    body = (player.MEDIA / "frames.mp4").read_bytes()
    server = BreakingServer(body, keep=len(body) * 3 // 4)
    yield server
    server.stop()


@pytest.mark.parametrize("case", ["breaks off", "404", "not media"])
def test_what_fails_ends_in_the_failure_state_and_the_engine_ends_with_the_player(start, run_folder, web_service,
                                                                                  breaking_server, case):
    if case == "breaks off":
        address = breaking_server.url("v.mp4")
    elif case == "404":
        address = web_service.url("missing.mp4")
    else:
        zeros = run_folder / "zeros.mp4"
        zeros.write_bytes(b"\0" * 300000)
        address = wine.windows_path(zeros)
    p = start(f"t||{address}||k=v", config=CONFIG)
    if case == "breaks off":
        p.wait_state("playing", timeout=30)
        p.bar_click("bar_progress", int(p.window.rect("bar_progress")[2] * 0.9), 10)  # past what the server had
    p.wait_state("nothing", timeout=60)
    states = [m["state"] for m in p.channel.received("callback", callback=2)]
    assert states[-2:] == [6, 0] and (5 in states) == (case == "breaks off"), states
    assert wine.wait_until(lambda: p.window.text("bq_now_time") == "00:00:00" and
                           p.window.text("bq_full_time") == "00:00:00" and p.visible("btn_play"), 10)
    assert p.window.state("bar_progress")["value"] == 0
    p.window.close()
    assert p.exit_code() == 0


def goertzel(samples, rate, frequency):
    """The strength of one frequency in the samples."""
    k = 2 * math.cos(2 * math.pi * frequency / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + k * s1 - s2, s1
    return s1 * s1 + s2 * s2 - k * s1 * s2


class Recording:
    """What ALSA's file plugin writes: a WAV header (whose sizes are filled in only at the end)
    and the samples since."""

    def __init__(self, path):
        self.path = path

    def _format(self):
        data = self.path.read_bytes() if self.path.exists() else b""
        at = 12
        fmt = None
        while at + 8 <= len(data):
            chunk, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
            if chunk == b"fmt ":
                tag, channels, rate, _, align, bits = struct.unpack("<HHIIHH", data[at + 8:at + 24])
                fmt = (tag, channels, rate, align, bits)
            if chunk == b"data":
                return fmt, at + 8, data
            at += 8 + size
        return None, 0, data

    def size(self):
        return self.path.stat().st_size if self.path.exists() else 0

    def bytes_per_second(self):
        fmt = self._format()[0]
        return fmt[2] * fmt[3]

    def last(self, seconds):
        """(rate, the first channel's samples as floats in -1 to 1) of the last seconds."""
        fmt, start, data = self._format()
        assert fmt, "no WAV header recorded"
        tag, channels, rate, align, bits = fmt
        wanted = int(rate * seconds) * align
        body = data[start:]
        body = body[len(body) - min(len(body), wanted) // align * align:]
        count = len(body) // align
        if bits == 16:
            values = struct.unpack(f"<{count * channels}h", body[:count * align])
            return rate, [v / 32768 for v in values[::channels]]
        if bits == 32 and tag in (3, 0xFFFE):
            return rate, list(struct.unpack(f"<{count * channels}f", body[:count * align]))[::channels]
        values = struct.unpack(f"<{count * channels}i", body[:count * align])
        return rate, [v / 2 ** 31 for v in values[::channels]]

    def tone(self, seconds=0.5, tones=(440, 660, 880, 1100, 1320)):
        """The strongest of the test tones in the last seconds, and the sound's level (RMS)."""
        rate, samples = self.last(seconds)
        level = math.sqrt(sum(x * x for x in samples) / max(1, len(samples)))
        return max(tones, key=lambda f: goertzel(samples, rate, f)), level


def recording_device(folder):
    """An ALSA configuration in the folder whose default device records all it is given into a
    WAV file there: (the environment that names it, the Recording)."""
    record = folder / "heard.wav"
    (folder / "asound.conf").write_text(f"""
pcm.!default {{
    type file
    slave.pcm "discard"
    file "{record}"
    format "wav"
}}
pcm.discard {{
    type null
}}
""")
    return {"ALSA_CONFIG_PATH": str(folder / "asound.conf")}, Recording(record)


def test_the_sound_reaches_the_device_at_the_volume_and_from_the_track_chosen(started, run_folder, tmp_path,
                                                                              automation_channel, env):
    device, recording = recording_device(tmp_path)
    media = player.media_file(run_folder, media="tracks.mp4")
    (run_folder / "config").write_text(CONFIG + "volume=100\n", encoding="gbk")
    p = Player(started, run_folder, argument_for(media), automation_channel, dict(env, **device))
    p.wait_state("playing")
    # The first track's tone (440 Hz) at full volume, once a second of it has been heard.
    assert wine.wait_until(lambda: recording.size() > 0 and recording.last(1) and
                           len(recording.last(1)[1]) >= recording.last(1)[0] * 0.9, 20), recording.size()
    first, loud = recording.tone()
    assert first == 440 and loud > 0.05, (first, loud)

    def heard_after_now(seconds):
        """Waits until that much more has been recorded than there is now."""
        size = recording.size()
        return wine.wait_until(lambda: recording.size() - size > recording.bytes_per_second() * seconds, 20)

    # Half the volume, half the level.
    for _ in range(10):
        volumes = len(p.calls("SetVolume"))
        p.window.key("video", "DOWN")
        assert wine.wait_until(lambda: len(p.calls("SetVolume")) > volumes)
    assert p.calls("SetVolume")[-1]["volume"] == 50
    assert heard_after_now(2)
    tone, level = recording.tone()
    assert tone == first and 0.35 < level / loud < 0.65, (first, tone, level, loud)
    # Another track chosen from the menu is the one heard, and the first again after it.
    for item, heard in (("音轨3", lambda tone: tone == 880), ("音轨1", lambda tone: tone == first)):
        p.window.click("video", "right")
        wine.choose_menu("音轨选择", item)
        p.wait_setting(403, str(int(item[-1]) - 1))
        assert heard_after_now(1)
        assert wine.wait_until(lambda: heard(recording.tone()[0]), 20), (item, first, recording.tone())
    p.window.close()
    assert p.exit_code() == 0


def has_subtitle(p):
    """Whether text shows in the picture's lowest row of blocks, which is grey in every frame
    of the test media; None while the control bar (whose pictures are white too) is up."""
    if p.window.rect("bg_btns")[1] < p.window.rect()[3]:
        return None
    left, top, width, height = p.window.screen_rect("video")
    pixels = wine.screen_pixels(left, top, width, height)
    box = player.picture_box(pixels, width, height)
    if not box:
        return None
    x0, y0, x1, y1 = box
    band = range(y0 + (y1 - y0) * 3 // 4 + 8, y1 - 4)  # clear of the row of blocks above
    return sum(1 for y in band for x in range(x0, x1, 2) if pixels[(y * width + x) * 3] > 220) > 50


def load_subtitle(p, path):
    """Loads a subtitle file as a user does, from the menu through the file chooser; returns
    once the player has handed the file to the engine."""
    p.window.click("video", "right")
    wine.choose_menu("载入本地字幕")
    dialog = wine.Window("请选择字幕文件")
    assert dialog.wait(15000)
    dialog.type("Edit#1148", wine.windows_path(path))
    dialog.click("Button#1")
    p.wait_setting(503, wine.windows_path(path))


def drawn_subtitle(p):
    """The subtitle text the engine last drew over the picture."""
    return p.query().get("subtitle")


def test_a_subtitle_file_shows_its_text_at_its_times(start, run_folder, tmp_path):
    subtitle = tmp_path / "film.srt"
    subtitle.write_text("1\n00:00:00,000 --> 00:00:40,000\nWWWW MMMM\n\n"
                        "2\n00:01:40,000 --> 00:02:30,000\nMMMM WWWW\n", encoding="utf-8")
    p = start(argument_for(player.media_file(run_folder)), config=CONFIG)
    p.wait_state("playing")
    p.window.move("video", 400, 100)
    assert wine.wait_until(lambda: has_subtitle(p) is False, 15)
    load_subtitle(p, subtitle)
    p.wait_setting(504, "1")
    p.window.move("video", 410, 110)
    assert wine.wait_until(lambda: has_subtitle(p) is True, 15)
    # Between the cues nothing shows; in the second one its text does.
    for share, shown in ((0.4, False), (0.8, True)):
        point = seek_by_bar(p, share)
        p.window.move("video", 400, 100)  # away from the bar, whose hover label is white too
        assert wine.wait_until(lambda: shown_with_position(p)[0] is not None and
                               shown_with_position(p)[0] >= point - 1 and has_subtitle(p) == shown, 20), share


CHINESE_LINE = "第一句字幕"
WHOLE_PLAY_SRT = f"1\r\n00:00:00,000 --> 00:10:00,000\r\n{CHINESE_LINE}\r\n"


@pytest.mark.parametrize("name, content, shown", [
    # A Format line naming one column: no cue, and the play goes on.
    ("short_format.ass", b"[Events]\r\nFormat: Start\r\nDialogue: 0:00:01.00,hello\r\n", ""),
    ("no_mark_utf8.srt", WHOLE_PLAY_SRT.encode("utf-8"), CHINESE_LINE),
    ("utf16_le.srt", b"\xff\xfe" + WHOLE_PLAY_SRT.encode("utf-16-le"), CHINESE_LINE),
    ("utf16_be.srt", b"\xfe\xff" + WHOLE_PLAY_SRT.encode("utf-16-be"), CHINESE_LINE),
], ids=["short_format_ass", "utf8_without_mark", "utf16_le", "utf16_be"])
def test_a_subtitle_file_shows_its_text_in_its_encoding_and_the_play_goes_on(start, run_folder, tmp_path, name,
                                                                            content, shown):
    subtitle = tmp_path / name
    subtitle.write_bytes(content)
    p = start(argument_for(player.media_file(run_folder)), config=CONFIG)
    p.wait_state("playing")
    p.window.move("video", 400, 100)
    load_subtitle(p, subtitle)
    p.wait_setting(504, "1")
    p.window.move("video", 410, 110)
    assert wine.wait_until(lambda: drawn_subtitle(p) == shown, 15), drawn_subtitle(p)
    assert wine.wait_until(lambda: has_subtitle(p) is bool(shown), 15)
    position = p.position()
    assert wine.wait_until(lambda: p.position() > position + 2000, 20)
    assert p.query()["state"] == player.STATES["playing"]
    p.window.close()
    assert p.exit_code() == 0


def many_cues_srt(count):
    """An SRT of that many cues: all but the last an hour on, and the last, at the file's end,
    from the start on."""
    cues = [f"{n}\n{player.clock_text(3600 + n // 100)},{n % 100 * 10:03d} --> "
            f"{player.clock_text(3600 + n // 100)},{n % 100 * 10 + 5:03d}\n第{n}句\n\n" for n in range(1, count)]
    cues.append(f"{count}\n00:00:00,000 --> 00:10:00,000\n第{count}句\n")
    return "".join(cues).encode("utf-8")


def test_a_subtitle_file_of_300000_cues_loads_while_the_player_answers(start, run_folder, tmp_path):
    # The file comes through a pipe the test writes: until it writes the end, the load is
    # under way for sure, however fast the machine.
    cues = many_cues_srt(300000)
    subtitle = tmp_path / "many.srt"
    os.mkfifo(subtitle)
    # Opened for reading too, so that neither this open nor the engine's waits for the other.
    pipe = os.open(subtitle, os.O_RDWR)
    write_the_end = threading.Event()

    def write():
        head, tail = memoryview(cues)[:len(cues) // 2], memoryview(cues)[len(cues) // 2:]
        while head:
            head = head[os.write(pipe, head):]
        write_the_end.wait(120)
        while tail:
            tail = tail[os.write(pipe, tail):]
        os.close(pipe)

    writer = threading.Thread(target=write, daemon=True)
    writer.start()
    p = start(argument_for(player.media_file(run_folder)), config=CONFIG)
    p.wait_state("playing")
    p.window.move("video", 400, 100)
    try:
        load_subtitle(p, subtitle)
        assert wine.drive("answers", player.CAPTION, 20000) == "1", "the player's window is held up by the load"
        assert drawn_subtitle(p) == ""
    finally:
        write_the_end.set()
        writer.join(60)
    p.window.move("video", 410, 110)
    assert wine.wait_until(lambda: drawn_subtitle(p) == "第300000句", 60), drawn_subtitle(p)
    assert wine.wait_until(lambda: has_subtitle(p) is True, 15)
    p.window.close()
    assert p.exit_code() == 0
