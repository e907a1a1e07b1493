#!/usr/bin/env python3
"""The preview server against hostile and heavy clients, through its test driver: nothing
outside the served folder comes out, whatever the path; only GET and HEAD, only for requests
addressed to this machine by pages of its own; folders give their index.html, never a listing;
the usual web files get their types; HTML, and HTML alone, gets the live-reload script, which is
never written to a file; a burst of 10,000 requests from 50 connections all succeed in bounded
memory; clients that leave mid-download or stop reading cost nothing; the live-reload messages
carry the rounds; a stop ends every connection.

Usage: serve_test.py --driver COMMAND [--sanitized] [--windows] [unittest arguments]
COMMAND starts the driver (it may be "wine64 serve_driver.exe"). --sanitized: the driver is a
sanitizer build, whose memory is not the server's own, so memory bounds are not checked.
--windows: the driver runs under Wine: no /proc figures of the server (its process is Wine's),
and no address of the loopback range but 127.0.0.1.
"""

import argparse
import os
import socket
import struct
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve_lib  # noqa: E402
from serve_lib import Driver, WebSocket, request  # noqa: E402

DRIVER = None
SANITIZED = False
WINDOWS = False

SECRET = b"the secret outside the served folder"
PAGE = b"<!DOCTYPE html>\n<html><head><title>Page</title></head>\n<body><p>Page</p></body>\n</html>\n"
BIG_SIZE = 32 * 1024 * 1024
HUGE_PAGE_SIZE = 16 * 1024 * 1024 + 1  # one byte more than a page the server reads whole


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(data)


def make_site():
    """A temporary folder: a secret beside the served folder "site", which holds pages, the
    usual web files, folders with and without index.html, links that lead out and one that
    stays in, hidden files and a large file."""
    base = serve_lib.make_temp_folder()
    write(os.path.join(base, "secret.txt"), SECRET)
    site = os.path.join(base, "site")
    files = {
        "index.html": b"<html><body><h1>Home</h1></body></html>\n",
        "page.html": PAGE,
        "upper.HTM": b"<HTML><BODY>Upper</BODY></HTML>",
        "fragment.html": b"<p>no body tag</p>",
        "two-bodies.html": b"<body><pre>&lt;/body&gt; </body></pre></body>",
        "docs/index.html": b"<html><body>Docs</body></html>",
        "docs/guide.html": b"<html><body>Guide</body></html>",
        "empty/file.txt": b"listed?",
        "style.css": b"body { color: red }\n</body>\n",
        "app.js": b"console.log('</body>');\n",
        "mod.mjs": b"export default 1;\n",
        "data.json": b'{"a": "</body>"}\n',
        "map.svg": b"<svg xmlns='http://www.w3.org/2000/svg'><text>x</text></svg>\n",
        "doc.xhtml": b"<html xmlns='http://www.w3.org/1999/xhtml'><body/></html>",
        "notes.txt": b"</body> text\n",
        "feed.xml": b"<feed><body/></feed>\n",
        "pic.png": b"\x89PNG\r\n\x1a\n",
        "pic.JPG": b"\xff\xd8\xff",
        "pic.jpeg": b"\xff\xd8\xff",
        "anim.gif": b"GIF89a",
        "pic.webp": b"RIFF",
        "favicon.ico": b"\x00\x00\x01\x00",
        "font.woff": b"wOFF",
        "font.woff2": b"wOF2",
        "paper.pdf": b"%PDF-1.4\n",
        "code.wasm": b"\x00asm\x01\x00\x00\x00",
        "noextension": b"plain",
        "a b.html": b"<body>space</body>",
        "caf\u00e9.txt": b"utf-8 name",
        ".hidden.html": b"<body>hidden</body>",
        ".git/config": b"[core]",
        ".env": b"SECRET=1",
        ".well-known/security.txt": b"Contact: nobody",
        "%2e%2e/literal.txt": b"a folder named %2e%2e",
    }
    for name, data in files.items():
        write(os.path.join(site, name), data)
    with open(os.path.join(site, "big.bin"), "wb") as big:
        big.truncate(BIG_SIZE)
    with open(os.path.join(site, "huge.html"), "wb") as huge:
        huge.write(b"<body>")
        huge.truncate(HUGE_PAGE_SIZE)
    if hasattr(os, "symlink"):  # (Wine shows these links to the Windows build as they are)
        os.symlink(os.path.join(base, "secret.txt"), os.path.join(site, "link-out.txt"))
        os.symlink("../secret.txt", os.path.join(site, "relative-link-out.txt"))
        os.symlink(base, os.path.join(site, "folder-out"))
        os.symlink("page.html", os.path.join(site, "link-in.html"))
        os.symlink("docs", os.path.join(site, "docs-link"))
    return base, site


class ServeCase(unittest.TestCase):
    """One driver over one fixture site for the tests that only read."""

    @classmethod
    def setUpClass(cls):
        cls.base, cls.site = make_site()
        cls.driver = Driver(DRIVER, cls.site)
        cls.port = cls.driver.port

    @classmethod
    def tearDownClass(cls):
        status, err = cls.driver.stop()
        assert status == 0, (status, err)

    def get(self, target, **kwargs):
        return request(self.port, target, **kwargs)


class PathTests(ServeCase):
    def test_nothing_outside_the_folder(self):
        secret_path = os.path.join(self.base, "secret.txt")
        targets = [
            "/../secret.txt",
            "/docs/../../secret.txt",
            "/docs/../secret.txt",
            "/./../secret.txt",
            "/%2e%2e/secret.txt",
            "/%2E%2E/secret.txt",
            "/.%2e/secret.txt",
            "/%2e./secret.txt",
            "/docs/%2e%2e/%2e%2e/secret.txt",
            "/..%2fsecret.txt",
            "/..%2Fsecret.txt",
            "/docs%2f..%2f..%2fsecret.txt",
            "/..%5csecret.txt",
            "/..%5Csecret.txt",
            "/..\\secret.txt",
            "/docs\\..\\..\\secret.txt",
            "/.../secret.txt",
            "/..%00/secret.txt",
            "/%2e%2e%00/secret.txt",
            "/page.html%00.txt",
            "/page.html%00",
            b"/page.html\x00.txt",
            "//" + secret_path.lstrip("/"),
            secret_path,
            "/%2f" + secret_path.lstrip("/").replace("/", "%2f"),
            "/%5c" + secret_path.lstrip("/").replace("/", "%5c"),
            "/C:/Windows/win.ini",
            "/C:%5cWindows%5cwin.ini",
            "/c:secret.txt",
            "/page.html::$DATA",
            "/%",
            "/%2",
            "/%zz/secret.txt",
            "http://127.0.0.1/../secret.txt",
            "*",
            "secret.txt",
        ]
        if hasattr(os, "symlink"):
            targets += [
                "/link-out.txt",
                "/relative-link-out.txt",
                "/folder-out/secret.txt",
                "/folder-out/",
                "/folder-out",
            ]
        for target in targets:
            answer = self.get(target)
            with self.subTest(target=target):
                self.assertIn(answer.status, (400, 403, 404), answer)
                self.assertNotIn(SECRET, answer.body)
                self.assertNotIn("location", answer.headers)

    def test_names_inside_the_folder(self):
        cases = [
            ("/page.html", PAGE[:20]),
            ("/a%20b.html", b"space"),
            ("/caf%C3%A9.txt", b"utf-8 name"),
            ("/docs/guide.html", b"Guide"),
            ("/docs/./guide.html", None),  # "." is refused, not resolved
            ("/%252e%252e/literal.txt", b"a folder named"),  # decoded once only
            ("/.well-known/security.txt", b"Contact"),
            ("/page.html?x=../../secret.txt", PAGE[:20]),
        ]
        if hasattr(os, "symlink"):
            cases += [("/link-in.html", PAGE[:20]), ("/docs-link/guide.html", b"Guide")]
        for target, start in cases:
            answer = self.get(target)
            with self.subTest(target=target):
                if start is None:
                    self.assertEqual(answer.status, 400, answer)
                else:
                    self.assertEqual(answer.status, 200, answer)
                    self.assertIn(start, answer.body)

    def test_hidden_files_are_not_served(self):
        for target in ["/.hidden.html", "/.git/config", "/%2egit/config", "/page.html.", "/page.html%20"]:
            with self.subTest(target=target):
                self.assertEqual(self.get(target).status, 404)

    def test_short_names_do_not_uncover_hidden_files(self):
        if not WINDOWS:
            self.skipTest("only the Windows build has short (8.3) names")
        names = [".git", ".hidden.html", ".env", "two-bodies.html"]
        short = windows_short_names([os.path.join(self.site, name) for name in names])
        if short is None:
            self.skipTest("this Wine gives no short (8.3) names for the site's files")
        self.assertNotIn(".git", short[0], "Wine gave no short name")
        for target in ["/" + short[0] + "/config", "/" + short[1], "/" + short[2]]:
            answer = self.get(target)
            with self.subTest(target=target):
                self.assertEqual(answer.status, 404, answer)
                self.assertNotIn(b"[core]", answer.body)
                self.assertNotIn(b"SECRET", answer.body)
                self.assertNotIn(b"hidden", answer.body)
        # The short name of a file that is not hidden still serves it.
        self.assertEqual(self.get("/" + short[3]).status, 200)

    def test_folders_serve_their_index_and_are_never_listed(self):
        home = self.get("/")
        self.assertEqual(home.status, 200)
        self.assertIn(b"<h1>Home</h1>", home.body)
        docs = self.get("/docs/")
        self.assertEqual(docs.status, 200)
        self.assertIn(b"Docs", docs.body)
        for target, location in [("/docs", "/docs/"), ("/docs?v=1", "/docs/?v=1")]:
            moved = self.get(target)
            with self.subTest(target=target):
                self.assertEqual(moved.status, 301)
                self.assertEqual(moved.headers["location"], location)
        for target in ["/empty/", "/empty", "/page.html/"]:
            answer = self.get(target)
            with self.subTest(target=target):
                self.assertEqual(answer.status, 301 if target == "/empty" else 404, answer)
                self.assertNotIn(b"file.txt", answer.body)
        missing = self.get("/missing.html")
        self.assertEqual(missing.status, 404)
        self.assertTrue(missing.headers["content-type"].startswith("text/html"))
        self.assertIn(b"Not found", missing.body)

    def test_content_types(self):
        types = {
            "/page.html": "text/html",
            "/upper.HTM": "text/html",
            "/style.css": "text/css; charset=utf-8",
            "/app.js": "text/javascript; charset=utf-8",
            "/mod.mjs": "text/javascript; charset=utf-8",
            "/data.json": "application/json",
            "/map.svg": "image/svg+xml",
            "/doc.xhtml": "application/xhtml+xml",
            "/notes.txt": "text/plain; charset=utf-8",
            "/feed.xml": "application/xml",
            "/pic.png": "image/png",
            "/pic.JPG": "image/jpeg",
            "/pic.jpeg": "image/jpeg",
            "/anim.gif": "image/gif",
            "/pic.webp": "image/webp",
            "/favicon.ico": "image/x-icon",
            "/font.woff": "font/woff",
            "/font.woff2": "font/woff2",
            "/paper.pdf": "application/pdf",
            "/code.wasm": "application/wasm",
            "/noextension": "application/octet-stream",
            "/big.bin": "application/octet-stream",
        }
        for target, expected in types.items():
            answer = self.get(target, method="HEAD")
            with self.subTest(target=target):
                self.assertEqual(answer.status, 200)
                self.assertEqual(answer.headers["content-type"], expected)
                self.assertEqual(answer.headers["x-content-type-options"], "nosniff")


class MethodTests(ServeCase):
    def test_only_get_and_head(self):
        for method in ["POST", "PUT", "DELETE", "PATCH", "OPTIONS", "TRACE", "PROPFIND", "MKCOL"]:
            answer = self.get("/page.html", method=method, headers={"Content-Length": "0"})
            with self.subTest(method=method):
                self.assertEqual(answer.status, 405)
                self.assertEqual(answer.headers["allow"], "GET, HEAD")
        with open(os.path.join(self.site, "page.html"), "rb") as page:
            self.assertEqual(page.read(), PAGE)

    def test_a_refused_request_with_a_body_leaves_the_connection_usable(self):
        with socket.create_connection(("127.0.0.1", self.port), timeout=30) as sock:
            body = b"x" * 1000
            sock.sendall(
                b"PUT /page.html HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Length: %d\r\n\r\n%s"
                b"GET /notes.txt HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n"
                % (self.port, len(body), body, self.port)
            )
            reader = serve_lib.Reader(sock)
            self.assertEqual(reader.answer("PUT").status, 405)
            answer = reader.answer()
            self.assertEqual((answer.status, answer.body), (200, b"</body> text\n"))

    def test_head_has_the_fields_of_get_and_no_body(self):
        for target in ["/page.html", "/style.css", "/big.bin", "/missing.html", "/docs"]:
            got = self.get(target)
            with socket.create_connection(("127.0.0.1", self.port), timeout=30) as sock:
                # HEAD, then GET on the same connection: a body after HEAD would be read as
                # the start of the second answer.
                head = f"HEAD {target} HTTP/1.1\r\nHost: 127.0.0.1:{self.port}\r\n\r\n"
                tail = f"GET /notes.txt HTTP/1.1\r\nHost: 127.0.0.1:{self.port}\r\n\r\n"
                sock.sendall((head + tail).encode())
                reader = serve_lib.Reader(sock)
                headed = reader.answer("HEAD")
                after = reader.answer()
            with self.subTest(target=target):
                self.assertEqual(headed.status, got.status)
                self.assertEqual(headed.body, b"")
                self.assertEqual(int(headed.headers["content-length"]), len(got.body))
                self.assertEqual(headed.headers["content-type"], got.headers["content-type"])
                self.assertEqual((after.status, after.body), (200, b"</body> text\n"))

    def test_requests_it_cannot_read(self):
        port = self.port
        heads = [
            b"GET /page.html HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX: " % port + b"a" * 20000 + b"\r\n\r\n",
            b"GET /page.html HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Length: 999999\r\n\r\n" % port,
            b"GARBAGE\r\n\r\n",
            b"GET /page.html HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Length: x\r\n\r\n" % port,
            b"GET /page.html HTTP/1.0\r\n\r\n",  # no Host
        ]
        for head in heads:
            answer = serve_lib.raw_request(port, head)
            with self.subTest(head=head[:60]):
                self.assertIn(answer.status, (400, 413, 431))
        self.assertEqual(self.get("/page.html").status, 200)


class HostTests(ServeCase):
    def test_foreign_hosts_are_refused(self):
        port = self.port
        cases = [
            (f"127.0.0.1:{port}", 200),
            (f"localhost:{port}", 200),
            (f"LocalHost:{port}", 200),
            (f"[::1]:{port}", 200),
            ("evil.example", 403),
            (f"evil.example:{port}", 403),
            (f"localhost.evil.example:{port}", 403),
            (f"127.0.0.1.evil.example:{port}", 403),
            (f"localhost:{port + 1 if port < 65535 else port - 1}", 403),
            ("localhost", 403),
            (f"localhost:{port}x", 403),
            (f"localhost:{port}@evil.example", 403),
            (f"192.168.1.20:{port}", 403),
            (f"[::1]x:{port}", 403),
            ("", 403),
        ]
        for host, status in cases:
            answer = self.get("/page.html", headers={"Host": host})
            with self.subTest(host=host):
                self.assertEqual(answer.status, status, answer)
                if status == 403:
                    self.assertNotIn(b"Page", answer.body)

    def test_foreign_origins_are_refused(self):
        port = self.port
        cases = [
            (f"http://127.0.0.1:{port}", 200),
            (f"http://localhost:{port}", 200),
            ("http://evil.example", 403),
            (f"http://evil.example:{port}", 403),
            (f"https://localhost:{port}", 403),
            (f"http://localhost:{port}.evil.example", 403),
            (f"http://localhost:{port}/", 403),
            ("null", 403),
            ("", 403),
        ]
        for origin, status in cases:
            answer = self.get("/data.json", headers={"Origin": origin})
            with self.subTest(origin=origin):
                self.assertEqual(answer.status, status, answer)

    def test_a_foreign_page_cannot_follow_the_rounds(self):
        for origin, host in [
            ("http://evil.example", None),
            ("null", None),
            (None, f"evil.example:{self.port}"),
        ]:
            socket_ = WebSocket(self.port, origin=origin, host_field=host)
            with self.subTest(origin=origin, host=host):
                self.assertEqual(socket_.status, 403)
            socket_.close()
        own = WebSocket(self.port, origin=f"http://localhost:{self.port}")
        self.assertEqual(own.status, 101)
        self.assertEqual(own.message()["type"], "hello")
        own.close()

    def test_the_address_listened_on_is_its_own_host(self):
        if WINDOWS:
            self.skipTest("Wine's sockets cannot be reached on 127.0.0.2")
        base, site = make_site()
        driver = Driver(DRIVER, site, "127.0.0.2:0")
        try:
            port = driver.port
            for host, status in [
                (f"127.0.0.2:{port}", 200),
                (f"localhost:{port}", 200),
                (f"127.0.0.3:{port}", 403),
            ]:
                answer = request(port, "/page.html", headers={"Host": host}, host="127.0.0.2")
                with self.subTest(host=host):
                    self.assertEqual(answer.status, status)
        finally:
            self.assertEqual(driver.stop()[0], 0)


class ScriptTests(ServeCase):
    TAG = b'<script src="/.velmora-live/reload.js" data-page="%s"></script>'

    def test_pages_get_the_script_and_files_stay_as_they_are(self):
        cases = [
            ("/page.html", b"<body><p>Page</p>" + self.TAG % b"page.html" + b"</body>"),
            ("/", b"<h1>Home</h1>" + self.TAG % b"index.html" + b"</body>"),
            ("/docs/", b"Docs" + self.TAG % b"docs/index.html" + b"</body>"),
            ("/upper.HTM", b"Upper" + self.TAG % b"upper.HTM" + b"</BODY>"),
            ("/fragment.html", b"<p>no body tag</p>" + self.TAG % b"fragment.html"),
            ("/two-bodies.html", b"</body></pre>" + self.TAG % b"two-bodies.html" + b"</body>"),
            ("/a%20b.html", self.TAG % b"a b.html"),
        ]
        for target, expected in cases:
            answer = self.get(target)
            with self.subTest(target=target):
                self.assertIn(expected, answer.body)
                self.assertEqual(answer.body.count(b"reload.js"), 1)
        for name in ["page.html", "index.html", "docs/index.html", "fragment.html"]:
            with open(os.path.join(self.site, name), "rb") as file:
                self.assertNotIn(b"reload.js", file.read())

    def test_other_files_come_byte_for_byte(self):
        for name in ["style.css", "app.js", "mod.mjs", "data.json", "map.svg", "doc.xhtml",
                     "notes.txt", "feed.xml", "pic.png"]:
            with open(os.path.join(self.site, name), "rb") as file:
                expected = file.read()
            answer = self.get("/" + name)
            with self.subTest(name=name):
                self.assertEqual(answer.body, expected)

    def test_a_page_too_large_to_read_whole_comes_as_it_is(self):
        answer = self.get("/huge.html")
        self.assertEqual((answer.status, len(answer.body)), (200, HUGE_PAGE_SIZE))
        self.assertEqual(answer.headers["content-type"], "text/html")
        self.assertNotIn(b"reload.js", answer.body)

    def test_the_script_is_served(self):
        answer = self.get("/.velmora-live/reload.js")
        self.assertEqual(answer.status, 200)
        self.assertEqual(answer.headers["content-type"], "text/javascript; charset=utf-8")
        self.assertIn(b"WebSocket", answer.body)
        self.assertEqual(self.get("/.velmora-live/events").status, 426)

    def test_a_missing_page_follows_the_rounds_to_appear(self):
        answer = self.get("/later.html")
        self.assertEqual(answer.status, 404)
        self.assertIn(self.TAG % b"later.html", answer.body)


class LoadTests(ServeCase):
    CONNECTIONS = 50
    REQUESTS = 10000

    def burst(self):
        """10,000 requests over 50 kept-alive connections, of pages, files, a missing name and
        HEAD; returns the number that failed."""
        with open(os.path.join(self.site, "style.css"), "rb") as css:
            style = css.read()
        mix = [
            ("GET", "/page.html", 200, lambda body: body.startswith(PAGE[:40])),
            ("GET", "/style.css", 200, lambda body: body == style),
            ("GET", "/missing.html", 404, lambda body: b"Not found" in body),
            ("HEAD", "/big.bin", 200, lambda body: body == b""),
            ("GET", "/docs/", 200, lambda body: b"Docs" in body),
        ]
        each = self.REQUESTS // self.CONNECTIONS

        def client(i):
            failures = 0
            connection = serve_lib.http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
            for n in range(each):
                method, target, status, check = mix[(i + n) % len(mix)]
                connection.request(method, target)
                response = connection.getresponse()
                body = response.read()
                if response.status != status or not check(body):
                    failures += 1
            connection.close()
            return failures

        return sum(serve_lib.in_threads(self.CONNECTIONS, client))

    def test_a_burst_of_ten_thousand_requests(self):
        measured = not SANITIZED and not WINDOWS
        if measured:
            before = serve_lib.memory_kib(self.driver.pid, "VmHWM")
            descriptors = serve_lib.open_descriptors(self.driver.pid)
        started = time.monotonic()
        self.assertEqual(self.burst(), 0)
        print(f"{self.REQUESTS} requests from {self.CONNECTIONS} connections in "
              f"{time.monotonic() - started:.2f} s", flush=True)
        if not measured:
            return
        peak = serve_lib.memory_kib(self.driver.pid, "VmHWM")
        print(f"server peak memory {before} KiB before, {peak} KiB after", flush=True)
        self.assertLess(peak - before, 32 * 1024)
        # A second burst: what the first left behind does not grow.
        resident = serve_lib.memory_kib(self.driver.pid, "VmRSS")
        self.assertEqual(self.burst(), 0)
        grown = serve_lib.memory_kib(self.driver.pid, "VmRSS") - resident
        print(f"a second burst grew the resident memory by {grown} KiB", flush=True)
        self.assertLess(grown, 4 * 1024)
        self.assertTrue(wait_for(lambda: serve_lib.open_descriptors(self.driver.pid) <= descriptors))

    def test_clients_that_leave_mid_download_cost_nothing(self):
        measured = not SANITIZED and not WINDOWS
        if measured:
            descriptors = serve_lib.open_descriptors(self.driver.pid)
            before = serve_lib.memory_kib(self.driver.pid, "VmHWM")
        request_line = f"GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1:{self.port}\r\n\r\n".encode()
        for n in range(60):
            sock = socket.create_connection(("127.0.0.1", self.port), timeout=30)
            sock.sendall(request_line)
            received = 0
            while received < 200000:
                received += len(sock.recv(65536))
            if n % 2:
                # Reset rather than closed: the server's next write fails at once.
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            sock.close()
        # Clients that stop reading, and one that sends half a request, stay open meanwhile.
        stalled = []
        for _ in range(20):
            sock = socket.create_connection(("127.0.0.1", self.port), timeout=30)
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            sock.sendall(request_line)
            stalled.append(sock)
        half = socket.create_connection(("127.0.0.1", self.port), timeout=30)
        half.sendall(b"GET /page.html HTTP/1.1\r\nHost: 127.0.0.1")
        # The whole file still comes to a client that reads it.
        answer = self.get("/big.bin")
        self.assertEqual((answer.status, len(answer.body)), (200, BIG_SIZE))
        if measured:
            peak = serve_lib.memory_kib(self.driver.pid, "VmHWM")
            print(f"server peak memory {before} KiB before, {peak} KiB after", flush=True)
            self.assertLess(peak - before, 16 * 1024)
        for sock in stalled + [half]:
            sock.close()
        if measured:
            self.assertTrue(
                wait_for(lambda: serve_lib.open_descriptors(self.driver.pid) <= descriptors),
                f"{serve_lib.open_descriptors(self.driver.pid)} descriptors open, "
                f"{descriptors} before",
            )
        self.assertEqual(self.get("/page.html").status, 200)


class LimitTests(unittest.TestCase):
    """The bounds on what clients can make the server hold, each test with a driver of its own."""

    PAGE_SIZE = 15 * 1024 * 1024  # a page large enough to matter, small enough to get the script

    def setUp(self):
        self.base, self.site = make_site()
        with open(os.path.join(self.site, "large.html"), "wb") as page:
            page.write(b"<html><body>" + b"x" * (self.PAGE_SIZE - 30) + b"</body></html>\n")
        self.driver = Driver(DRIVER, self.site)
        self.addCleanup(self.stop)

    def stop(self):
        if self.driver.process.poll() is None:
            self.assertEqual(self.driver.stop()[0], 0)

    def test_a_large_page_comes_whole_with_its_script(self):
        answer = request(self.driver.port, "/large.html")
        with open(os.path.join(self.site, "large.html"), "rb") as page:
            expected = page.read().replace(
                b"</body>", ScriptTests.TAG % b"large.html" + b"</body>")
        self.assertEqual(answer.status, 200)
        self.assertEqual(int(answer.headers["content-length"]), len(expected))
        self.assertTrue(answer.body == expected, "the page differs from the expected one")

    def test_clients_that_never_read_a_large_page_hold_little(self):
        if SANITIZED or WINDOWS:
            self.skipTest("the server's own memory is not measured here")
        before = serve_lib.memory_kib(self.driver.pid, "VmHWM")
        head = f"GET /large.html HTTP/1.1\r\nHost: 127.0.0.1:{self.driver.port}\r\n\r\n".encode()
        stalled = []
        for _ in range(40):
            sock = socket.create_connection(("127.0.0.1", self.driver.port), timeout=30)
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            sock.sendall(head)
            stalled.append(sock)
        # Every one of them has been answered as far as it reads: their heads came.
        for sock in stalled:
            self.assertTrue(sock.recv(16).startswith(b"HTTP/1.1 200"))
        # A client that reads gets the page meanwhile.
        self.assertEqual(request(self.driver.port, "/page.html").status, 200)
        peak = serve_lib.memory_kib(self.driver.pid, "VmHWM")
        print(f"40 clients that stopped reading a 15 MB page: server peak memory {before} KiB "
              f"before, {peak} KiB after", flush=True)
        # A page held whole for each would be 40 times 15 MB.
        self.assertLess(peak - before, 64 * 1024)
        for sock in stalled:
            sock.close()

    def test_idle_connections_make_room_for_a_new_one(self):
        limit = 512
        idle = [socket.create_connection(("127.0.0.1", self.driver.port), timeout=30)
                for _ in range(limit + 20)]
        # One that is being served is kept: it was active last.
        reader = socket.create_connection(("127.0.0.1", self.driver.port), timeout=30)
        reader.sendall(f"GET /page.html HTTP/1.1\r\nHost: 127.0.0.1:{self.driver.port}\r\n\r\n"
                       .encode())
        kept = serve_lib.Reader(reader)
        self.assertEqual(kept.answer().status, 200)
        # New clients are answered: the idle connections that came first were closed for them.
        for _ in range(5):
            self.assertEqual(request(self.driver.port, "/page.html").status, 200)
        reader.sendall(f"GET /notes.txt HTTP/1.1\r\nHost: 127.0.0.1:{self.driver.port}\r\n\r\n"
                       .encode())
        self.assertEqual(kept.answer().body, b"</body> text\n")
        self.assertEqual(idle[0].recv(16), b"", "the oldest idle connection stays open")
        for sock in idle + [reader]:
            sock.close()


def windows_short_names(paths):
    """The last names of the short (8.3) forms of `paths`, as Wine's winepath gives them, run by
    the Wine that runs the driver; None when this Wine gives none. The Windows forms come from
    winepath too, so they hold whatever drive the prefix maps the folder to."""
    wine = serve_lib.shlex.split(DRIVER)[:-1]

    def winepath(option, names):
        result = serve_lib.subprocess.run(wine + ["winepath", option] + names, capture_output=True,
                                          text=True, timeout=60)
        lines = result.stdout.splitlines()
        if len(lines) != len(names) or not all(line.strip() for line in lines):
            print("winepath %s gave %r (%r)" % (option, result.stdout, result.stderr))
            return None
        return [line.strip() for line in lines]

    windows = winepath("-w", paths)
    short = windows and winepath("-s", windows)
    return [line.rsplit("\\", 1)[-1] for line in short] if short else None


def wait_for(condition, limit=20.0):
    """Polls `condition` until it holds or `limit` seconds passed (a bound, not a clock tick
    that a test depends on)."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


class RoundTests(unittest.TestCase):
    """The live-reload messages, each test with a driver of its own."""

    def setUp(self):
        self.base, self.site = make_site()
        self.driver = Driver(DRIVER, self.site)
        self.addCleanup(self.stop)

    def stop(self):
        if self.driver.process.poll() is None:
            self.assertEqual(self.driver.stop()[0], 0)

    def test_rounds_reach_every_client(self):
        clients = [WebSocket(self.driver.port) for _ in range(3)]
        hellos = [client.message() for client in clients]
        self.assertEqual({hello["server"] for hello in hellos}, {hellos[0]["server"]})
        self.assertEqual(hellos[0]["round"], 0)
        self.assertEqual(hellos[0]["failed"], [])
        self.driver.round(changed=["page.html", "docs\\guide.html", "./style.css"])
        for client in clients:
            message = client.message()
            self.assertEqual(message["type"], "round")
            self.assertEqual(message["round"], 1)
            self.assertEqual(message["changed"], ["page.html", "docs/guide.html", "style.css"])
            self.assertEqual(message["failed"], [])
            client.close()

    def test_pages_are_announced_as_the_server_serves_them(self):
        client = WebSocket(self.driver.port)
        client.message()
        outside = os.path.join(self.base, "secret.txt")
        self.driver.round(
            changed=["docs/../page.html", "a\\..\\docs\\.\\guide.html",
                     os.path.join(self.site, "docs", "index.html"), outside,
                     "../secret.txt"],
            failed=[(os.path.join(self.site, "docs", "..", "later.html"), ["error"]),
                    (outside, ["elsewhere"])])
        message = client.message()
        self.assertEqual(message["changed"], ["page.html", "docs/guide.html", "docs/index.html"])
        self.assertEqual(message["failed"], [{"page": "", "round": 1, "lines": ["elsewhere"]},
                                             {"page": "later.html", "round": 1, "lines": ["error"]}])
        client.close()

    def test_a_failure_lasts_until_its_page_is_made_again(self):
        client = WebSocket(self.driver.port)
        client.message()
        lines = [
            "site\\page.txt:3:7: error: <b> is not closed",
            "    some <b>text</script>\t\x1b[1mbold\x1b[0m",
            "          ^",
            "  hint: close it with </b>",
        ]
        self.driver.round(failed=[("page.html", lines)])
        failed = client.message()["failed"]
        self.assertEqual(failed, [{"page": "page.html", "round": 1, "lines": lines}])
        # Another page's round leaves the failure; a late client is told of it at once.
        self.driver.round(changed=["index.html"])
        self.assertEqual(client.message()["failed"], failed)
        late = WebSocket(self.driver.port)
        hello = late.message()
        self.assertEqual((hello["round"], hello["failed"]), (2, failed))
        # The page made again: the failure is gone for every client.
        self.driver.round(changed=["page.html"])
        for socket_ in (client, late):
            message = socket_.message()
            self.assertEqual((message["changed"], message["failed"]), (["page.html"], []))
        # A failure of no one page lasts one round.
        self.driver.round(failed=[("", ["batch.txt:1: error: no such file"])])
        self.assertEqual(client.message()["failed"][0]["page"], "")
        self.driver.round()
        self.assertEqual(client.message()["failed"], [])
        client.close()
        late.close()

    def test_lines_that_are_not_utf8_still_make_a_message(self):
        client = WebSocket(self.driver.port)
        client.message()
        # Bytes that are not UTF-8, written straight to the driver's input.
        self.driver.process.stdin.flush()
        raw = self.driver.process.stdin.buffer
        raw.write(b"failed page.html\nline bad \xff\xfe bytes \xc3\nline \xed\xa0\x80\xf4\x90\x80\x80\nround\n")
        raw.flush()
        self.assertEqual(self.driver.process.stdout.readline().strip(), "round 1")
        self.driver.rounds = 1
        lines = client.message()["failed"][0]["lines"]
        self.assertEqual(lines, ["bad \ufffd\ufffd bytes \ufffd", "\ufffd" * 7])
        client.close()

    def test_a_stop_ends_every_connection(self):
        idle = socket.create_connection(("127.0.0.1", self.driver.port), timeout=30)
        idle.sendall(f"GET /page.html HTTP/1.1\r\nHost: 127.0.0.1:{self.driver.port}\r\n\r\n".encode())
        self.assertEqual(serve_lib.read_answer(idle).status, 200)  # kept alive
        stalled = socket.create_connection(("127.0.0.1", self.driver.port), timeout=30)
        stalled.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        stalled.sendall(f"GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1:{self.driver.port}\r\n\r\n".encode())
        client = WebSocket(self.driver.port)
        client.message()
        status, err = self.driver.stop()
        self.assertEqual((status, err), (0, ""))
        with self.assertRaises(EOFError):
            client.message()
        self.assertEqual(idle.recv(100), b"")
        for sock in (idle, stalled):
            sock.close()
        client.close()

    def test_a_client_that_stops_reading_is_dropped_not_waited_for(self):
        # A WebSocket client that reads nothing while more rounds go out than the system's
        # buffers of both ends hold (about 19 MB here).
        stuck = WebSocket(self.driver.port)
        reader = WebSocket(self.driver.port)
        reader.message()
        long_lines = ["x" * 1000] * 64
        rounds = 300
        for n in range(rounds):
            self.driver.round(failed=[("page.html", long_lines)])
            self.assertEqual(reader.message()["round"], n + 1)
        # What had gone out before it was dropped is still there to read, then the end.
        received = 0
        with self.assertRaises(EOFError):
            while True:
                stuck.message()
                received += 1
        self.assertLess(received, rounds)
        stuck.close()
        reader.close()


class StartTests(unittest.TestCase):
    def test_what_cannot_be_served(self):
        base, site = make_site()
        running = Driver(DRIVER, site)
        try:
            cases = [
                ([os.path.join(base, "missing"), "127.0.0.1:0"], "cannot serve"),
                ([os.path.join(site, "page.html"), "127.0.0.1:0"], "not a folder"),
                ([site, f"127.0.0.1:{running.port}"], "cannot listen on 127.0.0.1:"),
                ([site, "example.com:80"], "not an IP address"),
                ([site, "127.0.0.1:99999"], "port"),
            ]
            for arguments, message in cases:
                result = serve_lib.subprocess.run(
                    serve_lib.shlex.split(DRIVER) + arguments,
                    input="", capture_output=True, text=True, timeout=60)
                with self.subTest(arguments=arguments):
                    self.assertNotEqual(result.returncode, 0)
                    self.assertIn(message, result.stderr)
                    self.assertEqual(result.stdout, "")
        finally:
            self.assertEqual(running.stop()[0], 0)


def main():
    global DRIVER, SANITIZED, WINDOWS
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--driver", required=True)
    parser.add_argument("--sanitized", action="store_true")
    parser.add_argument("--windows", action="store_true")
    args, rest = parser.parse_known_args()
    DRIVER, SANITIZED, WINDOWS = args.driver, args.sanitized, args.windows
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
