#!/usr/bin/env python3
"""Builds a copy of the example site with a real make (its Makefile), with "make batch" (the same
Makefile, one velmora run for all the pages it finds out of date) and with a real ninja (the
file that write_build_ninja.sh writes), and checks what the dependency files give each of them:

- the first build starts velmora once per page (make batch: once for the pages, once for the
  news, which list pages);
- a rebuild with nothing changed starts no velmora process;
- touching a file that content files include rebuilds exactly the pages whose content includes
  it (read from which pages' modification times changed), and starts velmora only for those and
  for the sitemap, which lists every page (make batch: once for the pages, once for the
  sitemap).

velmora is reached through a wrapper that logs each start, so the starts are counted, not
guessed from the output. Every file time that a decision rests on is set explicitly: the
sources are dated long ago, every file a build wrote is dated after them, and a touched file a
second after that. So no step waits for the clock to move, and a page made again carries the
time of its making, which differs from the dates set here.

Usage: build_tools_check.py --velmora PATH
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Included file (below templates/) -> the pages whose content files include it (brewing.html is
# written in Markdown, content/brewing.md).
TOUCHES = [
    ("parts/map.html", {"directions.html"}),
    ("parts/brewing-green.html", {"sencha.html", "gyokuro.html", "brewing.html"}),
    ("parts/hours.html", {"directions.html", "contact.html", "hours.html"}),
]


# The time of every source file, and of what the first build wrote (seconds since 1970); each
# later build's files are dated a round later, and a touched file a second after its round.
SOURCES_TIME = 1000000000
ROUND = 1000


def page_times(out):
    return {name: os.stat(os.path.join(out, name)).st_mtime_ns
            for name in os.listdir(out) if name.endswith(".html")}


def set_times(out, seconds):
    """Dates every file and folder below the output folder and the folder of the tools' own
    files beside it at seconds, but ninja's own records (a folder is a prerequisite of the
    pages that list its files' pages, and the batch file of the news a prerequisite of theirs)."""
    for base, folders, names in [entry for folder in (out, out + ".deps")
                                 for entry in os.walk(folder)]:
        for name in names + folders:
            if not name.startswith(".ninja_"):
                os.utime(os.path.join(base, name), ns=(seconds * 10**9, seconds * 10**9))


class Tool:
    """One build tool: how to configure it (once) and how to run a build."""

    def __init__(self, name, source, out, wrapper):
        self.name, self.source, self.out, self.wrapper = name, source, out, wrapper

    def build(self):
        if self.name.startswith("make"):
            command = ["make", "--no-print-directory", "-j4", "-C", self.source,
                       "VELMORA=" + self.wrapper, "OUT=" + self.out] + self.name.split()[1:]
        else:
            build_file = os.path.join(self.out + ".deps", "build.ninja")
            if not os.path.exists(build_file):
                subprocess.run(["bash", os.path.join(self.source, "write_build_ninja.sh"),
                                self.out, self.wrapper], check=True)
            command = ["ninja", "-j4", "-C", self.out, "-f", build_file]
        run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            sys.exit("FAIL: %s\n%s" % (" ".join(command), run.stdout))


def check(tool, log, failures):
    def starts():
        with open(log) as lines:
            count = len(lines.readlines())
        open(log, "w").close()
        return count

    def expect(condition, message):
        if not condition:
            failures.append("%s: %s" % (tool.name, message))

    batch = tool.name == "make batch"
    # Every content file's page, every post's, the feed and the sitemap.
    pages = (len(os.listdir(os.path.join(tool.source, "content"))) +
             len(os.listdir(os.path.join(tool.source, "news"))) + 2)
    set_times(tool.source, SOURCES_TIME)
    tool.build()
    expect(starts() == (2 if batch else pages),
           "the first build did not start velmora %s" % ("twice" if batch else "once per page"))
    # The output folder holds the site and only the site: the tools' own files are beside it.
    strays = [os.path.relpath(os.path.join(base, name), tool.out)
              for base, _, names in os.walk(tool.out) for name in names
              if name.startswith(".") or name.endswith((".d", ".ninja", ".batch"))]
    expect(not strays, "the output folder holds %s" % sorted(strays))
    built = SOURCES_TIME + ROUND
    set_times(tool.out, built)
    tool.build()
    expect(starts() == 0, "a rebuild with nothing changed started velmora")

    for included, users in TOUCHES:
        path = os.path.join(tool.source, "templates", included)
        os.utime(path, ns=((built + 1) * 10**9, (built + 1) * 10**9))
        before = page_times(tool.out)
        tool.build()
        after = page_times(tool.out)
        changed = {name for name in after if after[name] != before.get(name)}
        expect(changed == users, "touching %s rebuilt %s, expected %s"
               % (included, sorted(changed), sorted(users)))
        count = starts()
        expected = 2 if batch else len(users) + 1
        expect(count == expected, "touching %s started velmora %d times, expected %d"
               % (included, count, expected))
        built += ROUND
        set_times(tool.out, built)
        tool.build()
        expect(starts() == 0, "the rebuild after touching %s was not the last" % included)


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("--velmora", required=True)
    velmora = os.path.abspath(arguments.parse_args().velmora)
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        log = os.path.join(scratch, "starts.log")
        wrapper = os.path.join(scratch, "velmora")
        with open(wrapper, "w") as script:
            script.write('#!/bin/sh\necho "$*" >>%s\nexec %s "$@"\n' % (log, velmora))
        os.chmod(wrapper, 0o755)
        open(log, "w").close()
        for name in ("make", "make batch", "ninja"):
            # A copy of the example, so that touching its files leaves the repository alone.
            folder = name.replace(" ", "-")
            source = os.path.join(scratch, folder + "-source")
            shutil.copytree(os.path.join(ROOT, "examples", "site"), source)
            check(Tool(name, source, os.path.join(scratch, folder + "-out"), wrapper), log, failures)

    for failure in failures:
        print("FAIL: " + failure)
    print("make, make batch and ninja check: %s" % ("failed" if failures else "ok"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
