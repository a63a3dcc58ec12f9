"""A stand-in for the product's web service on 127.0.0.1: the web application's pages,
which carry "velmora://" query links, and the client/ requests, answered as each test
configures them. Every request is recorded."""
import json
import threading
import time
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def query_link(command, *fields):
    """A page query as the pages send it: the fields joined by "||", UTF-8, in hex."""
    return f"velmora://{command}/" + "||".join(fields).encode("utf-8").hex()


def page_with_links(*links, title="Velmora"):
    anchors = "\n".join(f'<a href="{link}">{link}</a>' for link in links)
    return f"<!doctype html><html><head><title>{title}</title></head><body>\n{anchors}\n</body></html>"


@dataclass
class Request:
    method: str
    path: str
    headers: dict
    body: bytes = b""


@dataclass
class Reply:
    status: int = 200
    body: bytes = b""
    content_type: str = "text/html; charset=utf-8"
    headers: dict = field(default_factory=dict)


def _reply_for(value):
    """A reply from what a test gave: a Reply, a dict (JSON), a str or bytes."""
    if isinstance(value, Reply):
        return value
    if isinstance(value, (dict, list)):
        return Reply(body=json.dumps(value, ensure_ascii=False).encode("utf-8"), content_type="application/json")
    return Reply(body=value.encode("utf-8") if isinstance(value, str) else value)


class FakeWebService:
    def __init__(self):
        # The main page offers the page queries the program understands.
        self.pages = {"/": page_with_links(query_link("download", "a.mp4", "123", "http://127.0.0.1/a.mp4", "k=v"),
                                           query_link("play", "a.mp4", "123", "http://127.0.0.1/a.mp4", "k=v"),
                                           "velmora://batch_download/start", "velmora://batch_download/end"),
                      # The download window's page: its rows come from the program's calls.
                      "/download_home": page_with_links(title="download_home")}
        # Part of the service the program asks at start: no launch picture, no update.
        self.launcher_config = {"code": "1", "data": {"show": "0"}}
        self.check_update = {"code": "0", "data": {}}
        self.requests = []
        self._changed = threading.Condition()
        service = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                service._answer(self, b"")

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                service._answer(self, self.rfile.read(length))

            def log_message(self, *args):
                pass

        self._server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._server.daemon_threads = True
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    @property
    def port(self):
        return self._server.server_address[1]

    @property
    def base_url(self):
        return f"http://127.0.0.1:{self.port}/"

    def url(self, path):
        return self.base_url + path.lstrip("/")

    def wait_for_request(self, path, timeout=30):
        """The first recorded request for the path (query included), waiting for it if needed."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                for request in self.requests:
                    if request.path == path:
                        return request
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"no request for {path}; got {[r.path for r in self.requests]}")
                self._changed.wait(left)

    def stop(self):
        self._server.shutdown()
        self._server.server_close()
        self._thread.join(timeout=10)

    def _answer(self, handler, body):
        with self._changed:
            self.requests.append(Request(handler.command, handler.path, dict(handler.headers), body))
            self._changed.notify_all()
        path = handler.path.split("?")[0]
        if path == "/client/launcher_config":
            reply = _reply_for(self.launcher_config)
        elif path == "/client/check_update":
            reply = _reply_for(self.check_update)
        elif path in self.pages:
            reply = _reply_for(self.pages[path])
        else:
            reply = Reply(404, b"<html><body>not found</body></html>")
        handler.send_response(reply.status)
        handler.send_header("Content-Type", reply.content_type)
        handler.send_header("Content-Length", str(len(reply.body)))
        for name, value in reply.headers.items():
            handler.send_header(name, value)
        handler.end_headers()
        handler.wfile.write(reply.body)
