#!/usr/bin/env python3
"""Draws the benchmark's time per page against the number of pages as an SVG file, with no
library beyond Python's own.

The data file has one measurement a line, "SERIES<TAB>PAGES<TAB>MS_PER_PAGE" (bench/run.sh
appends them); the series name may hold blanks, as the last two fields are the numbers. Every
series in the file is drawn, in the order it first appears, as a line through its points: a
series whose name holds "floor" dashed (what velmora is measured against), the others solid.
Lines beginning with "#" are comments; "# title: TEXT" and "# note: TEXT" set the title and
the line below it.

Usage: plot.py DATA.tsv OUT.svg
"""

import math
import sys
from xml.sax.saxutils import escape

COLOURS = ["#1b6f3a", "#c0392b", "#1f5fa8", "#b7791f", "#6c3483", "#117a8b", "#555555"]
PLOT_WIDTH, HEIGHT = 520, 480
LEFT, TOP, BOTTOM = 70, 62, 56
CHARACTER = 7.0  # about the width of one character of the 12 px text, for the legend


def read(path):
    series, order, title, note = {}, [], "Time per page", ""
    with open(path, encoding="utf-8") as data:
        for number, line in enumerate(data, 1):
            line = line.rstrip("\n")
            if line.startswith("# title:"):
                title = line[len("# title:"):].strip()
            elif line.startswith("# note:"):
                note = line[len("# note:"):].strip()
            elif line.strip() and not line.startswith("#"):
                try:
                    name, pages, ms = line.rsplit(None, 2)
                    point = (float(pages), float(ms))
                except ValueError:
                    sys.exit("%s:%d: not SERIES PAGES MS_PER_PAGE: %r" % (path, number, line))
                if name not in series:
                    series[name] = []
                    order.append(name)
                series[name].append(point)
    if not order:
        sys.exit("%s: no measurements" % path)
    return [(name, sorted(series[name])) for name in order], title, note


def nice_step(span, count):
    """A step of 1, 2 or 5 times a power of ten that cuts span into about count parts."""
    raw = span / count
    power = 10 ** math.floor(math.log10(raw))
    return next(m * power for m in (1, 2, 5, 10) if m * power >= raw)


def number(value):
    return ("%.3f" % value).rstrip("0").rstrip(".") if value < 10 else "{:,.0f}".format(value)


def plot(series, title, note):
    pages = [x for _, points in series for x, _ in points]
    times = [y for _, points in series for _, y in points]
    low, high = min(pages), max(pages)
    if low == high:
        low, high = low / 2, high * 2
    # The pages axis is logarithmic, with a little room beyond the outer sizes.
    x_low, x_high = math.log10(low) - 0.08, math.log10(high) + 0.08
    y_step = nice_step(max(times), 5)
    y_high = math.ceil(max(times) * 1.08 / y_step) * y_step
    legend_width = 60 + CHARACTER * max(len(name) for name, _ in series)
    width = int(LEFT + PLOT_WIDTH + legend_width)
    plot_w, plot_h = PLOT_WIDTH, HEIGHT - TOP - BOTTOM

    def x_of(value):
        return LEFT + (math.log10(value) - x_low) / (x_high - x_low) * plot_w

    def y_of(value):
        return TOP + plot_h - value / y_high * plot_h

    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
           'font-family="DejaVu Sans, Verdana, sans-serif" font-size="12">' % (width, HEIGHT, width, HEIGHT),
           '<rect width="100%" height="100%" fill="#ffffff"/>',
           '<text x="%d" y="24" font-size="16" font-weight="bold">%s</text>' % (LEFT, escape(title))]
    if note:
        out.append('<text x="%d" y="43" fill="#555555">%s</text>' % (LEFT, escape(note)))

    # Grid and ticks: the y axis every y_step, the x axis at 1, 2 and 5 times powers of ten.
    value = 0.0
    while value <= y_high + y_step / 2:
        y = y_of(value)
        out.append('<line x1="%d" y1="%.1f" x2="%d" y2="%.1f" stroke="#e3e3e3"/>' % (LEFT, y, LEFT + plot_w, y))
        out.append('<text x="%d" y="%.1f" text-anchor="end">%s</text>' % (LEFT - 6, y + 4, number(value)))
        value += y_step
    for power in range(math.floor(x_low), math.ceil(x_high) + 1):
        for m in (1, 2, 5):
            tick = m * 10 ** power
            if x_low <= math.log10(tick) <= x_high:
                x = x_of(tick)
                out.append('<line x1="%.1f" y1="%d" x2="%.1f" y2="%d" stroke="#e3e3e3"/>' % (x, TOP, x, TOP + plot_h))
                out.append('<text x="%.1f" y="%d" text-anchor="middle">%s</text>' % (x, TOP + plot_h + 18, number(tick)))
    out.append('<rect x="%d" y="%d" width="%d" height="%d" fill="none" stroke="#888888"/>' % (LEFT, TOP, plot_w, plot_h))
    out.append('<text x="%d" y="%d" text-anchor="middle">pages in the site (logarithmic)</text>'
               % (LEFT + plot_w / 2, HEIGHT - 14))
    out.append('<text transform="translate(18 %d) rotate(-90)" text-anchor="middle">ms per page</text>'
               % (TOP + plot_h / 2))

    for index, (name, points) in enumerate(series):
        colour = COLOURS[index % len(COLOURS)]
        dash = ' stroke-dasharray="6 4"' if "floor" in name else ""
        path = " ".join("%.1f,%.1f" % (x_of(x), y_of(y)) for x, y in points)
        out.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="2"%s/>' % (path, colour, dash))
        for x, y in points:
            out.append('<circle cx="%.1f" cy="%.1f" r="3.5" fill="%s"><title>%s: %s pages, %s ms per page'
                       '</title></circle>' % (x_of(x), y_of(y), colour, escape(name), number(x), number(y)))
        legend_y = TOP + 8 + index * 22
        legend_x = LEFT + plot_w + 16
        out.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="%s" stroke-width="2"%s/>'
                   % (legend_x, legend_y, legend_x + 26, legend_y, colour, dash))
        out.append('<text x="%d" y="%d">%s</text>' % (legend_x + 32, legend_y + 4, escape(name)))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) != 3:
        sys.exit("usage: plot.py DATA.tsv OUT.svg")
    series, title, note = read(argv[1])
    with open(argv[2], "w", encoding="utf-8") as svg:
        svg.write(plot(series, title, note))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
