"""What the preview server's tests share: a test driver started on a free port over a fresh
folder, raw HTTP requests (any bytes in the request line, as a hostile client sends them), and a
small WebSocket client that reads the live-reload messages.

The driver is tests/serve/serve_driver.cc; its commands are in its header comment.
"""

import atexit
import base64
import http.client  # noqa: F401 - the load test's keep-alive client
import json
import os
import re
import shlex
import shutil
import socket
import struct
import subprocess
import tempfile
import threading


class Driver:
    """A running serve_driver over `folder`, listening on `listen` (port 0: a free port)."""

    def __init__(self, command, folder, listen="127.0.0.1:0"):
        self.process = subprocess.Popen(
            shlex.split(command) + [folder, listen],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            text=True,
            encoding="utf-8",
            errors="replace",
        )
        first = self.process.stdout.readline()
        match = re.match(r"serving at http://(\[[^\]]+\]|[^:/]+):(\d+)/$", first.strip())
        if not match:
            self.process.kill()
            _, err = self.process.communicate()
            raise AssertionError(f"the driver did not start: {first!r} {err!r}")
        self.host = match.group(1).strip("[]")
        self.port = int(match.group(2))
        self.url = first.split()[-1]
        self.rounds = 0
        print(f"serve_driver {folder} listens on port {self.port}", flush=True)

    @property
    def pid(self):
        return self.process.pid

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def round(self, changed=(), failed=()):
        """Announces a round: `changed` paths, `failed` (page, [lines]) pairs; waits for it."""
        for path in changed:
            self.command(f"changed {path}")
        for page, lines in failed:
            self.command(f"failed {page}".rstrip())
            for line in lines:
                self.command(f"line {line}")
        self.command("round")
        self.rounds += 1
        answer = self.process.stdout.readline().strip()
        assert answer == f"round {self.rounds}", answer

    def stop(self, timeout=30):
        """Stops the driver; returns its exit status and standard error."""
        if self.process.poll() is None:
            try:
                self.command("stop")
            except BrokenPipeError:
                pass
        try:
            _, err = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            _, err = self.process.communicate()
            raise AssertionError(f"the driver did not stop within {timeout} s: {err}")
        return self.process.returncode, err


def memory_kib(pid, field):
    """VmHWM (peak resident memory) or VmRSS of a process, in KiB."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise AssertionError(f"no {field} for {pid}")


def open_descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


class Answer:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers  # lower-case names
        self.body = body

    def __repr__(self):
        return f"<{self.status} {self.headers} {self.body[:80]!r}>"


class Reader:
    """Reads the answers that come on one connection, one after another. (http.client reads
    ahead into a buffer of its own for each answer, which loses the next answer's bytes.)"""

    def __init__(self, sock):
        self.file = sock.makefile("rb")

    def answer(self, method="GET"):
        line = self.file.readline()
        if not line:
            raise EOFError("the connection ended before an answer")
        status = int(line.split(b" ")[1])
        headers = {}
        while True:
            line = self.file.readline().rstrip(b"\r\n")
            if not line:
                break
            name, _, value = line.decode("latin-1").partition(":")
            headers[name.strip().lower()] = value.strip()
        if method == "HEAD" or 100 <= status < 200 or status in (204, 304):
            body = b""
        elif "content-length" in headers:
            body = self.file.read(int(headers["content-length"]))
        else:
            body = self.file.read()
        return Answer(status, headers, body)


def read_answer(sock, method="GET"):
    return Reader(sock).answer(method)


def raw_request(port, head, method="GET", host="127.0.0.1", timeout=30):
    """Sends the bytes `head` (a request line and fields, up to the empty line) and reads one
    answer."""
    with socket.create_connection((host, port), timeout=timeout) as sock:
        sock.sendall(head)
        return read_answer(sock, method)


def request(port, target, method="GET", headers=None, host="127.0.0.1"):
    """A request for the raw `target` (bytes or text, sent as it is) with a Host of this
    server unless `headers` gives one."""
    fields = {"Host": f"{host}:{port}", "Connection": "close"}
    fields.update(headers or {})
    if isinstance(target, str):
        target = target.encode("utf-8")
    head = method.encode() + b" " + target + b" HTTP/1.1\r\n"
    for name, value in fields.items():
        if value is not None:
            head += f"{name}: {value}\r\n".encode("utf-8")
    return raw_request(port, head + b"\r\n", method, host)


class WebSocket:
    """The client side of the live-reload WebSocket: the handshake, then text messages."""

    def __init__(self, port, host="127.0.0.1", origin=None, host_field=None):
        self.sock = socket.create_connection((host, port), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        head = (
            "GET /.velmora-live/events HTTP/1.1\r\n"
            f"Host: {host_field or f'{host}:{port}'}\r\n"
            "Upgrade: websocket\r\nConnection: Upgrade\r\n"
            f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n"
        )
        if origin:
            head += f"Origin: {origin}\r\n"
        self.sock.sendall((head + "\r\n").encode())
        self.buffer = b""
        while b"\r\n\r\n" not in self.buffer:
            chunk = self.sock.recv(4096)
            if not chunk:
                break
            self.buffer += chunk
        head, _, self.buffer = self.buffer.partition(b"\r\n\r\n")
        self.status = int(head.split(b" ")[1]) if head else 0

    def _take(self, count):
        while len(self.buffer) < count:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError("the server closed the connection")
            self.buffer += chunk
        taken, self.buffer = self.buffer[:count], self.buffer[count:]
        return taken

    def message(self):
        """The next text message, as JSON; raises EOFError when the server closes."""
        parts = []
        while True:
            first, second = self._take(2)
            final, opcode, length = first & 0x80, first & 0x0F, second & 0x7F
            if length == 126:
                (length,) = struct.unpack("!H", self._take(2))
            elif length == 127:
                (length,) = struct.unpack("!Q", self._take(8))
            payload = self._take(length)
            if opcode == 8:
                raise EOFError("the server closed the WebSocket")
            if opcode in (0, 1):  # a text message, or the next piece of one
                parts.append(payload)
                if final:
                    return json.loads(b"".join(parts).decode("utf-8"))

    def close(self):
        self.sock.close()


def make_temp_folder():
    """A new folder of its own, removed when the tests end."""
    folder = tempfile.mkdtemp(prefix="velmora-serve-")
    atexit.register(shutil.rmtree, folder, True)
    return folder


def in_threads(count, work):
    """Runs work(i) for i in range(count) in threads; returns their results, raising the first
    exception any of them raised."""
    results = [None] * count
    errors = []

    def run(i):
        try:
            results[i] = work(i)
        except BaseException as error:  # noqa: BLE001 - every failure is reported
            errors.append(error)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if errors:
        raise errors[0]
    return results
