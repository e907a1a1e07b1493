#!/usr/bin/env python3
"""Follows the README's first hour as typed: runs the shell blocks of "Your first site" and of
"Pages in folders, one menu", in order, in a fresh folder that stands in for the home folder, with
the velmora under test first on PATH, and checks what each step promises:

- the first site's pages and copied files are made, by one run, by a batch and by its Makefile,
  also after "rm -rf out", and a second make has nothing to do;
- in the site with folders, every page's links (href and src) lead to a file of the site from
  the page's own folder: as a web server resolves them (a leading "/" is the site's root) for
  the first way, and as the file system does (no leading "/", through the page's <base>) for the
  second; each page's own menu entry is marked, and a second make has nothing to do.

- in the site described once (two languages, 30 pages found by pattern, copied assets, velmora
  working in out/ with -C), the batch and the root Makefile make the 30 pages and the 2 copies;
  a second make prints nothing, and a touched include, content file or a new content file make
  exactly the pages made from them.

The block that builds velmora is left out (the binary under test is used), and so is the line
that starts a web server, which would not end. Usage: first_site_check.py --velmora PATH README.md
"""

import argparse
import html.parser
import os
import posixpath
import re
import subprocess
import sys
import tempfile

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL " + what)


def shell_blocks(readme, title):
    section = re.search(r"^## %s\n(.*?)(?=^## |\Z)" % re.escape(title), readme, re.M | re.S)
    if not section:
        raise SystemExit("README.md has no section '## %s'" % title)
    return [body for lang, body in re.findall(r"^```(\w*)\n(.*?)^```", section.group(1), re.M | re.S)
            if lang == "sh"]


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links, self.base, self.own_entries = [], None, 0

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "base":
            self.base = attrs.get("href")
            return
        if tag == "li" and "here" in (attrs.get("class") or "").split():
            self.own_entries += 1
        self.links += [attrs[name] for name in ("href", "src") if attrs.get(name) is not None]


def pages_of(out):
    for folder, _, names in os.walk(out):
        for name in names:
            if name.endswith(".html"):
                yield os.path.relpath(os.path.join(folder, name), out)


def check_links(out, served):
    """Every link of every page in `out` names a file of `out`, resolved from the page."""
    for page in sorted(pages_of(out)):
        parser = Links()
        with open(os.path.join(out, page), encoding="utf-8") as f:
            parser.feed(f.read())
        check(parser.own_entries == 1, "%s marks %d menu entries as its own" % (page, parser.own_entries))
        folder = posixpath.dirname(page)
        if parser.base is not None:
            folder = posixpath.normpath(posixpath.join(folder, parser.base))
        for link in parser.links:
            if link.startswith("/"):
                check(served, "%s links to %s, which the file system takes from its root" % (page, link))
                target = link.lstrip("/")
            else:
                target = posixpath.normpath(posixpath.join(folder, link))
            check(os.path.isfile(os.path.join(out, target)), "%s links to %s: no %s" % (page, link, target))


def check_site_described_once(run, env, site, out, blocks):
    def made(output):
        return sorted(line.split()[2] for line in output.split("\n")
                      if line.startswith(("generating file ", "copying file ")))

    def make():
        result = subprocess.run(["make"], env=env, cwd=site, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        check(result.returncode == 0, "make ends with status %d:\n%s" % (result.returncode, result.stdout))
        return result.stdout

    pages = ["%s/%s%02d.html" % (folder, name, n) for folder, name in (("en/books", "book"), ("de/buecher", "buch"))
             for n in range(1, 15)] + ["en/index.html", "de/index.html"]
    output = run(blocks[0], "the batch of the site described once")
    check("32 pages: 32 made, 0 up to date, 0 failed" in output, "the batch made\n" + output)
    # The published folder holds the site alone: no record, no temporary file.
    files = sorted(os.path.relpath(os.path.join(folder, name), out)
                   for folder, _, names in os.walk(out) for name in names)
    check(files == sorted(pages + ["logo.svg", "style.css"]), "the batch made %s" % files)
    output = run(blocks[1], "the root Makefile of the site described once")
    check(len(made(output)) == 32 and "Warning" not in output and "Error" not in output,
          "the root Makefile's first make printed\n" + output)
    check(output.count("\n") == 32, "the block's second make printed more than nothing:\n" + output)
    check(make() == "", "a second make of the site described once prints something")
    # Whether a page is newer than a file edited just before it was made must not rest on how
    # coarse the file system's clock is: the sources lie far back, what make made after them,
    # and an edit between the two, each time before make runs.
    base = int(os.path.getmtime(os.path.join(site, "Makefile"))) - 100000

    def edit(path):
        for folder, stamp in (("pages", base), ("templates", base), ("assets", base),
                              ("out", base + 1000), ("deps", base + 1000)):
            for d, _, names in os.walk(os.path.join(site, folder)):
                for n in names:
                    os.utime(os.path.join(d, n), (stamp, stamp))
        for name in ("menu.tpl", "menu.en.txt", "menu.de.txt"):
            os.utime(os.path.join(site, name), (base, base))
        os.utime(path, (base + 2000, base + 2000))

    edit(os.path.join(site, "templates", "footer.html"))
    check(made(make()) == sorted(pages), "an edit of the footer does not make exactly the 30 pages")
    edit(os.path.join(site, "pages", "de", "index.html"))
    output = make()
    check(output == "generating file de/index.html ... done.\n",
          "an edit of one content file makes more or less than its page:\n" + output)
    with open(os.path.join(site, "pages", "de", "buecher", "buch15.html"), "w") as f:
        f.write("<html><head>@[DefTag:title:Buch 15]@[DefTag:root:../../]</head><body></body></html>\n")
    edit(os.path.join(site, "pages", "de", "buecher", "buch15.html"))
    output = make()
    check(output == "generating file de/buecher/buch15.html ... done.\n",
          "a new content file makes more or less than its page:\n" + output)
    check(make() == "", "a make after the new page prints something")
    hidden = sorted(os.path.join(folder, name) for folder, folders, names in os.walk(out)
                    for name in folders + names if name.startswith("."))
    check(not hidden, "the published folder holds %s" % hidden)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--velmora", required=True)
    parser.add_argument("readme")
    args = parser.parse_args()
    with open(args.readme, encoding="utf-8") as f:
        readme = f.read()
    first = [b for b in shell_blocks(readme, "Your first site") if "scripts/build.sh" not in b]
    folders = shell_blocks(readme, "Pages in folders, one menu")
    check(len(folders) == 3, "the folder recipe has 3 shell blocks, not %d" % len(folders))
    once = shell_blocks(readme, "A site described once")
    check(len(once) == 2, "the site described once has 2 shell blocks, not %d" % len(once))
    home = tempfile.mkdtemp(prefix="velmora-first-site-")
    env = dict(os.environ, HOME=home, LC_ALL="C",
               PATH=os.path.dirname(os.path.abspath(args.velmora)) + os.pathsep + os.environ["PATH"])
    # Each block runs where the one before it ended, as in one shell.
    state = os.path.join(home, ".where")

    def run(block, what):
        lines = [line for line in block.split("\n") if "http.server" not in line]
        script = 'cd "$(cat %s 2>/dev/null || echo %s)"\nset -e\n%s\npwd > %s\n' % (
            state, home, "\n".join(lines), state)
        result = subprocess.run(["bash", "-c", script], env=env, cwd=home,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        check(result.returncode == 0, "%s ends with status %d:\n%s" % (what, result.returncode, result.stdout))
        return result.stdout

    def make_again(what):
        result = subprocess.run(["make"], env=env, cwd=site, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        check(result.stdout == "make: Nothing to be done for 'all'.\n",
              "a second make %s does something:\n%s" % (what, result.stdout))

    site, out = os.path.join(home, "mysite"), os.path.join(home, "mysite", "out")
    for number, block in enumerate(first):
        run(block, "block %d of Your first site" % (number + 1))
    made = sorted(os.listdir(out)) if os.path.isdir(out) else []
    check(made == ["books.html", "index.html", "logo.svg", "month.html", "style.css"],
          "the first site's Makefile made %s" % made)
    make_again("of the first site")
    if len(folders) == 3:
        run(folders[0], "the first block of the folder recipe")
        output = run(folders[1], "the Makefile of the folder recipe")
        check(" -o books/month.html " in output, "make made no books/month.html:\n" + output)
        check_links(out, served=True)
        make_again("of the site with folders")
        run(folders[2], "the second way of the folder recipe")
        check_links(out, served=False)
        # Its edits came in the moment before make made the pages, which counts as after them
        # where the file system's clock takes steps: they are dated a second back, as a user's
        # edits are.
        for name in ("menu.tpl", os.path.join("templates", "page.tpl")):
            path = os.path.join(site, name)
            stamp = os.path.getmtime(path) - 1
            os.utime(path, (stamp, stamp))
        make_again("of the site with folders, the second way")
    if len(once) == 2:
        check_site_described_once(run, env, site, out, once)
    if not failures:
        subprocess.run(["rm", "-rf", home])
        print("the README's first hour works as typed")
    else:
        print("kept for a look: " + home)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
