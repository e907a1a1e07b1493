#!/usr/bin/env python3
"""Checks the batch status line as a terminal shows it: velmora runs with a pseudo-terminal as
its standard output and error, and what it writes is played on a model of a terminal screen
(carriage returns, line feeds, characters one or two columns wide).

  status_line_test.py --velmora BINARY

Each check makes its site in a fresh temporary folder. POSIX only (pseudo-terminals, FIFOs).
"""

import argparse
import os
import pty
import re
import select
import subprocess
import sys
import tempfile
import time
import unicodedata

STATUS = re.compile(r"\[\d+/\d+\] ")


def columns(ch):
    if unicodedata.combining(ch):
        return 0
    return 2 if unicodedata.east_asian_width(ch) in ("W", "F") else 1


class Screen:
    """The lines of a terminal, written over as a terminal writes them; checks that after every
    status line the line on the screen is that status line and nothing more."""

    def __init__(self):
        self.lines = [[]]
        self.row = 0
        self.col = 0
        self.faults = []

    def put(self, ch):
        line = self.lines[self.row]
        while len(line) < self.col:
            line.append(" ")
        width = columns(ch)
        cells = [ch] + [""] * (width - 1)
        line[self.col:self.col + width] = cells
        self.col += width

    def text(self, row):
        return "".join(self.lines[row]).rstrip()

    def play(self, data):
        text = data.decode("utf-8")
        segments = text.split("\r")
        for i, segment in enumerate(segments):
            if i > 0:
                self.col = 0
            for ch in segment:
                if ch == "\n":
                    self.row += 1
                    self.col = 0
                    if self.row == len(self.lines):
                        self.lines.append([])
                else:
                    self.put(ch)
            if STATUS.match(segment) and "\n" not in segment:
                shown = self.text(self.row)
                if shown != segment.rstrip():
                    self.faults.append("status %r shows as %r" % (segment.rstrip(), shown))

    def final(self):
        return [self.text(row) for row in range(len(self.lines))]


def run_on_terminal(args, cwd, during=None, timeout=30):
    """Runs velmora on a new pseudo-terminal; `during(read_so_far)` is called while it runs
    (with a function that reads what it wrote up to then). Returns (status, bytes written)."""
    master, slave = pty.openpty()
    proc = subprocess.Popen(args, cwd=cwd, stdin=subprocess.DEVNULL, stdout=slave, stderr=slave)
    os.close(slave)
    out = bytearray()

    def read_for(seconds):
        end = time.time() + seconds
        while time.time() < end:
            ready, _, _ = select.select([master], [], [], 0.05)
            if not ready:
                continue
            try:
                data = os.read(master, 65536)
            except OSError:
                return bytes(out)
            if not data:
                return bytes(out)
            out.extend(data)
        return bytes(out)

    if during:
        during(read_for)
    end = time.time() + timeout
    while time.time() < end:
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                data = os.read(master, 65536)
            except OSError:
                break
            if not data:
                break
            out.extend(data)
        elif proc.poll() is not None:
            break
    proc.wait(timeout=timeout)
    os.close(master)
    # The terminal turns each line feed into CR LF: the model needs the line feeds only.
    return proc.returncode, bytes(out).replace(b"\r\n", b"\n")


def site(files):
    folder = tempfile.mkdtemp(prefix="velmora-status-")
    for name, data in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data.encode("utf-8") if isinstance(data, str) else data)
    return folder


def check(failures, name, condition, detail=""):
    if not condition:
        failures.append("%s%s" % (name, (": " + detail) if detail else ""))


def status_lines_and_messages(velmora, failures):
    """Long names of many-byte characters are cut at character boundaries; a shorter status
    leaves nothing of a longer one; control bytes are escaped; messages stand right under one
    another, with no blank lines."""
    long_name = "d\u00e9j\u00e0-vu-" * 8 + "\u6f22\u5b57" * 10 + ".html"
    pages = [
        "-i ok.tpl -o " + long_name,
        "-i ok.tpl -o short.html",
        "-i ok.tpl -o \"\x1b]0;title\x07.html\"",
        "-i bad.tpl -o bad.html",
        "-i ok.tpl -o " + "\u20ac" * 70 + ".html",
        "-i ok.tpl -o s.html",
    ]
    for jobs in ("1", "3"):
        folder = site({
            "ok.tpl": "ok\n",
            "bad.tpl": "x\n@[Tag:undefined]\n@[Bad]\n",
            "pages.batch": "\n".join(pages) + "\n",
        })
        status, out = run_on_terminal([velmora, "-b", "pages.batch", "-j", jobs], folder)
        name = "status line, -j " + jobs
        check(failures, name + ": exit status", status == 1, str(status))
        try:
            out.decode("utf-8")
        except UnicodeDecodeError as e:
            check(failures, name + ": valid UTF-8", False, str(e))
            continue
        controls = set(re.findall(rb"[\x00-\x08\x0b-\x0c\x0e-\x1f\x7f]", out))
        check(failures, name + ": no control bytes", not controls, repr(controls))
        screen = Screen()
        screen.play(out)
        for fault in screen.faults:
            check(failures, name, False, fault)
        final = [line for line in screen.final() if line]
        expected = [
            "Warning: meta-tag 'undefined' referenced in input HTML template, but is not defined",
            "  at bad.tpl:2:1",
            "Error: unrecognized tag: 'Bad' in input HTML template",
            "  at bad.tpl:3:1",
            "    @[Bad]",
            "    ^",
            "  hint: every \"@[\" begins a tag; write \"&#64;[\" where the text itself is meant",
            "  batch line pages.batch:4, output bad.html",
            "6 pages: 5 made, 0 up to date, 1 failed",
        ]
        check(failures, name + ": the screen at the end", final == expected,
              "\n".join(screen.final()))
        blank = [row for row, line in enumerate(screen.final()[:-1]) if not line]
        check(failures, name + ": no blank lines", not blank, "\n".join(screen.final()))
        shown = out.decode("utf-8")
        # With -j 1 every page is named; with more threads only those that are last done.
        check(failures, name + ": a control byte escaped",
              jobs != "1" or "\\x1b]0;title\\x07.html" in shown, shown)
        check(failures, name + ": a long name cut to its end", jobs != "1" or
              "] ..." + "\u20ac" * 52 + ".html" in shown, shown)


def narrower_status(velmora, failures):
    """A status line of more bytes but fewer columns than the one before covers it whole."""
    folder = site({
        "ok.tpl": "ok\n",
        "pages.batch": "-i ok.tpl -o " + "a" * 40 + ".html\n-i ok.tpl -o " + "\u00e9" * 22 +
                       ".html\n",
    })
    status, out = run_on_terminal([velmora, "-b", "pages.batch", "-j", "1"], folder)
    screen = Screen()
    screen.play(out)
    check(failures, "narrower status: exit status", status == 0, str(status))
    for fault in screen.faults:
        check(failures, "narrower status", False, fault)


def slow_first_line(velmora, failures):
    """While the first page waits for its content file (a FIFO), the status line says so."""
    for jobs, expected in (("1", "[0/4] p1.html"), ("3", "[3/4] p")):
        folder = site({
            "ok.tpl": "x\n@[Content:main]\n",
            "fast.html": "<body>fast</body>",
            "pages.batch": "-i ok.tpl -o p1.html -c main=slow.html\n" + "".join(
                "-i ok.tpl -o p%d.html -c main=fast.html\n" % i for i in range(2, 5)),
        })
        fifo = os.path.join(folder, "slow.html")
        os.mkfifo(fifo)
        seen = []

        def during(read_for):
            end = time.time() + 10
            while time.time() < end:
                text = read_for(0.1).decode("utf-8", "replace")
                if expected in text:
                    break
            seen.append(text)
            with open(fifo, "w") as f:
                f.write("<body>slow</body>")

        status, out = run_on_terminal([velmora, "-b", "pages.batch", "-j", jobs], folder, during)
        name = "slow first line, -j " + jobs
        check(failures, name + ": exit status", status == 0, str(status))
        check(failures, name + ": shown while it is made", expected in seen[0], repr(seen[0]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--velmora", required=True)
    args = parser.parse_args()
    velmora = os.path.abspath(args.velmora)
    failures = []
    status_lines_and_messages(velmora, failures)
    narrower_status(velmora, failures)
    slow_first_line(velmora, failures)
    for failure in failures:
        print("FAIL: " + failure)
    print("status line checks: %s" % ("failed" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
