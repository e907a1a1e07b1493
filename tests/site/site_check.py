#!/usr/bin/env python3
"""Builds the example site and the language example with their Makefiles into a temporary
folder and checks them as a visitor would meet them:

- every local link (href and src) of every page names a file of the build (a page or a copied
  stylesheet), and so does every link of the menu file;
- a page that has an entry in the menu marks exactly one menu entry as current, the one that
  links to the page itself, and marks as many entries as ancestors as the entry is deep;
  a page without an entry marks none;
- the stylesheet styles the current entry, the ancestors and the headings;
- a second build prints nothing and changes no file, both when make decides from the
  dependency files and when every page goes through velmora's own up-to-date check.

Usage: site_check.py --velmora PATH
"""

import argparse
import html.parser
import os
import subprocess
import sys
import tempfile
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class PageParser(html.parser.HTMLParser):
    """Collects the local links of a page and the classes of its menu entries."""

    def __init__(self):
        super().__init__()
        self.links = []
        self.menu_entries = []  # (classes, href or None) per <li class="entry ...">
        self.in_entry = False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.links += [attrs[name] for name in ("href", "src") if attrs.get(name) is not None]
        classes = (attrs.get("class") or "").split()
        if tag == "li" and "entry" in classes:
            self.menu_entries.append([classes, None])
            self.in_entry = True
        elif tag == "a" and self.in_entry:
            self.menu_entries[-1][1] = attrs.get("href")

    def handle_endtag(self, tag):
        if tag == "li":
            self.in_entry = False


def read_menu(path):
    """The (link, level) of each entry of a menu file."""
    entries = []
    with open(path, encoding="utf-8") as menu:
        for line in menu.read().split("\n"):
            if not line:
                continue
            level = len(line) - len(line.lstrip("\t"))
            link = line.partition("//")[2]
            entries.append((link, level))
    return entries


def is_local(link):
    parsed = urllib.parse.urlsplit(link)
    return not parsed.scheme and not parsed.netloc


def snapshot(folder, with_dependency_files):
    """The modification time of every file below folder, by relative path."""
    times = {}
    for base, folders, names in os.walk(folder):
        if not with_dependency_files and ".deps" in folders:
            folders.remove(".deps")
        for name in names:
            path = os.path.join(base, name)
            times[os.path.relpath(path, folder)] = os.stat(path).st_mtime_ns
    return times


class Checker:
    def __init__(self):
        self.failures = []

    def expect(self, condition, message):
        if not condition:
            self.failures.append(message)

    def make(self, example, velmora, out, *extra):
        command = ["make", "--no-print-directory", "-j4", "-C", os.path.join(ROOT, "examples", example),
                   "VELMORA=" + velmora, "OUT=" + out, *extra]
        run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            sys.exit("FAIL: %s\n%s" % (" ".join(command), run.stdout))
        return run.stdout

    def check_pages(self, example, out, menu_suffix):
        """Links and menu marks of every page; menu_suffix maps a page to what its links add."""
        menu = read_menu(os.path.join(ROOT, "examples", example, "menu.txt"))
        pages = sorted(name for name in os.listdir(out) if ".html" in name)
        self.expect(pages, "%s: no pages were built" % example)
        for page in pages:
            suffix = menu_suffix(page)
            for link, _ in menu:
                if link:
                    self.expect(os.path.isfile(os.path.join(out, link + suffix)),
                                "%s: menu link %s%s names no file" % (example, link, suffix))
            parser = PageParser()
            with open(os.path.join(out, page), encoding="utf-8") as text:
                parser.feed(text.read())
            for link in parser.links:
                if not is_local(link):
                    continue
                target = urllib.parse.urlsplit(link).path
                # An empty reference is the page itself: the menu's entries without a link.
                resolved = os.path.normpath(os.path.join(out, urllib.parse.unquote(target) or page))
                self.expect(not target.startswith("/") and os.path.isfile(resolved),
                            "%s/%s: link %r names no file of the build" % (example, page, link))

            address = page[: -len(suffix)] if suffix else page
            levels = [level for link, level in menu if link == address]
            current = [href for classes, href in parser.menu_entries if "current" in classes]
            ancestors = [classes for classes, _ in parser.menu_entries if "ancestor" in classes]
            if levels:
                self.expect(current == [page],
                            "%s/%s: current entries %r, expected one linking to the page"
                            % (example, page, current))
                self.expect(len(ancestors) == levels[0],
                            "%s/%s: %d ancestors marked, the entry is at level %d"
                            % (example, page, len(ancestors), levels[0]))
            else:
                self.expect(not current and not ancestors,
                            "%s/%s: not in the menu, yet entries are marked" % (example, page))

    def check_stylesheet(self, example, path, classes):
        with open(path, encoding="utf-8") as sheet:
            css = sheet.read()
        for name in classes:
            self.expect("." + name in css, "%s: the stylesheet has no rule for .%s" % (example, name))

    def check_rebuild(self, example, velmora, out, *extra):
        # velmora rewrites a page's dependency file on every run, also when the page was up to
        # date; so only a rebuild decided by make leaves the dependency files alone as well.
        with_dependency_files = not extra
        before = snapshot(out, with_dependency_files)
        printed = self.make(example, velmora, out, *extra)
        self.expect(printed == "", "%s: rebuild %s printed %r" % (example, " ".join(extra), printed))
        after = snapshot(out, with_dependency_files)
        changed = sorted(name for name in after if before.get(name) != after[name])
        self.expect(not changed and before.keys() == after.keys(),
                    "%s: rebuild %s changed %r" % (example, " ".join(extra), changed))


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("--velmora", required=True)
    velmora = os.path.abspath(arguments.parse_args().velmora)
    checker = Checker()
    with tempfile.TemporaryDirectory() as scratch:
        site = os.path.join(scratch, "site")
        printed = checker.make("site", velmora, site)
        checker.expect("Warning" not in printed and "Error" not in printed,
                       "site: the build printed\n" + printed)
        checker.check_pages("site", site, lambda page: "")
        checker.check_stylesheet("site", os.path.join(site, "style.css"),
                                 ["current", "ancestor", "heading", "level-3", "notice"])
        checker.check_rebuild("site", velmora, site)
        checker.check_rebuild("site", velmora, site, "ALWAYS=yes")

        languages = os.path.join(scratch, "languages")
        checker.make("languages", velmora, languages)
        checker.check_pages("languages", languages, lambda page: page[page.rindex("."):])
        checker.check_rebuild("languages", velmora, languages)

    for failure in checker.failures:
        print("FAIL: " + failure)
    print("site check: %s" % ("failed" if checker.failures else "ok"))
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
