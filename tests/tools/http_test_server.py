#!/usr/bin/env python3
"""HTTP and HTTPS servers on 127.0.0.1 for the HTTP client's tests.

Every answer's body is the raw request exactly as it arrived (request line, header
lines with their names as sent, blank line, body bytes), so a test reads what went
over the wire from the reply itself. The query string of the request steers the answer:

  status=N          the status code (default 200)
  cookie=TEXT       one "Set-Cookie: TEXT" line per occurrence
  header=LINE       one raw header line per occurrence, such as "set-cookie: a=1"
  redirect=URL      a 302 answer with that Location (unless status says otherwise)
  stall=S           wait S seconds (at most 30) before answering

  http_test_server.py run -- COMMAND...   starts the servers, runs COMMAND with
      VELMORA_TEST_HTTP_PORT, VELMORA_TEST_HTTPS_PORT (certificate from the test
      authority the Wine prefix trusts) and VELMORA_TEST_HTTPS_UNTRUSTED_PORT (a
      self-signed certificate) set, stops the servers and exits with its code.
"""
import os
import socketserver
import ssl
import subprocess
import sys
import tempfile
import threading
import urllib.parse
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
MAX_HEAD = 64 * 1024
MAX_BODY = 16 * 1024 * 1024
REASONS = {200: "OK", 204: "No Content", 301: "Moved Permanently", 302: "Found", 303: "See Other",
           307: "Temporary Redirect", 404: "Not Found", 500: "Internal Server Error"}


def wine_prefix() -> Path:
    return Path(os.environ.get("WINEPREFIX") or Path(os.environ.get("VELMORA_BUILD", ROOT / "build")) / "wine")


# The head reading, the loopback server and the "run --" wrapper serve media_test_server.py too.
def read_head(conn):
    """A request's head (without the blank line that ends it) and the bytes that came after it;
    None when the client goes away first or the head runs past MAX_HEAD."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk or len(data) > MAX_HEAD:
            return None
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    return head, rest


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        conn = self.request
        conn.settimeout(30)
        try:
            if self.server.tls is not None:
                conn = self.server.tls.wrap_socket(conn, server_side=True)
            raw = self.read_request(conn)
            if raw is not None:
                conn.sendall(self.answer(raw))
        except (OSError, ssl.SSLError):
            pass  # a client that rejects our certificate, or goes away
        finally:
            try:
                conn.close()
            except OSError:
                pass

    @staticmethod
    def read_request(conn):
        read = read_head(conn)
        if read is None:
            return None
        head, body = read
        length = 0
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = min(int(value.strip() or 0), MAX_BODY)
        while len(body) < length:
            chunk = conn.recv(65536)
            if not chunk:
                break
            body += chunk
        return head + b"\r\n\r\n" + body

    def answer(self, raw: bytes) -> bytes:
        request_line = raw.split(b"\r\n", 1)[0].decode("latin-1")
        parts = request_line.split(" ")
        method = parts[0]
        target = parts[1] if len(parts) > 1 else "/"
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(target).query, keep_blank_values=True)
        status = 200
        lines = []
        if "redirect" in query:
            status = 302
            lines.append("Location: " + query["redirect"][0])
        if "status" in query:
            status = int(query["status"][0])
        lines += ["Set-Cookie: " + c for c in query.get("cookie", [])]
        lines += query.get("header", [])
        if "stall" in query:
            self.server.stopping.wait(min(float(query["stall"][0]), 30))
        body = b"" if method == "HEAD" else raw
        head = f"HTTP/1.1 {status} {REASONS.get(status, 'Status')}\r\n"
        head += "".join(line + "\r\n" for line in lines)
        head += f"Content-Type: application/octet-stream\r\nContent-Length: {len(raw)}\r\nConnection: close\r\n\r\n"
        return head.encode("latin-1") + body


class LoopbackServer(socketserver.ThreadingTCPServer):
    """A server on a free port of 127.0.0.1, a thread for each connection. `stopping` is set
    when it stops, so that a handler that waits ends."""
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, handler):
        super().__init__(("127.0.0.1", 0), handler)
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)

    @property
    def port(self):
        return self.server_address[1]

    def start(self):
        self.thread.start()
        return self

    def stop(self):
        self.stopping.set()
        self.shutdown()
        self.server_close()
        self.thread.join(10)


class Server(LoopbackServer):
    def __init__(self, tls=None):
        super().__init__(Handler)
        self.tls = tls


def command_after_run(argv, usage):
    """COMMAND of a command line "run -- COMMAND..."; the usage is shown for any other."""
    if len(argv) < 3 or argv[1] != "run" or argv[2] != "--":
        raise SystemExit(usage)
    return argv[3:]


def run_command(command, servers):
    """Runs the command with the port of each server in the environment variable that names
    it, stops the servers and gives the command's exit code."""
    try:
        env = dict(os.environ, **{name: str(s.port) for name, s in servers.items()})
        return subprocess.run(command, env=env, stdin=subprocess.DEVNULL).returncode
    finally:
        for server in servers.values():
            server.stop()


def openssl(*args):
    subprocess.run(["/usr/bin/openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def server_certificate(folder: Path, name: str, ca: Path = None) -> ssl.SSLContext:
    """A fresh key and certificate for 127.0.0.1, signed by the CA in `ca` or by itself."""
    key, cert = folder / f"{name}.key", folder / f"{name}.pem"
    names = folder / f"{name}.ext"
    names.write_text("subjectAltName=IP:127.0.0.1,DNS:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                     "extendedKeyUsage=serverAuth\n")
    if ca is None:
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:127.0.0.1,DNS:localhost")
    else:
        request = folder / f"{name}.csr"
        openssl("req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request,
                "-subj", "/CN=127.0.0.1")
        openssl("x509", "-req", "-in", request, "-CA", ca / "ca.pem", "-CAkey", ca / "ca.key",
                "-CAcreateserial", "-CAserial", folder / "ca.srl", "-days", "2", "-extfile", names, "-out", cert)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def start_servers(folder: Path):
    ca = wine_prefix() / "velmora-test-ca"
    if not (ca / "ca.pem").exists():
        raise SystemExit(f"http_test_server: no test authority in {ca}; run scripts/setup.sh")
    return {
        "VELMORA_TEST_HTTP_PORT": Server().start(),
        "VELMORA_TEST_HTTPS_PORT": Server(server_certificate(folder, "trusted", ca)).start(),
        "VELMORA_TEST_HTTPS_UNTRUSTED_PORT": Server(server_certificate(folder, "untrusted")).start(),
    }


def main(argv):
    command = command_after_run(argv, __doc__)
    with tempfile.TemporaryDirectory() as folder:
        return run_command(command, start_servers(Path(folder)))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
