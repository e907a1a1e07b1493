#!/usr/bin/env python3
"""Checks that README.md and the man page state the same facts where both state them:

- the options: every option named in the README's "Command line" section (its synopsis and its
  table) is named in the man page's SYNOPSIS or OPTIONS, and the other way round;
- the tags: the README's table of the template language and the man page's TAGS name the same
  tags;
- the menu styles: the README's table of styles and the man page's MENU FILE list the same
  letters.

Neither list is written down here: what one document says is checked against the other, so the
check keeps passing as long as both are extended together. Imported by the completion test for
the option list. Usage: docs_agree.py README.md doc/velmora.1
"""

import re
import sys

OPTION = re.compile(r"(?<![\w-])(--?[a-z][a-z0-9-]*)")
TAG = re.compile(r"@\[(\w+)")


def markdown_section(text, title):
    """The lines of the "## title" section of a Markdown text, up to the next such heading."""
    match = re.search(r"^## %s\n(.*?)(?=^## |\Z)" % re.escape(title), text, re.M | re.S)
    if not match:
        raise ValueError("README.md has no section '## %s'" % title)
    return match.group(1)


def markdown_table_first_column(section):
    """The first cell of every row of the tables in a section, header and rule rows left out."""
    cells = []
    rows = [line for line in section.split("\n") if line.startswith("|")]
    for index, row in enumerate(rows):
        cell = row.split("|")[1].strip()
        is_rule = set(cell) <= set("-: ") and cell
        is_header = index + 1 < len(rows) and set(rows[index + 1].replace("|", "")) <= set("-: ")
        if not is_rule and not is_header:
            cells.append(cell)
    return cells


def code_spans(text):
    return re.findall(r"`([^`]+)`", text)


def readme_options(text):
    section = markdown_section(text, "Command line")
    synopsis = "\n".join(re.findall(r"^```\n(.*?)^```", section, re.M | re.S))
    named = set(OPTION.findall(synopsis))
    for cell in markdown_table_first_column(section):
        for span in code_spans(cell):
            named.update(OPTION.findall(span))
    return named


def readme_tags(text):
    cells = markdown_table_first_column(markdown_section(text, "The template language"))
    return {name for cell in cells for name in TAG.findall(cell)}


def readme_menu_styles(text):
    section = markdown_section(text, "The navigation menu")
    styles = set()
    for cell in markdown_table_first_column(section):
        spans = code_spans(cell)
        if len(spans) == 1 and re.fullmatch(r"[A-Z]", spans[0]):
            styles.add(spans[0])
    return styles


def roff_text(line):
    """A roff line as plain text: no request name, escapes resolved, quotes dropped."""
    line = re.sub(r"^\.[A-Z]+\s?", "", line)
    line = re.sub(r"\\f[A-Z]|\\f\(..|\\&|\\e", "", line)
    return line.replace("\\-", "-").replace('"', "")


def man_sections(text):
    """Each .SH section of a man page as its list of lines, by title."""
    sections, title = {}, None
    for line in text.split("\n"):
        if line.startswith(".SH "):
            title = line[4:].strip().strip('"')
            sections[title] = []
        elif title is not None:
            sections[title].append(line)
    return sections


def man_paragraph_heads(lines):
    """The tag lines of the .TP paragraphs: the line after each .TP."""
    return [lines[i + 1] for i, line in enumerate(lines[:-1]) if line.startswith(".TP")]


def man_section(text, title):
    sections = man_sections(text)
    if title not in sections:
        raise ValueError("the man page has no section %s" % title)
    return sections[title]


def man_options(text):
    named = set()
    for line in man_section(text, "SYNOPSIS"):
        named.update(OPTION.findall(roff_text(line)))
    for head in man_paragraph_heads(man_section(text, "OPTIONS")):
        named.update(OPTION.findall(roff_text(head)))
    return named


def man_tags(text):
    heads = man_paragraph_heads(man_section(text, "TAGS"))
    return {name for head in heads for name in TAG.findall(roff_text(head))}


def man_menu_styles(text):
    heads = man_paragraph_heads(man_section(text, "MENU FILE"))
    return {roff_text(head).strip() for head in heads if re.fullmatch(r"[A-Z]", roff_text(head).strip())}


def compare(what, in_readme, in_man, must_hold):
    """Failure messages: differences between the two sets, or a set that lost what it must hold."""
    failures = []
    for document, found in (("README.md", in_readme), ("the man page", in_man)):
        missing = sorted(must_hold - found)
        if missing:
            failures.append("%s: %s not found in %s (has the document's layout changed?)"
                            % (what, " ".join(missing), document))
    only_readme = sorted(in_readme - in_man)
    only_man = sorted(in_man - in_readme)
    if only_readme:
        failures.append("%s named in README.md but not in the man page: %s" % (what, " ".join(only_readme)))
    if only_man:
        failures.append("%s named in the man page but not in README.md: %s" % (what, " ".join(only_man)))
    return failures


def main(argv):
    if len(argv) != 3:
        sys.exit("usage: docs_agree.py README.md doc/velmora.1")
    with open(argv[1], encoding="utf-8") as readme_file:
        readme = readme_file.read()
    with open(argv[2], encoding="utf-8") as man_file:
        man = man_file.read()
    # Each pair must at least hold what velmora has always had, so that a parser that finds
    # nothing in either document cannot pass.
    failures = (
        compare("options", readme_options(readme), man_options(man), {"-i", "-o", "-m", "-mt", "-c"})
        + compare("tags", readme_tags(readme), man_tags(man), {"Content", "Include", "Menu", "If"})
        + compare("menu styles", readme_menu_styles(readme), man_menu_styles(man), set("SLHN")))
    for failure in failures:
        print("FAIL: " + failure)
    print("README.md and the man page: %s" % ("differ" if failures else "agree"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
