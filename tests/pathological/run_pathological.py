#!/usr/bin/env python3
"""Runs velmora on pathological inputs, each at a size that takes milliseconds, and checks what
it made of them: sizes, counts of warnings, the page's shape. How long a run took is never
checked (bench/pathological.sh measures that, at larger sizes); a run that crashes, or that
writes more than a generous bound to any file or stream (a runaway), fails.

A table file holds any number of cases. Each case starts with a line "=== NAME: what it is",
followed by one directive a line (blank lines and lines starting with "#" are comments):

  file PATH [xCOUNT] TEXT   appends TEXT to the file PATH in the case's own empty folder, COUNT
                            times (default once); in TEXT, {i} is the number of the time
                            (0, 1, ...), {i+1} the next number and {i*TEXT} TEXT as many
                            times as the number says
  each COUNT: file ...      the file directive COUNT times; {k}, {k+1} and {k*TEXT} in its PATH
                            and TEXT stand for the number of the time (beside any {i})
  run ARGS                  velmora's arguments, split at blanks; a group "[xCOUNT ARGS]" is
                            those arguments COUNT times, {i} in them the number of the time
  status N                  the expected exit status (default 0)
  WHERE bytes N             WHERE is stdout, stderr, or a path in the case's folder
  WHERE lines N             the number of line feeds in it
  WHERE count "TEXT" N      how often TEXT occurs in it
  WHERE is "TEXT"           it is TEXT, byte for byte
  WHERE starts "TEXT"       it begins with TEXT (also: ends "TEXT", has "TEXT")
  found GLOB N              how many paths of the case's folder match GLOB after the run

TEXT after "file" is the rest of the line after one blank; quoted TEXT is between double
quotes. Both decode \\n, \\t, \\xHH, \\" and \\\\.

Usage: run_pathological.py --velmora BINARY [--bound BYTES] [--filter TEXT] TABLE...
"""

import argparse
import glob
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

# Bytes that no file or stream of a run may exceed: many times what any case writes.
DEFAULT_BOUND = 64 * 1024 * 1024

ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\"}
NUMBER = re.compile(r"\{([ik])(?:\+(\d+)|\*([^}]*))?\}")
GROUP = re.compile(r"\[x(\d+) ([^\]]*)\]")
QUOTED = re.compile(r'"((?:[^"\\]|\\.)*)"')


class TableError(Exception):
    pass


def decode(text):
    out, i = [], 0
    while i < len(text):
        if text.startswith("\\x", i) and re.fullmatch(r"[0-9a-fA-F]{2}", text[i + 2:i + 4]):
            out.append(chr(int(text[i + 2:i + 4], 16)))
            i += 4
        elif text[i] == "\\" and i + 1 < len(text) and text[i + 1] in ESCAPES:
            out.append(ESCAPES[text[i + 1]])
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def numbered(text, **numbers):
    """`text` with {i}, {i+1}, {i*TEXT}, {k}... filled in; a name not given is left as it is."""
    def fill(m):
        if m.group(1) not in numbers:
            return m.group(0)
        number = numbers[m.group(1)]
        if m.group(3) is not None:
            return m.group(3) * number
        return str(number + int(m.group(2) or 0))
    return NUMBER.sub(fill, text)


class Case:
    def __init__(self, name, place):
        self.name = name
        self.place = place
        self.files = []  # (path, count, text)
        self.args = None
        self.status = 0
        self.checks = []  # (place, where, measure, text, number)


def parse_file_directive(case, rest, place, k):
    m = re.match(r"(\S+)(?: x(\d+))? (.*)$", rest)
    if not m:
        raise TableError(f"{place}: file PATH [xCOUNT] TEXT")
    path, count, text = m.group(1), int(m.group(2) or 1), decode(m.group(3))
    if k is not None:
        path, text = numbered(path, k=k), numbered(text, k=k)
    case.files.append((path, count, text))


def parse_run(rest):
    args = []
    at = 0
    for m in GROUP.finditer(rest):
        args += rest[at:m.start()].split()
        for i in range(int(m.group(1))):
            args += [numbered(a, i=i) for a in m.group(2).split()]
        at = m.end()
    return args + rest[at:].split()


def parse_check(case, line, place):
    where, _, rest = line.partition(" ")
    measure, _, rest = rest.strip().partition(" ")
    text, number = None, None
    rest = rest.strip()
    if measure in ("count", "is", "starts", "ends", "has"):
        m = QUOTED.match(rest)
        if not m:
            raise TableError(f'{place}: {measure} needs a "TEXT"')
        text, rest = decode(m.group(1)), rest[m.end():].strip()
    if measure in ("bytes", "lines", "count"):
        if not rest.isdigit():
            raise TableError(f"{place}: {measure} needs a number")
        number = int(rest)
    elif measure not in ("is", "starts", "ends", "has") or rest:
        raise TableError(f"{place}: unknown check: {line}")
    case.checks.append((place, where, measure, text, number))


def parse_table(path):
    cases = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines, 1):
        place = f"{path}:{number}"
        if not line.strip() or line.startswith("#"):
            continue
        if line.startswith("=== "):
            cases.append(Case(line[4:].strip(), place))
            continue
        if not cases:
            raise TableError(f"{place}: a directive before the first case")
        case = cases[-1]
        keyword, _, rest = line.partition(" ")
        if keyword == "file":
            parse_file_directive(case, rest, place, None)
        elif keyword == "each":
            m = re.match(r"(\d+): file (.*)$", rest)
            if not m:
                raise TableError(f"{place}: each COUNT: file ...")
            for k in range(int(m.group(1))):
                parse_file_directive(case, m.group(2), place, k)
        elif keyword == "run":
            case.args = parse_run(rest)
        elif keyword == "status":
            case.status = int(rest)
        elif keyword == "found":
            pattern, _, count = rest.rpartition(" ")
            case.checks.append((place, pattern, "found", None, int(count)))
        else:
            parse_check(case, line, place)
    for case in cases:
        if case.args is None:
            raise TableError(f"{case.place}: the case has no run line")
    return cases


def lay_out(case, folder):
    for path, count, text in case.files:
        full = os.path.join(folder, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "a", encoding="utf-8", newline="") as f:
            if NUMBER.search(text):
                f.write("".join(numbered(text, i=i) for i in range(count)))
            else:
                f.write(text * count)


def run_case(case, velmora, bound, folder):
    """The case's failures, as lines of text; none when it holds."""
    lay_out(case, folder)

    def bounded():
        # A write past the bound ends the run with SIGXFSZ: a runaway, not a slow run. (Python
        # ignores the signal, and an ignored signal stays ignored across exec.)
        resource.setrlimit(resource.RLIMIT_FSIZE, (bound, bound))
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)

    with open(os.path.join(folder, ".stdout"), "wb") as out, \
            open(os.path.join(folder, ".stderr"), "wb") as err:
        status = subprocess.call([velmora] + case.args, cwd=folder, stdout=out, stderr=err,
                                 preexec_fn=bounded)
    streams = {}
    for name in ("stdout", "stderr"):
        with open(os.path.join(folder, "." + name), "rb") as f:
            streams[name] = f.read()
    # velmora reports a write that the bound refused ("File too large") as a failed page; its
    # streams are cut at the bound.
    reached = [name for name, data in streams.items() if len(data) >= bound]
    if status == -signal.SIGXFSZ or reached or b"File too large" in streams["stderr"]:
        return [f"ran away: it wrote as much as the bound of {bound} bytes to "
                + (" and ".join(reached) if reached else "a file")]
    if status < 0:
        return [f"crashed: ended by signal {-status} ({signal.Signals(-status).name})",
                f"stderr (end): {streams['stderr'][-2000:]!r}"]
    failures = []
    if status != case.status:
        failures.append(f"exit status {status}, expected {case.status}; stderr (end): "
                        f"{streams['stderr'][-2000:]!r}")
    for place, where, measure, text, number in case.checks:
        if measure == "found":
            got = len(glob.glob(os.path.join(glob.escape(folder), where)))
            if got != number:
                failures.append(f"{place}: {got} paths match {where}, expected {number}")
            continue
        if where in streams:
            data = streams[where]
        else:
            try:
                with open(os.path.join(folder, where), "rb") as f:
                    data = f.read()
            except OSError as e:
                failures.append(f"{place}: cannot read {where}: {e.strerror}")
                continue
        wanted = text.encode("utf-8") if text is not None else None
        if measure == "bytes":
            got = len(data)
        elif measure == "lines":
            got = data.count(b"\n")
        elif measure == "count":
            got = data.count(wanted)
        else:
            holds = {"is": data.__eq__, "starts": data.startswith, "ends": data.endswith,
                     "has": data.__contains__}[measure](wanted)
            if not holds:
                failures.append(f"{place}: {where} {measure} {text!r} does not hold; its "
                                f"{len(data)} bytes: {data[:200]!r} ... {data[-200:]!r}")
            continue
        if got != number:
            failures.append(f"{place}: {where} {measure}{' ' + repr(text) if text else ''}: "
                            f"{got}, expected {number}")
    return failures


def main():
    parser = argparse.ArgumentParser(description="Checks velmora's output on pathological inputs.")
    parser.add_argument("--velmora", required=True)
    parser.add_argument("--bound", type=int, default=DEFAULT_BOUND)
    parser.add_argument("--filter", default="")
    parser.add_argument("tables", nargs="+")
    options = parser.parse_args()
    velmora = os.path.abspath(options.velmora)
    try:
        cases = [c for t in options.tables for c in parse_table(t)]
    except TableError as e:
        print(f"bad table: {e}", file=sys.stderr)
        return 2
    cases = [c for c in cases if options.filter in c.name]
    failed = 0
    for case in cases:
        folder = tempfile.mkdtemp(prefix="velmora-pathological-")
        try:
            failures = run_case(case, velmora, options.bound, folder)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        if failures:
            failed += 1
            print(f"FAIL {case.name} ({case.place})")
            for failure in failures:
                print("  " + failure)
        else:
            print(f"ok   {case.name}")
    print(f"{len(cases) - failed} of {len(cases)} pathological cases hold")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
