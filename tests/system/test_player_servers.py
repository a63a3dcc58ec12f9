"""The player over our media engine reading the build's test media from a server that
misbehaves: one that answers every Range with the whole body, bodies of no named length, a
stall, a server killed mid-play, and addresses that fail, each failure told in the video
window."""
import random
import subprocess
import sys
import time

import pytest

import player
import wine
from player import CONFIG, FRAMES_SECONDS, STATES
from test_player import env, start  # noqa: F401  (fixtures)
from test_player_media import picture_follows_the_clock, seek_by_bar, shown_time, shown_with_position

sys.path.insert(0, str(wine.ROOT / "tests" / "tools"))
import media_test_server  # noqa: E402

NOISE = "noise.mp4"


@pytest.fixture
def media_server(tmp_path):
    """The test media server over a folder of the build's test media and a file of random bytes."""
    folder = tmp_path / "served"
    folder.mkdir()
    for name in ("frames.mp4", "tail_index.mp4"):
        (folder / name).symlink_to(player.MEDIA / name)
    (folder / NOISE).write_bytes(random.Random(7).randbytes(300000))
    server = media_test_server.Server(folder)
    server.thread.start()
    yield server
    server.stop()


def address(server, name, query):
    return f"http://127.0.0.1:{server.server_address[1]}/file/{name}?{query}"


def open_served(start, server, name, query):
    return start(f"{name}||{address(server, name, query)}||k=v", config=CONFIG)


def media_length(name):
    return (player.MEDIA / name).stat().st_size


def played_before(name, byte):
    """The time (s) of the last picture of the media whose bytes all lie before that byte."""
    lines = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                            "packet=pts_time,pos,size", "-of", "csv=p=0", str(player.MEDIA / name)],
                           capture_output=True, text=True, check=True).stdout.split()
    packets = [(float(t), int(pos), int(size)) for t, pos, size in (line.split(",") for line in lines)]
    return max(t for t, pos, size in packets if pos + size <= byte)


def shown_near(p, point, within=1.0):
    """Whether the picture shown is that of the point, or of a moment just after it."""
    shown = shown_with_position(p)[0]
    return shown is not None and point - within <= shown <= point + within + 2


def positions_until_the_play_stops(p, timeout):
    """The positions (s) the engine reported while it played; returns once it stopped playing."""
    positions = []

    def stopped():
        query = p.query()
        if query["state"] == STATES["playing"]:
            positions.append(query["position"] / 1000)
            return False
        return True

    assert wine.wait_until(stopped, timeout, interval=0.2), positions[-5:]
    return positions


def notice_drawn(p):
    """Whether white text shows in a band across the video window below its middle, where the
    engine writes its notice (the logo shown meanwhile leaves it dark)."""
    left, top, width, height = p.window.screen_rect("video")
    pixels = wine.screen_pixels(left, top, width, height)
    band = range(height * 2 // 3 - 12, height * 2 // 3 + 12)
    white = sum(1 for y in band for x in range(0, width, 2)
                if min(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) > 220)
    return white > 30


@pytest.mark.parametrize("name, query, held_at_the_seek", [
    # The index at the end: the open waits for the whole body, read once from its first byte.
    ("tail_index.mp4", "ranges=ignore&rate=1000000", True),
    # The index at the start: a seek far ahead asks for the point, gets the whole body again,
    # and waits for the stream to bring the point.
    ("frames.mp4", "ranges=ignore&rate=300000", False),
], ids=["index_at_the_end", "seek_far_ahead"])
def test_a_server_that_answers_every_range_with_the_whole_body_plays_and_seeks_far(start, media_server, name,
                                                                                   query, held_at_the_seek):
    p = open_served(start, media_server, name, query)
    p.wait_state("playing", timeout=60)
    assert p.wait_text("bq_full_time", player.clock_text(FRAMES_SECONDS), timeout=20)
    assert wine.wait_until(lambda: picture_follows_the_clock(p), 20), shown_with_position(p)
    first = shown_time(p)
    assert wine.wait_until(lambda: picture_follows_the_clock(p) and shown_with_position(p)[0] > first + 1, 20)
    # All of it held, or the seek's point far ahead of the stream.
    held = p.query()["arrival"]["held"] / media_length(name)
    assert held == 1 if held_at_the_seek else held < 0.6, held
    point = seek_by_bar(p, 0.9)
    assert wine.wait_until(lambda: shown_near(p, point), 60), (point, shown_with_position(p), p.query()["arrival"])
    assert wine.wait_until(lambda: picture_follows_the_clock(p) and shown_with_position(p)[0] > point + 1, 20)
    # A handful of requests, not one every moment.
    assert len(media_server.requests(name)) <= 3, media_server.requests(name)
    p.window.close()
    assert p.exit_code() == 0


@pytest.mark.parametrize("body", ["chunked", "close"])
def test_a_body_of_no_named_length_plays_to_where_it_ends(start, media_server, body):
    # The index at the end, and a range past the end refused with no length named: only the
    # body's end tells where the media ends.
    name = "tail_index.mp4"
    p = open_served(start, media_server, name, f"body={body}&ranges=ignore&past_end=bare&rate=1000000")
    p.wait_state("playing", timeout=60)
    assert p.wait_text("bq_full_time", player.clock_text(FRAMES_SECONDS), timeout=20)
    assert wine.wait_until(lambda: picture_follows_the_clock(p), 20)
    point = seek_by_bar(p, 0.95)
    assert wine.wait_until(lambda: shown_near(p, point), 20), (point, shown_with_position(p))
    positions = positions_until_the_play_stops(p, 40)
    p.wait_state("reset", timeout=10)
    assert max(positions) >= FRAMES_SECONDS - 1.5, positions[-5:]
    assert p.query()["notice"] == ""
    assert len(media_server.requests(name)) <= 3, media_server.requests(name)
    p.window.close()
    assert p.exit_code() == 0


def test_a_seek_during_a_stall_to_bytes_held_shows_its_picture_at_once(start, media_server):
    # The stream comes a little faster than the media plays, and stops for good at a byte
    # the play soon reaches: the read there waits on a silent connection.
    name, stall_at = "frames.mp4", 300000
    p = open_served(start, media_server, name, f"fault=stall@{stall_at}&rate=30000")
    p.wait_state("playing", timeout=60)

    def waiting_at_the_stall():
        query = p.query()
        return query["buffering"] and query["arrival"]["held"] == stall_at

    assert wine.wait_until(waiting_at_the_stall, 40), p.query()
    assert media_server.requests(name) == ["-"]
    point = seek_by_bar(p, 0.02)
    asked = time.monotonic()
    assert wine.wait_until(lambda: shown_near(p, point), 10), (point, shown_with_position(p))
    # Before the connection, silent for ten seconds, was asked again.
    assert media_server.requests(name) == ["-"]
    assert time.monotonic() - asked < 5
    # The play goes on past the stall once the silent connection is asked again.
    stall_time = played_before(name, stall_at)
    assert wine.wait_until(lambda: picture_follows_the_clock(p) and shown_with_position(p)[0] > stall_time + 2, 60), \
        (stall_time, shown_with_position(p), media_server.requests(name))
    requests = media_server.requests(name)
    assert requests == ["-", f"bytes={stall_at}-"], requests
    p.window.close()
    assert p.exit_code() == 0


def test_a_server_killed_mid_play_plays_what_had_arrived_then_tells_the_break(start, media_server):
    # The server dies 3 s after the start, having sent far more than the play has reached.
    name, dies_at = "frames.mp4", 600000
    p = open_served(start, media_server, name, f"fault=die@{dies_at}&rate=200000")
    p.wait_state("playing", timeout=60)
    assert wine.wait_until(lambda: name in media_server.dead, 30)
    died_at = p.position() / 1000
    arrived = played_before(name, dies_at)
    assert died_at < arrived - 10, (died_at, arrived)
    positions = positions_until_the_play_stops(p, arrived + 30)
    assert max(positions, default=0) >= arrived - 2, (died_at, arrived, positions[-5:])
    p.wait_state("nothing", timeout=20)
    assert p.query()["notice"] == "网络中断"
    assert wine.wait_until(lambda: notice_drawn(p), 10)
    assert len(media_server.requests(name)) <= 4, media_server.requests(name)
    p.window.close()
    assert p.exit_code() == 0


@pytest.mark.parametrize("name, query, notice, timeout", [
    ("frames.mp4", "status=404", "无法连接", 30),
    (NOISE, "", "文件无法播放", 30),
    # A head that comes one byte every 5 s: each of the three requests ends at the head's
    # 15 s time-out, about 45 s in all.
    ("frames.mp4", "fault=trickle", "无法连接", 90),
], ids=["not_found", "random_bytes", "slow_head"])
def test_an_address_that_cannot_play_tells_why_in_the_video_window(start, media_server, name, query, notice, timeout):
    p = open_served(start, media_server, name, query)
    p.wait_state("nothing", timeout=timeout)
    assert p.query()["notice"] == notice
    assert wine.wait_until(lambda: notice_drawn(p), 10)
    assert 5 not in [m["state"] for m in p.channel.received("callback", callback=2)]
    p.window.close()
    assert p.exit_code() == 0
