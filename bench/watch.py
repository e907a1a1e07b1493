#!/usr/bin/env python3
"""The watch mode's benchmark: velmora -b ... --serve on a site of 10,000 pages (the layout of
bench/run.sh's site: one template with three included files, a menu of 210 entries, one content
file per page; the first 100 pages also include a file of their own), with a small live-reload
client reading the server's WebSocket as a browser tab would.

  latency    200 saves of one content file each, one after the other: the time from just
             before the save to the round's message reaching the client (median, 95th centile)
  include    saves of the file included by 100 pages, to the message, beside a batch that makes
             those 100 pages (velmora -b, the same options) after the same save
  scripted   1,000 saves as they come, without waiting: in place, rename-over, and `git
             checkout` of 50 files at a time; then every page must hold its last text (missed)
  idle       the processor time velmora takes over 60 s with nothing saved, with the system's
             events and with --poll

Usage: watch.py [--velmora PATH] [--pages N] [--saves N] [--idle SECONDS] [--tsv DATA.tsv]
The figures are printed as a table (bench/README.md keeps them); with --tsv, the median and the
95th centile of the latency are appended to a data file for bench/plot.py (bench/watch.sh).
"""

import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "serve"))
import serve_lib  # noqa: E402 - the live-reload WebSocket client

SERVING = re.compile(r"^serving the pages at http://127\.0\.0\.1:(\d+)/$")
SUMMARY = re.compile(r"^\d+ pages?: ")
PARA = "<p>" + "Words of a generated page that stand for an article of ordinary length. " * 12 + "</p>\n"


def name(i):
    return "p%05d" % i


def content(i, token):
    include = "@[Include:hundred.html]\n" if i < 100 else ""
    return ("<html><head>@[DefTag:title:Page %d]</head>\n<body>\n<h1>Page %d %s</h1>\n%s%s"
            "</body></html>\n" % (i, i, token, include, PARA * 3))


def make_site(root, pages):
    os.makedirs(f"{root}/src/tpl")
    os.makedirs(f"{root}/src/pages")
    menu, i = [], 0
    for a in range(10):
        menu.append(f"Section {a}//{name(i)}.html")
        i += 1
        for b in range(4):
            menu.append(f"\tPart {a}.{b}//{name(i)}.html")
            i += 1
            for c in range(4):
                menu.append(f"\t\tPage {a}.{b}.{c}//{name(i)}.html")
                i += 1
    open(f"{root}/src/menu.txt", "w").write("\n".join(menu) + "\n")
    styles = {"N": "", "H": ' class="open"', "L": ' class="path"', "S": ' class="current"'}
    lines = []
    for s, cls in styles.items():
        for level in (1, 2, 3):
            lines.append(f'{s}{level}: <li class="l{level}"><a{cls} href="/@[MenuLink]">'
                         f'@[MenuTitle]</a></li>')
    open(f"{root}/src/menu.tpl", "w").write("\n".join(lines) + "\n")
    open(f"{root}/src/tpl/page.tpl", "w").write(
        "<!DOCTYPE html>\n<html>\n<head>\n<title>@[Tag:title] - Bench site</title>\n"
        "@[Include:head.html]\n</head>\n<body>\n@[Include:header.html]\n<nav><ul>\n@[Menu]\n"
        "</ul></nav>\n<main>\n@[Content:main]\n</main>\n@[Include:footer.html]\n</body>\n</html>\n")
    open(f"{root}/src/tpl/head.html", "w").write('<meta charset="utf-8">\n')
    open(f"{root}/src/tpl/header.html", "w").write("<header>Bench site @[RelativeURL]</header>\n")
    open(f"{root}/src/tpl/footer.html", "w").write("<footer>Made with velmora.</footer>\n")
    open(f"{root}/src/tpl/hundred.html", "w").write("<p>included by 100 pages: 0</p>\n")
    for p in range(pages):
        open(f"{root}/src/pages/{name(p)}.html", "w").write(content(p, "t0"))
    with open(f"{root}/pages.batch", "w") as batch:
        for p in range(pages):
            batch.write(f"-o {name(p)}.html -c main=src/pages/{name(p)}.html\n")
    with open(f"{root}/hundred.batch", "w") as batch:
        for p in range(100):
            batch.write(f"-o {name(p)}.html -c main=src/pages/{name(p)}.html\n")
    past = time.time() - 3600
    for folder, _, files in os.walk(root):
        for f in files:
            os.utime(os.path.join(folder, f), (past, past))


COMMON = ["-i", "src/tpl/page.tpl", "-m", "src/menu.txt", "-mt", "src/menu.tpl"]


class Served:
    """velmora -b pages.batch --serve on the site, and a client on its WebSocket."""

    def __init__(self, velmora, root, *extra):
        self.process = subprocess.Popen(
            [velmora] + COMMON + ["-b", "pages.batch", "--serve", "127.0.0.1:0"] + list(extra),
            cwd=root, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.rounds = 0
        self.port = None
        ready = threading.Event()
        self.watching = threading.Event()

        def read():
            for line in self.process.stderr:
                m = SERVING.match(line.rstrip("\n"))
                if m:
                    self.port = int(m.group(1))
                    ready.set()
                if line.startswith("watching "):
                    self.watching.set()
        threading.Thread(target=read, daemon=True).start()
        ready.wait(600)
        self.watching.wait(600)
        self.events = serve_lib.WebSocket(self.port)
        self.events.sock.settimeout(60)
        self.events.message()  # hello
        self.lock = threading.Condition()
        self.seen = []  # (monotonic ns, set of changed pages)

        def listen():
            try:
                while True:
                    message = self.events.message()
                    now = time.monotonic_ns()
                    with self.lock:
                        self.seen.append((now, set(message.get("changed", []))))
                        self.lock.notify_all()
            except (EOFError, OSError):
                pass
        threading.Thread(target=listen, daemon=True).start()

    def wait_for(self, page, since_index, timeout=60):
        """The time of the first message from `since_index` on that names `page`."""
        end = time.monotonic() + timeout
        with self.lock:
            i = since_index
            while True:
                while i < len(self.seen):
                    if page in self.seen[i][1]:
                        return self.seen[i][0]
                    i += 1
                left = end - time.monotonic()
                if left <= 0:
                    raise TimeoutError(page)
                self.lock.wait(left)

    def mark(self):
        with self.lock:
            return len(self.seen)

    def cpu_seconds(self):
        with open(f"/proc/{self.process.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        ticks = os.sysconf("SC_CLK_TCK")
        return (int(fields[11]) + int(fields[12])) / ticks

    def rss_kb(self):
        with open(f"/proc/{self.process.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def stop(self):
        self.process.send_signal(2)
        self.process.wait(60)
        self.events.close()


def save_in_place(path, text):
    with open(path, "w") as f:
        f.write(text)


def save_rename_over(path, text):
    with open(path + ".new", "w") as f:
        f.write(text)
    os.replace(path + ".new", path)


def centile(values, q):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(q * (len(ordered) - 1))))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--velmora", default=os.path.join(HERE, "..", "build", "velmora"))
    parser.add_argument("--pages", type=int, default=10000)
    parser.add_argument("--saves", type=int, default=200)
    parser.add_argument("--idle", type=float, default=60)
    parser.add_argument("--tsv")
    args = parser.parse_args()
    velmora = os.path.abspath(args.velmora)
    root = tempfile.mkdtemp(prefix="velmora-watch-bench-")
    rows = []
    try:
        make_site(root, args.pages)
        pages_dir = os.path.join(root, "src", "pages")
        started = time.monotonic()
        served = Served(velmora, root)
        rows.append(("first build and watch set up, %d pages" % args.pages,
                     "%.2f s" % (time.monotonic() - started), ""))
        rng = random.Random(20)
        first_rss = served.rss_kb()

        # Latency of one save.
        latencies = []
        for n in range(args.saves):
            p = rng.randrange(args.pages)
            mark = served.mark()
            t0 = time.monotonic_ns()
            save_in_place(os.path.join(pages_dir, name(p) + ".html"), content(p, "s%d" % n))
            latencies.append((served.wait_for(name(p) + ".html", mark) - t0) / 1e6)
        median, p95 = statistics.median(latencies), centile(latencies, 0.95)
        rows.append(("save of one content file to its message, median", "%.1f ms" % median,
                     "<= 15 ms"))
        rows.append(("the same, 95th centile", "%.1f ms" % p95, "<= 40 ms"))
        # Memory after 500 saves in all (the 200 above and 300 more), against the first round's.
        for n in range(300):
            p = rng.randrange(args.pages)
            mark = served.mark()
            save_in_place(os.path.join(pages_dir, name(p) + ".html"), content(p, "m%d" % n))
            served.wait_for(name(p) + ".html", mark)
        rows.append(("--serve memory after 500 saves over the first round's (%.1f MB)"
                     % (first_rss / 1024.0), "%+.1f MB" % ((served.rss_kb() - first_rss) / 1024.0),
                     "<= 5 MB"))

        # An include used by 100 pages, beside a batch of those 100 pages.
        include = os.path.join(root, "src", "tpl", "hundred.html")
        watched, batch = [], []
        for n in range(10):
            mark = served.mark()
            t0 = time.monotonic_ns()
            save_in_place(include, "<p>included by 100 pages: %d</p>\n" % (n + 1))
            watched.append((served.wait_for(name(0) + ".html", mark) - t0) / 1e6)
        served.stop()
        for n in range(10):
            save_in_place(include, "<p>included by 100 pages: b%d</p>\n" % n)
            t0 = time.monotonic_ns()
            subprocess.run([velmora] + COMMON + ["-b", "hundred.batch"], cwd=root,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            batch.append((time.monotonic_ns() - t0) / 1e6)
        ratio = statistics.median(watched) / statistics.median(batch)
        rows.append(("save of an include of 100 pages to its message, median",
                     "%.1f ms" % statistics.median(watched), ""))
        rows.append(("velmora -b of those 100 pages, median", "%.1f ms" % statistics.median(batch),
                     ""))
        rows.append(("the first over the second", "%.2f" % ratio, "<= 1.5"))

        # The header that every page includes, beside a batch build of every page after the
        # same save.
        header = os.path.join(root, "src", "tpl", "header.html")
        served = Served(velmora, root)
        whole, rebuilt = [], []
        last = name(args.pages - 1) + ".html"
        for n in range(3):
            mark = served.mark()
            t0 = time.monotonic_ns()
            save_in_place(header, "<header>Bench site %d @[RelativeURL]</header>\n" % n)
            whole.append((served.wait_for(last, mark, timeout=300) - t0) / 1e6)
        served.stop()
        for n in range(3):
            save_in_place(header, "<header>Bench site b%d @[RelativeURL]</header>\n" % n)
            t0 = time.monotonic_ns()
            subprocess.run([velmora] + COMMON + ["-b", "pages.batch"], cwd=root,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            rebuilt.append((time.monotonic_ns() - t0) / 1e6)
        rows.append(("save of the header every page includes to its last page's message, median",
                     "%.0f ms" % statistics.median(whole), ""))
        rows.append(("velmora -b of every page after the same save, median",
                     "%.0f ms" % statistics.median(rebuilt), ""))
        rows.append(("the first over the second",
                     "%.2f" % (statistics.median(whole) / statistics.median(rebuilt)), "<= 1.2"))

        # 1,000 scripted saves, as they come; then no page may lack its last text.
        served = Served(velmora, root)
        subprocess.run(["git", "init", "-q"], cwd=pages_dir, check=True)
        git = ["git", "-c", "user.name=bench", "-c", "user.email=bench@localhost"]
        last = {}
        for n in range(400):
            p = rng.randrange(args.pages)
            last[p] = "i%d" % n
            save_in_place(os.path.join(pages_dir, name(p) + ".html"), content(p, last[p]))
        for n in range(400):
            p = rng.randrange(args.pages)
            last[p] = "r%d" % n
            save_rename_over(os.path.join(pages_dir, name(p) + ".html"), content(p, last[p]))
        chosen = rng.sample(range(args.pages), 50)
        subprocess.run(["git", "add", "-A"], cwd=pages_dir, check=True)
        subprocess.run(git + ["commit", "-qm", "a"], cwd=pages_dir, check=True)
        subprocess.run(["git", "checkout", "-qb", "other"], cwd=pages_dir, check=True)
        for p in chosen:
            save_in_place(os.path.join(pages_dir, name(p) + ".html"), content(p, "g-other"))
        subprocess.run(git + ["commit", "-qam", "b"], cwd=pages_dir, check=True)
        checkouts = 0
        for n in range(4):  # 4 checkouts of 50 files: 200 saves
            branch = "master" if n % 2 == 0 else "other"
            branch_list = subprocess.run(["git", "branch", "--format=%(refname:short)"],
                                         cwd=pages_dir, capture_output=True, text=True).stdout
            if branch == "master" and "master" not in branch_list.split():
                branch = "main"
            subprocess.run(["git", "checkout", "-q", branch], cwd=pages_dir, check=True)
            checkouts += 50
        # Ends on "other": the chosen pages hold g-other. Then a marker save, to know when all
        # is done.
        for p in chosen:
            last[p] = "g-other"
        mark = served.mark()
        save_in_place(os.path.join(pages_dir, name(1) + ".html"), content(1, "marker"))
        last[1] = "marker"
        served.wait_for(name(1) + ".html", mark, timeout=300)
        deadline = time.monotonic() + 60
        while True:
            missed = [p for p, token in last.items()
                      if ("Page %d %s<" % (p, token)) not in open(
                          os.path.join(root, name(p) + ".html")).read()]
            if not missed or time.monotonic() > deadline:
                break
            time.sleep(0.5)  # rounds may still be under way after the marker's
        rows.append(("scripted saves (400 in place, 400 rename-over, %d by git checkout), "
                     "pages missed" % checkouts, "%d" % len(missed), "0"))

        # Idle processor time.
        time.sleep(1)
        before = served.cpu_seconds()
        time.sleep(args.idle)
        idle = (served.cpu_seconds() - before) / args.idle * 100
        served.stop()
        rows.append(("idle processor time over %d s, system events" % args.idle,
                     "%.2f %% of a core" % idle, "< 1 %"))
        served = Served(velmora, root, "--poll")
        time.sleep(1)
        before = served.cpu_seconds()
        time.sleep(args.idle)
        idle = (served.cpu_seconds() - before) / args.idle * 100
        served.stop()
        rows.append(("idle processor time over %d s, --poll" % args.idle,
                     "%.2f %% of a core" % idle, "< 2 %"))
    finally:
        shutil.rmtree(root, True)

    width = max(len(r[0]) for r in rows)
    print("| what | figure | target |\n|---|---|---|")
    for what, figure, target in rows:
        print("| %s | %s | %s |" % (what.ljust(width), figure, target))
    if args.tsv:
        with open(args.tsv, "a") as f:
            f.write("save to message, median\t%d\t%.3f\n" % (args.pages, median))
            f.write("save to message, 95th centile\t%d\t%.3f\n" % (args.pages, p95))

if __name__ == "__main__":
    main()
