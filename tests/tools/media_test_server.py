#!/usr/bin/env python3
"""An HTTP server on 127.0.0.1 of media bytes and their faults, for the byte source's tests and
the player's.

  /media/NAME?QUERY   a media of `size` bytes: byte i is byte i % 4 of the 32-bit
                      little-endian number i // 4, so a misplaced byte shows. QUERY:
      size=N          its length (default 1 MiB)
      ranges=honour   a Range from a byte inside it gets a 206 (default); ignore: a 200 and
                      the whole body. A Range from its end on gets a 416 either way.
      past_end=named  the 416 says "Content-Range: bytes */N" (default); bare: it does not
      body=length     the body's length is in Content-Length (default); chunked: chunked;
                      close: neither, the body ends when the connection closes
      rate=B          at most B body bytes a second (default: as fast as it goes)
      status=N        every answer has that status and a short body
      fault=stall@B   the first request of NAME brings B bytes of its body, then nothing
                      while the client holds the connection (at most two minutes)
      fault=die@B     the first request brings B bytes and the connection closes, as when
                      the server is killed; every later request of NAME is closed unanswered
      fault=trickle   every answer's head comes one byte every 5 s
  /file/NAME?QUERY    the bytes of the file NAME in the folder the server was started with,
                      with the same QUERY (its length is the file's); a 404 when there is none
  /log/NAME           one line per request of /media/NAME or /file/NAME so far: its Range
                      header, "-" when it had none

  media_test_server.py run -- COMMAND...   starts the server, runs COMMAND with
      VELMORA_TEST_MEDIA_PORT set, stops the server and exits with COMMAND's code.
"""
import select
import socketserver
import struct
import sys
import threading
import time
import urllib.parse
from pathlib import Path

from http_test_server import LoopbackServer, command_after_run, read_head, run_command

PIECE = 16 * 1024
HOLD_SECONDS = 120
TRICKLE_SECONDS = 5
REASONS = {200: "OK", 206: "Partial Content", 404: "Not Found", 416: "Range Not Satisfiable",
           500: "Internal Server Error"}


def content(first: int, end: int) -> bytes:
    words = range(first // 4, (end + 3) // 4)
    data = struct.pack(f"<{len(words)}I", *(word & 0xFFFFFFFF for word in words))
    return data[first % 4:first % 4 + end - first]


def file_content(path):
    """A reader of the bytes from first to end of a file."""
    def read(first: int, end: int) -> bytes:
        with open(path, "rb") as f:
            f.seek(first)
            return f.read(end - first)
    return read


def range_start(value: str):
    """The first byte of a "bytes=A-" or "bytes=A-B" Range; None when there is none."""
    if not value.startswith("bytes="):
        return None
    first = value[6:].split("-", 1)[0].strip()
    return int(first) if first.isdigit() else None


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        conn = self.request
        conn.settimeout(HOLD_SECONDS)
        try:
            request = self.read_request(conn)
            if request is None:
                return
            target, headers = request
            url = urllib.parse.urlsplit(target)
            query = {k: v[0] for k, v in urllib.parse.parse_qs(url.query).items()}
            path = self.server.file(url.path[6:]) if url.path.startswith("/file/") else None
            if url.path.startswith("/log/"):
                text = "".join(line + "\n" for line in self.server.requests(url.path[5:])).encode("latin-1")
                self.send_head(conn, 200, [f"Content-Length: {len(text)}"])
                conn.sendall(text)
            elif url.path.startswith("/media/"):
                size = int(query.get("size", 1 << 20))
                self.media(conn, url.path[7:], size, content, query, headers)
            elif path:
                self.media(conn, url.path[6:], path.stat().st_size, file_content(path), query, headers)
            else:
                self.send_head(conn, 404, ["Content-Length: 0"])
        except (OSError, ValueError):
            pass  # a client that went away, or a query we cannot read
        finally:
            try:
                conn.close()
            except OSError:
                pass

    @staticmethod
    def read_request(conn):
        """The request's target and its headers by lower-case name; None when it never came whole."""
        read = read_head(conn)
        if read is None:
            return None
        lines = read[0].decode("latin-1").split("\r\n")
        parts = lines[0].split(" ")
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        return (parts[1] if len(parts) > 1 else "/"), headers

    def send_head(self, conn, status, lines, trickle=False):
        head = f"HTTP/1.1 {status} {REASONS.get(status, 'Status')}\r\n"
        head += "".join(line + "\r\n" for line in lines + ["Connection: close"]) + "\r\n"
        data = head.encode("latin-1")
        if not trickle:
            conn.sendall(data)
            return True
        for byte in data:
            conn.sendall(bytes([byte]))
            if self.server.stopping.wait(TRICKLE_SECONDS):
                return False
        return True

    def media(self, conn, name, size, read, query, headers):
        """Serves `size` bytes, those from first to end as read(first, end) gives them."""
        wanted = headers.get("range")
        fault = query.get("fault", "")
        with self.server.lock:
            self.server.log.setdefault(name, []).append(wanted or "-")
            first_request = len(self.server.log[name]) == 1
            if name in self.server.dead:
                return
        trickle = fault == "trickle"
        if "status" in query:
            body = b"no such media\n"
            if self.send_head(conn, int(query["status"]), [f"Content-Length: {len(body)}"], trickle):
                conn.sendall(body)
            return
        first = range_start(wanted or "")
        if first is not None and first >= size:
            named = query.get("past_end", "named") == "named"
            self.send_head(conn, 416, ["Content-Length: 0"] + ([f"Content-Range: bytes */{size}"] if named else []),
                           trickle)
            return
        if query.get("ranges", "honour") == "ignore":
            first = None
        start = first or 0
        lines = [f"Content-Range: bytes {start}-{size - 1}/{size}"] if first is not None else []
        framing = query.get("body", "length")
        if framing == "length":
            lines.append(f"Content-Length: {size - start}")
        elif framing == "chunked":
            lines.append("Transfer-Encoding: chunked")
        if not self.send_head(conn, 206 if first is not None else 200, lines, trickle):
            return
        stop = size
        if first_request and fault.partition("@")[0] in ("stall", "die"):
            stop = max(start, min(size, int(fault.partition("@")[2])))
        self.send_body(conn, read, start, stop, framing == "chunked", int(query.get("rate", 0)))
        if stop == size:
            if framing == "chunked":
                conn.sendall(b"0\r\n\r\n")
        elif fault.startswith("stall"):
            self.hold(conn)
        else:
            with self.server.lock:
                self.server.dead.add(name)

    def send_body(self, conn, read, start, stop, chunked, rate):
        began = time.monotonic()
        at = start
        while at < stop:
            piece = read(at, min(stop, at + PIECE))
            conn.sendall(b"%x\r\n%s\r\n" % (len(piece), piece) if chunked else piece)
            at += len(piece)
            if rate > 0:
                due = (at - start) / rate - (time.monotonic() - began)
                if due > 0 and self.server.stopping.wait(due):
                    return

    def hold(self, conn):
        """Sends nothing until the client closes the connection, the server stops or a bound."""
        deadline = time.monotonic() + HOLD_SECONDS
        while not self.server.stopping.is_set() and time.monotonic() < deadline:
            readable, _, _ = select.select([conn], [], [], 0.5)
            if readable and not conn.recv(65536):
                return


class Server(LoopbackServer):
    def __init__(self, folder=None):
        super().__init__(Handler)
        self.folder = None if folder is None else Path(folder)
        self.lock = threading.Lock()
        self.log = {}
        self.dead = set()

    def requests(self, name):
        """The Range header of each request of the media so far, "-" for none."""
        with self.lock:
            return list(self.log.get(name, []))

    def file(self, name):
        """The path of a file of the folder by its plain name; None when there is no such file."""
        if self.folder is None or not name or "/" in name or "\\" in name or name in (".", ".."):
            return None
        path = self.folder / name
        return path if path.is_file() else None


def main(argv):
    command = command_after_run(argv, __doc__)
    return run_command(command, {"VELMORA_TEST_MEDIA_PORT": Server().start()})


if __name__ == "__main__":
    sys.exit(main(sys.argv))
