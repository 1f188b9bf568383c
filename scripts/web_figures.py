#!/usr/bin/env python3
"""Figures of the web page for docs/web.md, measured in headless Chromium: the folder's transfer
size (as served and gzip-compressed), the time from the page's start to the show's first frame
(median of five loads), and the benchmark's tables from the page's console (?bench=FRAMES).

Usage: scripts/web_figures.py [FRAMES]   (after scripts/web.sh; FRAMES per benchmark row, default 200)"""

import gzip
import os
import statistics
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
from chromium import Chromium, Server  # noqa: E402

WEB = os.path.join(ROOT, "build-web")
FILES = ["index.html", "index.js", "index.wasm", "index.data"]


def main():
    frames = sys.argv[1] if len(sys.argv) > 1 else "200"
    print("| File | bytes | gzip -9 |\n|---|---|---|")
    total = packed = 0
    for name in FILES:
        data = open(os.path.join(WEB, name), "rb").read()
        size, small = len(data), len(gzip.compress(data, 9))
        total, packed = total + size, packed + small
        print("| `%s` | %d | %d |" % (name, size, small))
    print("| all | %d | %d |\n" % (total, packed))

    server = Server(WEB)
    browser = Chromium()
    try:
        starts = []
        for _ in range(5):
            browser.open(server.url("index.html?noMenu&muteSound"))
            first = browser.wait_for("Module.plovnikFirstFrame", 60)
            loaded = browser.evaluate("performance.timing.loadEventEnd - performance.timing.navigationStart")
            starts.append((first, loaded))
        print("Page start to the first show frame: median %.0f ms (of %s); load event %.0f ms\n" % (
            statistics.median(f for f, _ in starts), ", ".join("%.0f" % f for f, _ in starts),
            statistics.median(l for _, l in starts)))
        browser.open(server.url("index.html?bench=" + frames))
        browser.wait_for("document.title == 'Plovnik (ended)'", 3600, poll=2)
        for level, text in browser.console():
            if level == "log" and (text.startswith("|") or text.startswith("Start-up") or text == ""):
                print(text)
    finally:
        browser.close()
        server.close()


if __name__ == "__main__":
    main()
