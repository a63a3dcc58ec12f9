"""The main program relays the page's ajax queries to the web service: encrypted POSTs made
by one worker per query, with each decrypted reply handed to ajax.pc_callback. Queries are
injected through the automation channel once the page shows the web application, and every
callback script is run by a real JavaScript engine."""
import json
import re
import time

import pytest

import automation
import fake_service
import main_program
import wine

CALLBACK = "ajax.pc_callback("
# The page's side of the callback: prints the two arguments as UTF-8 hex.
NODE_STUB = ("const ajax = {pc_callback: (id, text) => process.stdout.write(JSON.stringify("
             "[Buffer.from(id, 'utf8').toString('hex'), Buffer.from(text, 'utf8').toString('hex')]))};\n")


def callback_arguments(script):
    """(callback id, reply) as the page would receive them from the script's exact bytes."""
    code = bytes.fromhex(script["code_hex"])
    assert code.startswith(CALLBACK.encode())
    return tuple(bytes.fromhex(h).decode("utf-8") for h in json.loads(main_program.run_page_script(code, NODE_STUB)))


class Relay:
    """A started main program showing the fake service's web application."""

    def __init__(self, service, channel, program):
        self.service = service
        self.channel = channel
        self.program = program

    def query(self, *fields):
        done = self.channel.inject({"type": "query", "request": "velmora://ajax/" + "||".join(fields)})
        assert done.get("handled") is True, done

    def callback(self, timeout=60):
        """The next callback script's arguments."""
        return callback_arguments(self._next_callback(timeout))

    def _next_callback(self, timeout):
        deadline = time.monotonic() + timeout
        while True:
            script = self.channel.wait("script", timeout=max(deadline - time.monotonic(), 0.1))
            if bytes.fromhex(script["code_hex"]).startswith(CALLBACK.encode()):
                return script

    def ask(self, *fields):
        """Sends a query and returns (its relayed call, the callback's arguments)."""
        before = len(self.service.relay_calls)
        self.query(*fields)
        call = self.service.wait_for_relays(before + 1)[before]
        return call, self.callback()

    def callback_scripts(self):
        return [m for m in self.channel.received("script")
                if bytes.fromhex(m["code_hex"]).startswith(CALLBACK.encode())]


def start_relay(started, folder, service, channel, env):
    return Relay(service, channel, main_program.start_ready(started, folder, env, channel, service))


def end_session(relay):
    assert main_program.end_session(relay.program) == 0


@pytest.fixture(scope="class")
def relay(tmp_path_factory):
    """One program for the tests that need no settings of their own."""
    service = fake_service.FakeWebService()
    channel = automation.AutomationServer()
    programs = []
    try:
        folder = wine.make_run_folder(tmp_path_factory.mktemp("relay") / "run")
        env = {"VELMORA_BASE_URL": service.base_url, automation.VARIABLE: channel.address}

        def started(exe, *args, **kwargs):
            programs.append(wine.Program(exe, args, **kwargs))
            return programs[-1]

        running = start_relay(started, folder, service, channel, env)
        yield running
        end_session(running)
    finally:
        for program in programs:
            program.kill()
        channel.stop()
        service.stop()


ECHO = fake_service.RelayReply(echo=True)


def local_seconds_since_1970_0800():
    return int(time.time()) + time.localtime().tm_gmtoff - 8 * 3600


def cut_reply(first_block, call):
    """A 20-byte body: one whole block of first_block's encryption and 4 bytes more."""
    key, iv = fake_service.relay_key(call.user_id, call.time, call.nonce)
    whole = fake_service.aes_cbc(key, iv, fake_service.zero_pad(first_block + b"more than a block"), encrypt=True)
    return fake_service.RelayReply(raw=whole[:20])


REPLIES = {
    b"quote": (fake_service.RelayReply(plaintext=b"it's"), "it's"),
    b"backslash": (fake_service.RelayReply(plaintext=b"a\\b\\"), "a\\b\\"),
    b"crlf": (fake_service.RelayReply(plaintext=b"line1\r\nline2\n"), "line1\r\nline2\n"),
    b"chinese": (fake_service.RelayReply(plaintext="中文回复'\"".encode()), "中文回复'\""),
    # Bytes a GBK reader and a UTF-8 reader would split differently around a quote.
    b"utf-8 lead before a quote": (fake_service.RelayReply(plaintext=b"\xE4';x='"), "\ufffd';x='"),
    b"gbk pair before a quote": (fake_service.RelayReply(plaintext=b"\x81\\';x='"), "\ufffd\\';x='"),
    b"four-byte character": (fake_service.RelayReply(plaintext="\U0001F600'".encode()), "\U0001F600'"),
    b"trailing zeros": (fake_service.RelayReply(plaintext=b"ok\0\0\0"), "ok"),
    b"inner zero": (fake_service.RelayReply(plaintext=b"ab\0cd"), "ab"),
    b"status 500": (fake_service.RelayReply(plaintext=b"error page", status=500), "error page"),
    b"partial block": (lambda call: cut_reply(b"0123456789abcdef", call), "0123456789abcdef"),
}


class TestOneProgram:
    """Queries to one program that needs no settings of its own."""

    @pytest.mark.parametrize("fields,path,body_length,data,user_id,cookie", [
        (["null", "user_id=5"], "/api/echo", 16, "", "5", "user_id=5"),
        (["", "user_id=5"], "/api/echo", 16, "", "5", "user_id=5"),
        (["a", "user_id=5"], "/api/echo", 32, "a", "5", "user_id=5"),
        (["0123456789abcdef", "user_id=5"], "/api/echo", 48, "0123456789abcdef", "5", "user_id=5"),
        (["名称=数据&x=1", "user_id = 77; k=v"], "/api/echo", 48, "名称=数据&x=1", "77", "user_id = 77; k=v"),
        (["d", "k=v"], "/api/echo", 32, "d", "", "k=v"),
        (["d", ""], "/api/echo", 32, "d", "", ""),
        # A field holding "||" shifts the rest: the cookie is then "b", the fifth field dropped.
        (["a||b", "user_id=5"], "/api/echo", 32, "a", "", "b"),
    ], ids=["null data", "empty data", "one byte", "sixteen bytes", "utf-8 data", "no user_id", "empty cookie",
            "field holding bars"])
    def test_payload_fields_arrive_encrypted_as_the_page_sent_them(self, relay, fields, path, body_length, data,
                                                                   user_id, cookie):
        relay.service.relay("/api/echo", ECHO)
        call, answer = relay.ask("id-" + data, "api/echo", *fields)
        assert (call.path, call.body_length, call.user_id) == (path, body_length, user_id)
        assert call.plaintext == data.encode("utf-8")
        assert call.header("Cookie") == [cookie]  # present also when empty
        assert answer == ("id-" + data, data)

    @pytest.mark.parametrize("page_path,path", [("api/x", "/api/x"), ("/api/x", "/api/x"), ("//api/x", "//api/x")])
    def test_one_leading_slash_of_the_path_goes(self, relay, page_path, path):
        relay.service.relay(path, ECHO)
        call, answer = relay.ask("p", page_path, "d", "user_id=1")
        assert call.path == path and answer == ("p", "d")

    def test_two_fields_only_still_relay_with_empty_data_and_cookie(self, relay):
        relay.service.relay("/api/two", "ok")
        call, answer = relay.ask("two", "api/two")
        assert (call.body_length, call.header("Cookie"), call.user_id) == (16, [""], "")
        assert answer == ("two", "ok")

    def test_the_wire_carries_the_program_headers_and_a_fresh_nonce(self, relay):
        relay.service.relay("/api/wire", ECHO)
        calls = [relay.ask(f"w{i}", "api/wire", "x", "user_id=3; a=b")[0] for i in range(3)]
        now = local_seconds_since_1970_0800()
        url = relay.service.url("api/wire")
        for call in calls:
            names = [name for name, _ in call.header_list]
            assert call.header("User-Agent") == ["velmora_win_3.0"]
            for name, value in [("Accept", "*/*"), ("Referer", url), ("Accept-Language", "zh-cn"),
                                ("Content-Type", "application/x-www-form-urlencoded"), ("Cookie", "user_id=3; a=b")]:
                assert call.header(name) == [value], name
                assert name in names  # spelled as the program sends it
            assert "User-Agent" in names and "X-Time" in names
            x_time, = call.header("X-Time")
            assert re.fullmatch(r"\d{10}", x_time) and abs(int(x_time) - now) <= 5
            assert len(call.nonce) == 16 and 0 not in call.nonce
        assert len({call.nonce for call in calls}) == 3

    def test_replies_reach_the_page_unchanged_through_the_escaped_literal(self, relay):
        def answer(call):
            reply = REPLIES[call.plaintext][0]
            return reply(call) if callable(reply) else reply
        relay.service.relay("/api/reply", answer)
        for data, (_, expected) in REPLIES.items():
            callback_id = "id'\\" + data.decode()
            _, received = relay.ask(callback_id, "api/reply", data.decode(), "user_id=9")
            assert received == (callback_id, expected), data

    def test_ten_queries_at_once_each_get_their_own_reply(self, relay):
        route = relay.service.relay("/api/held", ECHO, hold=True)
        before = len(relay.service.relay_calls)
        for i in range(10):
            relay.query(f"q{i}", "api/held", f"data {i}", f"user_id={i}")
        # Every worker has sent its request before any reply comes back.
        calls = relay.service.wait_for_relays(before + 10)[before:]
        assert sorted(call.plaintext for call in calls) == sorted(f"data {i}".encode() for i in range(10))
        assert len({call.nonce for call in calls}) == 10
        route.release()
        answers = {relay.callback() for _ in range(10)}
        assert answers == {(f"q{i}", f"data {i}") for i in range(10)}

    def test_a_stopped_service_gives_an_empty_reply(self, relay):
        relay.service.stop()
        relay.query("gone", "api/echo", "payload", "user_id=2")
        assert relay.callback() == ("gone", "")


def test_the_mix_setting_keys_the_relay_and_no_reply_reaches_a_foreign_site(run_folder, started, web_service,
                                                                          automation_channel, program_env):
    (run_folder / "config").write_text("[system]\nrelay_mix=0A0B0C0D\n", encoding="gbk")
    web_service.relay_mix = bytes.fromhex("0A0B0C0D")
    web_service.relay("/api/echo", ECHO)
    relay = start_relay(started, run_folder, web_service, automation_channel, program_env)
    call, answer = relay.ask("mixed", "api/echo", "payload", "user_id=2")
    assert call.plaintext == b"payload" and answer == ("mixed", "payload")

    # The browser moves to another site while a reply is held.
    route = web_service.relay("/api/foreign", ECHO, hold=True)
    relay.query("foreign", "api/foreign", "secret", "user_id=1")
    call = web_service.wait_for_relays(2)[1]
    relay.channel.inject({"type": "load_end", "status": 200, "url": "http://elsewhere.example/page"})
    route.release()
    assert call.answered.wait(30)
    end_session(relay)
    assert [callback_arguments(s)[0] for s in relay.callback_scripts()] == ["mixed"]
