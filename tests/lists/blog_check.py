#!/usr/bin/env python3
"""The README's blog, typed as it stands ("## A blog": its shell blocks in order, in a fresh
folder that stands in for the home folder, the velmora under test first on PATH), checked as a
reader meets it, and then changed as a writer changes it, by a batch, by make with dependency
files and by a watch:

- the index lists the posts newest first, in parts of two, each part linked to the one before
  and after it; each post links to the posts before and after it by date; the tags' page lists
  every tag with its count, and each tag has a page of its own listing its posts; the feed and
  the sitemap parse as XML with every element their formats require and absolute addresses;
  every link of every page leads to a file of the site; a second run makes nothing;
- the exactness table: an edit of a post's title makes again the post, the posts beside it, the
  part of the index that shows it, the feed and the pages of its tags, nothing else; an edit of
  its text, the post alone; a new post is in every list, and the parts shift; a post removed is
  in none, and its page is gone. The same edits through the README's Makefile (make reads the
  dependency files) and through velmora -w leave every page as the batch makes it.

Edits are dated far back, older than the pages, where velmora's own record must tell (a batch,
a watch); make goes by dates, so there every file is dated anew around the edit.
Usage: blog_check.py --velmora PATH README.md
"""

import argparse
import html.parser
import os
import posixpath
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import xml.etree.ElementTree as ET

ATOM = "{http://www.w3.org/2005/Atom}"
SITEMAP = "{http://www.sitemaps.org/schemas/sitemap/0.9}"
SITE = "https://walks.example.org"
MADE = re.compile(r"^generating file (\S+) \.\.\. done\.$", re.M)
SUMMARY = re.compile(r"^(\d+) pages?: (\d+) made, (\d+) up to date, (\d+) failed$")
RFC3339 = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:\d\d)$")
OLD = 1000000000  # 2001: older than any page made now
TIMEOUT = 60  # seconds: a guard against a hang, never a measure of speed

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL " + what)
    return ok


def shell_blocks(readme, title):
    section = re.search(r"^## %s\n(.*?)(?=^## |\Z)" % re.escape(title), readme, re.M | re.S)
    if not section:
        raise SystemExit("README.md has no section '## %s'" % title)
    return [body for lang, body in re.findall(r"^```(\w*)\n(.*?)^```", section.group(1), re.M | re.S)
            if lang == "sh"]


class Page(html.parser.HTMLParser):
    """A page's links, and its list items and links by rel."""

    def __init__(self, path):
        super().__init__()
        self.links, self.rel, self.items = [], {}, []
        self.in_main = self.in_item = False
        with open(path, encoding="utf-8") as f:
            self.feed(f.read())

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        for name in ("href", "src"):
            if attrs.get(name):
                self.links.append(attrs[name])
        if tag == "a" and attrs.get("rel"):
            self.rel[attrs["rel"]] = attrs.get("href")
        self.in_main = self.in_main or tag == "main"
        if tag == "li" and self.in_main:
            self.items.append("")
            self.in_item = True

    def handle_endtag(self, tag):
        if tag == "li":
            self.in_item = False
        if tag == "main":
            self.in_main = False

    def handle_data(self, data):
        if self.in_item:
            self.items[-1] += data


class Blog:
    def __init__(self, home, velmora):
        self.home = home
        self.site = os.path.join(home, "blog")
        self.out = os.path.join(self.site, "out")
        self.env = dict(os.environ, HOME=home, LC_ALL="C",
                        PATH=os.path.dirname(os.path.abspath(velmora)) + os.pathsep + os.environ["PATH"])
        self.velmora = os.path.abspath(velmora)
        self.command = [self.velmora, "-C", "out", "-i", "../templates/post.tpl", "-m", "../menu.txt",
                        "-mt", "../menu.tpl", "-s", SITE, "-b", "../site.batch"]

    def run_block(self, block, what):
        script = 'cd "$(cat .where 2>/dev/null || echo %s)"\nset -e\n%s\npwd > %s/.where\n' % (
            self.home, block, self.home)
        result = subprocess.run(["bash", "-c", script], env=self.env, cwd=self.home,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        check(result.returncode == 0, "%s ends with status %d:\n%s" % (what, result.returncode, result.stdout))
        return result.stdout

    def batch(self):
        result = subprocess.run(self.command, cwd=self.site, env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        check(result.returncode == 0, "the batch ends with status %d:\n%s" % (result.returncode, result.stderr))
        return result.stderr

    def make(self):
        result = subprocess.run(["make"], cwd=self.site, env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        check(result.returncode == 0, "make ends with status %d:\n%s" % (result.returncode, result.stdout))
        return result.stdout

    def pages(self):
        for folder, _, names in os.walk(self.out):
            for name in names:
                if name.endswith((".html", ".xml")):
                    yield posixpath.relpath(os.path.join(folder, name), self.out).replace(os.sep, "/")

    def read(self, page):
        with open(os.path.join(self.out, page), encoding="utf-8") as f:
            return f.read()

    def post(self, name, title, date, tags, text="A walk."):
        with open(os.path.join(self.site, "posts", name + ".md"), "w") as f:
            f.write("---\ntitle: %s\ndate: %s\ntags: [%s]\nsummary: %s\n---\n%s\n" % (
                title, date, tags, title, text))

    def edit(self, name, old, new):
        path = os.path.join(self.site, "posts", name + ".md")
        with open(path) as f:
            text = f.read()
        with open(path, "w") as f:
            f.write(text.replace(old, new))

    def date_back(self, name):
        # A date of its own each time: an edit that keeps a file's size and date is none.
        self.edits = getattr(self, "edits", 0) + 1
        stamp = OLD + 1000 * self.edits
        os.utime(os.path.join(self.site, "posts", name + ".md"), (stamp, stamp))

    def snapshot(self):
        return {page: self.read(page) for page in self.pages()}


def made(output):
    return sorted(m.replace("\\", "/") for m in MADE.findall(output))


def posts_by_date(blog):
    """The posts' pages in the order of their dates, oldest first, from their front matter."""
    posts = []
    for name in os.listdir(os.path.join(blog.site, "posts")):
        with open(os.path.join(blog.site, "posts", name)) as f:
            front = dict(line.split(": ", 1) for line in f.read().split("---\n")[1].splitlines())
        tags = [t.strip() for t in front["tags"].strip("[]").split(",")]
        posts.append((front["date"], "posts/" + name[:-3] + ".html", front["title"], tags))
    return sorted(posts)


def check_site(blog, what):
    """The site as a reader meets it."""
    posts = posts_by_date(blog)
    titles = {path: title.replace("&", "&amp;") for _, path, title, _ in posts}
    # The index: newest first, two a part, the parts linked both ways.
    newest = [path for _, path, _, _ in reversed(posts)]
    parts = ["index.html"] + ["page/%d/index.html" % n for n in range(2, (len(newest) + 1) // 2 + 1)]
    for number, part in enumerate(parts):
        check(os.path.isfile(os.path.join(blog.out, part)), "%s: no %s" % (what, part))
        if failures and not os.path.isfile(os.path.join(blog.out, part)):
            continue
        page = Page(os.path.join(blog.out, part))
        folder = posixpath.dirname(part)
        listed = [posixpath.normpath(posixpath.join(folder, link)) for link in page.links
                  if link.startswith(("posts/", "../"))and "posts/" in link]
        check(listed == newest[2 * number:2 * number + 2],
              "%s: %s lists %s, not %s" % (what, part, listed, newest[2 * number:2 * number + 2]))
        for rel, other in (("prev", number - 1), ("next", number + 1)):
            target = page.rel.get(rel)
            expected = parts[other] if 0 <= other < len(parts) else None
            found = posixpath.normpath(posixpath.join(folder, target)) if target else None
            check(found == expected, "%s: %s links as %s to %s, not %s" % (what, part, rel, found, expected))
    check(not os.path.exists(os.path.join(blog.out, "page/%d" % (len(parts) + 1))),
          "%s: a part too many" % what)
    # Each post: its neighbours by date.
    oldest = [path for _, path, _, _ in posts]
    for k, path in enumerate(oldest):
        page = Page(os.path.join(blog.out, path))
        for rel, other in (("prev", k - 1), ("next", k + 1)):
            target = page.rel.get(rel)
            expected = oldest[other] if 0 <= other < len(oldest) else None
            found = posixpath.normpath(posixpath.join("posts", target)) if target else None
            check(found == expected, "%s: %s links as %s to %s, not %s" % (what, path, rel, found, expected))
            if expected:
                check(titles[expected] in blog.read(path),
                      "%s: %s does not show the title of %s" % (what, path, expected))
    # The tags: one page each, listing its posts; the tags' page with the counts.
    tags = {}
    for _, path, _, names in posts:
        for name in names:
            tags.setdefault(name, []).append(path)
    index = Page(os.path.join(blog.out, "tags/index.html"))
    check(sorted(index.items) == sorted("%s (%d)" % (t, len(p)) for t, p in tags.items()),
          "%s: the tags' page lists %s" % (what, index.items))
    tag_pages = sorted(p for p in blog.pages() if p.startswith("tags/") and p != "tags/index.html")
    check(tag_pages == sorted("tags/%s/index.html" % re.sub(r"[^A-Za-z0-9_-]+", "-", t) for t in tags),
          "%s: the tags' pages are %s" % (what, tag_pages))
    for tag, paths in tags.items():
        page_path = "tags/%s/index.html" % re.sub(r"[^A-Za-z0-9_-]+", "-", tag)
        if not os.path.isfile(os.path.join(blog.out, page_path)):
            continue
        page = Page(os.path.join(blog.out, page_path))
        listed = sorted(posixpath.normpath(posixpath.join("tags/x", link)) for link in page.links
                        if "posts/" in link)
        check(listed == sorted(paths), "%s: %s lists %s" % (what, page_path, listed))
    # The feed: Atom's required elements, absolute addresses, newest first.
    feed = ET.parse(os.path.join(blog.out, "feed.xml")).getroot()
    check(feed.tag == ATOM + "feed", "%s: the feed's root is %s" % (what, feed.tag))
    for name in ("id", "title", "updated"):
        check(feed.find(ATOM + name) is not None, "%s: the feed has no %s" % (what, name))
    check(RFC3339.match(feed.findtext(ATOM + "updated") or ""), "%s: the feed's date" % what)
    check(feed.find(ATOM + "author/" + ATOM + "name") is not None, "%s: the feed has no author" % what)
    check(feed.find(ATOM + "link[@rel='self']").get("href") == SITE + "/feed.xml",
          "%s: the feed's self link" % what)
    entries = feed.findall(ATOM + "entry")
    links = []
    for entry in entries:
        for name in ("id", "title", "updated"):
            check(entry.find(ATOM + name) is not None, "%s: a feed entry has no %s" % (what, name))
        check(RFC3339.match(entry.findtext(ATOM + "updated") or ""), "%s: an entry's date" % what)
        link = entry.find(ATOM + "link[@rel='alternate']")
        check(link is not None and link.get("href").startswith(SITE + "/"), "%s: an entry's link" % what)
        links.append(link.get("href")[len(SITE) + 1:] if link is not None else None)
        check(entry.findtext(ATOM + "id") == (link.get("href") if link is not None else None),
              "%s: an entry's id is not its address" % what)
    check(links == newest[:10], "%s: the feed lists %s" % (what, links))
    titled = {entry.findtext(ATOM + "id")[len(SITE) + 1:]: entry.findtext(ATOM + "title") for entry in entries}
    for path, title in titles.items():
        check(titled.get(path) == title, "%s: the feed's title of %s is %r" % (what, path, titled.get(path)))
    # The sitemap: its namespace, an absolute loc for every page made, and nothing else.
    urlset = ET.parse(os.path.join(blog.out, "sitemap.xml")).getroot()
    check(urlset.tag == SITEMAP + "urlset", "%s: the sitemap's root is %s" % (what, urlset.tag))
    locs = [url.findtext(SITEMAP + "loc") for url in urlset.findall(SITEMAP + "url")]
    check(all(loc.startswith(SITE + "/") for loc in locs), "%s: the sitemap's addresses" % what)
    html_pages = sorted(p for p in blog.pages() if p.endswith(".html"))
    check(sorted(loc[len(SITE) + 1:] for loc in locs) == html_pages,
          "%s: the sitemap names %s" % (what, locs))
    # Every link of every page leads to a file of the site, from the page's own folder.
    for path in html_pages:
        for link in Page(os.path.join(blog.out, path)).links:
            target = posixpath.normpath(posixpath.join(posixpath.dirname(path), link))
            check(os.path.isfile(os.path.join(blog.out, target)), "%s: %s links to %s: no %s" % (what, path, link, target))


def changed(before, after):
    return sorted(page for page in set(before) | set(after) if before.get(page) != after.get(page))


def check_batch_edits(blog):
    """The exactness table, by the batch."""
    # The README's files were saved in the moment before its batch ran, which counts as during
    # it: dated back, they are found changed once, then never again.
    date_everything(blog, OLD, ("posts", "pages", "templates"))
    blog.batch()
    first = blog.snapshot()
    output = blog.batch()
    check(made(output) == [], "a second batch makes %s" % made(output))
    blog.edit("weir", "title: Fish & chips at the weir", "title: Chips at the weir")
    blog.date_back("weir")
    output = blog.batch()
    title_edit = ["feed.xml", "page/2/index.html", "posts/mill.html", "posts/weir.html",
                  "posts/woods.html", "tags/food/index.html", "tags/river/index.html"]
    check(made(output) == title_edit, "an edit of a title makes %s" % made(output))
    check(changed(first, blog.snapshot()) == title_edit, "an edit of a title changes %s" % changed(first, blog.snapshot()))
    check_site(blog, "after an edit of a title")
    blog.edit("weir", "The *best* chips.", "The best chips in town.")
    blog.date_back("weir")
    output = blog.batch()
    check(made(output) == ["posts/weir.html"], "an edit of a post's text makes %s" % made(output))
    before = blog.snapshot()
    blog.post("meadow", "The meadow", "2025-02-01", "river, spring")
    blog.date_back("meadow")
    output = blog.batch()
    check("posts/meadow.html" in made(output) and "page/2/index.html" in made(output),
          "a new post makes %s" % made(output))
    after = blog.snapshot()
    check(after["page/2/index.html"] != before["page/2/index.html"], "a new post leaves page 2 as it was")
    for page in ("index.html", "feed.xml", "sitemap.xml", "tags/river/index.html", "tags/spring/index.html"):
        check("meadow.html" in after[page], "the new post is not in %s" % page)
    check_site(blog, "after a new post")
    os.remove(os.path.join(blog.site, "posts", "mill.md"))
    output = blog.batch()
    check(not os.path.exists(os.path.join(blog.out, "posts", "mill.html")), "the removed post's page stays")
    for page, text in blog.snapshot().items():
        check("mill.html" not in text, "the removed post is still in %s" % page)
    check_site(blog, "after a post removed")
    check(made(blog.batch()) == [], "a batch after the changes makes something")


def date_everything(blog, stamp, tops=("posts", "pages", "templates", "out", "deps")):
    for top in tops:
        for folder, dirs, names in os.walk(os.path.join(blog.site, top)):
            for name in names + dirs:
                os.utime(os.path.join(folder, name), (stamp, stamp))
    for name in ("menu.txt", "menu.tpl", "site.batch", "style.css", "Makefile"):
        if os.path.exists(os.path.join(blog.site, name)):
            os.utime(os.path.join(blog.site, name), (stamp, stamp))


def check_make_edits(blog, block):
    """The same through make with dependency files: make goes by dates."""
    output = blog.run_block(block, "the blog's Makefile")
    check("Error" not in output and "Warning" not in output, "the blog's make printed\n" + output)
    check(blog.make() == "", "a second make prints something")
    check_site(blog, "made by make")
    base = int(os.path.getmtime(os.path.join(blog.site, "site.batch"))) - 100000

    def edited(apply):
        date_everything(blog, base)
        for top in ("out", "deps"):
            for folder, dirs, names in os.walk(os.path.join(blog.site, top)):
                for name in names + dirs:
                    os.utime(os.path.join(folder, name), (base + 1000, base + 1000))
        apply()
        for name in os.listdir(os.path.join(blog.site, "posts")):
            path = os.path.join(blog.site, "posts", name)
            if os.path.getmtime(path) > base + 1000:
                os.utime(path, (base + 2000, base + 2000))
        os.utime(os.path.join(blog.site, "posts"), (base + 2000, base + 2000))
        output = blog.make()
        check("Error" not in output, "make printed\n" + output)
        check(blog.make() == "", "a make after it prints something")
        return output

    output = edited(lambda: blog.edit("woods", "title: Into the woods", "title: Into the forest"))
    check("posts/woods.html" in made(output) and "index.html" in made(output), "make after a title edit: %s" % made(output))
    check_site(blog, "make, after an edit of a title")
    edited(lambda: blog.post("hill", "Up the hill", "2025-03-01", "hills"))
    check_site(blog, "make, after a new post")
    os.remove(os.path.join(blog.site, "out", "posts", "hill.html"))
    edited(lambda: os.remove(os.path.join(blog.site, "posts", "hill.md")))
    for page in ("index.html", "feed.xml", "sitemap.xml", "tags/index.html"):
        check("hill" not in blog.read(page), "make: the removed post is still in %s" % page)


class Watch:
    def __init__(self, blog):
        self.lines = queue.Queue()
        self.all = []
        self.process = subprocess.Popen(blog.command + ["-w"], cwd=blog.site, env=blog.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        threading.Thread(target=self.read, daemon=True).start()
        self.round()
        while not self.next().startswith("watching "):
            pass

    def read(self):
        for line in self.process.stderr:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def next(self):
        line = self.lines.get(timeout=TIMEOUT)
        if line is None:
            raise AssertionError("velmora -w ended")
        self.all.append(line)
        return line

    def round(self):
        """The pages the next round made."""
        lines = []
        while True:
            lines.append(self.next())
            if SUMMARY.match(lines[-1]):
                return made("\n".join(lines))

    def stop(self):
        self.process.send_signal(signal.SIGINT)
        self.process.wait(timeout=TIMEOUT)


def check_watch_edits(blog):
    watch = Watch(blog)
    try:
        blog.edit("frost", "title: A frosty Sunday", "title: A frosty Monday")
        blog.date_back("frost")
        made_now = watch.round()
        # Its neighbours by date: woods and town; the index's second part (meadow and town are
        # newer); its tags: winter and river.
        check(made_now == ["feed.xml", "page/2/index.html", "posts/frost.html", "posts/town.html",
                           "posts/woods.html", "tags/river/index.html", "tags/winter/index.html"],
              "a watch round after an edit of a title makes %s:\n%s" % (made_now, "\n".join(watch.all)))
        check_site(blog, "in a watch, after an edit of a title")
        blog.post("lake", "By the lake", "2025-04-01", "river")
        blog.date_back("lake")
        made_now = watch.round()
        check("posts/lake.html" in made_now and "index.html" in made_now, "a watch round after a new post makes %s" % made_now)
        check_site(blog, "in a watch, after a new post")
        os.remove(os.path.join(blog.site, "posts", "lake.md"))
        watch.round()
        for page, text in blog.snapshot().items():
            check("lake.html" not in text, "in a watch, the removed post is still in %s" % page)
        check_site(blog, "in a watch, after a post removed")
    finally:
        watch.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--velmora", required=True)
    parser.add_argument("readme")
    args = parser.parse_args()
    with open(args.readme, encoding="utf-8") as f:
        blocks = shell_blocks(f.read(), "A blog")
    check(len(blocks) == 4, "the blog has 4 shell blocks, not %d" % len(blocks))
    home = tempfile.mkdtemp(prefix="velmora-blog-")
    blog = Blog(home, args.velmora)
    for number, block in enumerate(blocks[:3]):
        output = blog.run_block(block, "block %d of A blog" % (number + 1))
    check("19 pages: 19 made, 0 up to date, 0 failed" in output, "the blog's batch printed\n" + output)
    check("Warning" not in output and "Error" not in output, "the blog's batch printed\n" + output)
    check_site(blog, "the blog as typed")
    check_batch_edits(blog)
    check_watch_edits(blog)
    shutil.rmtree(blog.out)
    check_make_edits(blog, blocks[3])
    if not failures:
        shutil.rmtree(home)
        print("the README's blog works as typed, and makes again what shows what changed")
    else:
        print("kept for a look: " + home)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
