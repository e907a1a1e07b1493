#!/usr/bin/env python3
"""Builds the example site and the language example with their Makefiles into a temporary
folder and checks them as a visitor would meet them:

- every local link (href and src) of every page names a file of the build (a page or a copied
  stylesheet), and so does every link of the menu file;
- no page holds an empty link (href="" or src=""), and every menu entry has a link, its own or
  one borrowed down its chain of first children;
- every menu entry's page can be reached from the home page by following menu links alone;
- the language example has one menu file per language: the same outline and links in each, and
  every page's menu shows the titles of its own language's file;
- a page that has an entry in the menu marks exactly one menu entry as current, the one that
  links to the page itself, and marks as many entries as ancestors as the entry is deep;
  a page without an entry marks none;
- the stylesheet styles the current entry, the ancestors and the headings, and the language
  example's also the links in the text;
- a second build prints nothing and changes no file, both when make decides from the
  dependency files and when every page goes through velmora's own up-to-date check; make runs
  as "make -C FOLDER", as a user types it;
- "make batch", which makes the pages with one velmora run, gives byte for byte the files of the
  plain build (pages, stylesheet and dependency files; its batch file aside), and a second
  "make batch" prints nothing and changes no file either.

Usage: site_check.py --velmora PATH
"""

import argparse
import filecmp
import html.parser
import os
import re
import subprocess
import sys
import tempfile
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class PageParser(html.parser.HTMLParser):
    """Collects the local links of a page and the classes, links and titles of its menu entries."""

    def __init__(self):
        super().__init__()
        self.links = []
        self.menu_entries = []  # [classes, href or None, title] per <li class="entry ...">
        self.in_entry = False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.links += [attrs[name] for name in ("href", "src") if attrs.get(name) is not None]
        classes = (attrs.get("class") or "").split()
        if tag == "li" and "entry" in classes:
            self.menu_entries.append([classes, None, ""])
            self.in_entry = True
        elif tag == "a" and self.in_entry:
            self.menu_entries[-1][1] = attrs.get("href")

    def handle_data(self, data):
        if self.in_entry:
            self.menu_entries[-1][2] += data

    def handle_endtag(self, tag):
        if tag == "li":
            self.in_entry = False


def read_menu(path):
    """The (link, level, title) of each entry of a menu file; link is the entry's own."""
    entries = []
    with open(path, encoding="utf-8") as menu:
        for line in menu.read().split("\n"):
            if not line:
                continue
            level = len(line) - len(line.lstrip("\t"))
            title, _, link = line.lstrip("\t").partition("//")
            entries.append((link, level, title))
    return entries


def written_links(menu):
    """The link each entry is written with: its own, else the first one down its chain of first
    children (the entry right below it, the one right below that, ...), else empty."""
    written = []
    for index, (link, level, _) in enumerate(menu):
        last = level
        for below, below_level, _ in menu[index + 1:]:
            if link or below_level <= last:
                break
            link, last = below, below_level
        written.append(link)
    return written


def is_local(link):
    parsed = urllib.parse.urlsplit(link)
    return not parsed.scheme and not parsed.netloc


def snapshot(out, with_dependency_files):
    """The modification time of every file of the build: below out ("site/..."), and with
    with_dependency_files below the folder beside it that holds the build's own files
    ("deps/...")."""
    times = {}
    folders = [("site", out)] + ([("deps", out + ".deps")] if with_dependency_files else [])
    for label, folder in folders:
        for base, _, names in os.walk(folder):
            for name in names:
                path = os.path.join(base, name)
                times[label + "/" + os.path.relpath(path, folder)] = os.stat(path).st_mtime_ns
    return times


def full_path(out, name):
    """The file that a name of snapshot() stands for."""
    label, below = name.split("/", 1)
    return os.path.join(out if label == "site" else out + ".deps", below)


class Checker:
    def __init__(self):
        self.failures = []

    def expect(self, condition, message):
        if not condition:
            self.failures.append(message)

    def make(self, example, velmora, out, *extra):
        command = ["make", "-j4", "-C", os.path.join(ROOT, "examples", example),
                   "VELMORA=" + velmora, "OUT=" + out, *extra]
        run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            sys.exit("FAIL: %s\n%s" % (" ".join(command), run.stdout))
        return run.stdout

    def check_pages(self, example, out, menu_of, menu_suffix):
        """Links and menu marks of every page; menu_of maps a page to its menu file, menu_suffix
        to what its links add."""
        pages = sorted(name for name in os.listdir(out) if ".html" in name)
        self.expect(pages, "%s: no pages were built" % example)
        menu_links_of, menus_checked = {}, set()
        for page in pages:
            menu = read_menu(menu_of(page))
            suffix = menu_suffix(page)
            for (link, _, title), written in zip(menu, written_links(menu)):
                if menu_of(page) not in menus_checked:
                    self.expect(written, "%s: menu entry %r of %s has no link, nor one to borrow"
                                % (example, title, os.path.basename(menu_of(page))))
                if link:
                    self.expect(os.path.isfile(os.path.join(out, link + suffix)),
                                "%s: menu link %s%s names no file" % (example, link, suffix))
            menus_checked.add(menu_of(page))
            parser = PageParser()
            with open(os.path.join(out, page), encoding="utf-8") as text:
                parser.feed(text.read())
            for link in parser.links:
                self.expect(link.strip(), "%s/%s: an empty link" % (example, page))
                if not is_local(link) or not link.strip():
                    continue
                target = urllib.parse.urlsplit(link).path
                resolved = os.path.normpath(os.path.join(out, urllib.parse.unquote(target) or page))
                self.expect(not target.startswith("/") and os.path.isfile(resolved),
                            "%s/%s: link %r names no file of the build" % (example, page, link))
            menu_links_of[page] = [href for _, href, _ in parser.menu_entries if href]
            titles = {title for _, _, title in menu}
            strange = [title for _, _, title in parser.menu_entries if title.strip() not in titles]
            self.expect(not strange, "%s/%s: menu titles %r are not in %s"
                        % (example, page, strange, os.path.basename(menu_of(page))))

            address = page[: -len(suffix)] if suffix else page
            levels = [level for link, level, _ in menu if link == address]
            current = [href for classes, href, _ in parser.menu_entries if "current" in classes]
            ancestors = [classes for classes, _, _ in parser.menu_entries if "ancestor" in classes]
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
        return menu_links_of

    def check_reachable(self, example, menu_links_of, home, menu_of, menu_suffix):
        """Every menu entry's page is reached from home by following menu links alone."""
        reached, todo = set(), [home]
        while todo:
            page = todo.pop()
            if page in reached or page not in menu_links_of:
                continue
            reached.add(page)
            todo += [os.path.normpath(link) for link in menu_links_of[page]]
        menu = read_menu(menu_of(home))
        for (_, _, title), link in zip(menu, written_links(menu)):
            page = link + menu_suffix(home)
            self.expect(page in reached, "%s: the page %s of the menu entry %r cannot be reached "
                        "from %s through the menu" % (example, page, title, home))

    def check_stylesheet(self, example, path, classes, selectors=()):
        with open(path, encoding="utf-8") as sheet:
            css = sheet.read()
        for name in classes:
            self.expect("." + name in css, "%s: the stylesheet has no rule for .%s" % (example, name))
        for selector in selectors:
            self.expect(re.search(r"(^|[},])\s*%s\s*[{,]" % re.escape(selector), css, re.M),
                        "%s: the stylesheet has no rule for %s" % (example, selector))

    def check_batch_build(self, example, velmora, plain_out, batch_out):
        """"make batch" into batch_out makes byte for byte the files of the plain build."""
        printed = self.make(example, velmora, batch_out, "batch")
        self.expect("Warning" not in printed and "Error" not in printed,
                    "%s: make batch printed\n%s" % (example, printed))
        # The batch's own files aside: its batch files (the site's names the build's folders by
        # their full paths), the record of the batches of the deps folder (the plain build makes
        # the news by batch too, one page at a time) and their links' record.
        own = ("deps/pages.batch", "deps/site.batch", "deps/.velmora-state", "deps/.velmora-links")
        files = sorted(name for name in snapshot(plain_out, True) if name not in own)
        made = sorted(name for name in snapshot(batch_out, True) if name not in own)
        self.expect(files == made, "%s: make batch made %r, the plain build %r"
                    % (example, made, files))
        differ = [name for name in files if name in made and not filecmp.cmp(
            full_path(plain_out, name), full_path(batch_out, name), shallow=False)]
        self.expect(not differ, "%s: make batch made other bytes in %r" % (example, differ))
        self.check_rebuild(example, velmora, batch_out, "batch")

    def check_published(self, example, out, site_file):
        """The output folder holds the site and only the site: no record, no temporary file,
        no dependency file, no folder of the build's own."""
        for base, folders, names in os.walk(out):
            for name in folders + names:
                shown = os.path.relpath(os.path.join(base, name), out)
                self.expect(not name.startswith(".") and (name in folders or site_file(name)),
                            "%s: the output folder holds %s, which is no file of the site"
                            % (example, shown))

    def check_rebuild(self, example, velmora, out, *extra):
        # velmora rewrites a page's dependency file on every run, also when the page was up to
        # date; so only a rebuild decided by make leaves the dependency files alone as well.
        with_dependency_files = "ALWAYS=yes" not in extra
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
        site_menu = os.path.join(ROOT, "examples", "site", "menu.txt")
        links = checker.check_pages("site", site, lambda page: site_menu, lambda page: "")
        checker.check_reachable("site", links, "index.html", lambda page: site_menu, lambda page: "")
        checker.check_stylesheet("site", os.path.join(site, "style.css"),
                                 ["current", "ancestor", "heading", "level-3", "notice"])
        checker.check_rebuild("site", velmora, site)
        checker.check_rebuild("site", velmora, site, "ALWAYS=yes")
        checker.check_batch_build("site", velmora, site, os.path.join(scratch, "site-batch"))
        site_file = lambda name: (name.endswith(".html") or name in ("style.css", "feed.xml", "sitemap.xml"))
        for out in (site, os.path.join(scratch, "site-batch")):
            checker.check_published("site", out, site_file)

        languages = os.path.join(scratch, "languages")
        checker.make("languages", velmora, languages)
        language = lambda page: page[page.rindex("."):]
        language_menu = lambda page: os.path.join(ROOT, "examples", "languages",
                                                  "menu%s.txt" % language(page))
        missing = [suffix for suffix in (".en", ".de") if not os.path.isfile(language_menu(suffix))]
        checker.expect(not missing, "languages: no menu file for %s" % " ".join(missing))
        if not missing:
            outlines = {tuple((link, level) for link, level, _ in read_menu(language_menu(suffix)))
                        for suffix in (".en", ".de")}
            checker.expect(len(outlines) == 1, "languages: menu.en.txt and menu.de.txt differ in "
                           "their links or levels")
            links = checker.check_pages("languages", languages, language_menu, language)
            for home in ("index.html.en", "index.html.de"):
                checker.check_reachable("languages", links, home, language_menu, language)
        checker.check_stylesheet("languages", os.path.join(languages, "style.css"),
                                 ["current", "ancestor", "level-2"], ["main a", "main a:hover"])
        checker.check_rebuild("languages", velmora, languages)
        checker.check_batch_build("languages", velmora, languages,
                                  os.path.join(scratch, "languages-batch"))
        language_file = lambda name: re.search(r"\.html\.(en|de)$", name) or name == "style.css"
        for out in (languages, os.path.join(scratch, "languages-batch")):
            checker.check_published("languages", out, language_file)

    for failure in checker.failures:
        print("FAIL: " + failure)
    print("site check: %s" % ("failed" if checker.failures else "ok"))
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
