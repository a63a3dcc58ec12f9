"""The question at start whether magnet links should open the program, its answers and
the notices that report the association's outcome."""
import contextlib

import pytest

import wine
from main_program import CAPTION, config, end_session, shows_colour, start_main, watch_toast
from test_magassoc import clean_registry  # noqa: F401 (autouse: the association is the prefix's)

PROMPT = "磁力关联出错"
FAILED = "关联失败！可能有杀毒软件拦截，请关掉并重试！"


# (answer, a magassoc.exe that does nothing, the notice (text, colour, width) or None,
#  alerted_union_magnet afterwards)
CASES = [
    ("#2", False, None, "1"),
    ("#1", False, ("关联成功！", (0x00, 0x71, 0xE1), 90), "0"),
    ("#1", True, (FAILED, (0xEC, 0x00, 0x76), 362), "0"),
]


@pytest.mark.parametrize("answer,idle_helper,notice,alerted", CASES, ids=["cancel", "ok", "ok, helper does nothing"])
def test_the_prompt_and_its_answers(run_folder, started, program_env, answer, idle_helper, notice, alerted):
    (run_folder / "config").write_text("[system]\nalerted_union_magnet=0\n", encoding="gbk")
    if idle_helper:
        (run_folder / "magassoc.exe").write_bytes((wine.TOOLS_DIR / "recorder.exe").read_bytes())
    program = start_main(started, run_folder, program_env)
    box = wine.Window(PROMPT)
    assert box.wait(), "no question"
    assert any(line.endswith("检测到您未关联磁力链接，是否立即进行关联？（可直接点击磁力链接调起Velmora下载器）")
               for line in wine.drive("texts", PROMPT).splitlines())
    # The notice comes from the prompt's thread and stays three seconds: watched from before the answer.
    with watch_toast(notice[0]) if notice else contextlib.nullcontext() as sight:
        box.click(answer)
        seen = sight.seen() if notice else None
    assert wine.wait_until(lambda: config(run_folder).get("system", "alerted_union_magnet", fallback="") == alerted,
                           timeout=30)
    if notice:
        text, colour, width = notice
        assert seen, f"no notice {text}"
        main_top, main_height = wine.Window(CAPTION).rect()[1], wine.Window(CAPTION).rect()[3]
        assert seen.rect == ((1920 - 200) // 2, main_top + main_height - 100, width, 35)
        assert shows_colour(seen, colour), [picture.pixel(width - 3, 17) for picture in seen.pictures]
        assert config(run_folder).get("system", "is_union_magnet") == ("0" if idle_helper else "1")
    assert end_session(program) == 0
