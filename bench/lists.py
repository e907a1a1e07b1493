#!/usr/bin/env python3
"""The lists' benchmark: a blog of 10,000 posts written in Markdown (front matter with a title,
a date, two or three of 50 tags and a summary; some 2 KB of text each), made by one velmora
batch in two ways:

  lists   as README "A blog" makes it: each post linked to the posts before and after it, an
          index of the posts newest first in pages of 20, a page for each of the 50 tags and the
          page of the tags, an Atom feed of the 20 newest, a sitemap of every page; and one page
          that no list shows (left out of the sitemap)
  plain   the same posts with the same template but its lists, and nothing else

and times, each the median of its runs (the build and the no-op of 7, every build from an empty
output folder and no record):

  build   lists / plain                                        (target: at most 1.2)
  no-op   lists / plain, every page up to date                 (target: at most 1.1)
  watch   a saved post's title, from the save to the end of the round that makes it and the
          pages that show it (velmora -w), against a save of the page no list shows (20 saves
          each, alternating)                                   (target: at most 2)
  memory  the peak of the lists build, /usr/bin/time -f %M
  peer    a peer site generator from Debian 12 (hugo, when it is installed) building the same
          blog: the posts with their neighbours, the index in pages of 20, the tags' pages, the
          feed and the sitemap, from an empty output folder

Usage: lists.py --velmora PATH [--posts N] [--runs N] [--saves N] [--hugo PATH]
"""

import argparse
import os
import queue
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

SUMMARY = re.compile(r"^\d+ pages?: (\d+) made")
WORDS = ("river mill weir meadow bridge lane frost hill woods orchard chapel market harbour "
         "tower garden common").split()

TOP = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>@[Tag:title] · Bench blog</title>
<link rel="stylesheet" href="@[Root]style.css">
</head>
<body>
<nav><a href="@[Root]index.html">Home</a> <a href="@[Root]tags/index.html">Tags</a></nav>
"""
POST_LISTS = TOP + """<main>
<h1>@[Tag:title]</h1>
<p>@[Tag:date] · @[Tag:tags]</p>
@[Content:main]
</main>
<p>@[List:posts/*.html sort=date previous]<a rel="prev" href="@[EntryLink]">@[Entry:title]</a>@[EndList]
@[List:posts/*.html sort=date next]<a rel="next" href="@[EntryLink]">@[Entry:title]</a>@[EndList]</p>
</body>
</html>
"""
POST_PLAIN = TOP + """<main>
<h1>@[Tag:title]</h1>
<p>@[Tag:date] · @[Tag:tags]</p>
@[Content:main]
</main>
</body>
</html>
"""
INDEX = "@[DefTag:title:Bench blog]" + TOP + """<main><ul>
@[List:posts/*.html sort=date reverse per=20]<li><a href="@[EntryLink]">@[Entry:title]</a> @[Entry:date]: @[Entry:summary]</li>
@[EndList]</ul>
@[If:list.previous]<a rel="prev" href="@[Tag:list.previous]">Newer</a>@[End] @[Tag:list.part]/@[Tag:list.parts] @[If:list.next]<a rel="next" href="@[Tag:list.next]">Older</a>@[End]
</main></body></html>
"""
TAGS = "@[DefTag:title:Tags]" + TOP + """<main>@[If:list.value]<h1>@[Tag:list.value]</h1><ul>
@[List:posts/*.html by=tags sort=date reverse]<li><a href="@[EntryLink]">@[Entry:title]</a></li>
@[EndList]</ul>@[Else]<ul>
@[List:posts/*.html by=tags]<li><a href="@[EntryLink]">@[EntryValue]</a> (@[EntryCount])</li>
@[EndList]</ul>@[End]</main></body></html>
"""
FEED = ("@[DefTag:title:Bench blog]@[DefTag:author:The bench]"
        "@[Feed:posts/*.html sort=date reverse first=20]\n")
SITEMAP = "@[Sitemap:**.html unless=nositemap]\n"
PAGE = TOP + "<main>@[Content:main]</main></body></html>\n"


def post_text(n, rng, tags, title=None):
    day = 1 + n * 37 % (365 * 20)  # dates over twenty years, out of order
    year, rest = 2005 + day // 365, day % 365
    date = "%04d-%02d-%02d" % (year, 1 + rest // 31 % 12, 1 + rest % 28)
    title = title or "Walk %d by the %s & the %s" % (n, rng.choice(WORDS), rng.choice(WORDS))
    mine = rng.sample(tags, 2 + n % 2)
    body = ""
    while len(body) < 2000:
        body += ("We walked past the %s and the %s, *slowly*, with a map (and a `flask`), "
                 "then on to the [%s](../index.html).\n\n" % tuple(rng.choice(WORDS) for _ in range(3)))
    return ("---\ntitle: %s\ndate: %s\ntags: [%s]\nsummary: The %s walk, number %d.\n---\n%s"
            % (title, date, ", ".join(mine), rng.choice(WORDS), n, body))


def make_blogs(root, posts):
    rng = random.Random(27)
    tags = ["%s %d" % (rng.choice(WORDS), k) for k in range(50)]
    for kind in ("lists", "plain"):
        site = os.path.join(root, kind)
        for folder in ("posts", "tpl", "pages", "out"):
            os.makedirs(os.path.join(site, folder))
    for n in range(posts):
        text = post_text(n, rng, tags)
        for kind in ("lists", "plain"):
            with open(os.path.join(root, kind, "posts", "p%05d.md" % n), "w") as f:
                f.write(text)
    files = {
        "lists": {"post.tpl": POST_LISTS, "index.tpl": INDEX, "tags.tpl": TAGS, "feed.tpl": FEED,
                  "sitemap.tpl": SITEMAP, "page.tpl": PAGE},
        "plain": {"post.tpl": POST_PLAIN},
    }
    batches = {
        "lists": ["-c main=../posts/*.md -o posts/*.html", "-i ../tpl/index.tpl -o index.html",
                  "-i ../tpl/tags.tpl -o tags/index.html", "-i ../tpl/feed.tpl -o feed.xml",
                  "-i ../tpl/sitemap.tpl -o sitemap.xml",
                  "-i ../tpl/page.tpl -c main=../pages/about.html -o about.html -t nositemap"],
        "plain": ["-c main=../posts/*.md -o posts/*.html"],
    }
    for kind in ("lists", "plain"):
        site = os.path.join(root, kind)
        for name, text in files[kind].items():
            with open(os.path.join(site, "tpl", name), "w") as f:
                f.write(text)
        with open(os.path.join(site, "site.batch"), "w") as f:
            f.write("\n".join(batches[kind]) + "\n")
    with open(os.path.join(root, "lists", "pages", "about.html"), "w") as f:
        f.write("<html><head><title>About</title></head><body><p>About 0.</p></body></html>\n")
    return tags


def command(velmora, site):
    # The links are not checked: what is measured is the making of pages (bench/links_batch.sh
    # measures the check).
    return [velmora, "-C", "out", "-i", "../tpl/post.tpl", "-s", "https://bench.example.org",
            "--links=off", "-b", "../site.batch"]


def timed(args, cwd):
    start = time.perf_counter()
    result = subprocess.run(args, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            text=True)
    took = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit("FAIL %s:\n%s" % (" ".join(args), result.stderr[-2000:]))
    return took, result.stderr


def clean(site):
    shutil.rmtree(os.path.join(site, "out"))
    os.mkdir(os.path.join(site, "out"))
    state = os.path.join(site, ".velmora-state")
    if os.path.exists(state):
        os.remove(state)


def builds(velmora, root, runs):
    figures = {}
    for kind in ("lists", "plain"):
        site = os.path.join(root, kind)
        build, noop = [], []
        for _ in range(runs):
            clean(site)
            took, err = timed(command(velmora, site), site)
            build.append(took)
            # Files saved in the moment before a build count as saved during it: a run to
            # settle, then the no-ops.
            timed(command(velmora, site), site)
            took, err = timed(command(velmora, site), site)
            if not re.search(r" 0 made, \d+ up to date, 0 failed", err):
                sys.exit("FAIL the no-op of %s made pages:\n%s" % (kind, err[-2000:]))
            noop.append(took)
        figures[kind] = (statistics.median(build), statistics.median(noop), err.strip().split("\n")[-1])
    return figures


def peak_memory(velmora, root):
    site = os.path.join(root, "lists")
    clean(site)
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command(velmora, site), cwd=site,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(result.stderr.strip().split("\n")[-1])


class Watch:
    def __init__(self, velmora, site):
        self.lines = queue.Queue()
        self.process = subprocess.Popen(command(velmora, site) + ["-w"], cwd=site,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        threading.Thread(target=self.read, daemon=True).start()
        while not self.lines.get(timeout=600).startswith("watching "):
            pass

    def read(self):
        for line in self.process.stderr:
            self.lines.put(line.rstrip("\n"))

    def round(self):
        """The number of pages the next round made, once it ends."""
        while True:
            match = SUMMARY.match(self.lines.get(timeout=120))
            if match:
                return int(match.group(1))

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=60)


def watch_saves(velmora, root, saves, tags):
    site = os.path.join(root, "lists")
    clean(site)
    timed(command(velmora, site), site)
    watch = Watch(velmora, site)
    listed, unlisted, made = [], [], []
    post = os.path.join(site, "posts", "p%05d.md" % 1234)
    about = os.path.join(site, "pages", "about.html")
    rng = random.Random(5)
    try:
        for k in range(saves):
            text = post_text(1234, rng, tags, title="Walk 1234, saved %d times" % (k + 1))
            start = time.perf_counter()
            with open(post, "w") as f:
                f.write(text)
            made.append(watch.round())
            listed.append(time.perf_counter() - start)
            start = time.perf_counter()
            with open(about, "w") as f:
                f.write("<html><head><title>About</title></head><body><p>About %d.</p></body>"
                        "</html>\n" % (k + 1))
            watch.round()
            unlisted.append(time.perf_counter() - start)
    finally:
        watch.stop()
    return statistics.median(listed), statistics.median(unlisted), statistics.median(made)


def hugo_blog(root, posts, hugo):
    site = os.path.join(root, "hugo")
    for folder in ("content/posts", "layouts/_default", "layouts/partials"):
        os.makedirs(os.path.join(site, folder))
    for n in range(posts):
        with open(os.path.join(root, "lists", "posts", "p%05d.md" % n)) as f:
            text = f.read()
        with open(os.path.join(site, "content", "posts", "p%05d.md" % n), "w") as f:
            f.write(text)
    layouts = {
        "_default/baseof.html": "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                                "<title>{{ .Title }} · Bench blog</title></head><body>\n"
                                "<nav><a href=\"/\">Home</a> <a href=\"/tags/\">Tags</a></nav>\n"
                                "{{ block \"main\" . }}{{ end }}</body></html>\n",
        "_default/single.html": "{{ define \"main\" }}<main><h1>{{ .Title }}</h1><p>{{ .Date.Format "
                                "\"2006-01-02\" }} · {{ delimit .Params.tags \", \" }}</p>{{ .Content }}"
                                "</main><p>{{ with .NextInSection }}<a rel=\"prev\" href=\"{{ .RelPermalink }}\">"
                                "{{ .Title }}</a>{{ end }} {{ with .PrevInSection }}<a rel=\"next\" "
                                "href=\"{{ .RelPermalink }}\">{{ .Title }}</a>{{ end }}</p>{{ end }}\n",
        "_default/list.html": "{{ define \"main\" }}<main><ul>{{ range (.Paginate .Pages).Pages }}"
                              "<li><a href=\"{{ .RelPermalink }}\">{{ .Title }}</a> {{ .Date.Format "
                              "\"2006-01-02\" }}: {{ .Params.summary }}</li>{{ end }}</ul></main>{{ end }}\n",
        "_default/terms.html": "{{ define \"main\" }}<main><ul>{{ range .Data.Terms.Alphabetical }}"
                               "<li><a href=\"{{ .Page.RelPermalink }}\">{{ .Page.Title }}</a> ({{ .Count }})"
                               "</li>{{ end }}</ul></main>{{ end }}\n",
        "index.html": "{{ define \"main\" }}<main><ul>{{ range (.Paginate (where .Site.RegularPages "
                      "\"Section\" \"posts\")).Pages }}<li><a href=\"{{ .RelPermalink }}\">{{ .Title }}"
                      "</a> {{ .Date.Format \"2006-01-02\" }}: {{ .Params.summary }}</li>{{ end }}</ul>"
                      "</main>{{ end }}\n",
    }
    for name, text in layouts.items():
        with open(os.path.join(site, "layouts", name), "w") as f:
            f.write(text)
    with open(os.path.join(site, "config.toml"), "w") as f:
        f.write('baseURL = "https://bench.example.org/"\ntitle = "Bench blog"\npaginate = 20\n'
                '[services.rss]\nlimit = 20\n[markup.goldmark.renderer]\nunsafe = true\n')
    return site


def hugo_build(hugo, site, runs):
    times = []
    for _ in range(runs):
        shutil.rmtree(os.path.join(site, "public"), ignore_errors=True)
        shutil.rmtree(os.path.join(site, "resources"), ignore_errors=True)
        took, _ = timed([hugo, "--quiet", "-s", site, "-d", os.path.join(site, "public")], site)
        times.append(took)
    pages = sum(1 for d, _, names in os.walk(os.path.join(site, "public")) for n in names
                if n.endswith(".html"))
    return statistics.median(times), pages


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--velmora", required=True)
    parser.add_argument("--posts", type=int, default=10000)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--saves", type=int, default=20)
    parser.add_argument("--hugo", default=shutil.which("hugo"))
    args = parser.parse_args()
    velmora = os.path.abspath(args.velmora)
    root = tempfile.mkdtemp(prefix="velmora-lists-bench-")
    try:
        tags = make_blogs(root, args.posts)
        figures = builds(velmora, root, args.runs)
        lists, plain = figures["lists"], figures["plain"]
        print("%d posts, 50 tags; velmora, %d threads:" % (args.posts, os.cpu_count()))
        print("  lists: build %.3f s, no-op %.3f s (%s)" % lists)
        print("  plain: build %.3f s, no-op %.3f s (%s)" % plain)
        print("  build lists / plain: %.2f (target <= 1.2)" % (lists[0] / plain[0]))
        print("  no-op lists / plain: %.2f (target <= 1.1)" % (lists[1] / plain[1]))
        print("  peak memory of the lists build: %d KB" % peak_memory(velmora, root))
        listed, unlisted, made = watch_saves(velmora, root, args.saves, tags)
        print("  watch: a post's title saved %.3f s (%d pages made), a page no list shows %.3f s:"
              " %.2f (target <= 2)" % (listed, made, unlisted, listed / unlisted))
        if args.hugo:
            version = subprocess.run([args.hugo, "version"], stdout=subprocess.PIPE,
                                     text=True).stdout.split()[1]
            took, pages = hugo_build(args.hugo, hugo_blog(root, args.posts, args.hugo), args.runs)
            print("  hugo %s: build %.3f s (%d HTML pages); velmora lists build / hugo: %.2f"
                  % (version, took, pages, lists[0] / took))
    finally:
        shutil.rmtree(root)


if __name__ == "__main__":
    main()
