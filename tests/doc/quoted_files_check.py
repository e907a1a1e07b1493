#!/usr/bin/env python3
"""The files that README.md quotes are quoted as they stand in the tree.

Each entry below names a section of the README, a word that only the quoting code block of that
section holds, and the file it quotes: the block's lines must be lines of the file, one after
the other, as they are there (line ends aside).

Usage: quoted_files_check.py README.md ROOT
"""

import os
import re
import sys

QUOTES = [
    ("Building on Windows", "%VELMORA%", "examples/windows/build_site.bat"),
]


def section(readme, title):
    match = re.search(r"^## %s\n(.*?)(?=^## |\Z)" % re.escape(title), readme, re.M | re.S)
    return match.group(1) if match else ""


def blocks(text):
    return re.findall(r"^```[a-z]*\n(.*?)^```$", text, re.M | re.S)


def main():
    readme_path, root = sys.argv[1], sys.argv[2]
    with open(readme_path, encoding="utf-8") as f:
        readme = f.read()
    failures = []
    for title, word, name in QUOTES:
        quoting = [b for b in blocks(section(readme, title)) if word in b]
        if len(quoting) != 1:
            failures.append("%s: %d blocks hold %s, not one" % (title, len(quoting), word))
            continue
        with open(os.path.join(root, name), encoding="utf-8", newline="") as f:
            lines = f.read().replace("\r\n", "\n").split("\n")
        quoted = quoting[0].rstrip("\n").split("\n")
        at = [i for i in range(len(lines) - len(quoted) + 1) if lines[i:i + len(quoted)] == quoted]
        if not at:
            first = next((q for q in quoted if q not in lines), None)
            failures.append("%s quotes %s as it does not stand there%s" % (
                title, name, "; no such line: %r" % first if first is not None else
                " (its lines are there, but not in this order)"))
    for failure in failures:
        print("FAIL: " + failure)
    print("quoted files: %d passed, %d failed" % (len(QUOTES) - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
