"""The fake web service answers as the tests configure it: pages with query links, and the
client/ requests with UTF-8 JSON."""
import json
import threading
import urllib.error
import urllib.request
import zlib

import pytest

import fake_service


def post(url, body):
    with urllib.request.urlopen(urllib.request.Request(url, data=body.encode(), method="POST"), timeout=10) as reply:
        return reply.status, reply.headers["Content-Type"], reply.read()


def test_client_requests_get_the_configured_replies(web_service):
    assert json.loads(post(web_service.url("client/check_update"), "type=win&ver=3.0")[2]) == {"code": "0", "data": {}}
    web_service.check_update = {"code": "1", "data": {"go_url": "http://127.0.0.1/new.exe", "notice": "新版特性"}}
    web_service.launcher_config = "not json"
    status, kind, body = post(web_service.url("client/check_update"), "type=win&ver=3.0")
    assert (status, kind) == (200, "application/json")
    assert json.loads(body.decode("utf-8"))["data"]["notice"] == "新版特性"
    assert post(web_service.url("client/launcher_config"), "type=pc")[2] == b"not json"
    recorded = web_service.wait_for_request("/client/launcher_config")
    assert (recorded.method, recorded.body) == ("POST", b"type=pc")
    # None: the connection closes without an answer.
    web_service.check_update = None
    with pytest.raises((urllib.error.URLError, ConnectionError)):
        post(web_service.url("client/check_update"), "type=win&ver=3.0")


def test_held_client_reply_waits_for_its_release(web_service):
    held = web_service.hold_client("launcher_config")
    answers = []
    thread = threading.Thread(target=lambda: answers.append(post(web_service.url("client/launcher_config"), "type=pc")))
    thread.start()
    web_service.wait_for_request("/client/launcher_config")
    assert not answers and not held.answered.is_set()
    held.release()
    thread.join(timeout=30)
    # Set just after the reply is written, so the client may have read it a moment before.
    assert held.answered.wait(30)
    assert json.loads(answers[0][2]) == web_service.launcher_config


def test_one_colour_png_is_a_whole_picture():
    picture = fake_service.one_colour_png(3, 2, (1, 2, 3))
    assert picture[:8] == b"\x89PNG\r\n\x1a\n" and picture[16:24] == bytes([0, 0, 0, 3, 0, 0, 0, 2])
    raw = zlib.decompress(picture[41:-16])
    assert raw == (b"\0" + bytes([1, 2, 3, 255]) * 3) * 2


def test_pages_carry_query_links_and_unknown_paths_are_404(web_service):
    link = fake_service.query_link("play", "a.mp4", "123", "http://127.0.0.1/a.mp4", "k=v")
    assert link == "velmora://play/" + b"a.mp4||123||http://127.0.0.1/a.mp4||k=v".hex()
    with urllib.request.urlopen(web_service.base_url, timeout=10) as reply:
        assert link.encode() in reply.read()
    try:
        urllib.request.urlopen(web_service.url("nowhere"), timeout=10)
        raise AssertionError("no error for a missing page")
    except urllib.error.HTTPError as error:
        assert error.code == 404


def test_relay_cipher_matches_the_published_aes_128_cbc_vectors():
    key = bytes.fromhex("2b7e151628aed2a6abf7158809cf4f3c")
    iv = bytes.fromhex("000102030405060708090a0b0c0d0e0f")
    plain = bytes.fromhex("6bc1bee22e409f96e93d7e117393172a" "ae2d8a571e03ac9c9eb76fac45af8e51"
                          "30c81c46a35ce411e5fbc1191a0a52ef" "f69f2445df4f9b17ad2b417be66c3710")
    cipher = bytes.fromhex("7649abac8119b246cee98e9b12e9197d" "5086cb9b507219ee95db113a917678b2"
                           "73bed6b8e3c1743b7116e69e22229516" "3ff1caa1681fac09120eca307586e1a7")
    assert fake_service.aes_cbc(key, iv, plain, encrypt=True) == cipher
    assert fake_service.aes_cbc(key, iv, cipher, encrypt=False) == plain
    assert fake_service.aes_cbc(key, iv, cipher + b"1234", encrypt=False) == plain  # partial block dropped


def test_relay_route_reads_the_request_and_answers_with_its_key(web_service):
    route = web_service.relay("/api/x", fake_service.RelayReply(echo=True, status=500), hold=True)
    nonce, when, user = bytes(range(1, 17)), 1700000000, "42"
    key, iv = fake_service.relay_key(user, when, nonce)
    body = nonce + fake_service.aes_cbc(key, iv, fake_service.zero_pad("数据".encode()), encrypt=True)
    request = urllib.request.Request(web_service.url("api/x"), data=body, method="POST",
                                     headers={"X-Time": str(when), "Cookie": "a=1; user_id = 42=x; b=2"})
    answers = []
    thread = threading.Thread(target=lambda: answers.append(_read_error_body(request)))
    thread.start()
    call, = web_service.wait_for_relays(1)
    assert (call.path, call.nonce, call.time, call.user_id, call.body_length) == ("/api/x", nonce, when, user, 32)
    assert call.plaintext == "数据".encode() and call.header("x-time") == [str(when)]
    assert not answers  # held until released
    route.release()
    thread.join(timeout=30)
    status, reply = answers[0]
    assert status == 500
    assert fake_service.aes_cbc(key, iv, reply, encrypt=False).rstrip(b"\0") == "数据".encode()


def _read_error_body(request):
    try:
        with urllib.request.urlopen(request, timeout=30) as reply:
            return reply.status, reply.read()
    except urllib.error.HTTPError as error:
        return error.code, error.read()
