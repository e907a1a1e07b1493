#!/usr/bin/env python3
"""The watch mode (velmora -b FILE -w) driven as a user drives it.

Each test makes a small site in a fresh temporary folder, starts the real binary on it, and
changes files as editors and tools do. It never sleeps to wait for velmora: it reads velmora's
standard error and waits for the lines velmora prints (the "watching" line once the first build
is done, the summary line that ends every round that made or failed a page). Where a test must
show that something started no round, it saves a marker file afterwards and checks that the
next round velmora prints is the marker's alone.

Usage: watch_test.py --velmora path/to/velmora [--command "PREFIX..."] [unittest options]

--command runs velmora through a prefix, such as "wine64" for velmora.exe; with --windows the
tests that stop velmora by a signal are left out (a POSIX signal is no Windows stop), and it is
killed at the end instead.
"""

import argparse
import os
import queue
import re
import shutil
import shlex
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "serve"))
import serve_lib  # noqa: E402 - raw HTTP requests and the live-reload WebSocket client

VELMORA = None
PREFIX = []  # what runs velmora (empty: velmora itself)
WINDOWS = False
# Seconds: a guard against a hang, never a measure of speed (a sanitizer's build on a machine
# busy with other work may take long for the first build of 1500 pages).
TIMEOUT = 300

SUMMARY = re.compile(r"^(\d+) pages?: (\d+) made, (\d+) up to date, (\d+) failed$")
MADE = re.compile(r"^generating file (\S+) \.\.\. done\.$")
WATCHING = re.compile(r"^watching \d+ files by ")
SERVING = re.compile(r"^serving the pages at http://127\.0\.0\.1:(\d+)/$")

TEMPLATE = "<html>@[Content:body]@[Include:shared.inc]</html>\n"


def body(text):
    return "<body>" + text + "</body>\n"


class Round:
    """One round as velmora printed it: the pages it made, and its lines."""

    def __init__(self, lines):
        self.lines = lines
        # Pages as the tests name them, with '/' (Windows names them with '\\').
        self.made = sorted(m.group(1).replace("\\", "/") for m in map(MADE.match, lines) if m)
        self.summary = SUMMARY.match(lines[-1])
        self.failed = int(self.summary.group(4))

    def __repr__(self):
        return "Round(%r)" % self.lines


class Watch:
    """velmora -w running on a folder, with its standard error read line by line."""

    def __init__(self, folder, *extra, batch="site.txt", built=True, prefix=()):
        self.folder = folder
        self.lines = queue.Queue()
        self.all = []
        self.process = subprocess.Popen(
            list(prefix) + PREFIX + [VELMORA, "-b", batch, "-w"] + list(extra), cwd=folder,
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        if "--serve" in extra:
            self.port = int(SERVING.match(self.wait_for(SERVING)[-1]).group(1))
        if built:
            self.built()

    def built(self):
        """Waits for the first build and the line that says what is watched."""
        self.first = self.next_round()
        self.wait_for(WATCHING)
        if WINDOWS:
            self.settle()

    def settle(self):
        """Under Wine the system's watch begins some time after velmora set it up: the marker
        page is saved until a round makes it, and the tests begin after that round."""
        marker = os.path.join(self.folder, "marker.txt")
        for n in range(12):
            with open(marker, "w") as f:
                f.write("<body>settling %d</body>\n" % n)
            try:
                while "marker.html" not in Round(self.wait_for(SUMMARY, timeout=5)).made:
                    pass
                return
            except queue.Empty:
                continue
        raise AssertionError("no round under Wine:\n" + "\n".join(self.all))

    def _read(self):
        for line in self.process.stderr:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def next_line(self, timeout=None):
        try:
            line = self.lines.get(timeout=timeout or TIMEOUT)
        except queue.Empty:
            if timeout:
                raise
            raise AssertionError("velmora printed nothing more; so far:\n" + "\n".join(self.all))
        if line is None:
            raise AssertionError("velmora ended; it printed:\n" + "\n".join(self.all))
        self.all.append(line)
        return line

    def wait_for(self, pattern, timeout=None):
        taken = []
        while True:
            line = self.next_line(timeout)
            taken.append(line)
            if pattern.match(line):
                return taken

    def next_round(self):
        return Round(self.wait_for(SUMMARY))

    def rounds_until(self, page):
        """The rounds up to and including the first that makes `page`."""
        rounds = []
        while True:
            rounds.append(self.next_round())
            if page in rounds[-1].made:
                return rounds

    def stop(self, sig=signal.SIGINT):
        if WINDOWS:
            self.close()
            return 0
        self.process.send_signal(sig)
        try:
            status = self.process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise
        while True:
            line = self.lines.get(timeout=TIMEOUT)
            if line is None:
                return status
            self.all.append(line)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def write(path, text):
    """Saves a file whole, as most editors do: written beside it under a name that the watch
    and the patterns pass over, then renamed into place. A round therefore never reads it half
    written, however long the machine keeps this process from writing the rest."""
    folder, name = os.path.split(path)
    temporary = os.path.join(folder, "." + name + ".swp")
    with open(temporary, "w") as f:
        f.write(text)
    os.replace(temporary, path)


def write_in_place(path, text):
    """Saves a file in place: a round may read it between its truncation and its new text."""
    with open(path, "w") as f:
        f.write(text)


def read(path):
    with open(path) as f:
        return f.read()


class SiteTest(unittest.TestCase):
    """A small site in a fresh folder, and velmora watching it."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="velmora-watch-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def site(self, pages, shared_by=None, extra_lines=()):
        """Pages p0..p{n-1}, each with its content file; those in `shared_by` include
        shared.inc, the others include a file of their own; plus a marker page."""
        shared_by = range(pages) if shared_by is None else shared_by
        write(self.path("page.tpl"), TEMPLATE)
        write(self.path("own.tpl"), "<html>@[Content:body]</html>\n")
        write(self.path("shared.inc"), "shared-1")
        lines = []
        for i in range(pages):
            write(self.path("p%d.txt" % i), body("page %d" % i))
            template = "page.tpl" if i in shared_by else "own.tpl"
            lines.append("-i %s -o p%d.html -c body=p%d.txt" % (template, i, i))
        write(self.path("marker.txt"), body("marker 0"))
        lines.append("-i own.tpl -o marker.html -c body=marker.txt")
        lines.extend(extra_lines)
        write(self.path("site.txt"), "\n".join(lines) + "\n")
        self.age()

    def age(self):
        """Dates every file a minute back: a file written in the same tick of the file system's
        clock as the first build began would count as newer than its page."""
        past = time.time() - 60
        for name in os.listdir(self.dir):
            os.utime(self.path(name), (past, past))

    def start(self, *extra):
        watch = Watch(self.dir, *extra)
        self.addCleanup(watch.close)
        return watch

    def marker(self, watch, n):
        """Saves the marker page's content; returns the rounds up to the one that makes it."""
        write(self.path("marker.txt"), body("marker %d" % n))
        return watch.rounds_until("marker.html")

    def assertOnlyMarker(self, rounds):
        self.assertEqual([r.made for r in rounds], [["marker.html"]])


class WatchTest(SiteTest):
    def test_first_build_then_an_edit_remakes_that_page_alone(self):
        self.site(3)
        watch = self.start()
        self.assertEqual(len(watch.first.made), 4)
        write(self.path("p1.txt"), body("edited"))
        rounds = watch.rounds_until("p1.html")
        self.assertEqual([r.made for r in rounds], [["p1.html"]])
        self.assertEqual(rounds[-1].lines[-1], "1 page: 1 made, 0 up to date, 0 failed")
        self.assertIn("edited", read(self.path("p1.html")))
        self.assertEqual(watch.stop(), 0)

    def test_markdown_content_and_what_it_includes_are_watched_not_what_its_code_names(self):
        # A page from a Markdown file that includes shared.inc in its text and names code.inc
        # only in a code span, which is no include.
        self.site(1, extra_lines=["-i own.tpl -o post.html -c body=post.md"])
        write(self.path("post.md"), "# Post\n\n@[Include:shared.inc] and `@[Include:code.inc]`\n")
        write(self.path("code.inc"), "code-1")
        self.age()
        watch = self.start()
        self.assertIn('<h1 id="post">Post</h1>', read(self.path("post.html")))
        write(self.path("code.inc"), "code-2")
        self.assertOnlyMarker(self.marker(watch, 1))
        write(self.path("post.md"), "# Edited\n\n@[Include:shared.inc] and `@[Include:code.inc]`\n")
        self.assertEqual(watch.rounds_until("post.html")[-1].made, ["post.html"])
        self.assertIn('<h1 id="edited">Edited</h1>', read(self.path("post.html")))
        write(self.path("shared.inc"), "shared-2")
        self.assertEqual(watch.rounds_until("post.html")[-1].made, ["p0.html", "post.html"])
        self.assertIn("shared-2", read(self.path("post.html")))
        write(self.path("code.inc"), "code-3")
        self.assertOnlyMarker(self.marker(watch, 2))
        self.assertEqual(watch.stop(), 0)

    def test_rename_over_save_is_seen_and_watched_again(self):
        self.site(2)
        watch = self.start()
        for n in range(3):
            write(self.path("p0.txt.new"), body("saved %d" % n))
            os.replace(self.path("p0.txt.new"), self.path("p0.txt"))
            rounds = watch.rounds_until("p0.html")
            self.assertEqual(rounds[-1].made, ["p0.html"])
            self.assertIn("saved %d" % n, read(self.path("p0.html")))

    def test_include_shared_by_some_pages_remakes_exactly_those(self):
        self.site(8, shared_by={1, 3, 4, 6})
        watch = self.start()
        write(self.path("shared.inc"), "shared-2")
        rounds = watch.rounds_until("p1.html")
        self.assertEqual(rounds[-1].made, ["p1.html", "p3.html", "p4.html", "p6.html"])
        for i in (1, 3, 4, 6):
            self.assertIn("shared-2", read(self.path("p%d.html" % i)))
        self.assertOnlyMarker(self.marker(watch, 1))

    def test_removed_content_file_keeps_its_page_and_its_return_remakes_it(self):
        # A content file that is gone is older than any page, as in a run of its own: the page
        # is up to date and stays as it is.
        self.site(2)
        watch = self.start()
        before = read(self.path("p0.html"))
        os.remove(self.path("p0.txt"))
        self.assertOnlyMarker(self.marker(watch, 1))
        self.assertEqual(read(self.path("p0.html")), before)
        write(self.path("p0.txt"), body("back"))
        self.assertEqual(watch.rounds_until("p0.html")[-1].made, ["p0.html"])
        self.assertIn("back", read(self.path("p0.html")))
        self.assertEqual(watch.stop(), 0)

    def test_removed_include_fails_its_pages_which_keep_their_last_output(self):
        self.site(3, shared_by={0, 2})
        watch = self.start()
        before = read(self.path("p0.html"))
        os.remove(self.path("shared.inc"))
        failed = watch.next_round()
        self.assertEqual(failed.failed, 2, failed)
        self.assertTrue(any("shared.inc" in line for line in failed.lines), failed)
        self.assertEqual(read(self.path("p0.html")), before)
        self.assertOnlyMarker(self.marker(watch, 1))
        write(self.path("shared.inc"), "shared-2")
        self.assertEqual(watch.rounds_until("p0.html")[-1].made, ["p0.html", "p2.html"])
        self.assertEqual(watch.stop(), 0)

    def test_missing_include_fails_until_it_is_made(self):
        self.site(1)
        write(self.path("late.tpl"), "<html>@[Include:late.inc]</html>\n")
        with open(self.path("site.txt"), "a") as f:
            f.write("-i late.tpl -o late.html\n")
        self.age()
        watch = self.start()
        # A missing included file fails its page, and is watched for.
        self.assertEqual(watch.first.failed, 1)
        write(self.path("late.inc"), "now here")
        watch.rounds_until("late.html")
        self.assertIn("now here", read(self.path("late.html")))

    def test_editor_temporary_files_start_no_round(self):
        self.site(2)
        watch = self.start()
        for name in (".p0.txt.swp", "p0.txt~", "4913", ".#p0.txt", "p0.html.tmp"):
            write_in_place(self.path(name), "x")
            os.remove(self.path(name))
        self.assertOnlyMarker(self.marker(watch, 1))

    def test_own_outputs_start_no_round(self):
        self.site(2)
        watch = self.start()
        write(self.path("p0.txt"), body("one"))
        watch.rounds_until("p0.html")
        # The round wrote p0.html beside the sources; that write must not start a round of its
        # own, nor must the round after it.
        self.assertOnlyMarker(self.marker(watch, 1))
        self.assertOnlyMarker(self.marker(watch, 2))

    def test_batch_file_edit_reads_the_batch_again(self):
        self.site(2)
        watch = self.start()
        write(self.path("new.txt"), body("a new page"))
        with open(self.path("site.txt"), "a") as f:
            f.write("-i own.tpl -o new.html -c body=new.txt\n")
        rounds = watch.rounds_until("new.html")
        # The other pages are up to date: only the new one is made.
        self.assertEqual(rounds[-1].made, ["new.html"])
        self.assertIn("a new page", read(self.path("new.html")))
        # The new page's files are watched from now on.
        write(self.path("new.txt"), body("edited again"))
        self.assertEqual(watch.rounds_until("new.html")[-1].made, ["new.html"])
        self.assertIn("edited again", read(self.path("new.html")))

    def test_new_and_removed_files_under_a_pattern_are_pages_that_come_and_go(self):
        self.site(1, extra_lines=["-i own.tpl -c body=pages/**.txt -o out/**.html"])
        os.makedirs(self.path("pages/sub"))
        write(self.path("pages/a.txt"), body("page a"))
        self.age()
        past = time.time() - 60
        os.utime(self.path("pages/a.txt"), (past, past))
        watch = self.start()
        self.assertIn("page a", read(self.path("out/a.html")))
        # A new file in a folder below the pattern is a new page, with no edit of the batch.
        write(self.path("pages/sub/b.txt"), body("page b"))
        self.assertEqual(watch.rounds_until("out/sub/b.html")[-1].made, ["out/sub/b.html"])
        self.assertIn("page b", read(self.path("out/sub/b.html")))
        # Its file is watched from then on, as any page's.
        write(self.path("pages/sub/b.txt"), body("page b again"))
        self.assertEqual(watch.rounds_until("out/sub/b.html")[-1].made, ["out/sub/b.html"])
        # A removed file is a page the batch no longer makes: no round fails for it.
        os.remove(self.path("pages/a.txt"))
        rounds = self.marker(watch, 1)
        self.assertTrue(all(not r.failed for r in rounds), rounds)
        # Its page goes with it, and the folders the batch made for pages no longer made.
        removed = [line.replace("\\", "/") for line in watch.all if line.startswith("removed ")]
        self.assertIn("removed file out/a.html, which no line of the batch makes any more",
                      removed)
        self.assertFalse(os.path.exists(self.path("out/a.html")))
        self.assertTrue(os.path.exists(self.path("out/sub/b.html")))

    def test_outputs_in_a_searched_folder_are_no_pages_and_start_no_rounds(self):
        self.site(1, extra_lines=["-i own.tpl -c body=pages/** -o pages/copy/**"])
        os.makedirs(self.path("pages"))
        write(self.path("pages/a.txt"), body("page a"))
        self.age()
        watch = self.start()
        self.assertIn("pages/copy/a.txt", watch.first.made)
        # Its output lands in the folder it searches: no round takes it for a page of its own.
        self.assertOnlyMarker(self.marker(watch, 1))
        write(self.path("pages/a.txt"), body("page a again"))
        self.assertEqual(watch.rounds_until("pages/copy/a.txt")[-1].made, ["pages/copy/a.txt"])
        self.assertOnlyMarker(self.marker(watch, 2))
        self.assertFalse(os.path.exists(self.path("pages/copy/copy")))

    def test_a_batch_file_missing_at_start_is_waited_for(self):
        self.site(2)
        batch = read(self.path("site.txt"))
        os.remove(self.path("site.txt"))
        watch = Watch(self.dir, built=False)
        self.addCleanup(watch.close)
        self.assertEqual(watch.next_line(), "waiting for batch file site.txt: No such file or "
                         "directory (Ctrl+C ends)")
        write(self.path("site.txt"), batch)
        watch.built()
        shown = len(watch.first.lines)
        self.assertEqual(watch.all[1:shown + 1], watch.first.lines,
                         "the one line, then the first build")
        self.assertTrue(WATCHING.match(watch.all[shown + 1]), watch.all)
        self.assertEqual(len(watch.first.made), 3)
        write(self.path("p1.txt"), body("edited"))
        self.assertEqual(watch.rounds_until("p1.html")[-1].made, ["p1.html"])
        self.assertEqual(watch.stop(), 0)

    def test_a_stop_while_the_batch_file_is_missing_is_status_1(self):
        if WINDOWS:
            self.skipTest("a POSIX signal is no Windows stop")
        watch = Watch(self.dir, built=False)
        self.addCleanup(watch.close)
        self.assertTrue(watch.next_line().startswith("waiting for batch file site.txt: "))
        self.assertEqual(watch.stop(), 1)
        self.assertEqual(len(watch.all), 1, watch.all)

    def test_burst_of_saves_is_a_few_rounds(self):
        # Saves a few milliseconds apart are one round; how many come that close depends on how
        # busy the machine is, so only far fewer rounds than saves are asked for.
        self.site(2)
        watch = self.start()
        began = time.monotonic()
        for n in range(100):
            write_in_place(self.path("p0.txt"), body("save %d" % n))
        took = time.monotonic() - began
        rounds = []
        while "save 99" not in read(self.path("p0.html")):
            rounds.append(watch.next_round())
        rounds += self.marker(watch, 1)[:-1]
        self.assertLessEqual(len(rounds), 50, (took, rounds))
        # Each round makes the page, or fails it where it read the file between its truncation
        # and its new text.
        self.assertTrue(all(r.made == ["p0.html"] or (r.made == [] and r.failed == 1)
                            for r in rounds), rounds)
        self.assertEqual(rounds[-1].made, ["p0.html"], rounds)

    def test_edit_during_a_round_gets_a_round_after_it(self):
        pages = 1500
        self.site(pages)
        watch = Watch(self.dir, "-j", "1")
        self.addCleanup(watch.close)
        write(self.path("shared.inc"), "shared-2")
        # The page of the first line is made first; once it is done the round goes on with the
        # others, and p0's content file is saved while they are made.
        watch.wait_for(re.compile(r"^generating file p0\.html \.\.\. done\.$"))
        write(self.path("p0.txt"), body("during"))
        big = watch.next_round()
        # Every page that includes the file (p0's line was read above), and no other but for the
        # marker page, which a late save of Wine's settling may add to the round.
        expected = {"p%d.html" % i for i in range(1, pages)}
        self.assertEqual(set(big.made) - {"marker.html"}, expected)
        self.assertEqual(big.failed, 0)
        if "during" not in read(self.path("p0.html")):
            self.assertEqual(watch.rounds_until("p0.html")[-1].made, ["p0.html"])
        self.assertIn("during", read(self.path("p0.html")))
        self.assertIn("shared-2", read(self.path("p%d.html" % (pages - 1))))

    def test_forced_polling_sees_edits(self):
        self.site(2)
        watch = self.start("--poll")
        self.assertTrue(any(line.startswith("watching") and "polling" in line
                            for line in watch.all), watch.all)
        write(self.path("p1.txt"), body("polled"))
        self.assertEqual(watch.rounds_until("p1.html")[-1].made, ["p1.html"])
        self.assertIn("polled", read(self.path("p1.html")))
        os.remove(self.path("shared.inc"))
        self.assertEqual(watch.next_round().failed, 2)
        write(self.path("shared.inc"), "shared-2")
        self.assertEqual(watch.rounds_until("p0.html")[-1].made, ["p0.html", "p1.html"])
        self.assertEqual(watch.stop(signal.SIGTERM), 0)

    def test_watches_that_run_out_are_told_and_polling_takes_over(self):
        # In a user namespace of its own, velmora may be given no inotify watches at all.
        if WINDOWS or not shutil.which("unshare"):
            self.skipTest("no user namespace to lower the inotify limit in")
        limited = ["unshare", "--user", "--map-root-user", "sh", "-c",
                   "echo 0 > /proc/sys/user/max_inotify_watches && exec \"$@\"", "sh"]
        probe = subprocess.run(limited + ["true"], capture_output=True, timeout=TIMEOUT)
        if probe.returncode != 0:
            self.skipTest("the inotify limit cannot be lowered here: %r" % probe.stderr)
        self.site(2)
        watch = Watch(self.dir, prefix=limited)
        self.addCleanup(watch.close)
        notices = [line for line in watch.all if "ran out" in line]
        self.assertEqual(len(notices), 1, watch.all)
        self.assertIn("fs.inotify.max_user_watches", notices[0])
        self.assertTrue(notices[0].endswith("; watching by polling every 500 ms instead"),
                        notices[0])
        self.assertTrue(watch.all[-1].startswith("watching ") and "by polling" in watch.all[-1],
                        watch.all)
        write(self.path("p1.txt"), body("polled"))
        self.assertEqual(watch.rounds_until("p1.html")[-1].made, ["p1.html"])
        self.assertEqual(watch.stop(), 0)

    def test_stop_during_a_round_leaves_no_temporary_file(self):
        if WINDOWS:
            self.skipTest("a POSIX signal is no Windows stop")
        pages = 1500
        self.site(pages)
        watch = Watch(self.dir, "-j", "2")
        self.addCleanup(watch.close)
        write(self.path("shared.inc"), "shared-2")
        watch.wait_for(MADE)
        status = watch.stop(signal.SIGINT)
        self.assertEqual(status, 0)
        expected = {"page.tpl", "own.tpl", "shared.inc", "site.txt", "marker.txt", "marker.html",
                    ".velmora-state"}
        expected |= {"p%d.txt" % i for i in range(pages)} | {"p%d.html" % i for i in range(pages)}
        self.assertEqual(set(os.listdir(self.dir)) - expected, set())
        # Every page is whole: the round ended as it would have.
        for i in range(pages):
            self.assertIn("shared-2</html>", read(self.path("p%d.html" % i)), i)

    def test_stop_after_a_failed_round_is_status_1(self):
        if WINDOWS:
            self.skipTest("a POSIX signal is no Windows stop")
        self.site(1)
        watch = self.start()
        write(self.path("p0.txt"), "no body tag\n")
        self.assertEqual(watch.next_round().failed, 1)
        self.assertEqual(watch.stop(signal.SIGTERM), 1)


class ServeTest(SiteTest):
    @staticmethod
    def round_message(events):
        """The next round's message but for a marker page's alone: under Wine a save of the
        settling marker may come late and make a round of its own after the client connected."""
        while True:
            message = events.message()
            if message.get("changed") != ["marker.html"] or message.get("failed"):
                return message

    def start_serving(self):
        watch = self.start("--serve", "127.0.0.1:0")
        events = serve_lib.WebSocket(watch.port)
        self.addCleanup(events.close)
        self.assertEqual(events.status, 101)
        self.assertEqual(events.message()["type"], "hello")
        return watch, events

    def test_served_pages_carry_the_reload_script_the_files_do_not(self):
        self.site(1)
        watch, _ = self.start_serving()
        answer = serve_lib.request(watch.port, "/p0.html")
        self.assertEqual(answer.status, 200)
        self.assertIn(b"velmora-live", answer.body)
        self.assertNotIn("velmora-live", read(self.path("p0.html")))
        self.assertEqual(serve_lib.request(watch.port, "/p0.html", method="POST").status, 405)
        self.assertEqual(watch.stop(), 0)

    def test_a_page_from_markdown_is_served_and_its_edit_reloads_it(self):
        self.site(1, extra_lines=["-i own.tpl -o post.html -c body=post.md"])
        write(self.path("post.md"), "# Post\n")
        self.age()
        watch, events = self.start_serving()
        answer = serve_lib.request(watch.port, "/post.html")
        self.assertEqual(answer.status, 200)
        self.assertIn(b'<h1 id="post">Post</h1>', answer.body)
        self.assertIn(b"velmora-live", answer.body)
        write(self.path("post.md"), "# Edited\n")
        self.assertEqual(watch.rounds_until("post.html")[-1].made, ["post.html"])
        message = self.round_message(events)
        self.assertEqual((message["changed"], message["failed"]), (["post.html"], []))
        self.assertIn(b'<h1 id="edited">Edited</h1>',
                      serve_lib.request(watch.port, "/post.html").body)
        self.assertEqual(watch.stop(), 0)

    def test_rounds_are_announced_with_their_pages_and_failures(self):
        self.site(2)
        watch, events = self.start_serving()
        write(self.path("p1.txt"), body("second"))
        watch.rounds_until("p1.html")
        message = self.round_message(events)
        self.assertEqual((message["changed"], message["failed"]), (["p1.html"], []))
        write(self.path("p1.txt"), "no body tag\n")
        terminal = watch.next_round()
        while terminal.made == ["marker.html"] and not terminal.failed:
            terminal = watch.next_round()
        message = self.round_message(events)
        self.assertEqual(message["changed"], [])
        self.assertEqual([f["page"] for f in message["failed"]], ["p1.html"])
        # The lines the terminal showed, without its blank lines and its summary.
        shown = [line for line in terminal.lines[:-1] if line and not MADE.match(line)]
        shown[0] = shown[0].replace("generating file p1.html ... ", "")
        self.assertEqual(message["failed"][0]["lines"], [line for line in shown if line])
        # The page that failed keeps its last good output, and is served so.
        self.assertIn(b"second", serve_lib.request(watch.port, "/p1.html").body)
        write(self.path("p1.txt"), body("mended"))
        watch.rounds_until("p1.html")
        message = self.round_message(events)
        self.assertEqual((message["changed"], message["failed"]), (["p1.html"], []))
        self.assertEqual(watch.stop(), 0)

    def test_hidden_files_are_served_by_no_name_and_no_temporary_folder_stays(self):
        self.site(1)
        os.makedirs(self.path(".git"))
        write(self.path(".git/config"), "[core]\n")
        write(self.path(".env"), "SECRET=1\n")
        watch, _ = self.start_serving()
        # The batch's record lies beside its batch file, here in the served folder.
        self.assertTrue(os.path.exists(self.path(".velmora-state")))
        names = [".git", ".env", ".velmora-state"]
        targets = ["/.git/config", "/.env", "/.velmora-state"]
        if WINDOWS:
            short = self.short_names(names)
            self.assertNotIn(".git", short[0], "Wine gave no short name")
            targets += ["/" + short[0] + "/config", "/" + short[1], "/" + short[2]]
        for target in targets:
            with self.subTest(target=target):
                answer = serve_lib.request(watch.port, target)
                self.assertEqual(answer.status, 404, target)
                self.assertNotIn(b"SECRET", answer.body)
                self.assertNotIn(b"[core]", answer.body)
        self.assertEqual(serve_lib.request(watch.port, "/p0.html").status, 200)
        # Pages are written through a temporary folder of their own on Windows: it goes with
        # each page, and none is left after a round, nor once velmora is gone (under Wine it is
        # ended outright, a POSIX signal being no Windows stop).
        write(self.path("p0.txt"), body("again"))
        watch.rounds_until("p0.html")
        self.assertEqual(self.temporary_folders(), [])
        watch.stop()
        self.assertEqual(self.temporary_folders(), [])

    def temporary_folders(self):
        return sorted(os.path.join(d, n) for d, folders, _ in os.walk(self.dir) for n in folders
                      if n == ".velmora-tmp")

    def short_names(self, names):
        """The short (8.3) names of `names` in the site's folder, as Wine's winepath gives
        them, run by the Wine that runs velmora."""
        windows = ["Z:" + self.path(name).replace("/", "\\") for name in names]
        result = subprocess.run(PREFIX + ["winepath", "-s"] + windows, capture_output=True,
                                text=True, timeout=TIMEOUT)
        lines = result.stdout.split()
        self.assertEqual(len(lines), len(names), (result.stdout, result.stderr))
        return [line.rsplit("\\", 1)[-1] for line in lines]

    def test_a_wrong_or_taken_address_is_an_error(self):
        self.site(1)
        bad = subprocess.run(PREFIX + [VELMORA, "-b", "site.txt", "--serve", "no:where:x"], cwd=self.dir,
                             capture_output=True, text=True, timeout=TIMEOUT)
        self.assertEqual(bad.returncode, 1)
        self.assertIn("'--serve' needs [[ADDR:]PORT]", bad.stderr)
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            port = taken.getsockname()[1]
            busy = subprocess.run(PREFIX + [VELMORA, "-b", "site.txt", "--serve", str(port)],
                                  cwd=self.dir, capture_output=True, text=True, timeout=TIMEOUT)
        self.assertEqual(busy.returncode, 1)
        self.assertIn("can not serve the pages at 127.0.0.1:%d" % port, busy.stderr)
        self.assertFalse(os.path.exists(self.path("p0.html")), "no page made")


def main():
    global VELMORA, PREFIX, WINDOWS
    parser = argparse.ArgumentParser()
    parser.add_argument("--velmora", required=True)
    parser.add_argument("--command", default="")
    parser.add_argument("--windows", action="store_true")
    args, rest = parser.parse_known_args()
    VELMORA = os.path.abspath(args.velmora)
    PREFIX = shlex.split(args.command)
    WINDOWS = args.windows
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
