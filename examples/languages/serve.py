#!/usr/bin/env python3
"""Serves the built language example on http://localhost:PORT/ for a look in a browser.

Browsers take NAME.html.en from the file system for plain text, as the file name ends in ".en";
a web server that knows ".en" and ".de" as languages of an HTML page (Apache does by default)
sends it as HTML. This small server does the same, and sends "/" to the page in the language
the browser asks for first.

Usage: serve.py [FOLDER [PORT]]      (default: out/languages of the repository, port 8000)
"""

import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".en": "text/html; charset=utf-8", ".de": "text/html; charset=utf-8"}

    def send_head(self):
        if self.path != "/":
            return super().send_head()
        accepted = self.headers.get("Accept-Language", "")
        language = "de" if accepted.lower().startswith("de") else "en"
        self.send_response(302)
        self.send_header("Location", "/index.html." + language)
        self.send_header("Content-Length", "0")
        self.end_headers()
        return None


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "out", "languages")
    folder = sys.argv[1] if len(sys.argv) > 1 else root
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8000
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", port), functools.partial(Handler, directory=folder))
    print("Serving %s on http://localhost:%d/ (Ctrl-C ends)" % (os.path.abspath(folder), port))
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
