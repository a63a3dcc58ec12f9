"""A stand-in for the product's web service on 127.0.0.1: the web application's pages,
which carry "velmora://" query links, the client/ requests, and the relayed requests of
the paths a test registers, answered as each test configures them. Every request is
recorded."""
import hashlib
import html
import json
import re
import socket
import ssl
import struct
import sys
import threading
import time
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
from png_file import png  # noqa: E402  (the project's own PNG writer)

# The mix constant the program uses unless its settings name another one.
DEFAULT_RELAY_MIX = bytes.fromhex("5E2B9D41")


def query_link(command, *fields):
    """A page query as the pages send it: the fields joined by "||", UTF-8, in hex."""
    return f"velmora://{command}/" + "||".join(fields).encode("utf-8").hex()


def one_colour_png(width, height, rgb):
    """A PNG picture of one opaque colour."""
    return png(width, height, lambda x, y: (*rgb, 255))


def page_with_anchors(*anchors, title="Velmora"):
    """A page of links given as (address, text) pairs; the text is HTML, as a page writes it."""
    body = "\n".join(f'<a href="{html.escape(address)}">{text}</a>' for address, text in anchors)
    return f"<!doctype html><html><head><title>{title}</title></head><body>\n{body}\n</body></html>"


def page_with_links(*links, title="Velmora"):
    """A page whose links read as their own addresses."""
    return page_with_anchors(*((link, html.escape(link)) for link in links), title=title)


@dataclass
class Request:
    method: str
    path: str
    headers: dict
    body: bytes = b""
    # Every header line as received, in order, duplicates kept.
    header_list: list = field(default_factory=list)
    # Whether it came over TLS.
    secure: bool = False


def aes_cbc(key, iv, data, encrypt):
    """AES-128-CBC without padding over whole blocks; a trailing partial block is dropped."""
    data = data[:len(data) // 16 * 16]
    cipher = Cipher(algorithms.AES(key), modes.CBC(iv))
    worker = cipher.encryptor() if encrypt else cipher.decryptor()
    return worker.update(data) + worker.finalize()


def zero_pad(data):
    """1 to 16 zero bytes up to the next whole block (a whole block when already aligned)."""
    return data + b"\0" * (16 - len(data) % 16)


def cookie_value(cookie, key):
    """The value of key in a cookie text: spaces removed, items split on ";", each on "="."""
    for item in cookie.replace(" ", "").split(";"):
        parts = item.split("=")
        if parts[0] == key:
            return parts[1] if len(parts) > 1 else ""
    return ""


def relay_key(user_id, time_value, nonce, mix=DEFAULT_RELAY_MIX):
    """(key, iv) of one relayed request; user_id is a header text, whose bytes are latin-1."""
    u = hashlib.md5(user_id.encode("latin-1")).digest()
    key = hashlib.md5(u + mix + nonce).digest()
    iv = hashlib.md5(nonce + mix + struct.pack(">I", time_value)).digest()
    return key, iv


@dataclass
class RelayCall:
    """One relayed request as the service read it."""
    path: str
    header_list: list
    nonce: bytes
    time: int
    user_id: str
    cookie: str
    plaintext: bytes
    body_length: int
    # Set once the whole answer has been written.
    answered: threading.Event = field(default_factory=threading.Event)

    def header(self, name):
        """Every value of the header, in order (names compared in any case)."""
        return [v for n, v in self.header_list if n.lower() == name.lower()]


@dataclass
class RelayReply:
    """The answer to a relayed request: a plaintext encrypted with the request's own key,
    or raw bytes sent as they are; echo sends the request's plaintext back."""
    plaintext: bytes = b""
    raw: bytes = None
    status: int = 200
    echo: bool = False


class RelayRoute:
    """A registered relay path: what it answers, and whether answers wait for release()."""

    def __init__(self, reply, hold):
        self.reply = reply
        self._released = threading.Event()
        if not hold:
            self._released.set()

    def release(self):
        self._released.set()

    def wait_released(self, timeout):
        return self._released.wait(timeout)


class HeldReply:
    """A client/ reply that waits for release(); answered is set once it has been written."""

    def __init__(self):
        self._released = threading.Event()
        self.answered = threading.Event()

    def release(self):
        self._released.set()

    def wait_released(self, timeout):
        return self._released.wait(timeout)


@dataclass
class Reply:
    status: int = 200
    body: bytes = b""
    content_type: str = "text/html; charset=utf-8"
    headers: dict = field(default_factory=dict)


def _reply_for(value):
    """A reply from what a test gave: a Reply, a dict (JSON), a str or bytes; None: no answer."""
    if value is None or isinstance(value, Reply):
        return value
    if isinstance(value, (dict, list)):
        return Reply(body=json.dumps(value, ensure_ascii=False).encode("utf-8"), content_type="application/json")
    return Reply(body=value.encode("utf-8") if isinstance(value, str) else value)


class _SniffingServer(ThreadingHTTPServer):
    """With a TLS context, one port for both: a connection that opens with a TLS handshake
    is served over TLS, any other one in plain HTTP."""
    tls = None

    def finish_request(self, request, client_address):
        if self.tls is not None:
            try:
                if request.recv(1, socket.MSG_PEEK) == b"\x16":
                    request = self.tls.wrap_socket(request, server_side=True)
            except (OSError, ssl.SSLError):
                return  # a handshake that failed: nothing was asked
        super().finish_request(request, client_address)


class FakeWebService:
    def __init__(self, tls=None):
        # The main page offers the page queries the program understands.
        self.pages = {"/": page_with_links(query_link("download", "a.mp4", "123", "http://127.0.0.1/a.mp4", "k=v"),
                                           query_link("play", "a.mp4", "123", "http://127.0.0.1/a.mp4", "k=v"),
                                           "velmora://batch_download/start", "velmora://batch_download/end"),
                      # The download window's page: its rows come from the program's calls.
                      "/download_home": page_with_links(title="download_home")}
        # Part of the service the program asks at start: no launch picture, no update.
        # None: the connection is closed without an answer.
        self.launcher_config = {"code": "1", "data": {"show": "0"}}
        self.check_update = {"code": "0", "data": {}}
        # client/ paths whose replies wait until the test releases them.
        self.client_holds = {}
        # Media bodies by path: (bytes, bytes per second or None for at once).
        self.media = {}
        self.requests = []
        # Relayed requests: the routes tests register and the calls read, in arrival order.
        self.relay_mix = DEFAULT_RELAY_MIX
        self.relay_routes = {}
        self.relay_calls = []
        self._stopped = False
        self._connections = set()
        self._changed = threading.Condition()
        service = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"
            # The head and the body go out as two writes: without this the body waits
            # for the client's delayed acknowledgement of the head.
            disable_nagle_algorithm = True

            def do_GET(self):
                service._answer(self, b"")

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                service._answer(self, self.rfile.read(length))

            def log_message(self, *args):
                pass

            def setup(self):
                super().setup()
                with service._changed:
                    service._connections.add(self.connection)

        self._server = _SniffingServer(("127.0.0.1", 0), Handler)
        self._server.tls = tls
        self._server.daemon_threads = True
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    @property
    def port(self):
        return self._server.server_address[1]

    @property
    def base_url(self):
        return f"http://127.0.0.1:{self.port}/"

    def url(self, path, scheme="http"):
        return f"{scheme}://127.0.0.1:{self.port}/" + path.lstrip("/")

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

    def hold_client(self, name):
        """Holds the replies to client/<name> until the returned HeldReply is released."""
        held = HeldReply()
        self.client_holds["/client/" + name] = held
        return held

    def relay(self, path, reply=None, hold=False):
        """Answers POSTs to path as relayed requests; reply is a RelayReply, a str or bytes
        (a plaintext), or a function of the RelayCall giving one of those."""
        route = RelayRoute(reply if reply is not None else RelayReply(), hold)
        self.relay_routes[path] = route
        return route

    def wait_for_relays(self, count, timeout=30):
        """The first count relayed calls, waiting for them if needed."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while len(self.relay_calls) < count:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"{len(self.relay_calls)} relayed requests, not {count}")
                self._changed.wait(left)
            return self.relay_calls[:count]

    def stop(self):
        """Stops serving; a second call does nothing."""
        if self._stopped:
            return
        self._stopped = True
        for route in self.relay_routes.values():
            route.release()
        for held in self.client_holds.values():
            held.release()
        self._server.shutdown()
        self._server.server_close()
        # Kept-alive connections would go on being served.
        with self._changed:
            connections = list(self._connections)
        for connection in connections:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        self._thread.join(timeout=10)

    def _stream(self, handler, body, rate):
        """Sends a media body, at the given rate when one is set; a request for the bytes from
        an offset on ("Range: bytes=N-") gets those, as a web server answers it."""
        wanted = re.fullmatch(r"bytes=(\d+)-", handler.headers.get("Range", ""))
        first = int(wanted.group(1)) if wanted else 0
        if wanted and first < len(body):
            handler.send_response(206)
            handler.send_header("Content-Range", f"bytes {first}-{len(body) - 1}/{len(body)}")
        else:
            first = 0
            handler.send_response(200)
        body = body[first:]
        handler.send_header("Content-Type", "video/mp4")
        handler.send_header("Content-Length", str(len(body)))
        handler.send_header("Accept-Ranges", "bytes")
        handler.end_headers()
        step = max(1, (rate or len(body) or 1) // 10)
        try:
            for start in range(0, len(body), step):
                handler.wfile.write(body[start:start + step])
                handler.wfile.flush()
                if rate:
                    time.sleep(step / rate)  # pacing the body, not waiting for the program
        except OSError:
            pass  # the player went away

    def _read_relay(self, path, header_list, body):
        nonce, ciphertext = body[:16], body[16:]
        headers = dict((n.lower(), v) for n, v in header_list)
        time_value = int(headers.get("x-time", "0"))
        cookie = headers.get("cookie", "")
        user_id = cookie_value(cookie, "user_id")
        key, iv = relay_key(user_id, time_value, nonce, self.relay_mix)
        plaintext = aes_cbc(key, iv, ciphertext, encrypt=False).rstrip(b"\0")
        return RelayCall(path, header_list, nonce, time_value, user_id, cookie, plaintext, len(body)), key, iv

    def _relay_reply(self, route, call, key, iv):
        reply = route.reply(call) if callable(route.reply) else route.reply
        if isinstance(reply, (str, bytes)):
            reply = RelayReply(plaintext=reply.encode("utf-8") if isinstance(reply, str) else reply)
        if reply.raw is not None:
            body = reply.raw
        else:
            body = aes_cbc(key, iv, zero_pad(call.plaintext if reply.echo else reply.plaintext), encrypt=True)
        return Reply(reply.status, body, "application/octet-stream")

    def _answer(self, handler, body):
        header_list = list(handler.headers.items())
        path = handler.path.split("?")[0]
        # The path as the request line sent it: the handler's own collapses a leading "//".
        raw_path = handler.requestline.split(" ")[1].split("?")[0]
        route = self.relay_routes.get(raw_path) if handler.command == "POST" else None
        with self._changed:
            self.requests.append(Request(handler.command, handler.path, dict(handler.headers), body, header_list,
                                         isinstance(handler.connection, ssl.SSLSocket)))
            if route:
                call, key, iv = self._read_relay(raw_path, header_list, body)
                self.relay_calls.append(call)
            self._changed.notify_all()
        held = self.client_holds.get(path)
        if held:
            held.wait_released(120)
        if route:
            route.wait_released(120)
            reply = self._relay_reply(route, call, key, iv)
        elif path == "/client/launcher_config":
            reply = _reply_for(self.launcher_config)
        elif path == "/client/check_update":
            reply = _reply_for(self.check_update)
        elif path in self.media:
            self._stream(handler, *self.media[path])
            return
        elif path in self.pages:
            reply = _reply_for(self.pages[path])
        else:
            reply = Reply(404, b"<html><body>not found</body></html>")
        if reply is None:
            handler.close_connection = True  # the connection ends without a word
            return
        handler.send_response(reply.status)
        handler.send_header("Content-Type", reply.content_type)
        handler.send_header("Content-Length", str(len(reply.body)))
        for name, value in reply.headers.items():
            handler.send_header(name, value)
        handler.end_headers()
        handler.wfile.write(reply.body)
        handler.wfile.flush()
        if route:
            call.answered.set()
        if held:
            held.answered.set()
