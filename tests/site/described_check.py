#!/usr/bin/env python3
"""Builds the example site as site.batch describes it once (pages found by pattern, the assets
copied), in a copy of examples/site in a fresh temporary folder, and checks:

- "make -f site.mk" (velmora -C out, one run per page, dependency files in deps/) and one
  "velmora -C out ... -b ../site.batch" run make the same files, byte for byte, as the site's
  own Makefile builds (every page, the stylesheet);
- a second make prints nothing; an edit of an included part remakes exactly the pages whose
  content files include it, an edit of a content file exactly its page, and a new content file
  adds exactly its page, with no edit of the batch file or the Makefile;
- "make -f site.mk batch" after all that makes again at most the pages that list pages (whose
  dates the checks above set, where the record of the runs that made them knows others), and a
  second one finds every page up to date.

Usage: described_check.py --velmora PATH
"""

import argparse
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SITE = os.path.join(ROOT, "examples", "site")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL " + what)


def files_of(folder):
    return sorted(os.path.relpath(os.path.join(d, n), folder) for d, _, names in os.walk(folder)
                  for n in names if not n.startswith(".") and ".deps" not in d)


def run(command, cwd):
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True)
    check(result.returncode == 0, "%s ends with status %d:\n%s"
          % (" ".join(command), result.returncode, result.stdout))
    return result.stdout


def set_times(folders, seconds):
    """Dates the files and folders below `folders` (a folder is a prerequisite of the pages that
    list its files' pages)."""
    for folder in folders:
        os.utime(folder, (seconds, seconds))
        for d, dirs, names in os.walk(folder):
            for n in names + dirs:
                os.utime(os.path.join(d, n), (seconds, seconds))


def made(output):
    return sorted(line.split()[2] for line in output.splitlines()
                  if line.startswith(("generating file ", "copying file ")))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--velmora", required=True)
    velmora = os.path.abspath(parser.parse_args().velmora)
    work = tempfile.mkdtemp(prefix="velmora-described-")
    plain = os.path.join(work, "plain")
    run(["make", "-s", "-C", SITE, "OUT=" + plain, "VELMORA=" + velmora], ROOT)
    expected = files_of(plain)

    def copy(name):
        site = os.path.join(work, name)
        shutil.copytree(SITE, site, ignore=shutil.ignore_patterns("out", "deps"))
        return site

    by_make = copy("by-make")
    make = ["make", "-f", "site.mk", "VELMORA=" + velmora]
    output = run(make, by_make)
    check("Warning" not in output and "Error" not in output, "make -f site.mk printed\n" + output)
    by_batch = copy("by-batch")
    os.mkdir(os.path.join(by_batch, "out"))
    output = run([velmora, "-C", "out", "-i", "../templates/page.tpl", "-m", "../menu.txt", "-mt",
                  "../menu-template.txt", "-s", "https://tea.example.org", "-b", "../site.batch"],
                 by_batch)
    check("%d pages: %d made, 0 up to date, 0 failed" % (len(expected), len(expected)) in output,
          "the batch printed\n" + output)
    for name, site in (("make -f site.mk", by_make), ("the batch", by_batch)):
        out = os.path.join(site, "out")
        files = files_of(out)
        check(files == expected, "%s made %s, the site's Makefile %s" % (name, files, expected))
        differ = [f for f in files if f in expected and
                  not filecmp.cmp(os.path.join(out, f), os.path.join(plain, f), shallow=False)]
        check(not differ, "%s made these files otherwise than the site's Makefile: %s" % (name, differ))

    check(run(make, by_make) == "", "a second make -f site.mk prints something")
    # Whether a page is newer than a file edited just before it was made must not rest on how
    # coarse the file system's clock is: the sources lie far back, the pages and dependency
    # files after them, and an edit between the two, each time before make runs.
    base = int(os.path.getmtime(os.path.join(by_make, "site.mk"))) - 100000
    made_dirs = [os.path.join(by_make, "out"), os.path.join(by_make, "deps")]

    def edit(path):
        set_times([os.path.join(by_make, d) for d in ("content", "templates", "assets", "news")], base)
        for f in ("menu.txt", "menu-template.txt"):
            os.utime(os.path.join(by_make, f), (base, base))
        set_times(made_dirs, base + 1000)
        os.utime(path, (base + 2000, base + 2000))

    contents = os.path.join(by_make, "content")
    # The page of content/NAME.md (written in Markdown) is NAME.html.
    including = sorted(os.path.splitext(name)[0] + ".html" for name in os.listdir(contents)
                       if "parts/brewing-green.html" in open(os.path.join(contents, name)).read())
    check(len(including) >= 1, "no content file includes parts/brewing-green.html")
    edit(os.path.join(by_make, "templates", "parts", "brewing-green.html"))
    output = run(make, by_make)
    # The sitemap lists every page: make, which goes by the dates of the files that its
    # dependency file names, makes it again after any of them.
    check(made(output) == including + ["sitemap.xml"], "an edit of an included part made %s, not %s"
          % (made(output), including))
    edit(os.path.join(contents, "teas.html"))
    output = run(make, by_make)
    check(made(output) == ["sitemap.xml", "teas.html"], "an edit of teas.html made %s" % made(output))
    shutil.copy(os.path.join(contents, "teas.html"), os.path.join(contents, "oolong.html"))
    edit(os.path.join(contents, "oolong.html"))
    # A new file changes its folder, as the file system dates it.
    os.utime(contents, (base + 2000, base + 2000))
    output = run(make, by_make)
    check(made(output) == ["oolong.html", "sitemap.xml"], "a new content file made %s" % made(output))
    output = run(make + ["batch"], by_make)
    # The pages that list pages were made by batch runs (-p), whose record says when: the dates
    # set here since are another run's to the batch, which makes them again, and those alone.
    lists = ["feed.xml", "news.html", "news/gyokuro-returns.html", "news/spring-harvest.html",
             "news/tasting-season.html", "sitemap.xml"]
    check(set(made(output)) <= set(lists), "make -f site.mk batch after make made %s" % made(output))
    output = run(make + ["batch"], by_make)
    pages = len(expected) + 1
    check("%d pages: 0 made, %d up to date, 0 failed" % (pages, pages) in output,
          "make -f site.mk batch after make printed\n" + output)
    if failures:
        print("kept for a look: " + work)
        return 1
    shutil.rmtree(work)
    print("the site described once builds the same by make and by one batch")
    return 0


if __name__ == "__main__":
    sys.exit(main())
