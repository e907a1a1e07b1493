#!/usr/bin/env python3
"""A seeded random walk over a small site: after every step, no page may be stale.

The walk keeps one site in a fresh temporary folder and changes it as people and tools do:
saves of content files, the template and its included file; files replaced by older ones
(os.utime backwards, a file renamed over another that is older than the page, as `mv`, `cp -p`
and `tar x` do); options changed in the batch file (a line's -t value, its template, the common
-s prefix); content files and assets that come and go under the patterns; batches interrupted
by SIGINT once they printed a random number of lines; two batches at once. After each step a
batch runs to its end, and every file of the published folder and of the dependency files'
folder must be byte for byte what a fresh build of the same sources, in a folder of its own,
makes, and nothing else may be there.

Usage: random_walk.py --velmora BINARY [--steps N] [--seed S]
On a failure it prints the seed and the steps so far: `--seed S --steps N` walks them again.
"""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TIMEOUT = 300  # seconds: a guard against a hang, never a measure of speed

TEMPLATES = {
    "page.tpl": "<html><head><title>@[Tag:title]</title></head>\n<body>@[Content:main]\n"
                "@[Include:foot.inc]<p>@[SiteURL] @[Tag:v]</p></body></html>\n",
    "alt.tpl": "<main>@[Content:main]</main>@[Include:foot.inc]@[If:v]<i>@[Tag:v]</i>@[End]\n",
}
WORDS = ["tea", "cup", "leaf", "pot", "steam", "kettle", "green", "black", "oolong", "water"]
PAGES = ["index", "about", "news/today", "news/old", "shop/green", "shop/black"]
ASSETS = ["style.css", "img/logo.svg"]


def write(path, text, mtime=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    if mtime is not None:
        os.utime(path, (mtime, mtime))


class Site:
    """The site's sources and the options of its batch file."""

    def __init__(self, root, rng):
        self.root = root
        self.rng = rng
        self.values = ["1", "1"]        # the -t v= value of each pattern line of pages
        self.templates = ["page.tpl", "page.tpl"]
        self.prefix = "https://tea.example"
        os.makedirs(root)
        for name, text in TEMPLATES.items():
            write(self.path("templates", name), text)
        write(self.path("templates", "foot.inc"), "<footer>@[RelativeURL]</footer>\n")
        for page in PAGES:
            self.save_page(page)
        for asset in ASSETS:
            write(self.path("assets", asset), self.text())
        self.write_batch()

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def text(self):
        return " ".join(self.rng.choice(WORDS) for _ in range(self.rng.randint(1, 6)))

    def save_page(self, page, mtime=None):
        folder = "en" if page in ("index", "about") or page.startswith("news") else "shop"
        write(self.path("pages", folder, page + ".html"),
              "<html><head>@[DefTag:title:%s]</head><body>\n<p>%s</p>\n</body></html>\n"
              % (page, self.text()), mtime)

    def write_batch(self):
        lines = [
            "# The pages of both folders, and the assets.",
            "-i ../templates/%s -c main=../pages/en/**.html -o **.html -t v=%s -d ../deps/en/**.d"
            % (self.templates[0], self.values[0]),
            "-i ../templates/%s -c main=../pages/shop/**.html -o **.html -t v=%s"
            " -d ../deps/shop/**.d" % (self.templates[1], self.values[1]),
            "-a ../assets/** -o assets/** -d ../deps/assets/**.d",
        ]
        write(self.path("site.batch"), "\n".join(lines) + "\n")

    def command(self):
        return ["-C", "out", "-s", self.prefix, "-b", "../site.batch"]

    def sources(self):
        """Every file the site is made from, below its root."""
        found = []
        for top in ("templates", "pages", "assets"):
            for folder, _, names in os.walk(self.path(top)):
                found += [os.path.relpath(os.path.join(folder, n), self.root) for n in names]
        return sorted(found)


def listing(root):
    """Every file and folder below `root`, with each file's bytes."""
    tree = {}
    if not os.path.isdir(root):
        return tree
    for folder, folders, names in os.walk(root):
        for name in folders:
            tree[os.path.relpath(os.path.join(folder, name), root) + "/"] = None
        for name in names:
            with open(os.path.join(folder, name), "rb") as f:
                tree[os.path.relpath(os.path.join(folder, name), root)] = f.read()
    return tree


class Walk:
    def __init__(self, velmora, seed, base):
        self.velmora = velmora
        self.rng = random.Random(seed)
        self.base = base
        self.site = Site(os.path.join(base, "site"), self.rng)
        os.makedirs(self.site.path("out"))
        self.log = []
        self.interrupted = 0  # batches that a SIGINT ended before their end

    def run(self, *args, root=None, check=True):
        result = subprocess.run([self.velmora] + list(args), cwd=root or self.site.root,
                                capture_output=True, text=True, timeout=TIMEOUT)
        if check and result.returncode != 0:
            raise AssertionError("velmora %s ended with %d:\n%s"
                                 % (" ".join(args), result.returncode, result.stderr))
        return result

    def batch(self):
        return self.run(*self.site.command())

    def past(self):
        """A time before every page: a file that an unpacked archive or `cp -p` brings."""
        return time.time() - self.rng.randint(100, 100000)

    # --- the steps: each says what it did

    def step_save(self):
        page = self.rng.choice(PAGES)
        self.site.save_page(page)
        return "saved page %s" % page

    def step_save_shared(self):
        name = self.rng.choice(["foot.inc", "page.tpl", "alt.tpl"])
        text = TEMPLATES.get(name, "<footer>@[RelativeURL]</footer>\n")
        write(self.site.path("templates", name), text.replace("\n", " %s\n" % self.site.text(), 1))
        return "saved %s" % name

    def step_older(self):
        page = self.rng.choice(PAGES)
        how = self.rng.choice(["utime", "rename"])
        if how == "utime":
            self.site.save_page(page, mtime=self.past())
        else:
            # Made elsewhere, dated back, then renamed over the file: `mv` of an older file.
            folder = "en" if page in ("index", "about") or page.startswith("news") else "shop"
            target = self.site.path("pages", folder, page + ".html")
            spare = self.site.path("spare.html")
            write(spare, "<body>%s (older)</body>\n" % self.site.text(), self.past())
            os.makedirs(os.path.dirname(target), exist_ok=True)
            os.replace(spare, target)
        return "replaced page %s by an older file (%s)" % (page, how)

    def step_older_shared(self):
        name = self.rng.choice(["foot.inc", "page.tpl"])
        text = TEMPLATES.get(name, "<footer>@[RelativeURL]</footer>\n")
        write(self.site.path("templates", name), text.replace("\n", " old %s\n" % self.site.text(), 1),
              self.past())
        return "replaced %s by an older file" % name

    def step_option(self):
        what = self.rng.choice(["value", "template", "prefix"])
        line = self.rng.randrange(2)
        if what == "value":
            self.site.values[line] = str(self.rng.randint(1, 3))
        elif what == "template":
            self.site.templates[line] = self.rng.choice(list(TEMPLATES))
        else:
            self.site.prefix = self.rng.choice(["https://tea.example", "https://tea.example/x"])
        self.site.write_batch()
        return "changed the %s of line %d (%s)" % (what, line, " ".join(self.site.command()))

    def step_come_and_go(self):
        kind = self.rng.choice(["page", "asset"])
        if kind == "page":
            page = self.rng.choice(PAGES)
            folder = "en" if page in ("index", "about") or page.startswith("news") else "shop"
            path = self.site.path("pages", folder, page + ".html")
        else:
            page = self.rng.choice(ASSETS)
            path = self.site.path("assets", page)
        if os.path.exists(path):
            os.remove(path)
            return "removed %s %s" % (kind, page)
        if kind == "page":
            self.site.save_page(page)
        else:
            write(path, self.site.text())
        return "added %s %s" % (kind, page)

    def step_interrupt(self):
        # Something that makes pages again first, so that there is a batch to interrupt.
        before = self.rng.choice([Walk.step_option, Walk.step_save_shared, Walk.step_older_shared])
        done = before(self)
        lines = self.rng.randint(0, 6)
        process = subprocess.Popen([self.velmora, "-j", str(self.rng.randint(1, 4))]
                                   + self.site.command(), cwd=self.site.root,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        taken = 0
        while taken < lines and process.stderr.readline():
            taken += 1
        process.send_signal(signal.SIGINT)
        process.stderr.read()
        status = process.wait(timeout=TIMEOUT)
        if status not in (0, -signal.SIGINT, 130):
            raise AssertionError("an interrupted batch ended with %d" % status)
        if status != 0:
            self.interrupted += 1
        return "%s, then interrupted a batch after %d lines (status %d)" % (done, taken, status)

    def step_together(self):
        first = subprocess.Popen([self.velmora] + self.site.command(), cwd=self.site.root,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        # Half the time the second batch reads other options than the first.
        changed = self.step_option() + ", " if self.rng.random() < 0.5 else ""
        second = subprocess.Popen([self.velmora, "-j", "2"] + self.site.command(),
                                  cwd=self.site.root, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, text=True)
        for process in (first, second):
            errors = process.communicate(timeout=TIMEOUT)[1]
            if process.returncode != 0:
                raise AssertionError("a batch beside another ended with %d:\n%s"
                                     % (process.returncode, errors))
        return changed + "made two batches at once"

    STEPS = [
        (step_save, 4), (step_save_shared, 1), (step_older, 3), (step_older_shared, 1),
        (step_option, 3), (step_come_and_go, 2), (step_interrupt, 2), (step_together, 1),
    ]

    def step(self):
        steps, weights = zip(*self.STEPS)
        return self.rng.choices(steps, weights)[0](self)

    def check(self):
        """The site as a fresh build of its sources, in a folder of its own, makes it."""
        self.batch()
        fresh = os.path.join(self.base, "fresh")
        shutil.rmtree(fresh, ignore_errors=True)
        os.makedirs(os.path.join(fresh, "out"))
        for name in self.site.sources() + ["site.batch"]:
            os.makedirs(os.path.dirname(os.path.join(fresh, name)), exist_ok=True)
            shutil.copyfile(self.site.path(name), os.path.join(fresh, name))
        self.run(*self.site.command(), root=fresh)
        for folder in ("out", "deps"):
            made, expected = listing(self.site.path(folder)), listing(os.path.join(fresh, folder))
            if made != expected:
                stale = sorted(k for k in made if k in expected and made[k] != expected[k])
                extra = sorted(set(made) - set(expected))
                missing = sorted(set(expected) - set(made))
                raise AssertionError("%s/ is not what a fresh build makes: stale %s, extra %s, "
                                     "missing %s" % (folder, stale, extra, missing))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--velmora", required=True)
    parser.add_argument("--steps", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1 << 32)
    base = tempfile.mkdtemp(prefix="velmora-walk-")
    walk = None
    try:
        walk = Walk(os.path.abspath(args.velmora), seed, base)
        walk.check()
        for n in range(1, args.steps + 1):
            walk.log.append(walk.step())
            walk.check()
    except Exception as error:  # noqa: BLE001 - every failure is told with its seed
        steps = walk.log if walk else []
        print("random walk failed at step %d of seed %d: %s" % (len(steps), seed, error))
        for n, what in enumerate(steps[-15:], max(1, len(steps) - 14)):
            print("  step %d: %s" % (n, what))
        print("walk it again: random_walk.py --velmora %s --seed %d --steps %d"
              % (args.velmora, seed, len(steps)))
        print("0 passed, 1 failed")
        return 1
    finally:
        shutil.rmtree(base, ignore_errors=True)
    print("random walk of %d steps (seed %d, %d batches interrupted): 0 stale pages"
          % (args.steps, seed, walk.interrupted))
    return 0


if __name__ == "__main__":
    sys.exit(main())
