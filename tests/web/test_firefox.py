"""The web page in a second browser, Debian's headless Firefox (firefox-esr, driven through WebDriver
BiDi by tests/web/firefox.py): still frames match the desktop capture tool's, and the dialog's Demo
starts the show, which plays with its music.

Usage: python3 tests/web/test_firefox.py BUILD_WEB BUILD   (BUILD: the desktop build with
plovnik-capture and tools/comparepictures). Run under Xvfb: Firefox's WebGL and the desktop captures
both need a display."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Server  # noqa: E402
from firefox import BINARY, Firefox  # noqa: E402
from test_web import DEMO, MEAN_LIMIT, dialog_point, webgl_complaints  # noqa: E402

WEB = DESKTOP = None  # the two build folders, from the command line

# A still of each kind of drawing: the intro's logo, the currency flight, the globe, the credits'
# text, and the showcase's glow and background (query, capture arguments).
STILLS = [
    ("at=0:03", ["--at", "0:03"]),
    ("at=0:30", ["--at", "0:30"]),
    ("at=0:58", ["--at", "0:58"]),
    ("at=1:10", ["--at", "1:10"]),
    ("showcase&at=0:12", ["--showcase", "--at", "0:12"]),
    ("showcase&at=1:00", ["--showcase", "--at", "1:00"]),
]


@unittest.skipUnless(os.access(BINARY, os.X_OK), "needs Debian's firefox-esr (scripts/packages.sh firefox-esr)")
class FirefoxPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(WEB)
        cls.browser = Firefox()
        cls.work = tempfile.mkdtemp(prefix="plovnik-firefox-test-")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_stills_match_the_desktop_capture(self):
        page = os.path.join(self.work, "page")
        desk = os.path.join(self.work, "desktop")
        os.makedirs(page)
        os.makedirs(desk)
        for query, args in STILLS:
            name = query.replace("&", "_").replace("=", "_").replace(":", "-") + ".png"
            self.browser.open(self.server.url("index.html?" + query))
            title = self.browser.wait_for("['done', 'failed'].includes(document.title) && document.title", 120)
            self.assertEqual(title, "done", "%s: the page did not finish its still" % query)
            self.browser.screenshot(os.path.join(page, name))
            folder = os.path.join(self.work, "capture")
            shutil.rmtree(folder, ignore_errors=True)
            subprocess.run([os.path.join(DESKTOP, "plovnik-capture"), *args, "--out", folder], check=True,
                           stderr=subprocess.DEVNULL)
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

    def test_dialog_demo_starts_the_show_with_its_music(self):
        self.browser.open(self.server.url("index.html"))
        self.assertTrue(self.browser.wait_for("document.title == 'Plovnik' && canvas.width == 350", 120),
                        "no dialog")
        self.browser.click(*dialog_point(DEMO))
        started = self.browser.wait_for(
            "Module.plovnikFrames.length > 30 && canvas.width == 1280 && document.title == 'Plovnik (playing)'", 60)
        self.assertTrue(started, "Demo did not start the show")
        frames = self.browser.evaluate("Module.plovnikFrames")
        times = [f[0] for f in frames]
        self.assertEqual(times, sorted(times), "the show clock went back")
        self.assertGreaterEqual(frames[-1][1], 0, "the music is not playing")
        self.browser.press("Escape")
        self.assertTrue(self.browser.wait_for("document.title == 'Plovnik (ended)'", 20), "Escape did not end it")
        console = self.browser.console()
        self.assertEqual([t for level, t in console if level == "error"], [], "console errors")
        self.assertEqual(webgl_complaints(console), [])


if __name__ == "__main__":
    WEB, DESKTOP = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
