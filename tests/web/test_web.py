"""The web page in headless Chromium: still frames of the show and the showcase match the desktop
capture tool's, the show plays to its end in step with its music with no console error, the page
says what it is and how far it has loaded while it loads, the dialog has its heading, the end
leaves full screen and can play the show again, and a bad query or a missing file gets a message
in the page (and on the console).

Usage: python3 tests/web/test_web.py BUILD_WEB BUILD   (BUILD: the desktop build with
plovnik-capture and tools/comparepictures). The desktop captures need a display (run under Xvfb)."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Chromium, Server  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from pngread import read_png  # noqa: E402

WEB = DESKTOP = None  # the two build folders, from the command line


def bright_pixels(path):
    """How many pixels of an 8-bit RGB or RGBA PNG screenshot have a channel above half."""
    return sum(1 for row in read_png(path) for pixel in row if max(pixel) > 128)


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
    ("showcase&at=1:00", ["--showcase", "--at", "1:00"]),  # background: passes copied into textures
]
# Largest mean difference per channel (1/255) between the page's still and the desktop's (the
# default rule of tools/comparepictures). They hold at 0.43 at most (the currency flight's many small
# banknotes, drawn by another rasteriser); the text is drawn alike.
MEAN_LIMIT = 1
SCENE_CHANGES = [23.0, 47.0, 63.0]  # show seconds at which the set of scenes drawn changes
SHOW_LENGTH = 82.0
# The dialog is drawn twice its size in the middle of the page; its buttons' middles from its
# lower-left corner, in dialog pixels.
DIALOG = (350, 130)
DEMO = (40, 22)
DIE = (110, 22)


def dialog_point(button):
    """The page point of a dialog button's middle (1280 x 720 page)."""
    left, top = (1280 - 2 * DIALOG[0]) // 2, (720 - 2 * DIALOG[1]) // 2
    return left + 2 * button[0], top + 2 * DIALOG[1] - 2 * button[1]


def webgl_complaints(console):
    """Console lines of WebGL's own warnings and errors about the page's calls (a refused call draws
    nothing); the driver's notes on speed ("GPU stall due to ReadPixels") are left out."""
    return [text for level, text in console if level not in ("log", "info", "debug") and
            ("WebGL" in text or "GL_INVALID" in text) and "Performance" not in text]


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

        # The show clock is the music heard: every frame took its time from the music, and the
        # song position heard when the frame was done is at or after the frame's time and not past
        # the next frame's (tests/web/test_music.py measures the gap under load).
        self.assertTrue(all(f[3] for f in frames), "a frame's time did not come from the music")
        playing = [(a[0], a[1], b[0]) for a, b in zip(frames, frames[1:]) if a[1] >= 0]
        self.assertGreater(len(playing), len(frames) * 0.9, "the music was not playing")
        apart = [(t, song) for t, song, after in playing if not t - 0.005 <= song <= after + 0.005]
        self.assertEqual(apart[:5], [], "music and show clock apart (show time, song position)")

        # Each scene change comes in the first frame at or after its time.
        for change in SCENE_CHANGES:
            i = next(k for k, t in enumerate(times) if t >= change)
            self.assertNotEqual(frames[i][2], frames[i - 1][2], "no scene change at %.0f s" % change)
            before = [k for k in range(1, len(frames)) if change - 2 < times[k] < change and
                      frames[k][2] != frames[k - 1][2]]
            self.assertEqual(before, [], "scenes changed before %.0f s" % change)

        errors = [text for level, text in self.browser.console() if level == "error"]
        self.assertEqual(errors, [], "console errors")

    def shown(self, element):
        """Whether the page shows the element (by its id)."""
        return self.browser.evaluate(
            "(e => !!e && getComputedStyle(e).display != 'none' && e.getClientRects().length > 0 && "
            "getComputedStyle(e).visibility != 'hidden')(document.getElementById('%s'))" % element)

    def text(self, element):
        return self.browser.evaluate("document.getElementById('%s').textContent" % element)

    def test_dialog_demo_starts_the_show_escape_ends_it_and_it_plays_again(self):
        self.open("")
        self.assertTrue(self.browser.wait_for("document.title == 'Plovnik' && canvas.width == 350", 30))
        # The dialog's heading above it and what its buttons do below it, in the page.
        self.assertTrue(self.shown("dialogHeading") and self.shown("dialogHint"))
        self.assertIn("Plovnik", self.text("dialogHeading"))
        self.assertIn("Demo", self.text("dialogHint"))
        heading = self.browser.evaluate("document.getElementById('dialogHeading').getBoundingClientRect().bottom")
        hint = self.browser.evaluate("document.getElementById('dialogHint').getBoundingClientRect().top")
        self.assertLessEqual(heading, (720 - 2 * DIALOG[1]) // 2, "the heading is over the dialog")
        self.assertGreaterEqual(hint, (720 + 2 * DIALOG[1]) // 2, "the hint is over the dialog")
        self.browser.click(*dialog_point(DEMO))
        started = self.browser.wait_for(
            "Module.plovnikFrames.length > 30 && canvas.width == 1280 && document.title == 'Plovnik (playing)'", 30)
        self.assertTrue(started, "Demo did not start the show")
        self.assertFalse(self.shown("dialogHeading"), "the dialog's heading stays over the show")
        self.browser.press("Escape", 27)
        ended = self.browser.wait_for("document.title == 'Plovnik (ended)'", 10)
        self.assertTrue(ended, "Escape did not end the show")
        self.assertLess(self.browser.evaluate("Module.plovnikFrames.length"), 600)
        self.assertFalse(self.shown("canvas"), "the last picture stays behind the end message")
        self.assertIn("ended", self.text("message"))

        # Watch again: the show plays again in the same page, from its start, without the dialog.
        self.assertTrue(self.shown("again"))
        self.browser.evaluate("document.getElementById('again').click()")
        again = self.browser.wait_for("Module.plovnikFrames.length > 30 && document.title == 'Plovnik (playing)'", 30)
        self.assertTrue(again, "the show did not play again")
        self.assertLess(self.browser.evaluate("Module.plovnikFrames[0][0]"), 1.0)
        self.assertTrue(self.shown("canvas"))
        self.assertEqual(self.browser.evaluate("canvas.width"), 1280)
        self.browser.press("Escape", 27)
        self.assertTrue(self.browser.wait_for("document.title == 'Plovnik (ended)'", 10))
        errors = [text for level, text in self.browser.console() if level == "error"]
        self.assertEqual(errors, [], "console errors")

    def test_die_leaves_no_dialog_behind_the_end_message(self):
        self.open("")
        self.assertTrue(self.browser.wait_for("document.title == 'Plovnik' && canvas.width == 350", 30))
        self.browser.click(*dialog_point(DIE))
        self.assertTrue(self.browser.wait_for("document.title == 'Plovnik (ended)'", 10), "Die did not end it")
        self.assertFalse(self.shown("canvas"), "the dead dialog stays drawn")
        self.assertFalse(self.shown("dialogHeading"))
        # Watch again after Die opens the dialog again.
        self.browser.evaluate("document.getElementById('again').click()")
        self.assertTrue(self.browser.wait_for("document.title == 'Plovnik' && canvas.width == 350", 30))
        self.browser.press("Escape", 27)
        self.assertTrue(self.browser.wait_for("document.title == 'Plovnik (ended)'", 10))

    def test_the_end_leaves_full_screen(self):
        self.open("noMenu&muteSound&changePosition=1:19")
        self.assertTrue(self.browser.wait_for("Module.plovnikFrames.length > 0", 30))
        # Full screen as a viewer's click would ask for it.
        self.browser.call("Runtime.evaluate", session=self.browser.session, userGesture=True, awaitPromise=True,
                          expression="canvas.requestFullscreen().then(() => 1, () => 0)")
        self.assertTrue(self.browser.wait_for("!!document.fullscreenElement", 5), "no full screen to leave")
        self.assertTrue(self.browser.wait_for("document.title == 'Plovnik (ended)'", 30))
        self.assertTrue(self.browser.wait_for("!document.fullscreenElement", 5), "the end stays in full screen")
        self.assertTrue(self.shown("message") and self.shown("again"))

    def test_without_the_dialog_a_browser_that_holds_sound_waits_for_a_click(self):
        browser = Chromium(autoplay=False)
        try:
            browser.open(self.server.url("index.html?noMenu"))
            asked = browser.wait_for("document.getElementById('message').textContent.includes('Click')", 30)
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
        ended = self.browser.wait_for("document.title == 'Plovnik (failed)'", 60)
        self.assertTrue(ended)
        message = 'plovnik: --changePosition takes a time such as 0:47 or 1:03.5 (minutes:seconds), not "soon"'
        notes = self.browser.evaluate("document.getElementById('notes').textContent")
        self.assertIn(message, notes)
        self.assertIn(("error", message), self.browser.console())
        self.assertIn(message, self.text("message"), "the refusal is not in the middle of the page")

    def test_query_messages_in_the_page(self):
        # query, the title the page ends with, words the page must show, words it must not show
        cases = [
            ("help", "Plovnik (help)", ["noMenu", "changePosition", "muteSound", "at=TIME", "bench"], ["ended"]),
            ("nomenu", "Plovnik (failed)",
             ["unknown parameter nomenu; the page takes noMenu, muteSound, changePosition"], []),
            ("noMenu=maybe", "Plovnik (failed)", ['noMenu takes no value (or 1 or true), not "maybe"'], []),
            ("muteSound&muteSound", "Plovnik (failed)", ["muteSound is given twice"], []),
            ("at=", "failed", ["at needs a value: at=TIME"], ["--out"]),
            ("at=0:10&noMenu", "failed", ["at (a still frame) takes only showcase with it, not noMenu"], []),
            ("at=soon", "failed", ['--at takes a time such as 0:47 or 1:03.5 (minutes:seconds), not "soon"'], []),
            ("bench&showcase", "Plovnik (failed)", ["bench takes no other parameter, not showcase"], []),
            ("noMenu=1&muteSound=true&changePosition=1:21", "Plovnik (ended)", ["The show has ended"], []),
            ("noMenu=true&muteSound&fullscreen=0&changePosition=1:21", "Plovnik (ended)", ["The show has ended"], []),
        ]
        for query, title, shown, absent in cases:
            with self.subTest(query=query):
                self.open(query)
                reached = self.browser.wait_for("document.title == %r" % title, 60)
                self.assertTrue(reached, "title %r, not %r" % (self.browser.evaluate("document.title"), title))
                page = self.browser.evaluate("document.getElementById('panel').innerText")
                self.assertTrue(self.shown("panel"))
                for words in shown:
                    self.assertIn(words, page)
                for words in absent:
                    self.assertNotIn(words, page)

    def test_bad_value_is_shown_before_the_click_is_asked_for(self):
        # A value the option reader refuses, and a start past the end of the show or the showcase.
        cases = [
            ("noMenu&resolution=big", 'plovnik: --resolution takes WxH, each side from 16 to 8192, not "big"'),
            ("noMenu&changePosition=9:00", "plovnik: --changePosition 9:00 is at or past the end"),
            ("showcase&noMenu&changePosition=1:10", "plovnik-showcase: --changePosition 1:10 is at or past the end"),
        ]
        browser = Chromium(autoplay=False)
        try:
            for query, expected in cases:
                with self.subTest(query=query):
                    browser.open(self.server.url("index.html?" + query))
                    self.assertTrue(browser.wait_for("document.title == 'Plovnik (failed)'", 30),
                                    "no click-free refusal")
                    message = browser.evaluate("document.getElementById('message').textContent")
                    self.assertIn(expected, message)
                    self.assertNotIn("Click", message)
        finally:
            browser.close()

    def test_loading_shows_the_name_and_the_progress_at_once(self):
        # The program and the data at 1 MB a second: the page takes a few seconds to arrive.
        server = Server(WEB, slow={"index.wasm": 1 << 20, "index.data": 1 << 20})
        try:
            self.browser.open(server.url("index.html"))
            self.assertTrue(self.browser.wait_for("document.title == 'Plovnik (loading)'", 10))
            asked = server.asked("index.html")
            time.sleep(max(0, asked + 0.3 - time.time()))
            shot = os.path.join(self.work, "loading.png")
            self.browser.screenshot(shot)
            panel = self.browser.evaluate("document.getElementById('panel').innerText")
            self.assertIn("Plovnik", panel)
            self.assertIn("real-time show", panel)
            self.assertIn("Loading the show", panel)
            self.assertTrue(self.shown("bar"))
            self.assertGreater(bright_pixels(shot), 2000, "the loading page shows no text")
            # The bytes of the data and the program as they come, then the dialog.
            counted = self.browser.wait_for(
                "/MB of [0-9.]+ MB \\([1-9][0-9]? %\\)/.test(document.getElementById('message').textContent) "
                "&& document.getElementById('message').textContent", 30)
            self.assertTrue(counted, "no progress in bytes")
            self.assertTrue(self.browser.wait_for("document.title == 'Plovnik' && canvas.width == 350", 60))
            self.assertFalse(self.shown("panel"), "the loading panel stays over the dialog")
        finally:
            server.close()

    def test_missing_file_is_said_in_the_page(self):
        for missing, words in [("index.data", "The show's data (index.data) could not be loaded"),
                               ("index.wasm", "The show's program (index.wasm) could not be loaded"),
                               ("index.js", "The show's program (index.js) could not be loaded")]:
            with self.subTest(missing=missing):
                folder = os.path.join(self.work, "without-" + missing)
                os.makedirs(folder, exist_ok=True)
                for name in os.listdir(WEB):
                    if name != missing and not os.path.exists(os.path.join(folder, name)):
                        os.symlink(os.path.abspath(os.path.join(WEB, name)), os.path.join(folder, name))
                server = Server(folder)
                try:
                    self.browser.open(server.url("index.html"))
                    failed = self.browser.wait_for("document.title == 'Plovnik (failed)'", 30)
                    self.assertTrue(failed, "the page did not give up")
                    self.assertIn(words, self.text("message"))
                    self.assertTrue(self.shown("message"))
                finally:
                    server.close()

    def test_showcase_background_draws_without_webgl_complaints(self):
        # The background section copies its passes into textures; the layer makes render targets.
        self.open("showcase&noMenu&muteSound&changePosition=0:58")
        self.assertTrue(self.browser.wait_for("Module.plovnikFrames.length > 0 && "
                                              "Module.plovnikFrames.slice(-1)[0][0] > 59.5", 60))
        self.assertEqual(webgl_complaints(self.browser.console()), [])

    def test_benchmark_progress_is_one_line_and_no_error(self):
        self.open("bench=3")
        self.assertTrue(self.browser.wait_for("document.title == 'Plovnik (ended)'", 240, poll=1))
        lines = self.text("notes").split("\n")
        progress = [line for line in lines if " frames/s" in line]
        self.assertLessEqual(len(progress), 1, lines)
        errors = [text for level, text in self.browser.console() if level == "error"]
        self.assertEqual(errors, [], "console errors")
        self.assertEqual(webgl_complaints(self.browser.console()), [])


if __name__ == "__main__":
    WEB, DESKTOP = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
