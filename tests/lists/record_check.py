#!/usr/bin/env python3
"""A blog made by a batch without dependency files, where a run finds the pages that list pages
up to date by what their records keep of the batch's pages, and checks that this is never
wrong: after each change, the pages made are exactly those whose text changed, and a run after
it makes nothing.

- one post's title among many: the post, its neighbours, the index part, the feed and its tags'
  pages; its text alone: the post alone;
- a post removed, a post added, a page of the index deleted by hand, a line added to the batch
  (the sitemap shows it), a -t option;
- the record as an older run wrote it (without what the pages that list pages keep), and no
  record at all: the pages are made as their lists show, never taken for up to date.

Edits are dated far back, older than the pages, where only the record can tell.
Usage: record_check.py --velmora PATH
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

MADE = re.compile(r"^generating file (\S+) \.\.\. done\.$", re.M)
OLD = 1000000000  # 2001: older than any page made now
TIMEOUT = 60  # seconds: a guard against a hang, never a measure of speed

POST = """@[DefTag:kind:post]<html><head><title>@[Tag:title]</title></head><body>
@[Content:main]
@[List:posts/*.html sort=date previous]<a href="@[EntryLink]">@[Entry:title]</a>@[EndList]
@[List:posts/*.html sort=date next]<a href="@[EntryLink]">@[Entry:title]</a>@[EndList]
</body></html>
"""
INDEX = """@[DefTag:title:Index]<ul>
@[List:posts/*.html sort=date reverse per=3]<li>@[Entry:title] @[Entry:date]</li>
@[EndList]</ul>@[Tag:list.part]/@[Tag:list.parts]
"""
TAGS = """@[DefTag:title:Tags]@[If:list.value]@[Tag:list.value]:
@[List:posts/*.html by=tags sort=date]@[Entry:title]
@[EndList]@[Else]@[List:posts/*.html by=tags]@[EntryValue] @[EntryCount]
@[EndList]@[End]
"""
FEED = "@[DefTag:title:Blog]@[DefTag:author:Us]@[Feed:posts/*.html sort=date reverse first=4]\n"
SITEMAP = "@[Sitemap:**.html]\n"
BATCH = """-c main=../posts/*.md -o posts/*.html
-i ../tpl/index.tpl -o index.html
-i ../tpl/tags.tpl -o tags/index.html
-i ../tpl/feed.tpl -o feed.xml
-i ../tpl/sitemap.tpl -o sitemap.xml
"""

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL " + what)


class Blog:
    def __init__(self, root, velmora):
        self.site = root
        self.velmora = velmora
        self.options = []
        self.edits = 0
        for folder in ("posts", "tpl", "out"):
            os.makedirs(os.path.join(root, folder))
        for name, text in (("post.tpl", POST), ("index.tpl", INDEX), ("tags.tpl", TAGS),
                           ("feed.tpl", FEED), ("sitemap.tpl", SITEMAP)):
            self.write(os.path.join("tpl", name), text)
        self.write("site.batch", BATCH)
        for n in range(12):
            self.post("p%02d" % n, "Walk %d" % n, "2024-%02d-%02d" % (1 + n % 12, 1 + n),
                      ("river, hill", "hill, woods", "woods")[n % 3])

    def write(self, name, text):
        path = os.path.join(self.site, name)
        with open(path, "w") as f:
            f.write(text)
        # A date of its own each time: an edit that keeps a file's size and date is none.
        self.edits += 1
        os.utime(path, (OLD + 1000 * self.edits, OLD + 1000 * self.edits))

    def post(self, name, title, date, tags, text="Some text."):
        self.write(os.path.join("posts", name + ".md"),
                   "---\ntitle: %s\ndate: %s\ntags: [%s]\n---\n%s\n" % (title, date, tags, text))

    def edit(self, name, old, new):
        with open(os.path.join(self.site, name)) as f:
            text = f.read()
        check(old in text, "%s holds no %r" % (name, old))
        self.write(name, text.replace(old, new))

    def batch(self):
        result = subprocess.run([self.velmora, "-C", "out", "-i", "../tpl/post.tpl", "-s",
                                 "https://example.org"] + self.options + ["-b", "../site.batch"],
                                cwd=self.site, capture_output=True, text=True, timeout=TIMEOUT)
        check(result.returncode == 0, "the batch failed:\n" + result.stdout + result.stderr)
        return sorted(MADE.findall(result.stdout + result.stderr))

    def snapshot(self):
        pages = {}
        out = os.path.join(self.site, "out")
        for folder, _, names in os.walk(out):
            for name in names:
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    pages[os.path.relpath(path, out).replace(os.sep, "/")] = f.read()
        return pages


def changed(before, after):
    return sorted(p for p in set(before) | set(after) if p in after and before.get(p) != after[p])


def step(blog, what, change, expected=None, restores=False, remakes=False):
    """Makes the batch after `change`: the pages made are those that changed (and `expected`
    when given; with `restores`, the pages made are as they were before the change; with
    `remakes`, more may be made than changed), and the next run makes nothing."""
    before = blog.snapshot()
    change()
    made = blog.batch()
    after = blog.snapshot()
    if restores:
        check(after == before, "%s: the pages are not as they were" % what)
    elif remakes:
        check(set(changed(before, after)) <= set(made),
              "%s: made %s, changed %s" % (what, made, changed(before, after)))
    else:
        check(made == changed(before, after),
              "%s: made %s, changed %s" % (what, made, changed(before, after)))
    if expected is not None:
        check(made == sorted(expected), "%s: made %s, not %s" % (what, made, sorted(expected)))
    again = blog.batch()
    check(again == [], "%s: the run after it makes %s" % (what, again))
    return made


def strip_lists_digests(blog):
    """The record as a run from before the pages that list pages kept what they found."""
    path = os.path.join(blog.site, ".velmora-state")
    with open(path) as f:
        lines = f.read().split("\n")
    stripped = [line.rsplit("\t", 1)[0] if line.startswith("W") and line.count("\t") == 11
                else line for line in lines]
    check(stripped != lines, "no page's record keeps what its lists found")
    with open(path, "w") as f:
        f.write("\n".join(stripped))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--velmora", required=True)
    args = parser.parse_args()
    home = tempfile.mkdtemp(prefix="velmora-list-records-")
    blog = Blog(home, args.velmora)
    blog.batch()
    # The pages were made in the moment their files were saved: made once more, then never.
    blog.batch()
    check(blog.batch() == [], "a no-op makes pages")

    # p05 is dated 2024-06-06, between p04 and p06, and tagged woods alone.
    made = step(blog, "a title among many",
                lambda: blog.edit("posts/p05.md", "Walk 5", "Walk five"))
    for page in ("posts/p04.html", "posts/p05.html", "posts/p06.html", "tags/woods/index.html"):
        check(page in made, "a title among many: %s not made" % page)
    check(len([p for p in made if p.startswith("posts/")]) == 3, "a title: made %s" % made)
    step(blog, "a post's text", lambda: blog.edit("posts/p05.md", "Some text.", "Other text."),
         ["posts/p05.html"])
    made = step(blog, "a post removed", lambda: os.remove(os.path.join(home, "posts", "p07.md")))
    check(not os.path.exists(os.path.join(home, "out", "posts", "p07.html")), "p07's page stays")
    check(all(b"p07" not in text for text in blog.snapshot().values()), "p07 is still listed")
    check("posts/p06.html" in made and "posts/p08.html" in made, "a removal makes %s" % made)
    made = step(blog, "a post added", lambda: blog.post("p12", "Walk 12", "2025-01-01", "lake"))
    check("tags/lake/index.html" in made and "posts/p12.html" in made, "a new post makes %s" % made)
    step(blog, "a part of the index deleted",
         lambda: os.remove(os.path.join(home, "out", "page", "2", "index.html")),
         ["page/2/index.html"], restores=True)
    step(blog, "a tag's page edited by hand",
         lambda: blog.edit("out/tags/river/index.html", "Walk", "Talk"), ["tags/river/index.html"], restores=True)
    step(blog, "a line added to the batch",
         lambda: blog.edit("site.batch", "-i ../tpl/feed.tpl",
                           "-i ../tpl/feed.tpl -o about.html\n-i ../tpl/feed.tpl"),
         ["about.html", "sitemap.xml"])

    def given():
        blog.options = ["-t", "place=here"]
    # Other settings: every page is made again.
    made = step(blog, "a -t option", given, remakes=True)
    check(len(made) == 24, "a -t option makes %s" % made)

    def older_record():
        strip_lists_digests(blog)
        blog.edit("posts/p02.md", "Walk 2", "Walk two")
    made = step(blog, "an older record", older_record)
    check("posts/p01.html" in made and "posts/p03.html" in made, "an older record: made %s" % made)

    def no_record():
        os.remove(os.path.join(home, ".velmora-state"))
        blog.edit("posts/p03.md", "Walk 3", "Walk three")
    # Without a record, a page that lists pages is made again whatever its dates.
    made = step(blog, "no record", no_record, remakes=True)
    check("posts/p02.html" in made and "posts/p04.html" in made, "no record: made %s" % made)
    step(blog, "a title after all that", lambda: blog.edit("posts/p09.md", "Walk 9", "Walk nine"))

    if not failures:
        shutil.rmtree(home)
        print("the pages that list pages are up to date by their records exactly when they are")
    else:
        print("kept for a look: " + home)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
