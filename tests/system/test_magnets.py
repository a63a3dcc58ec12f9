"""Magnet links reaching the page (test names avoid the word: it would be in their run
folders, and so in every command line): from the command line, from a second start through the
hand-off mailbox, while the page is elsewhere or not logged in, and the notice that asks
the user to log in."""
import wine
from fake_service import Reply, page_with_links
from main_program import CAPTION, EXE, TOAST, end_session, magnet_texts, start_main, start_ready, watch_toast

HASH = "0123456789abcdef0123456789abcdef01234567"


def magnet(name):
    return f"magnet:?xt=urn:btih:{HASH}&dn={name}"


def second_start(started, folder, env, *args):
    second = started(folder / EXE, *args, env=env)
    assert second.wait(timeout=60) == 0


def next_magnet(channel):
    """The text of the next script the program runs, which must hand a magnet to the page."""
    texts = magnet_texts([channel.wait("script", timeout=30)])
    assert len(texts) == 1
    return texts[0]


def handed_over(text, link):
    """A second start's whole command line: the program path, then the link."""
    return text.endswith(link) and EXE in text


def test_links_from_the_command_line_and_from_second_starts(run_folder, started, program_env,
                                                             automation_channel, web_service):
    window = wine.Window(CAPTION)
    program = start_ready(started, run_folder, program_env, automation_channel, web_service, magnet("one"))
    assert handed_over(next_magnet(automation_channel), magnet("one"))

    # A second start shows the window restored and hands its whole command line over.
    window.click("最小化1")
    assert wine.wait_until(lambda: window.state("-")["minimised"] == 1)
    second_start(started, run_folder, program_env, magnet("two"))
    assert handed_over(next_magnet(automation_channel), magnet("two"))
    assert wine.wait_until(lambda: window.state("-")["minimised"] == 0 and window.state("-")["visible"] == 1)

    # Without a magnet it only shows the window.
    window.click("关闭1")
    assert wine.wait_until(lambda: window.state("-")["visible"] == 0)
    second_start(started, run_folder, program_env)
    assert wine.wait_until(lambda: window.state("-")["visible"] == 1)

    # On another site, or on a foreign address that merely holds the application's one, the
    # browser goes back to the application first; on the application's own fragment it does not.
    foreign = ["http://127.0.0.2:%d/" % web_service.port, "http://127.0.0.2:1/?next=" + web_service.base_url + "#x"]
    for n, other in enumerate(foreign):
        automation_channel.inject({"type": "load_end", "status": 200, "url": other})
        second_start(started, run_folder, program_env, magnet(f"away{n}"))
        automation_channel.wait("load", url=web_service.base_url, status=200)
        assert handed_over(next_magnet(automation_channel), magnet(f"away{n}"))
    loads = len(automation_channel.received("load"))
    automation_channel.inject({"type": "load_end", "status": 200, "url": web_service.base_url + "#/video"})
    second_start(started, run_folder, program_env, magnet("fragment"))
    assert handed_over(next_magnet(automation_channel), magnet("fragment"))
    assert len(automation_channel.received("load")) == loads  # no new load

    assert len(magnet_texts(automation_channel.received("script"))) == 5  # each text once
    assert end_session(program) == 0


def test_a_link_waits_for_the_login_and_the_later_one_wins(run_folder, started, program_env,
                                                            automation_channel, web_service):
    web_service.pages["/"] = Reply(302, headers={"Location": web_service.url("/login")})
    web_service.pages["/login"] = page_with_links(title="login")
    program = start_main(started, run_folder, program_env)
    automation_channel.wait("load", url=web_service.url("/login"), status=200, timeout=60)

    with watch_toast("请先登录！") as sight:
        second_start(started, run_folder, program_env, magnet("first"))
        seen = sight.seen()
    assert seen, "no notice"
    main_left, main_top, main_width, main_height, _ = wine.Window(CAPTION).rect()
    assert seen.rect == ((1920 - 200) // 2, main_top + main_height - 100, 90, 35)
    # (Its colour is read by the association prompt's tests: here the main window is shown
    # right after it, and Wine without a window manager may draw that over a topmost window.)
    # Hidden by its own timer after three ticks.
    assert seen.hidden

    with watch_toast("请先登录！") as sight:
        second_start(started, run_folder, program_env, magnet("second"))
        assert sight.shown(), "no notice"
        # A click on the notice hides it.
        wine.Window(TOAST).click("bq_txt")
        assert sight.seen().hidden

    web_service.pages["/"] = page_with_links()
    wine.Window(CAPTION).click("btn_home")
    automation_channel.wait("load", url=web_service.base_url, status=200)
    assert handed_over(next_magnet(automation_channel), magnet("second"))
    assert len(magnet_texts(automation_channel.received("script"))) == 1
    assert end_session(program) == 0


def test_a_link_with_chinese_quotes_and_backslashes_reaches_the_page_whole(run_folder, started, program_env,
                                                                           automation_channel, web_service):
    # "乗" is 81 5C in GBK: its second byte is a backslash to a reader that takes the script
    # as UTF-8, and the quote after it would then end the literal.
    link = magnet("电影乗';alert(1);'誠\\x")
    program = start_ready(started, run_folder, program_env, automation_channel, web_service, link)
    assert handed_over(next_magnet(automation_channel), link)
    second_start(started, run_folder, program_env, link + "2")
    assert handed_over(next_magnet(automation_channel), link + "2")
    assert end_session(program) == 0
