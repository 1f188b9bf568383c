"""The web page in headless Chromium: still frames of the show and the showcase match the desktop
capture tool's, the show plays to its end in step with its music with no console error, and a bad
query gets the desktop's message in the page and on the console.

Usage: python3 tests/web/test_web.py BUILD_WEB BUILD   (BUILD: the desktop build with
plovnik-capture and tools/comparepictures). The desktop captures need a display (run under Xvfb)."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Chromium, Server  # noqa: E402

WEB = DESKTOP = None  # the two build folders, from the command line

# Times of the stills, each in a different part of the show or the showcase (query, capture args).
STILLS = [
    ("at=0:03", ["--at", "0:03"]),  # intro logo
    ("at=0:14", ["--at", "0:14"]),  # intro, bouncing ball
    ("at=0:30", ["--at", "0:30"]),  # currency
    ("at=0:47.5", ["--at", "0:47.5"]),  # the globe appears
    ("at=0:58", ["--at", "0:58"]),  # globe
    ("at=1:10", ["--at", "1:10"]),  # credits
    ("showcase&at=0:12", ["--showcase", "--at", "0:12"]),  # turning glow
    ("showcase&at=0:35", ["--showcase", "--at", "0:35"]),  # distortion
    ("showcase&at=0:44", ["--showcase", "--at", "0:44"]),  # blur
]
# Largest mean difference per channel (1/255) between the page's still and the desktop's (the
# default rule of tools/comparepictures). They hold at 0.43 at most (the currency flight's many small
# banknotes, drawn by another rasteriser); the text is drawn alike.
MEAN_LIMIT = 1
SCENE_CHANGES = [23.0, 47.0, 63.0]  # show seconds at which the set of scenes drawn changes
SHOW_LENGTH = 82.0


class WebPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(WEB)
        cls.browser = Chromium()
        cls.work = tempfile.mkdtemp(prefix="plovnik-web-")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def open(self, query):
        self.browser.open(self.server.url("index.html?" + query))

    def test_stills_match_the_desktop_capture(self):
        page = os.path.join(self.work, "page")
        desk = os.path.join(self.work, "desktop")
        os.makedirs(page)
        os.makedirs(desk)
        for query, args in STILLS:
            name = query.replace("&", "_").replace("=", "_").replace(":", "-") + ".png"
            self.open(query)
            title = self.browser.wait_for("['done', 'failed'].includes(document.title) && document.title", 90)
            self.assertEqual(title, "done", "%s: the page did not finish its still" % query)
            self.browser.screenshot(os.path.join(page, name))
            folder = os.path.join(self.work, "capture")
            shutil.rmtree(folder, ignore_errors=True)
            subprocess.run(
                [os.path.join(DESKTOP, "plovnik-capture"), *args, "--out", folder],
                check=True,
                stderr=subprocess.DEVNULL,
            )
            (captured,) = os.listdir(folder)
            shutil.move(os.path.join(folder, captured), os.path.join(desk, name))
        compare = subprocess.run(
            [os.path.join(DESKTOP, "tools", "comparepictures"), "--mean", str(MEAN_LIMIT), "--share", "100",
             "--worst", str(len(STILLS)), desk, page],
            capture_output=True,
            text=True,
        )
        print(compare.stdout)
        self.assertEqual(compare.returncode, 0, compare.stdout + compare.stderr)

    def test_show_plays_in_step_with_its_music_to_the_end(self):
        self.open("noMenu")
        ended = self.browser.wait_for("document.title == 'Plovnik (ended)'", SHOW_LENGTH + 60, poll=1)
        self.assertTrue(ended, "the show did not reach its end")
        frames = self.browser.evaluate("Module.plovnikFrames")
        self.assertGreater(len(frames), 200, "too few frames drawn")
        times = [f[0] for f in frames]
        self.assertEqual(times, sorted(times), "the show clock went back")
        self.assertLess(times[0], 1.0)
        self.assertGreater(times[-1], SHOW_LENGTH - 1.0)

        # The music's decoded position follows the show clock: the gap between them is small and
        # stays the same through the show (leaving out the first and last twentieth of frames).
        playing = [(t, song) for t, song, _ in frames if song >= 0]
        self.assertGreater(len(playing), len(frames) * 0.9, "the music was not playing")
        gaps = sorted(song - t for t, song in playing)
        median = gaps[len(gaps) // 2]
        self.assertLess(abs(median), 0.5, "music and show clock apart by %.3f s" % median)
        worst = max(abs(g - median) for g in gaps[len(gaps) // 20: len(gaps) - len(gaps) // 20])
        self.assertLess(worst, 0.5, "music drifts from the show clock by %.3f s" % worst)

        # Each scene change comes in the first frame at or after its time.
        for change in SCENE_CHANGES:
            i = next(k for k, t in enumerate(times) if t >= change)
            self.assertNotEqual(frames[i][2], frames[i - 1][2], "no scene change at %.0f s" % change)
            before = [k for k in range(1, len(frames)) if change - 2 < times[k] < change and
                      frames[k][2] != frames[k - 1][2]]
            self.assertEqual(before, [], "scenes changed before %.0f s" % change)

        errors = [text for level, text in self.browser.console() if level == "error"]
        self.assertEqual(errors, [], "console errors")

    def test_dialog_demo_starts_the_show_and_escape_ends_it(self):
        self.open("")
        self.assertTrue(self.browser.wait_for("document.title == 'VEK 2014' && canvas.width == 350", 30))
        # The dialog is drawn twice its size in the middle of the page; Demo's middle is at (40, 22)
        # from the dialog's lower-left corner.
        left, top = (1280 - 700) // 2, (720 - 260) // 2
        self.browser.click(left + 2 * 40, top + 260 - 2 * 22)
        started = self.browser.wait_for("Module.plovnikFrames.length > 30 && canvas.width == 1280", 30)
        self.assertTrue(started, "Demo did not start the show")
        self.browser.press("Escape", 27)
        ended = self.browser.wait_for("document.title == 'Plovnik (ended)'", 10)
        self.assertTrue(ended, "Escape did not end the show")
        self.assertLess(self.browser.evaluate("Module.plovnikFrames.length"), 600)

    def test_without_the_dialog_a_browser_that_holds_sound_waits_for_a_click(self):
        browser = Chromium(autoplay=False)
        try:
            browser.open(self.server.url("index.html?noMenu"))
            asked = browser.wait_for("document.getElementById('notes').textContent.includes('Click')", 30)
            self.assertTrue(asked, "the page did not ask for a click")
            self.assertEqual(browser.evaluate("Module.plovnikFrames.length"), 0, "the show started unheard")
            browser.click(640, 360)
            self.assertTrue(browser.wait_for("Module.plovnikFrames.length > 30", 30), "the click did not start it")
            playing = browser.evaluate("Module.plovnikFrames.slice(-1)[0][1] >= 0")
            self.assertTrue(playing, "the music is not playing after the click")
        finally:
            browser.close()

    def test_broken_data_file_gets_the_desktop_message(self):
        # A copy of the page whose data package holds zeros in place of the pentagram picture.
        folder = os.path.join(self.work, "broken")
        shutil.copytree(WEB, folder)
        loader = open(os.path.join(folder, "index.js")).read()
        place = re.search(r'"filename":\s*"/data/gfx/pentagram.png",\s*"start":\s*(\d+),\s*"end":\s*(\d+)', loader)
        self.assertIsNotNone(place, "the loader does not list the pentagram")
        start, end = int(place.group(1)), int(place.group(2))
        with open(os.path.join(folder, "index.data"), "r+b") as data:
            data.seek(start)
            data.write(bytes(end - start))
        server = Server(folder)
        try:
            self.browser.open(server.url("index.html?noMenu&muteSound&changePosition=1:20"))
            ended = self.browser.wait_for("document.title == 'Plovnik (ended)'", 60)
            self.assertTrue(ended, "the show did not play on to its end")
        finally:
            server.close()
        message = "plovnik: cannot load data/gfx/pentagram.png (not a PNG file); it will not be drawn"
        notes = self.browser.evaluate("document.getElementById('notes').textContent")
        self.assertIn(message, notes)
        self.assertEqual([t for t in self.browser.console() if t[1].startswith("plovnik:")], [("error", message)])

    def test_bad_query_gets_the_desktop_message(self):
        self.open("noMenu&changePosition=soon")
        ended = self.browser.wait_for("document.title.startsWith('Plovnik (')", 60)
        self.assertTrue(ended)
        message = 'plovnik: --changePosition takes a time such as 0:47 or 1:03.5 (minutes:seconds), not "soon"'
        notes = self.browser.evaluate("document.getElementById('notes').textContent")
        self.assertIn(message, notes)
        self.assertIn(("error", message), self.browser.console())


if __name__ == "__main__":
    WEB, DESKTOP = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
