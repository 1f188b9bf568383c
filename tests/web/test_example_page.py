"""The minimal example's web page in headless Chromium, built from the example's own files with
scripts/web.sh as a demo maker builds the page of a show of their own: it plays its four seconds
to the end with both of its scenes, draws a still, runs its benchmark, and refuses the showcase it
does not have with a line that says so.

Usage: python3 tests/web/test_example_page.py BUILD_WEB   (the example's page folder; run under
Xvfb)."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Chromium, Server  # noqa: E402
from test_web import webgl_complaints  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from pngread import read_png  # noqa: E402

WEB = None  # the page's folder, from the command line
LENGTH = 4.0  # the minimal show's seconds


class ExamplePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(WEB)
        cls.browser = Chromium()
        cls.work = tempfile.mkdtemp(prefix="plovnik-example-page-")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def open(self, query):
        self.browser.open(self.server.url("index.html?" + query))

    def notes(self):
        return self.browser.evaluate("document.getElementById('notes').textContent")

    def test_plays_to_its_end_with_both_scenes(self):
        self.open("")
        self.assertTrue(self.browser.wait_for("document.title == 'Plovnik (ended)'", 60, poll=0.5),
                        "the show did not reach its end: " + self.notes())
        frames = self.browser.evaluate("Module.plovnikFrames")
        self.assertGreater(len(frames), 20)
        times = [f[0] for f in frames]
        self.assertEqual(times, sorted(times))
        self.assertGreater(times[-1], LENGTH - 0.5)
        # The backdrop (0) and the square (1) draw in every frame, the glow (2) over them.
        self.assertEqual({f[2] for f in frames}, {"0,1,2"})
        self.assertEqual(webgl_complaints(self.browser.console()), [])

    def test_a_still_shows_the_square_over_the_backdrop(self):
        self.open("at=0:01.5")
        title = self.browser.wait_for("['done', 'failed'].includes(document.title) && document.title", 60)
        self.assertEqual(title, "done", self.notes())
        path = os.path.join(self.work, "still.png")
        self.browser.screenshot(path)
        rows = read_png(path)
        # The backdrop is blue (brighter while it flashes white at 0:01-0:02) and the square yellow:
        # both colours are in the picture.
        blue = sum(1 for row in rows for p in row if p[2] > 100 and p[0] < p[2])
        yellow = sum(1 for row in rows for p in row if p[0] > 150 and p[1] > 100 and p[2] < 100)
        self.assertGreater(yellow, 100, "no square")
        self.assertGreater(blue + sum(1 for row in rows for p in row if min(p[:3]) > 200), 1000, "no backdrop")

    def test_runs_its_benchmark(self):
        self.browser.console()  # what earlier tests left
        self.open("bench=2")
        self.assertTrue(self.browser.wait_for("document.title == 'Plovnik (ended)'", 240, poll=1), self.notes())
        console = "\n".join(text for level, text in self.browser.console())
        for scene in ("BACKDROP", "SQUARE", "GLOW"):
            self.assertIn("| " + scene + " (", console)

    def test_refuses_the_showcase_it_does_not_have(self):
        self.open("showcase&noMenu")
        self.assertTrue(self.browser.wait_for("document.title == 'Plovnik (failed)'", 30), self.notes())
        self.assertIn("minimal: this page has no showcase", self.notes())


if __name__ == "__main__":
    WEB = sys.argv[1]
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2)
