"""The tests' end of the automation channel: a loopback server that our stand-in
components connect to when VELMORA_AUTOMATION names it. One JSON object per line each
way; the component says hello first, naming itself."""
import itertools
import json
import socket
import threading
import time

VARIABLE = "VELMORA_AUTOMATION"


class AutomationServer:
    def __init__(self):
        self._listener = socket.create_server(("127.0.0.1", 0))
        self._changed = threading.Condition()
        self.messages = []          # every message received, in order, with "_from" set to the component
        self._taken = set()         # indexes already returned by wait()
        self._connections = {}      # component name -> socket
        self._sockets = []
        self._threads = []
        self._ids = itertools.count(1)
        self._stopping = False
        self._start(self._accept)

    @property
    def address(self):
        return "127.0.0.1:%d" % self._listener.getsockname()[1]

    def wait(self, kind, timeout=30, **fields):
        """The next message of this type with these fields that no earlier wait returned."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                for index, message in enumerate(self.messages):
                    if index not in self._taken and message.get("type") == kind and \
                            all(message.get(k) == v for k, v in fields.items()):
                        self._taken.add(index)
                        return message
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"no {kind} message with {fields}; got {self.messages}")
                self._changed.wait(left)

    def wait_change(self, timeout):
        """Waits until a message arrives or the time passes."""
        with self._changed:
            self._changed.wait(timeout)

    def received(self, kind, **fields):
        """Every message of this type with these fields so far."""
        with self._changed:
            return [m for m in self.messages
                    if m.get("type") == kind and all(m.get(k) == v for k, v in fields.items())]

    def send(self, message, component="aquarius2.dll", timeout=30):
        self.send_line(json.dumps(message, ensure_ascii=False), component, timeout)

    def send_line(self, line, component="aquarius2.dll", timeout=30):
        self.wait_for_component(component, timeout)
        self._connections[component].sendall((line + "\n").encode("utf-8"))

    def inject(self, message, component="aquarius2.dll", timeout=30):
        """Sends an injection and returns the component's "done" report for it."""
        message = dict(message, id=next(self._ids))
        self.send(message, component, timeout)
        return self.wait("done", timeout, id=message["id"])

    def wait_for_component(self, component, timeout=30):
        deadline = time.monotonic() + timeout
        with self._changed:
            while component not in self._connections:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"{component} never connected")
                self._changed.wait(left)

    def stop(self):
        self._stopping = True
        try:
            self._listener.shutdown(socket.SHUT_RDWR)  # wakes the accepting thread
        except OSError:
            pass
        self._listener.close()
        for s in list(self._sockets):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.close()
        for thread in self._threads:
            thread.join(timeout=10)

    def _start(self, target, *args):
        thread = threading.Thread(target=target, args=args, daemon=True)
        self._threads.append(thread)
        thread.start()

    def _accept(self):
        while not self._stopping:
            try:
                connection, _ = self._listener.accept()
            except OSError:
                return
            self._sockets.append(connection)
            self._start(self._read, connection)

    def _read(self, connection):
        try:
            self._read_lines(connection)
        except OSError:
            pass  # the component ended without closing its end (a killed program)

    def _read_lines(self, connection):
        component = None
        for line in connection.makefile("rb"):
            try:
                message = json.loads(line.decode("utf-8"))
            except ValueError:
                continue
            with self._changed:
                if message.get("type") == "hello":
                    component = message.get("component")
                    self._connections[component] = connection
                message["_from"] = component
                self.messages.append(message)
                self._changed.notify_all()
