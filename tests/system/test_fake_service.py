"""The fake web service answers as the tests configure it: pages with query links, and the
client/ requests with UTF-8 JSON."""
import json
import urllib.error
import urllib.request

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
