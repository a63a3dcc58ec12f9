"""A local demonstration of the web service for scripts/run.sh: the main page's links
download two sample files and play a video, all served from 127.0.0.1, and the download
page is there. Prints the base address on its first line and serves until stopped.

The files are served as a web server on the internet serves them: at the pace of a modest
line, with byte ranges and validators, so a paused download continues where it stopped.
The port stays the same from start to start, so the addresses of unfinished downloads
still lead here after a restart: the one kept in the file that --port-file names (at first
DEFAULT_PORT), or while that one is taken the next free one, which is kept instead.

With VELMORA_DEMO_LOG naming a file, a line of JSON is appended to it for every request
answered (the tests read it)."""
import argparse
import hashlib
import html
import json
import os
import re
import signal
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "system"))
import fake_service  # noqa: E402

# (address path, the file name the page offers, the bytes)
SAMPLES = [
    ("/files/sample.bin", "sample.bin", bytes(range(256)) * 8192),  # 2 MiB
    ("/files/readme.txt", "示例说明.txt", "Velmora下载器 示例文件\r\n".encode("gbk") * 2000),
]

# The video the page's play link plays, by the same fields: the demo video the build makes
# (scripts/make-test-media.sh), 2 min 10 s of a test picture with a tone, more than the
# description picture of the player's first start covers.
VIDEO_FILE = Path(os.environ.get("VELMORA_BUILD", Path(__file__).resolve().parents[1] / "build")) / "win64" / \
    "media" / "demo.mp4"
VIDEO = ("/media/sample.mp4", "示例视频.mp4", VIDEO_FILE.read_bytes() if VIDEO_FILE.exists() else b"")

HTML = "text/html; charset=utf-8"
JSON = "application/json"
CONTENT_TYPES = {".bin": "application/octet-stream", ".txt": "text/plain; charset=gbk", ".mp4": "video/mp4"}

# Each file's address path: (the bytes, their type, their entity tag).
FILES = {path: (body, CONTENT_TYPES[os.path.splitext(path)[1]], '"%s"' % hashlib.sha256(body).hexdigest()[:16])
         for path, _, body in SAMPLES + [VIDEO]}

# A port below the range the system hands out for outgoing connections, so that it is
# seldom taken; when it is, the next free one above it.
DEFAULT_PORT = 18600
PORT_TRIES = 100

# Bytes a second of a file's body: slow enough to watch a download and pause it, and twice
# what the video plays.
RATE = 256 * 1024

# The files never change: one date for every validator.
MODIFIED = "Mon, 01 Jan 2024 00:00:00 GMT"

RANGE = re.compile(r"bytes=([0-9]*)-([0-9]*)", re.IGNORECASE)
UNSATISFIABLE = "unsatisfiable"


def size_text(size):
    """A byte count as the program writes sizes: bytes, or KB, MB, GB with one decimal."""
    if size < 1024:
        return f"{size} B"
    for unit in ("KB", "MB", "GB"):
        size /= 1024
        if size < 1024 or unit == "GB":
            return f"{size:.1f} {unit}"


def download_caption(name, size):
    return f"下载 {name} ({size_text(size)})"


def play_caption(title):
    return f"播放 {title}"


def requested_range(header, size):
    """The bytes a Range header asks for, as (first, last); None for the whole body (no
    header, one that is not understood, or several ranges, which a server may answer with
    the whole); UNSATISFIABLE when the range lies past the body's end."""
    found = RANGE.fullmatch((header or "").strip())
    if not found or found.group(1) == found.group(2) == "":
        return None
    first, last = found.groups()
    if first == "":  # the last bytes of the body
        suffix = int(last)
        return (max(0, size - suffix), size - 1) if suffix > 0 else UNSATISFIABLE
    first = int(first)
    if last and int(last) < first:
        return None
    if first >= size:
        return UNSATISFIABLE
    return first, (min(int(last), size - 1) if last else size - 1)


class DemoServer(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that goes away (a paused download, a closed player) is what clients do.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class DemoHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # The head and the body go out as two writes: without this the body waits for the
    # client's delayed acknowledgement of the head.
    disable_nagle_algorithm = True

    def do_GET(self):
        demo = self.server.demo
        path = self.path.split("?")[0]
        if path in FILES:
            status, length, sent = self.send_file(*FILES[path])
        else:
            status, body, content_type = demo.page(path)
            self.send_head(status, len(body), [("Content-Type", content_type)])
            length, sent = len(body), self.send_body(body)
        demo.record({"method": self.command, "path": self.path, "range": self.headers.get("Range", ""),
                     "if_range": self.headers.get("If-Range", ""), "status": status, "length": length, "sent": sent})

    def log_message(self, *args):
        pass

    def send_file(self, body, content_type, etag):
        """Answers with the body, or the part of it that the request asks for; gives the status,
        the length of the answer's body and how much of it was sent."""
        size = len(body)
        part = requested_range(self.headers.get("Range"), size)
        # A client whose part is of another version of the file gets the whole file.
        if part is not None and self.headers.get("If-Range", etag).strip() not in (etag, MODIFIED):
            part = None
        validators = [("Content-Type", content_type), ("Accept-Ranges", "bytes"), ("ETag", etag),
                      ("Last-Modified", MODIFIED)]
        if part == UNSATISFIABLE:
            self.send_head(416, 0, validators + [("Content-Range", f"bytes */{size}")])
            return 416, 0, 0
        if part is None:
            self.send_head(200, size, validators)
            return 200, size, self.send_body(body, RATE)
        first, last = part
        self.send_head(206, last - first + 1, validators + [("Content-Range", f"bytes {first}-{last}/{size}")])
        return 206, last - first + 1, self.send_body(body[first:last + 1], RATE)

    def send_head(self, status, length, headers):
        self.send_response(status)
        self.send_header("Content-Length", str(length))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()

    def send_body(self, body, rate=None):
        """Sends the body, at the rate when one is given; gives how much was sent before the
        client went away."""
        step = rate // 10 if rate else max(1, len(body))
        sent = 0
        try:
            while sent < len(body):
                self.wfile.write(body[sent:sent + step])
                self.wfile.flush()
                sent = min(len(body), sent + step)
                if rate and sent < len(body):
                    time.sleep(step / rate)  # the pace of the line
        except ConnectionError:
            self.close_connection = True
        return sent


def remembered_port(port_file):
    """The port kept in the file, or the default one."""
    try:
        port = int(Path(port_file).read_text().strip()) if port_file else DEFAULT_PORT
    except (OSError, ValueError):
        return DEFAULT_PORT
    return port if 0 < port < 65536 else DEFAULT_PORT


def open_server(port_file):
    """A server on the remembered port, else on the next free one; the port it took is kept."""
    preferred = remembered_port(port_file)
    server = None
    for port in list(range(preferred, min(preferred + PORT_TRIES, 65536))) + [0]:
        try:
            server = DemoServer(("127.0.0.1", port), DemoHandler)
            break
        except OSError:
            continue  # taken, or not ours to take
    if server is None:
        raise OSError("no port on 127.0.0.1 is free")
    if port_file:
        keep_port(Path(port_file), server.server_address[1])
    return server


def keep_port(port_file, port):
    """Writes the port into the file, which is replaced whole."""
    try:
        part = port_file.with_name(port_file.name + ".new")
        part.write_text(f"{port}\n")
        os.replace(part, port_file)
    except OSError as error:
        print(f"demo: the port {port} could not be kept in {port_file}: {error}", file=sys.stderr)


class DemoService:
    """The demonstration's pages and files on 127.0.0.1, served from a thread of its own."""

    def __init__(self, port_file=None, record=None):
        self._record = Path(record) if record else None
        self._record_lock = threading.Lock()
        self._server = open_server(port_file)
        self._server.demo = self
        self.port = self._server.server_address[1]
        self.base_url = f"http://127.0.0.1:{self.port}/"
        # Each page's address path: (its bytes, their type).
        self.pages = {
            "/": (main_page(self.base_url).encode("utf-8"), HTML),
            "/download_home": (fake_service.page_with_links(title="download_home").encode("utf-8"), HTML),
            # What the program asks of the service at start: no launch picture, no update.
            "/client/launcher_config": (json.dumps({"code": "1", "data": {"show": "0"}}).encode(), JSON),
            "/client/check_update": (json.dumps({"code": "0", "data": {}}).encode(), JSON),
        }
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    def page(self, path):
        """(status, body, content type) of a path that is no file."""
        if path in self.pages:
            return (200, *self.pages[path])
        return 404, b"<html><body>not found</body></html>", HTML

    def record(self, request):
        if self._record:
            with self._record_lock, open(self._record, "a", encoding="utf-8") as log:
                log.write(json.dumps(request, ensure_ascii=False) + "\n")

    def stop(self):
        self._server.shutdown()
        self._server.server_close()
        self._thread.join(timeout=10)


def main_page(base_url):
    """The main page: a link to download each sample, one to play the video; each link reads
    what it does."""
    anchors = []
    for path, name, body in SAMPLES:
        link = fake_service.query_link("download", name, str(len(body)), base_url + path[1:], "demo=1")
        anchors.append((link, html.escape(download_caption(name, len(body)))))
    path, title, _ = VIDEO
    link = fake_service.query_link("play", title, "0", base_url + path[1:], "demo=1")
    anchors.append((link, html.escape(play_caption(title))))
    return fake_service.page_with_anchors(*anchors, title="Velmora demo")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--port-file", help="the file that keeps the port from start to start")
    args = parser.parse_args()
    service = DemoService(args.port_file, os.environ.get("VELMORA_DEMO_LOG"))
    print(service.base_url, flush=True)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()
    service.stop()


if __name__ == "__main__":
    main()
