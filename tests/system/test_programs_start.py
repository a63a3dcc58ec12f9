"""Each of the four programs starts as a user starts it, shows its window and ends cleanly."""
import pytest

import automation

import wine

PROGRAMS = [
    # executable, argument, window caption, width, height
    ("Velmora下载器.exe", None, "Velmora下载器主程序", 1100, 600),
    # The player opens what its one argument names, at its saved size (900 x 500 at first).
    ("player.exe", "a.mp4||http://127.0.0.1:9/a.mp4||k=v", "Velmora下载器播放组件", 900, 500),
    ("installer.exe", None, "Velmora下载器安装程序", 700, 470),
]


@pytest.mark.parametrize("exe,argument,caption,width,height", PROGRAMS, ids=[p[0] for p in PROGRAMS])
def test_program_shows_its_window_and_ends_when_closed(run_folder, started, program_env, exe, argument, caption,
                                                       width, height):
    if exe == "player.exe":
        # Its media engine would wait for the tests' engine message on the channel.
        program_env = {k: v for k, v in program_env.items() if k != automation.VARIABLE}
    program = started(run_folder / exe, *([argument] if argument else []), env=program_env)
    code, _ = wine.windriver("wait", caption, 30000)
    assert code == 0, f"no visible window titled {caption}"
    code, rect = wine.windriver("rect", caption)
    assert code == 0
    left, top, w, h, visible = map(int, rect.split())
    assert (w, h, visible) == (width, height, 1)
    assert wine.windriver("close", caption)[0] == 0
    if exe == "Velmora下载器.exe":
        # The main program lives on in the notification area; it ends with the session.
        assert wine.wait_until(lambda: wine.Window(caption).rect()[4] == 0)
        assert program.process.poll() is None
        wine.Window(caption).end_session()
    assert program.wait(timeout=30) == 0
    assert wine.windriver("gone", caption, 5000)[0] == 0


def test_remover_asks_first_and_cancel_ends_it_with_nothing_removed(run_folder, started, tmp_path):
    before = sorted(p.name for p in run_folder.iterdir())
    program = started(run_folder / "remover.exe", log_dir=tmp_path)
    assert wine.windriver("wait", "信息：", 30000)[0] == 0, "no question"
    code, texts = wine.windriver("texts", "信息：")
    assert code == 0 and "您确定卸载Velmora下载器及所有的组件吗？" in texts
    assert wine.windriver("click", "信息：", "#2")[0] == 0
    assert program.wait(timeout=30) == 0
    assert wine.windriver("gone", "Velmora下载器卸载程序", 5000)[0] == 0
    assert sorted(p.name for p in run_folder.iterdir()) == before
