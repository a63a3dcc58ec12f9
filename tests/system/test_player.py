"""The video player under Wine over our media engine: its command line, start-up and
settings, playback controls and keys, window frame and layout, and menus."""
import pytest

import automation
import player
import wine
from player import CAPTION, Player, play_value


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
