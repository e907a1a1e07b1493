#!/usr/bin/env python3
"""What clients can make the preview server hold, and how fast it stops: figures for the
server's bounds, measured on this machine's loopback only.

  stalled    N clients (default 200) each ask for a 15 MB page and never read it: the server's
             peak resident memory before and after (VmHWM), through the test driver
  idle       600 connections opened and left idle (more than the 512 the server keeps): whether
             a new client is answered, and how long that takes (retried until 40 s pass)
  stop       velmora -b site.txt --serve on a small site: the time from TERM to the end of the
             process, median of 5, with nothing connected, with a live-reload client and a
             kept-alive connection, with a client that stopped reading a large file, and with
             500 idle connections

Usage: serve_limits.py --driver PATH --velmora PATH [--stalled N]
(the driver is build/tests/serve/velmora_serve_driver; give an older build's two programs to
compare). Prints one line per figure.
"""

import argparse
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "serve"))
import serve_lib  # noqa: E402

PAGE_SIZE = 15 * 1024 * 1024


def stalled_clients(driver, count):
    folder = tempfile.mkdtemp(prefix="velmora-bench-serve-")
    try:
        with open(os.path.join(folder, "large.html"), "wb") as page:
            page.write(b"<html><body>" + b"x" * (PAGE_SIZE - 30) + b"</body></html>\n")
        server = serve_lib.Driver(driver, folder)
        before = serve_lib.memory_kib(server.pid, "VmHWM")
        head = f"GET /large.html HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\n\r\n".encode()
        socks = []
        for _ in range(count):
            sock = socket.create_connection(("127.0.0.1", server.port), timeout=60)
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            sock.sendall(head)
            socks.append(sock)
        for sock in socks:
            sock.recv(16)  # its answer has begun
        peak = serve_lib.memory_kib(server.pid, "VmHWM")
        for sock in socks:
            sock.close()
        server.stop()
        print(f"stalled: {count} clients that never read a 15 MB page: peak memory "
              f"{before / 1024:.1f} MB before, {peak / 1024:.1f} MB after "
              f"({(peak - before) / count:.0f} KiB a client)", flush=True)
    finally:
        shutil.rmtree(folder, True)


def idle_connections(driver):
    folder = tempfile.mkdtemp(prefix="velmora-bench-serve-")
    try:
        with open(os.path.join(folder, "index.html"), "wb") as page:
            page.write(b"<body>home</body>")
        server = serve_lib.Driver(driver, folder)
        idle = [socket.create_connection(("127.0.0.1", server.port), timeout=60) for _ in range(600)]
        started = time.monotonic()
        tries = 0
        answered = None
        while time.monotonic() - started < 40:
            tries += 1
            try:
                if serve_lib.request(server.port, "/").status == 200:
                    answered = time.monotonic() - started
                    break
            except (OSError, EOFError, IndexError):
                time.sleep(0.1)
        for sock in idle:
            sock.close()
        server.stop()
        if answered is None:
            print(f"idle: 600 idle connections: no new client answered in 40 s ({tries} tries)")
        else:
            print(f"idle: 600 idle connections: a new client answered after {answered:.3f} s "
                  f"({tries} tries)", flush=True)
    finally:
        shutil.rmtree(folder, True)


def stop_times(velmora):
    folder = tempfile.mkdtemp(prefix="velmora-bench-serve-")
    try:
        with open(os.path.join(folder, "page.tpl"), "w") as f:
            f.write("<html><body>@[Content:body]</body></html>\n")
        with open(os.path.join(folder, "a.txt"), "w") as f:
            f.write("<body>hi</body>\n")
        with open(os.path.join(folder, "site.txt"), "w") as f:
            f.write("-i page.tpl -o index.html -c body=a.txt\n")
        with open(os.path.join(folder, "big.bin"), "wb") as f:
            f.truncate(32 * 1024 * 1024)
        for state in ["nothing connected", "a live-reload client", "a stalled download",
                      "500 idle connections"]:
            times = []
            for _ in range(5):
                process = subprocess.Popen([velmora, "-b", "site.txt", "--serve", "127.0.0.1:0"],
                                           cwd=folder, stderr=subprocess.PIPE, text=True)
                port = None
                for line in process.stderr:
                    match = re.match(r"serving the pages at http://127\.0\.0\.1:(\d+)/", line)
                    if match:
                        port = int(match.group(1))
                    if line.startswith("watching"):
                        break
                held = []
                if state == "a live-reload client":
                    events = serve_lib.WebSocket(port)
                    events.message()
                    held.append(events.sock)
                    kept = socket.create_connection(("127.0.0.1", port))
                    kept.sendall(f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
                    serve_lib.read_answer(kept)
                    held.append(kept)
                elif state == "a stalled download":
                    sock = socket.create_connection(("127.0.0.1", port))
                    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                    sock.sendall(f"GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
                    sock.recv(16)
                    held.append(sock)
                elif state == "500 idle connections":
                    held = [socket.create_connection(("127.0.0.1", port)) for _ in range(500)]
                    serve_lib.request(port, "/")
                started = time.monotonic()
                process.send_signal(signal.SIGTERM)
                process.wait(timeout=60)
                times.append(time.monotonic() - started)
                for sock in held:
                    sock.close()
            print(f"stop: TERM to the end, {state}: median {statistics.median(times) * 1000:.1f} ms"
                  f", longest {max(times) * 1000:.1f} ms", flush=True)
    finally:
        shutil.rmtree(folder, True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--driver", required=True)
    parser.add_argument("--velmora", required=True)
    parser.add_argument("--stalled", type=int, default=200)
    args = parser.parse_args()
    stalled_clients(args.driver, args.stalled)
    idle_connections(args.driver)
    stop_times(os.path.abspath(args.velmora))


if __name__ == "__main__":
    main()
