"""The launch picture over the browser: the service's picture with its countdown, the slide
away, and what a press on the picture opens."""
import json
from pathlib import Path

import pytest

import fake_service
import wine
from main_program import CAPTION, end_session, recorded_calls, start_ready, web_handler

DESIGN_COLOUR = (30, 91, 198)    # the plain field of the design picture
SERVED_COLOUR = (200, 40, 120)   # the picture the service promotes
SPOT = (60, 480)                 # inside pic_launch, on the design's plain field


def reply(show="1", wait="3", kind="inner", url=""):
    """A launch configuration; its picture is the service's own "launch.png"."""
    return {"code": "1", "data": {"show": show, "pic": "launch.png", "wait": wait, "type": kind, "url": url}}


def near(colour, wanted):
    return all(abs(a - b) <= 8 for a, b in zip(colour, wanted))


def ran(run_folder, exe):
    """Whether the copy of the recorder at run_folder/exe was started: it left its line, or it
    still runs (Wine creates a process before the starting call returns)."""
    stem = Path(exe).stem.encode()
    for cmdline in Path("/proc").glob("[0-9]*/cmdline"):
        try:
            if stem in cmdline.read_bytes():
                return True
        except OSError:
            pass
    return bool(recorded_calls(run_folder / f"{stem.decode()}.calls"))


class Launch:
    """The program started with the launch configuration held by the service, and a watch on
    the countdown label from the moment the request arrived."""

    def __init__(self, run_folder, started, program_env, channel, service):
        self.run_folder, self.started, self.env = run_folder, started, program_env
        self.channel, self.service = channel, service
        self.watch = None
        self.program = None
        service.pages["/launch.png"] = fake_service.Reply(body=fake_service.one_colour_png(64, 32, SERVED_COLOUR),
                                                          content_type="image/png")
        service.pages["/launch_target"] = fake_service.page_with_links(title="launch target")

    def start(self, config_reply, status=200):
        """Starts with the reply (a dict: JSON, sent with the status) held until released."""
        (self.run_folder / "config").write_text("[system]\nalerted_union_magnet=1\n", encoding="gbk")
        if isinstance(config_reply, dict):
            config_reply["data"]["pic"] = self.service.url(config_reply["data"]["pic"])
            config_reply = fake_service.Reply(status, json.dumps(config_reply).encode(), "application/json")
        self.service.launcher_config = config_reply
        self.held = self.service.hold_client("launcher_config")
        self.program = start_ready(self.started, self.run_folder, self.env, self.channel, self.service)
        self.service.wait_for_request("/client/launcher_config")
        self.window = wine.Window(CAPTION)
        self.watch = wine.TextWatch(CAPTION, "bq_launch_wait")
        assert self.watch.wait_for("3")
        assert self.window.rect("pic_launch")[1:] == (40, 1100, 560, 1)
        left, top, _, _ = self.window.screen_rect("pic_launch")
        self.spot = (left + SPOT[0], top + SPOT[1])

    def colour_at_spot(self):
        """The screen's colour where the picture stood at first."""
        return tuple(wine.screen_pixels(*self.spot, 1, 1))

    def shows(self, colour, timeout=30):
        return wine.wait_until(lambda: near(self.colour_at_spot(), colour), timeout=timeout, interval=0.1)

    def press_then_go_home(self):
        """Presses the picture, then the home button: the home page's load comes after
        anything the press loaded, and after anything it started. False when the picture had
        slid away before the press could count."""
        self.window.click("pic_launch")
        in_time = "0" not in self.watch.texts
        self.window.click("btn_home")
        self.channel.wait("load", url=self.service.base_url, status=200, timeout=60)
        return in_time

    def slid_away(self, texts):
        """The countdown showed the texts, then the picture slid down to 620 and hid."""
        assert self.watch.finish() == texts
        assert self.window.rect("pic_launch")[1:] == (620, 1100, 560, 0)

    def stop(self):
        if self.watch:
            self.watch.stop()


@pytest.fixture
def launch(run_folder, started, program_env, automation_channel, web_service):
    session = Launch(run_folder, started, program_env, automation_channel, web_service)
    yield session
    session.stop()


def test_served_picture_counts_down_slides_away_and_loads_inner(launch, automation_channel, web_service):
    target = web_service.url("launch_target")
    launch.start(reply(wait="5", kind="inner", url=target))
    # While the request runs: the design picture with "3"; a press does nothing yet.
    assert launch.shows(DESIGN_COLOUR)
    assert launch.press_then_go_home()
    assert not automation_channel.received("load", url=target)

    launch.held.release()
    assert launch.shows(SERVED_COLOUR)
    launch.window.click("pic_launch")
    automation_channel.wait("load", url=target, status=200, timeout=60)
    launch.slid_away(["3", "4", "3", "2", "1", "0"])
    assert not near(launch.colour_at_spot(), SERVED_COLOUR)
    assert end_session(launch.program) == 0


@pytest.mark.parametrize("config_reply, status, texts", [
    (reply(wait="0"), 200, ["3"]),
    (reply(wait="-2"), 200, ["3"]),
    (reply(wait="x"), 200, ["3"]),
    # No proper answer: the design picture stays and the countdown is 3.
    ("<html>busy</html>", 200, ["3", "2", "1", "0"]),
    (reply(wait="5"), 500, ["3", "2", "1", "0"]),
], ids=["wait 0", "wait -2", "wait x", "not json", "status 500"])
def test_countdown_from_the_reply(launch, config_reply, status, texts):
    launch.start(config_reply, status)
    launch.held.release()
    if len(texts) > 1:
        assert launch.watch.wait_for("2")
        assert near(launch.colour_at_spot(), DESIGN_COLOUR), launch.colour_at_spot()
    launch.slid_away(texts)
    assert end_session(launch.program) == 0


def test_countdown_stands_large_in_the_middle_of_the_badge(launch):
    launch.start(reply(show="0"))
    # While the request runs: "3" over the design's white badge, which the label fills.
    left, top, width, height = launch.window.screen_rect("bq_launch_wait")
    assert (width, height) == (80, 50)

    def ink():
        data = wine.screen_pixels(left, top, width, height)
        return [(i // 3 % width, i // 3 // width) for i in range(0, len(data), 3) if min(data[i:i + 3]) < 200]
    assert wine.wait_until(ink)
    xs, ys = [x for x, _ in ink()], [y for _, y in ink()]
    # Centred within 3 pixels, and at least 24 of the label's 50 pixels high.
    assert abs((min(xs) + max(xs)) / 2 - width / 2) <= 3 and abs((min(ys) + max(ys)) / 2 - height / 2) <= 3, (xs, ys)
    assert max(ys) - min(ys) + 1 >= 24
    launch.held.release()
    launch.slid_away(["3", "2", "1", "0"])
    assert end_session(launch.program) == 0


def test_title_bar_takes_presses_where_the_picture_slides(launch):
    # The slide lifts the picture by 50 pixels, into the title bar's place. While the reply is
    # held the picture stands still: it is put where the slide's highest step puts it.
    launch.start(reply(show="0"))
    launch.window.place("pic_launch", 0, -10)
    launch.window.click("最小化1")
    assert wine.wait_until(lambda: launch.window.state("-")["minimised"] == 1), launch.window.hit("最小化1")
    launch.held.release()
    assert end_session(launch.program) == 0


def file_url(path):
    return "file:///" + wine.windows_path(path).replace("\\", "/")


@pytest.mark.parametrize("show, wait, kind, url", [
    ("0", "6", "inner", "launch_target"),
    ("1", "6", "Inner", "launch_target"),
    ("1", "6", "outer", "outer_target.exe"),
    ("1", "6", "outer", "file:outer_target.exe"),
], ids=["not shown", "type Inner", "outer file path", "outer file: address"])
def test_press_that_opens_nothing(launch, run_folder, automation_channel, web_service, show, wait, kind, url):
    target = run_folder / "outer_target.exe"
    target.write_bytes((wine.TOOLS_DIR / "recorder.exe").read_bytes())
    handler = run_folder / "web_handler.exe"
    handler.write_bytes((wine.TOOLS_DIR / "recorder.exe").read_bytes())
    url = {"launch_target": web_service.url("launch_target"), "outer_target.exe": wine.windows_path(target),
           "file:outer_target.exe": file_url(target)}[url]
    with web_handler(handler):
        launch.start(reply(show=show, wait=wait, kind=kind, url=url))
        launch.held.release()
        # Pressed once the reply has been taken in (with a picture: once its countdown runs),
        # seconds before the slide.
        assert launch.held.answered.wait(30)
        if show == "1":
            assert launch.watch.wait_for("5")
        assert launch.press_then_go_home(), "the press came too late to count"
        assert not automation_channel.received("load", url=web_service.url("launch_target"))
        assert not ran(run_folder, "outer_target.exe") and not ran(run_folder, "web_handler.exe")
        assert end_session(launch.program) == 0


def test_outer_press_opens_the_address_with_the_web_handler(launch, run_folder, web_service):
    handler = run_folder / "web_handler.exe"
    handler.write_bytes((wine.TOOLS_DIR / "recorder.exe").read_bytes())
    promoted = web_service.url("promoted?from=launch")
    with web_handler(handler):
        launch.start(reply(wait="6", kind="outer", url=promoted))
        launch.held.release()
        assert launch.watch.wait_for("5")
        launch.window.click("pic_launch")
        calls = run_folder / "web_handler.calls"
        assert wine.wait_until(lambda: recorded_calls(calls), timeout=30)
        assert promoted in recorded_calls(calls)[0]["command_line"]
        launch.slid_away(["3", "5", "4", "3", "2", "1", "0"])
        assert end_session(launch.program) == 0
