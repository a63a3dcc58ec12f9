"""The video player under Wine over our media engine: its command line, start-up and
settings, playback controls and keys, window frame and layout, and menus."""
import collections
import subprocess
import sys
import time

import pytest

import automation
import fake_service
import player
import wine
from player import Player, play_value

sys.path.insert(0, str(wine.ROOT / "tests" / "tools"))
import http_test_server  # noqa: E402  (the test authority's server certificates)


@pytest.fixture
def env(automation_channel):
    return {automation.VARIABLE: automation_channel.address}


@pytest.fixture
def start(started, run_folder, automation_channel, env):
    def start_player(argument, setup=None, folder=None, wait_window=True, config=None):
        folder = folder or run_folder
        if config is not None:
            (folder / "config").write_text(config, encoding="gbk")
        return Player(started, folder, argument, automation_channel, env, setup, wait_window)
    return start_player


def media_bytes(name="frames.mp4"):
    return (player.MEDIA / name).read_bytes()


def argument_for(path, title="clip.mp4", cookie="k=v"):
    return f"{title}||{wine.windows_path(path)}||{cookie}"


def test_smoke_plays_a_local_file(start, run_folder):
    media = player.media_file(run_folder)
    p = start(argument_for(media), setup={"duration": 3725000})
    p.wait_state("playing")
    assert p.wait_text("bq_full_time", "01:02:05")
    assert p.visible("btn_pause") and not p.visible("btn_play")
    p.window.close()
    assert p.exit_code() == 0
    assert p.calls("Close")


ENGINE_EXPORTS = {"APlayer_" + name for name in (
    "Create", "Destroy", "GetVersion", "GetWindow", "OpenA", "Close", "GetDuration", "GetPosition", "SetPosition",
    "GetBufferProgress", "GetConfigA", "SetConfigA", "GetState", "GetVideoWidth", "GetVideoHeight", "GetVolume",
    "SetVolume", "IsSeeking", "Pause", "Play", "SetCustomLogo")}


def test_engine_exports_are_undecorated_at_both_widths():
    build = wine.BUILD.parent
    for triplet, dll in [("x86_64-w64-mingw32", build / "win64/bin/APlayerCaller.dll"),
                         ("i686-w64-mingw32", build / "win32/bin/APlayerCaller.dll")]:
        assert dll.exists(), f"{dll} was not built"
        table = subprocess.run([f"{triplet}-objdump", "-p", str(dll)], capture_output=True, text=True,
                               check=True).stdout
        section = table.split("[Ordinal/Name Pointer] Table")[1].split("\n\n")[0]
        assert {line.split("]")[1].strip() for line in section.strip().splitlines()} == ENGINE_EXPORTS, triplet


def states(p):
    return [m["state"] for m in p.channel.received("callback", callback=2)]


def tips(p):
    return p.settings_written("612")


# ---- command line ----

@pytest.mark.parametrize("folder_name,argument,title,cookie", [
    ("run with spaces", "my movie.mp4||{file}||a=1; b=2", "movie.mp4", "a=1;"),
    ("plain_run", "a||b||c||{file}||k=v", "a||b||c", "k=v"),
], ids=["spaces", "more bars"])
def test_command_line_fields(start, tmp_path, folder_name, argument, title, cookie):
    folder = wine.make_run_folder(tmp_path / folder_name)
    media = player.media_file(tmp_path)
    p = start(argument.format(file=wine.windows_path(media)), folder=folder)
    p.wait_state("playing")
    assert p.window.text("bq_title") == title
    assert [m["address"] for m in p.calls("OpenA")] == [wine.windows_path(media)]
    assert p.settings_written("1105") == [cookie]


@pytest.mark.parametrize("argument", ["t||Z:\\a.mp4||", None], ids=["empty third field", "no argument"])
def test_command_line_without_three_fields_opens_nothing(start, argument):
    p = start(argument, wait_window=False)
    assert p.exit_code() == 0
    assert p.calls("OpenA") == []


@pytest.fixture
def tls_web_service(tmp_path):
    """The fake web service answering https (certificate of the prefix's test authority) and
    plain http on one port, so a request sent in the clear would be seen."""
    context = http_test_server.server_certificate(tmp_path, "service", http_test_server.wine_prefix() /
                                                  "velmora-test-ca")
    service = fake_service.FakeWebService(tls=context)
    yield service
    service.stop()


def test_https_address_reaches_the_service_as_https_with_its_cookie(start, tls_web_service):
    service = tls_web_service
    service.media["/v.mp4"] = (media_bytes(), None)
    url = service.url("v.mp4", scheme="https") + "?next=https://x/"
    p = start(f"v.mp4||{url}||sid=1;")
    p.wait_state("playing")
    # Every request, those for byte ranges too, goes as https with the cookie.
    assert {(r.path, r.secure, r.headers.get("Cookie")) for r in service.requests} == {
        ("/v.mp4?next=https://x/", True, "sid=1;")}
    assert p.calls("OpenA")[0]["address"] == url


# (where a redirect from https leads, whether the cookie goes along): never in the clear.
@pytest.mark.parametrize("scheme,cookie", [("http", None), ("https", "sid=secret;")], ids=["to http", "to https"])
def test_a_redirect_from_https_to_http_drops_the_cookie(start, tls_web_service, scheme, cookie):
    service = tls_web_service
    service.media["/v.mp4"] = (media_bytes(), None)
    service.pages["/r.mp4"] = fake_service.Reply(302, headers={"Location": service.url("v.mp4", scheme=scheme)})
    p = start(f"r.mp4||{service.url('r.mp4', scheme='https')}||sid=secret;")
    p.wait_state("playing")
    # Each request (one for a byte range too) goes to the address given, and on where it leads.
    assert {(r.path, r.secure, r.headers.get("Cookie")) for r in service.requests} == {
        ("/r.mp4", True, "sid=secret;"), ("/v.mp4", scheme == "https", cookie)}
    assert [r.path for r in service.requests][:2] == ["/r.mp4", "/v.mp4"]


# ---- start-up ----

def test_first_start_writes_the_settings_and_shows_the_description_once(start, run_folder):
    media = player.media_file(run_folder)
    p = start(argument_for(media))
    written = player.config(run_folder)["play"]
    assert {k: written[k] for k in ("front", "normalize", "hard_decode", "speed", "showed_desp", "volume",
                                    "window_w", "window_h", "video_ratio")} == {
        "front": "1", "normalize": "0", "hard_decode": "0", "speed": "1", "showed_desp": "1", "volume": "80",
        "window_w": "900", "window_h": "500", "video_ratio": "native"}
    assert p.visible("pic_play_desp")
    assert p.window.rect("pic_play_desp")[:4] == (0, 40, 900, 460)
    p.window.click("pic_play_desp")
    assert wine.wait_until(lambda: not p.visible("pic_play_desp"))
    assert p.settings_written("2") == [wine.windows_path(run_folder) + "\\codecs\\"]
    assert (run_folder / "play_cache").is_dir()
    assert p.settings_written("613") == ["0;14;65500;0"]
    assert p.calls("SetCustomLogo")[0]["logo"] == {"width": 160, "height": 90}
    p.window.close()
    assert p.exit_code() == 0
    again = start(argument_for(media))
    assert not again.visible("pic_play_desp")


def ticks_seen(p, count):
    """Waits for that many new ticks of the player's one-second timer (each writes the
    position while a media plays); a shorter timer set before them has run by then."""
    for _ in range(count):
        before = p.window.text("bq_now_time")
        assert wine.wait_until(lambda: p.window.text("bq_now_time") != before, 15), before


def test_first_start_plays_by_itself_under_a_description_picture(start, web_service):
    # Served whole, as a page's address may be: 2 min 30 s, long enough not to end during the test.
    web_service.pages["/files/sample.mp4"] = media_bytes()
    p = start(f"sample.mp4||{web_service.url('files/sample.mp4')}||demo=1")
    p.wait_state("playing")
    assert p.calls("Play") == []  # nobody pressed 播放
    assert p.wait_text("bq_full_time", "00:02:30"), p.window.text("bq_full_time")
    assert p.visible("pic_play_desp")
    # The description is a picture with something to read: no colour covers most of it, and
    # it holds white text (read once it has been drawn).
    left, top, width, height = p.window.screen_rect("pic_play_desp")

    def described():
        shot = wine.screen_pixels(left, top, width, height)
        counts = collections.Counter(shot[i:i + 3] for i in range(0, len(shot), 3))
        return counts.most_common(1)[0][1] < width * height // 3 and counts[b"\xff\xff\xff"] > 1000

    assert wine.wait_until(described, 20)
    # The press that hides it does not pause.
    p.window.click("pic_play_desp")
    assert wine.wait_until(lambda: not p.visible("pic_play_desp"))
    ticks_seen(p, 2)
    assert p.calls("Pause") == [] and p.query()["state"] == 5
    assert p.visible("btn_pause")


def test_a_media_played_to_its_end_plays_again_with_its_length(start, run_folder):
    media = player.media_file(run_folder, media="short.mp4")  # 6 s
    p = start(argument_for(media), config="[play]\nshowed_desp=1\n")
    p.wait_state("playing")
    assert p.wait_text("bq_full_time", "00:00:06")
    p.wait_state("reset", timeout=30)
    p.wait_state("paused")  # the player parks the ended media at its start
    assert p.wait_text("bq_full_time", "00:00:00")
    p.bar_click("btn_play")
    p.wait_state("playing")
    assert p.wait_text("bq_full_time", "00:00:06"), p.window.text("bq_full_time")


def test_saved_settings_out_of_range_are_corrected(start, run_folder):
    media = player.media_file(run_folder)
    p = start(argument_for(media), config="[play]\nwindow_w=abc\nwindow_h=300\nvolume=150\nvideo_ratio=odd\n"
                                          "front=2\nshowed_desp=1\n")
    # Below the minimum size: raised to 720 x 425, and the corrected size is saved.
    assert p.window.rect()[2:4] == (720, 425)
    assert (play_value(run_folder, "window_w"), play_value(run_folder, "window_h")) == ("720", "425")
    assert play_value(run_folder, "volume") == "100"
    assert [m["volume"] for m in p.calls("SetVolume")] == [100]
    assert play_value(run_folder, "video_ratio") == "full"
    assert p.settings_written("204")[0] == "720;385"
    assert play_value(run_folder, "front") == "2"


def test_missing_logo_gives_the_engine_a_null_logo(start, run_folder):
    (run_folder / "player.dat").unlink()
    p = start(argument_for(player.media_file(run_folder)))
    assert p.calls("SetCustomLogo")[0]["logo"] is None


def test_missing_engine_library_ends_with_the_binding_box(started, run_folder):
    (run_folder / "APlayerCaller.dll").unlink()
    program = started(run_folder / "player.exe", argument_for(player.media_file(run_folder)))
    box = wine.Window("信息：")
    assert box.wait(20000)
    texts = [c["text"] for c in box.controls().values()]
    assert any("APlayerCaller.dll" in t and "APlayer_Create" in t for t in texts), texts
    box.click("#1")
    assert program.wait(30) == 1


@pytest.mark.parametrize("address", ["Z:\\no\\such\\clip.mp4", "http://127.0.0.1:{port}/a.mp4"],
                         ids=["missing file", "refused address"])
def test_failed_open_resets_the_controls_and_the_player_stays(start, free_port, address):
    p = start(f"t||{address.format(port=free_port())}||k=v")
    p.wait_state("nothing")
    assert states(p) == [1, 6, 0]
    assert p.channel.received("callback", callback=3) == []
    assert p.window.text("bq_now_time") == "00:00:00" and p.window.text("bq_full_time") == "00:00:00"
    assert p.program.process.poll() is None


# ---- playback ----

def test_buttons_pause_play_and_stop(start, run_folder):
    p = start(argument_for(player.media_file(run_folder)), setup={"duration": 3725000},
              config="[play]\nshowed_desp=1\n")
    p.wait_state("playing")
    assert p.wait_text("bq_full_time", "01:02:05")
    p.bar_click("btn_pause")
    p.wait_state("paused")
    assert wine.wait_until(lambda: p.visible("btn_play") and not p.visible("btn_pause"))
    p.bar_click("btn_play")
    p.wait_state("playing")
    assert wine.wait_until(lambda: p.visible("btn_pause"))
    # The keys go on to the video window, whose thread holds the focus.
    assert wine.wait_until(lambda: p.window.focus() == "video"), p.window.focus()
    p.bar_click("btn_stop")
    p.wait_state("nothing")
    assert p.wait_text("bq_full_time", "00:00:00") and p.window.text("bq_now_time") == "00:00:00"
    assert p.window.state("bar_progress")["value"] == 0
    assert p.query()["state"] == 0


# Points of the seek bar as shares of its width, each far from the one before (a press on the
# bar's thumb grabs it rather than seeking).
SEEK_CLICKS = [0.75, 0.25, 0.5, 0.95, 0.05]


def test_a_click_on_the_seek_bar_seeks_to_the_point_clicked(start, run_folder):
    """The time under the mouse, as the hover label shows it there; the time label follows
    every seek at once, paused too."""
    p = start(argument_for(player.media_file(run_folder)), setup={"duration": 1000000},
              config="[play]\nshowed_desp=1\n")
    p.wait_state("playing")
    p.bar_click("btn_pause")
    p.wait_state("paused")
    width = p.window.rect("bar_progress")[2]
    for share in SEEK_CLICKS:
        x = int(width * share)
        second = x * 1000 // width
        seeks = len(p.calls("SetPosition"))
        p.bar_click("bar_progress", x, 10)
        assert p.wait_text("bq_now_time", player.clock_text(second)), (share, p.window.text("bq_now_time"))
        assert [c["position"] for c in p.calls("SetPosition")[seeks:]] == [second * 1000], share
        assert p.window.state("bar_progress")["value"] == second
    p.window.key("video", "LEFT")
    assert p.wait_text("bq_now_time", player.clock_text(second - 10)), p.window.text("bq_now_time")
    assert p.query()["state"] == 3


def button_picture(name):
    """A picture of the player's buttons as RGBA bytes, with its width and height."""
    path = wine.ROOT / "assets" / "player" / "buttons" / name
    size = subprocess.run(["identify", "-format", "%w %h", str(path)], capture_output=True, text=True,
                          check=True).stdout.split()
    rgba = subprocess.run(["convert", str(path), "-depth", "8", "rgba:-"], capture_output=True, check=True).stdout
    return rgba, int(size[0]), int(size[1])


SCREEN = (1920, 1080)


def screen_area(shot, rect):
    """The RGB bytes of a rectangle (left, top, width, height) of a screenshot, row by row."""
    left, top, width, height = rect
    return b"".join(shot[((top + y) * SCREEN[0] + left) * 3:((top + y) * SCREEN[0] + left + width) * 3]
                    for y in range(height))


def shows_picture(area, picture, ground=(28, 28, 30)):
    """Whether an area shows the picture drawn over the bars' ground: its opaque pixels in their
    colour, its clear ones as the ground. A few may differ: the drawing smooths edges, and the
    window's corner grip covers a corner of the full-screen button."""
    rgba, width, height = picture
    if len(area) != width * height * 3:
        return False
    wrong = checked = 0
    for i in range(width * height):
        alpha = rgba[i * 4 + 3]
        if alpha not in (0, 255):
            continue
        wanted = rgba[i * 4:i * 4 + 3] if alpha == 255 else bytes(ground)
        checked += 1
        wrong += any(abs(area[i * 3 + c] - wanted[c]) > 24 for c in range(3))
    return wrong <= checked // 20


def first_looks(window, names, timeout=20):
    """Each control's first look on the screen that is not one colour (its first paint), from
    screenshots taken one after another from now on: {name: RGB bytes of its rectangle}."""
    rects = {name: window.screen_rect(name) for name in names}
    looks = {}
    end = time.monotonic() + timeout
    while len(looks) < len(names) and time.monotonic() < end:
        shot = wine.screen_pixels(0, 0, *SCREEN)
        for name, rect in rects.items():
            area = screen_area(shot, rect)
            if name not in looks and len(set(area[i:i + 3] for i in range(0, len(area), 3))) > 1:
                looks[name] = area
    return looks


# The buttons that show what they do by a picture, and the picture each shows.
PICTURES = {"btn_play": "play.png", "btn_stop": "stop.png", "btn_volume": "volume.png", "btn_full": "full.png",
            "最小化1": "minimise.png", "关闭1": "close.png"}


def test_the_buttons_show_their_pictures_from_the_first_paint(start, web_service):
    # The media opens only when the test lets it: until then the bar stays and 播放 shows.
    web_service.media["/v.mp4"] = (media_bytes(), None)
    held = web_service.client_holds["/v.mp4"] = fake_service.HeldReply()
    try:
        p = start(f"v.mp4||{web_service.url('v.mp4')}||k=v", config="[play]\nshowed_desp=1\n", wait_window=False)
        assert p.window.wait(), "the player window never showed"
        looks = first_looks(p.window, list(PICTURES))
        assert [name for name in PICTURES if not shows_picture(looks.get(name, b""), button_picture(PICTURES[name]))] \
            == []
    finally:
        held.release()
    # The two shown later, with the mouse resting on the bar so that it stays: pause while
    # playing, and leaving full screen in it.
    def shown_later(name, picture):
        p.bring_up_bar()
        p.window.move("bg_btns", 10, 45)
        return wine.wait_until(lambda: shows_picture(screen_area(wine.screen_pixels(0, 0, *SCREEN),
                                                                 p.window.screen_rect(name)), button_picture(picture)))

    p.channel.wait("call", 30, call="OpenA")
    p.wait_state("playing")
    assert shown_later("btn_pause", "pause.png")
    p.window.key("video", "RETURN")
    assert wine.wait_until(lambda: p.visible("btn_cancle_full"))
    assert shown_later("btn_cancle_full", "leave_full.png")


def test_click_pauses_and_double_click_toggles_full_screen(start, run_folder):
    p = start(argument_for(player.media_file(run_folder)), setup={"duration": 600000},
              config="[play]\nshowed_desp=1\n")
    p.wait_state("playing")
    p.window.click("video")
    p.wait_state("paused")
    p.bar_click("btn_play")
    p.wait_state("playing")
    pauses = len(p.calls("Pause"))
    p.window.click("video", "double")
    assert wine.wait_until(lambda: p.visible("btn_cancle_full"))
    p.window.key("video", "SPACE")  # an event after the click timer would have run
    p.wait_state("paused")
    assert len(p.calls("Pause")) == pauses + 1


def test_keys_on_the_video(start, run_folder):
    p = start(argument_for(player.media_file(run_folder)), setup={"duration": 3725000},
              config="[play]\nshowed_desp=1\nvolume=98\n")
    p.wait_state("playing")
    assert wine.wait_until(lambda: p.window.state("bar_progress")["value"] >= 0 and
                           p.window.text("bq_full_time") == "01:02:05")
    # The arrow seeks 10 s on from the bar's place, which the one-second tick moves on while
    # the key travels: the seek lies between the place read before the key and the one after.
    before = p.window.state("bar_progress")["value"]
    p.window.key("video", "RIGHT")
    seek = p.channel.wait("call", call="SetPosition")["position"]
    after = p.window.state("bar_progress")["value"]
    assert seek % 1000 == 0 and (before + 10) * 1000 <= seek <= after * 1000, (before, seek, after)
    # The tip: the media's time just after the seek and the bar's share of the whole length.
    share = "%.2f%%" % (seek // 1000 / 3725 * 100)
    wanted = {player.clock_text(seek // 1000) + "  " + share, player.clock_text(seek // 1000 + 1) + "  " + share}
    assert wine.wait_until(lambda: wanted & set(tips(p))), (wanted, tips(p))
    cases = [("UP", "音量100%", 100), ("UP", "音量100%", 100), ("DOWN", "音量95%", 95)]
    for key, tip, volume in cases:
        before = len(p.calls("SetVolume"))
        p.window.key("video", key)
        assert wine.wait_until(lambda: len(p.calls("SetVolume")) > before)
        assert p.calls("SetVolume")[-1]["volume"] == volume
        assert wine.wait_until(lambda: tips(p)[-1] == tip or tip in tips(p)[-2:]), tips(p)
    p.window.key("video", "SPACE")
    p.wait_state("paused")
    p.window.key("video", "SPACE")
    p.wait_state("playing")
    windowed = p.window.rect()
    p.window.key("video", "RETURN")
    assert wine.wait_until(lambda: p.visible("btn_cancle_full"))
    p.window.key("video", "ESCAPE")
    assert wine.wait_until(lambda: p.visible("btn_full") and not p.visible("btn_cancle_full"))
    assert wine.wait_until(lambda: p.window.rect() == windowed), (windowed, p.window.rect())
    p.bar_click("btn_stop")
    p.wait_state("nothing")
    seeks, volumes = len(p.calls("SetPosition")), len(p.calls("SetVolume"))
    p.window.key("video", "RIGHT")
    p.window.key("video", "UP")  # handled after the arrow: proves the arrow was seen
    assert wine.wait_until(lambda: len(p.calls("SetVolume")) > volumes)
    assert len(p.calls("SetPosition")) == seeks


def test_keys_pressed_on_the_keyboard_reach_the_video(start, run_folder):
    """Keys as the keyboard gives them reach the video window's keys from the start, after a
    click on the video and after a press on the title bar."""
    p = start(argument_for(player.media_file(run_folder)), setup={"duration": 600000},
              config="[play]\nshowed_desp=1\nvolume=50\n")
    p.wait_state("playing")
    assert wine.wait_until(p.window.is_foreground)
    p.window.press("space")
    p.wait_state("paused")
    p.window.click("video")  # its timer plays on half a second later
    p.wait_state("playing")
    p.window.press("space")
    p.wait_state("paused")
    p.window.move("bg_bar", 770, 20)  # between the title and the buttons: the press moves the window
    p.window.click("bg_bar", 770, 20)
    p.window.press("Up")
    assert p.channel.wait("call", call="SetVolume", volume=55)
    paused_at = p.window.state("bar_progress")["value"]  # the tick moves the bar only during play
    p.window.press("Right")
    assert p.channel.wait("call", call="SetPosition")["position"] == (paused_at + 10) * 1000


def test_after_a_click_on_the_volume_bar_the_keys_reach_the_video(start, run_folder):
    """The volume bar hands the keyboard back to the video, as the progress bar does: Space
    pauses, and Up raises the volume rather than moving the bar's thumb down."""
    p = start(argument_for(player.media_file(run_folder)), setup={"duration": 600000},
              config="[play]\nshowed_desp=1\nvolume=50\n")
    p.wait_state("playing")
    assert wine.wait_until(p.window.is_foreground)
    # A press on the thumb (at 50, the middle): the bar itself takes it, and may move by one.
    width = p.window.rect("bar_volume")[2]
    p.bar_click("bar_volume", width // 2, 10)
    p.window.press("space")
    p.wait_state("paused")
    volume = p.calls("SetVolume")[-1]["volume"]
    p.window.press("Up")
    assert p.channel.wait("call", call="SetVolume", volume=volume + 5)


# Points of the volume bar as shares of its width, each far from the one before (a press on
# the thumb, at 80 at first, grabs it).
VOLUME_CLICKS = [0.25, 0.75, 0.05, 0.95]


def test_mute_saves_volume_zero(start, run_folder):
    p = start(argument_for(player.media_file(run_folder)), config="[play]\nshowed_desp=1\n")
    # A click on the volume bar sets the volume under the mouse, and saves it.
    width = p.window.rect("bar_volume")[2]
    for share in VOLUME_CLICKS:
        x = int(width * share)
        volume = x * 100 // width
        p.bar_click("bar_volume", x, 10)
        assert wine.wait_until(lambda: p.window.state("bar_volume")["value"] == volume), \
            (share, p.window.state("bar_volume"))
        assert wine.wait_until(lambda: play_value(run_folder, "volume") == str(volume)), share
        assert wine.wait_until(lambda: p.calls("SetVolume")[-1]["volume"] == volume), share
    p.bar_click("btn_volume")
    assert wine.wait_until(lambda: play_value(run_folder, "volume") == "0")
    assert p.calls("SetVolume")[-1]["volume"] == 0
    assert p.window.state("bar_volume")["value"] == 0


def test_speed_panel_sets_and_saves_the_speed(start, run_folder):
    media = player.media_file(run_folder)
    p = start(argument_for(media), config="[play]\nshowed_desp=1\n")
    p.wait_state("playing")
    p.bar_click("btn_speed")
    assert wine.wait_until(lambda: p.visible("bg_speed"))
    p.window.click("btn_speed_1_5")
    p.wait_setting(104, "150")
    assert p.wait_text("btn_speed", "1.5x")
    assert not p.visible("bg_speed")
    assert play_value(run_folder, "speed") == "1.5"
    assert "正在以1.5倍速播放" in tips(p)
    p.window.close()
    assert p.exit_code() == 0
    again = start(argument_for(media))
    again.channel.wait("callback", callback=3)
    again.wait_setting(104, "150")


def test_buffering_over_a_slow_body(start, web_service, run_folder):
    web_service.media["/slow.mp4"] = (media_bytes(), 160 * 1024)
    p = start(f"slow.mp4||{web_service.url('slow.mp4')}||k=v", config="[play]\nshowed_desp=1\n")
    p.wait_state("playing", timeout=30)
    percents = [m["percent"] for m in p.channel.received("callback", callback=5)]
    first = percents[:percents.index(100) + 1]
    assert first == sorted(first) and first[-1] == 100 and len(first) >= 3, percents
    # The tips follow on the UI thread: the last buffering tip (100) is cleared after it.
    assert wine.wait_until(lambda: any(t.startswith("正在缓冲100%,") for t in tips(p)) and tips(p)[-1:] == [""],
                           10), tips(p)
    buffering = [t for t in tips(p) if t.startswith("正在缓冲")]
    assert len(buffering) >= 3 and all(t.endswith("/S") for t in buffering), tips(p)
    assert wine.wait_until(lambda: p.window.text("bq_speed").endswith("KB/S"), 20)
    p.channel.wait("callback", 60, callback=4)


def test_every_tip_is_cleared_after_it(start, run_folder):
    p = start(argument_for(player.media_file(run_folder)), config="[play]\nshowed_desp=1\n")
    assert wine.wait_until(lambda: tips(p)[-1:] == [""] and "正在打开视频" in tips(p), 15), tips(p)
    shown = tips(p)
    for i, tip in enumerate(shown):
        if tip:
            assert "" in shown[i + 1:], shown


def test_hover_label_and_control_bar_at_rest(start, run_folder):
    p = start(argument_for(player.media_file(run_folder)), setup={"duration": 600000},
              config="[play]\nshowed_desp=1\n")
    p.wait_state("playing")
    # The bar slides away while the mouse rests during play: a user brings it up first. The
    # label shows a moment after the mouse stops over the bar, until the tick after next (a
    # fifth of a second at the least): watched from before the move.
    p.bring_up_bar()
    label = wine.ShowWatch(player.CAPTION, "bq_progress_time")
    p.window.move("bar_progress", 445, 10)
    assert label.text() == "00:05:00"
    # Resting over the video: the bar slides below the window's edge.
    p.window.move("video", 400, 100)
    height = p.window.rect()[3]
    assert wine.wait_until(lambda: p.window.rect("bg_btns")[1] == height, 15)
    # A purely horizontal move does not count.
    p.window.move("video", 500, 100)
    p.window.move("video", 600, 100)
    assert p.window.rect("bg_btns")[1] == height
    p.window.move("video", 610, height - 50)
    assert wine.wait_until(lambda: p.window.rect("bg_btns")[1] == height - 55, 10)


# ---- window ----

@pytest.mark.parametrize("width,expected", [
    (900, {"btn_play": 433, "btn_pause": 433, "btn_stop": 368, "btn_full": 855, "btn_cancle_full": 855,
           "bar_volume": 735, "btn_volume": 680, "btn_speed": 620, "bg_speed": 612}),
    (901, {"btn_play": 433, "btn_stop": 368, "btn_full": 856}),
])
def test_layout_for_the_window_width(start, run_folder, width, expected):
    p = start(argument_for(player.media_file(run_folder)), config=f"[play]\nshowed_desp=1\nwindow_w={width}\n")
    controls = p.window.controls()
    assert {name: controls[name]["rect"][0] for name in expected} == expected
    assert controls["bg_speed"]["rect"][1] == 500 - 218
    assert controls["video"]["rect"] == (0, 40, width, 460)
    assert controls["关闭1"]["rect"][0] == width - 48


def test_window_as_wide_as_the_screen_is_laid_out_as_full_screen(start, run_folder):
    p = start(argument_for(player.media_file(run_folder)), config="[play]\nshowed_desp=1\nwindow_w=1920\n")
    assert not p.visible("bg_bar") and not p.visible("border_right")
    assert p.window.rect("video")[:4] == (0, 0, 1920, 500)
    assert p.visible("btn_full")  # the buttons' mode is still windowed


def test_full_screen_and_back(start, run_folder):
    p = start(argument_for(player.media_file(run_folder)), config="[play]\nshowed_desp=1\nfront=0\n")
    before = p.window.rect()
    p.bar_click("btn_full")
    assert wine.wait_until(lambda: p.window.rect()[:4] == (0, 0, 1920, 1080))
    assert not p.visible("bg_bar") and not p.visible("border_top")
    assert p.window.rect("video")[:4] == (0, 0, 1920, 1080)
    assert play_value(run_folder, "window_w") == "900"
    p.bar_click("btn_cancle_full")
    assert wine.wait_until(lambda: p.window.rect() == before)
    assert not p.window.topmost()
    assert p.visible("bg_bar")


@pytest.mark.parametrize("how", ["关闭1", "system close"])
def test_closing_closes_the_engine_and_ends(start, run_folder, how):
    p = start(argument_for(player.media_file(run_folder)), config="[play]\nshowed_desp=1\n")
    p.wait_state("playing")
    if how == "system close":
        p.window.close()
    else:
        p.window.click(how)
    assert p.exit_code() == 0
    assert p.calls("Close")


def test_title_bar_drag_moves_the_window(start, run_folder):
    p = start(argument_for(player.media_file(run_folder)), config="[play]\nshowed_desp=1\n")
    left, top = p.window.rect()[:2]
    p.window.move("bg_bar", 770, 20)  # between the title and the buttons
    p.window.drag("bq_title", 60, 40)
    assert wine.wait_until(lambda: p.window.rect()[:2] == (left + 60, top + 40)), p.window.rect()


# ---- menus ----

def open_menu(p):
    p.window.click("video", "right")


def test_topmost_menu_modes(start, run_folder):
    p = start(argument_for(player.media_file(run_folder)), setup={"duration": 600000},
              config="[play]\nshowed_desp=1\n")
    p.wait_state("playing")
    for item, mode in [("总在最前", "2"), ("取消最前", "0")]:
        open_menu(p)
        wine.choose_menu("窗口最前", item)
        assert wine.wait_until(lambda: play_value(run_folder, "front") == mode)
    open_menu(p)
    wine.choose_menu("窗口最前")
    marks = {item: wine.Window(wine.OPEN_MENU).state(item)["checked"]
             for item in ("播放时最前", "总在最前", "取消最前")}
    assert marks == {"播放时最前": 0, "总在最前": 0, "取消最前": 1}
    wine.choose_menu("播放时最前")
    assert wine.wait_until(lambda: play_value(run_folder, "front") == "1")


def test_picture_menu_ratios_and_rotations(start, run_folder):
    p = start(argument_for(player.media_file(run_folder)), config="[play]\nshowed_desp=1\n")
    p.wait_state("playing")
    assert p.settings_written("204")[0] == ""  # native before anything opened
    p.wait_setting(204, "4;3")  # the media's own aspect, a second after the open
    for items, setting, value in [(["铺满窗口"], 204, "900;460"), (["4:3"], 204, "4;3"), (["逆时针旋转"], 304, "270"),
                                  (["顺时针旋转"], 304, "0")]:
        open_menu(p)
        wine.choose_menu("画面", *items)
        p.wait_setting(setting, value)
    assert play_value(run_folder, "video_ratio") == "4;3"


# Our engine enhances nothing and decodes in software only, and says so; an engine that does
# both is set up through the automation channel to show the player's other road.
@pytest.mark.parametrize("setup,options", [
    ({"settings": {"301": "1", "211": "1", "212": "DXVA2"}},
     [("画质增强", "画质增强开启", "normalize", "1", (305, "1")),
      ("硬件解码", "硬件加速已开启,类型:DXVA2", "hard_decode", "1", (209, "1"))]),
    ({"settings": {"501": "0"}},
     [("画质增强", "画质增强在您的机器不可用", "normalize", "0", None),
      ("硬件解码", "硬件加速开启失败:解码器不支持", "hard_decode", "0", (209, "1"))]),
], ids=["an engine that has them", "our engine"])
def test_option_items(start, run_folder, setup, options):
    p = start(argument_for(player.media_file(run_folder)), setup=setup, config="[play]\nshowed_desp=1\n")
    p.wait_state("playing")
    for item, tip, key, saved, written in options:
        open_menu(p)
        wine.choose_menu(item)
        assert wine.wait_until(lambda: tip in tips(p)), tips(p)
        # The tip shows before the choice is saved.
        assert wine.wait_until(lambda: play_value(run_folder, key) == saved), play_value(run_folder, key)
        if written:
            assert p.settings_written(str(written[0])) == [written[1]]
        open_menu(p)
        assert wine.Window(wine.OPEN_MENU).state(item)["checked"] == int(saved)
        wine.choose_menu("画面", "原始比例")
    if "501" in setup["settings"]:
        # Without subtitles in the engine, the one message box of the player.
        open_menu(p)
        wine.choose_menu("载入本地字幕")
        box = wine.Window("信息：")
        assert box.wait(10000)
        assert "字幕功能在您的电脑不可用" in [c["text"] for c in box.controls().values()]
        wine.drive("press", "信息：", "确定")  # the box may lie under the player: pressed, not clicked
        assert box.gone()


def test_audio_tracks_menu_shows_four_of_five(start, run_folder):
    p = start(argument_for(player.media_file(run_folder, media="tracks.mp4")), config="[play]\nshowed_desp=1\n")
    p.wait_state("playing")
    for name, index in [("音轨4", "3"), ("音轨1", "0")]:
        open_menu(p)
        wine.choose_menu("音轨选择", name)
        p.wait_setting(403, index)
    open_menu(p)
    wine.choose_menu("音轨选择")
    menu = wine.Window(wine.OPEN_MENU)
    assert [menu.state(n)["checked"] for n in ("音轨1", "音轨2", "音轨3", "音轨4")] == [1, 0, 0, 0]
    with pytest.raises(wine.WindriverError):
        menu.state("音轨5")
    wine.choose_menu("音轨1")


def test_subtitles(start, run_folder, tmp_path):
    subtitle = tmp_path / "film.srt"
    subtitle.write_text("1\n")
    p = start(argument_for(player.media_file(run_folder)), setup={"duration": 600000},
              config="[play]\nshowed_desp=1\n")
    p.wait_state("playing")
    open_menu(p)
    wine.choose_menu("载入本地字幕")
    dialog = wine.Window("请选择字幕文件")
    assert dialog.wait(15000)
    # The media ends under the open chooser: the player parks it at its start, and the
    # chooser stays above the player, within reach.
    p.channel.inject({"type": "engine", "duration": 1000}, component=player.ENGINE)
    p.wait_state("reset")
    p.wait_state("paused")
    dialog.type("Edit#1148", wine.windows_path(subtitle))
    dialog.click("Button#1")
    p.wait_setting(504, "1")
    # Topmost while playing, as set by default: no longer once the ended media is parked.
    assert wine.wait_until(lambda: not p.window.topmost())
    written = [(m["setting"], m["value"]) for m in p.calls("SetConfigA") if m["setting"] in (503, 504, 507, 508)]
    assert written == [(503, wine.windows_path(subtitle)), (507, "1;50;92"), (508, "微软雅黑;16;16777215;1"),
                       (504, "1")]
    # A cancelled chooser changes nothing.
    open_menu(p)
    wine.choose_menu("载入本地字幕")
    assert dialog.wait(15000)
    dialog.close()
    assert dialog.gone()
    p.window.key("video", "UP")  # handled after the chooser's end
    assert wine.wait_until(lambda: p.calls("SetVolume")[-1]["volume"] == 85)
    assert len(p.calls("SetConfigA", setting=503)) == 1
