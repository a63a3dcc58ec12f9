"""Web servers on 127.0.0.1 for download tests: Debian's nginx with a configuration of
the test's own, and small servers of the tests' own for faults. Each is stopped by
whoever started it."""
import hashlib
import http.server
import os
import shutil
import socket
import struct
import subprocess
import threading
import time
from pathlib import Path

NGINX = shutil.which("nginx") or "/usr/sbin/nginx"


def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def sha256(path) -> str:
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


class Nginx:
    """nginx serving `root` as a single foreground process. Locations: / plain,
    /slow/ at a limited rate (after `rate_after` bytes at full speed, when given), /noranges/
    at a limited rate and without range support, /novalidators/ at a limited rate with neither
    ETag nor Last-Modified (nothing a resume could be checked against), and, with a certificate, the same over
    https on `tls_port`. The access log holds each request's Range header and status; the
    timed log also when nginx read its first bytes (see `timed_requests`)."""

    def __init__(self, work: Path, root: Path, rate="1m", cert=None, key=None, rate_after=None):
        self.work = Path(work)
        self.work.mkdir(parents=True, exist_ok=True)
        self.root = Path(root)
        self.port = free_port()
        self.tls_port = free_port() if cert else None
        self.log = self.work / "access.log"
        self.timed_log = self.work / "timed.log"
        burst = f" limit_rate_after {rate_after};" if rate_after else ""
        tls = ""
        if cert:
            tls = f"""
    server {{
        listen 127.0.0.1:{self.tls_port} ssl;
        ssl_certificate {cert};
        ssl_certificate_key {key};
        root {self.root};
    }}"""
        conf = f"""
daemon off;
master_process off;
pid {self.work}/nginx.pid;
error_log {self.work}/error.log;
events {{ worker_connections 512; }}
http {{
    log_format ranges '$request_uri $status "$http_range" "$http_if_range" $body_bytes_sent';
    access_log {self.log} ranges;
    log_format timed '$msec $request_time $request_uri $status "$http_range"';
    access_log {self.timed_log} timed;
    client_body_temp_path {self.work}/body;
    proxy_temp_path {self.work}/proxy;
    fastcgi_temp_path {self.work}/fastcgi;
    uwsgi_temp_path {self.work}/uwsgi;
    scgi_temp_path {self.work}/scgi;
    sendfile on;
    server {{
        listen 127.0.0.1:{self.port};
        root {self.root};
        location /slow/ {{ alias {self.root}/; limit_rate {rate};{burst} }}
        location /noranges/ {{ alias {self.root}/; limit_rate {rate}; max_ranges 0; }}
        location /novalidators/ {{ alias {self.root}/; limit_rate {rate}; etag off; add_header Last-Modified ""; }}
    }}{tls}
}}
"""
        (self.work / "nginx.conf").write_text(conf)
        self.start()

    def start(self):
        """Starts serving, at first and again after `stop` on the same ports and logs."""
        self.process = subprocess.Popen([NGINX, "-p", str(self.work), "-c", str(self.work / "nginx.conf")],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        wait_for_port(self.port, self.process)
        if self.tls_port:
            wait_for_port(self.tls_port, self.process)

    def url(self, path: str, scheme="http") -> str:
        port = self.tls_port if scheme == "https" else self.port
        return f"{scheme}://127.0.0.1:{port}/{path}"

    def requests(self):
        """(uri, status, range, if-range) of every request logged so far."""
        lines = self.log.read_text().splitlines() if self.log.exists() else []
        out = []
        for line in lines:
            uri, status, rest = line.split(" ", 2)
            parts = rest.split('"')
            out.append((uri, int(status), parts[1], parts[3]))
        return out

    def timed_requests(self):
        """(start, uri, status, range) of every request logged so far, in the order they were
        logged; start is the time.time() moment nginx read the request's first bytes, to the
        millisecond and never later than that."""
        lines = self.timed_log.read_text().splitlines() if self.timed_log.exists() else []
        out = []
        for line in lines:
            ended, took, uri, status, rest = line.split(" ", 4)
            out.append((float(ended) - float(took), uri, int(status), rest.split('"')[1]))
        return out

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=10)


def wait_for_port(port: int, process=None, seconds=10.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if process is not None and process.poll() is not None:
            raise RuntimeError(f"server on port {port} ended at once")
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError(f"nothing listens on port {port}")


ETAG = '"fault-1"'
MODIFIED = "Mon, 01 Jan 2024 00:00:00 GMT"


class LoopbackServer:
    """What the small servers share: a threaded HTTP/1.1 server on a free loopback port, which
    `serve` starts with a handler class made from `QuietHandler`."""

    class QuietHandler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

    def serve(self, handler):
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path: str, host="127.0.0.1") -> str:
        return f"http://{host}:{self.port}/{path}"

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class FaultServer(LoopbackServer):
    """A small HTTP/1.1 server of faults. Paths:
      /file/N          N bytes of `body(N)`, with validators and ranges
      /reset/N         the first request gets half of N bytes, then a reset; later ones as /file/N
      /short/N         announces N bytes, sends half and closes
      /stall/N         announces N bytes, sends a few and then nothing until stopped
      /status/CODE     answers with that status
      /redirect/PATH   302 to PATH on this server;  /redirect-host/PATH  the same via "localhost"
      /cookie          answers "ok"
    Every request is kept in `seen` as (path, headers)."""

    def __init__(self):
        self.seen = []
        self.resets_done = set()
        self.stopping = threading.Event()
        server = self

        class Handler(LoopbackServer.QuietHandler):
            def do_GET(self):
                server.seen.append((self.path, dict(self.headers)))
                parts = self.path.strip("/").split("/", 1)
                kind, arg = parts[0], parts[1] if len(parts) > 1 else ""
                if kind == "file":
                    self.send_file(int(arg))
                elif kind == "reset":
                    if self.path in server.resets_done:
                        self.send_file(int(arg))
                    else:
                        server.resets_done.add(self.path)
                        self.send_part(int(arg), reset=True)
                elif kind == "short":
                    self.send_part(int(arg), reset=False)
                elif kind == "stall":
                    self.send_head(200, int(arg))
                    self.wfile.write(body(int(arg))[:100])
                    self.wfile.flush()
                    server.stopping.wait(60)
                    self.close_connection = True
                elif kind == "status":
                    payload = b"failure\n"
                    self.send_response(int(arg))
                    self.send_header("Content-Length", str(len(payload)))
                    self.end_headers()
                    self.wfile.write(payload)
                elif kind in ("redirect", "redirect-host"):
                    host = "localhost" if kind == "redirect-host" else "127.0.0.1"
                    self.send_response(302)
                    self.send_header("Location", f"http://{host}:{server.port}/{arg}")
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                elif kind == "cookie":
                    self.send_head(200, 3)
                    self.wfile.write(b"ok\n")
                else:
                    self.send_error(404)

            def send_head(self, status, length, extra=()):
                self.send_response(status)
                self.send_header("Content-Length", str(length))
                self.send_header("ETag", ETAG)
                self.send_header("Last-Modified", MODIFIED)
                self.send_header("Accept-Ranges", "bytes")
                for name, value in extra:
                    self.send_header(name, value)
                self.end_headers()

            def send_file(self, size):
                data = body(size)
                wanted = self.headers.get("Range", "")
                if wanted.startswith("bytes=") and wanted.endswith("-") and self.headers.get("If-Range") == ETAG:
                    first = int(wanted[6:-1])
                    if first >= size:
                        self.send_head(416, 0, [("Content-Range", f"bytes */{size}")])
                        return
                    self.send_head(206, size - first, [("Content-Range", f"bytes {first}-{size - 1}/{size}")])
                    self.wfile.write(data[first:])
                else:
                    self.send_head(200, size)
                    self.wfile.write(data)

            def send_part(self, size, reset):
                self.send_head(200, size)
                self.wfile.write(body(size)[: size // 2])
                self.wfile.flush()
                if reset:
                    # A reset rather than an orderly close: the connection breaks mid-body.
                    self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                self.close_connection = True

        self.serve(Handler)

    def stop(self):
        self.stopping.set()
        super().stop()


class BareRangeServer(LoopbackServer):
    """A small HTTP/1.1 server of the files in `root` with neither ETag nor Last-Modified, as
    many servers send them; the first part of the path chooses how it answers a range request
    ("bytes=N-"):
      /ranges/NAME     the part asked for (206)
      /whole/NAME      the whole file (200), as a server without range support
      /elsewhere/NAME  a part that begins a byte later than asked
      /cut/NAME        the first range request gets the part's head and its first PART_BYTES,
                       then the connection closes; later ones as /ranges/NAME
      /stall/NAME      the same, but then nothing until `release` is set or the server stops
    Every request is kept in `seen` as (path, status, Range header or "-"); `part_sent` is set
    once a cut or stalled answer has sent its bytes."""

    PART_BYTES = 1000

    def __init__(self, root: Path):
        self.root = Path(root)
        self.seen = []
        self.broken = set()
        self.part_sent = threading.Event()
        self.release = threading.Event()
        server = self

        class Handler(LoopbackServer.QuietHandler):
            def do_GET(self):
                kind, _, name = self.path.strip("/").partition("/")
                path = server.root / name.split("?")[0]
                if kind not in ("ranges", "whole", "elsewhere", "cut", "stall") or not path.is_file():
                    self.answer(404, b"", [])
                    return
                data = path.read_bytes()
                wanted = self.headers.get("Range", "-")
                first = int(wanted[6:-1]) if wanted.startswith("bytes=") and wanted.endswith("-") else None
                if first is None or kind == "whole":
                    self.answer(200, data, [])
                    return
                if first >= len(data):
                    self.answer(416, b"", [("Content-Range", f"bytes */{len(data)}")])
                    return
                if kind == "elsewhere":
                    first += 1
                part = data[first:]
                content_range = [("Content-Range", f"bytes {first}-{len(data) - 1}/{len(data)}")]
                if kind in ("cut", "stall") and self.path not in server.broken:
                    server.broken.add(self.path)
                    self.answer(206, part, content_range, cut_after=server.PART_BYTES, stall=kind == "stall")
                    return
                self.answer(206, part, content_range)

            def answer(self, status, payload, extra, cut_after=None, stall=False):
                server.seen.append((self.path, status, self.headers.get("Range", "-")))
                self.send_response(status)
                self.send_header("Content-Length", str(len(payload)))
                for name, value in extra:
                    self.send_header(name, value)
                self.end_headers()
                if cut_after is None:
                    self.wfile.write(payload)
                    return
                self.wfile.write(payload[:cut_after])
                self.wfile.flush()
                server.part_sent.set()
                if stall:
                    server.release.wait(60)
                self.close_connection = True

        self.serve(Handler)

    def stop(self):
        self.release.set()
        super().stop()


def body(size: int) -> bytes:
    """Bytes that differ from place to place, so a misplaced part shows."""
    block = hashlib.sha256(str(size).encode()).digest() * 2048
    return (block * (size // len(block) + 1))[:size]
