#!/usr/bin/env python3
"""Loads completion/velmora.bash into a real interactive bash on a pseudo-terminal, types
command lines into it and presses TAB, as a user would, with bash's own word splitting (where
"=" breaks words):

- "velmora -m " and TAB TAB lists the files and folders of a scratch folder, and so does
  "velmora -c main=";
- a unique file name is completed in place: "velmora -c main=me" TAB gives the argument
  "main=menu.txt", "velmora -i ab" TAB "about.html";
- "velmora -w" TAB TAB lists -w and the options that begin with it;
- "velmora -" TAB TAB lists every option that README.md and the man page name;
- where "=" does not break words, "velmora -c main=" offers "main=FILE" for each file.

Usage: completion_test.py COMPLETION_SCRIPT README.md MAN_PAGE
"""

import os
import pty
import re
import select
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "doc"))
import docs_agree  # noqa: E402

SCRATCH_FILES = ["about.html", "index.tpl", "menu.txt", "parts/"]


class Shell:
    """An interactive bash on a pseudo-terminal."""

    def __init__(self, folder):
        self.marks = 0
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(folder)
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": folder,
                   "TERM": "dumb", "INPUTRC": "/dev/null", "PS1": "$ ", "COLUMNS": "200"}
            os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"], env)
        self.read(r"\$ $")

    def read(self, until, limit=20.0):
        """What the shell printed, until the text matches the pattern `until` (or, when the
        shell never prints it, `limit` seconds passed, and the check that follows fails)."""
        text, end = "", time.time() + limit
        while time.time() < end:
            if re.search(until, text):
                break
            ready, _, _ = select.select([self.fd], [], [], 0.5)
            if not ready:
                continue
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            text += chunk.decode("utf-8", "replace").replace("\r", "")
        return text

    def send(self, text, until=r"\$ $"):
        """Types text; returns what the shell printed up to its next prompt (or pattern)."""
        os.write(self.fd, text.encode())
        return self.read(until)

    def drop_line(self):
        """Drops the line typed so far (Ctrl-U), and returns once the shell has taken in all
        that was typed: it runs a command whose output no echo of typing can look like."""
        self.marks += 1
        self.send("\x15printf 'settled-%%s\\n' %d\n" % self.marks,
                  until=r"(?m)^settled-%d\n\$ $" % self.marks)

    def close(self):
        os.write(self.fd, b"exit\n")
        os.waitpid(self.pid, 0)


def listed(shown):
    """The candidates that TAB TAB listed: the lines between the typed line and the prompt that
    shows the line again."""
    listing = shown[shown.index("\n") + 1: shown.rindex("\n$ ")]
    return sorted(listing.split())


def main(argv):
    if len(argv) != 4:
        sys.exit("usage: completion_test.py COMPLETION_SCRIPT README.md MAN_PAGE")
    script = os.path.abspath(argv[1])
    with open(argv[2], encoding="utf-8") as readme, open(argv[3], encoding="utf-8") as man:
        documented = docs_agree.readme_options(readme.read()) | docs_agree.man_options(man.read())
    failures = []

    def expect(condition, message):
        if not condition:
            failures.append(message)

    scratch = tempfile.mkdtemp()
    try:
        for name in SCRATCH_FILES:
            path = os.path.join(scratch, name)
            if name.endswith("/"):
                os.mkdir(path)
            else:
                open(path, "w").close()
        shell = Shell(scratch)
        # A stand-in for velmora that shows the arguments it was given; lists without paging.
        shell.send("velmora() { printf '<%s>\\n' \"$@\"; }\n")
        shell.send("bind 'set completion-query-items 0'; bind 'set page-completions off'\n")
        shell.send("source '%s'\n" % script)
        registered = shell.send("complete -p velmora\n")
        expect("-F _velmora" in registered, "the script registers no completion: %r" % registered)

        def candidates(line):
            # The second TAB lists the candidates, then shows the prompt and the line again.
            shown = shell.send(line + "\t\t", until=r"\n\$ " + re.escape(line) + "$")
            shell.drop_line()
            return listed(shown)

        def completed_arguments(line):
            printed = shell.send(line + "\t\n")
            return re.findall(r"^<(.*)>$", printed, re.M)

        expected_files = sorted(SCRATCH_FILES)
        for line, expected in (
                ("velmora -m ", expected_files),
                ("velmora -o index.html -mt ", expected_files),
                ("velmora -j 4 -b ", expected_files),
                ("velmora -c main=", expected_files),
                ("velmora -w", ["-w", "-wb", "-wf", "-wl", "-wm", "-wt"]),
                ("velmora --links=", ["error", "off", "warn"])):
            got = candidates(line)
            expect(got == expected, "%r TAB TAB offered %r, expected %r" % (line, got, expected))

        # An option that takes its value after "=" is offered with each of its values.
        got = [name.split("=")[0] for name in candidates("velmora -")]
        expect(documented <= set(got),
               "'velmora -' TAB TAB does not offer the documented %s"
               % " ".join(sorted(documented - set(got))))

        for line, expected in (
                ("velmora -c main=me", ["-c", "main=menu.txt"]),
                ("velmora -i ab", ["-i", "about.html"]),
                ("velmora -d pa", ["-d", "parts/"]),
                ("velmora -b menu.txt --se", ["-b", "menu.txt", "--serve"]),
                ("velmora -b menu.txt --serve 8000 --p", ["-b", "menu.txt", "--serve", "8000", "--poll"]),
                ("velmora -c main=parts", ["-c", "main=parts/"])):
            got = completed_arguments(line)
            expect(got == expected, "%r TAB gave the arguments %r, expected %r" % (line, got, expected))

        # Where "=" does not break words, the word is "main=..." and so are the candidates.
        shell.send("COMP_WORDBREAKS=${COMP_WORDBREAKS//=/}\n")
        prefixed = sorted("main=" + name for name in SCRATCH_FILES)
        got = candidates("velmora -c main=")
        expect(got == prefixed, "'velmora -c main=' TAB TAB offered %r without '=' in "
               "COMP_WORDBREAKS, expected %r" % (got, prefixed))
        for line, expected in (
                ("velmora -c main=me", ["-c", "main=menu.txt"]),
                ("velmora -c main=parts", ["-c", "main=parts/"])):
            got = completed_arguments(line)
            expect(got == expected, "%r TAB gave the arguments %r without '=' in "
                   "COMP_WORDBREAKS, expected %r" % (line, got, expected))
        shell.close()
    finally:
        shutil.rmtree(scratch)

    for failure in failures:
        print("FAIL: " + failure)
    print("bash completion: %s" % ("failed" if failures else "ok"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
