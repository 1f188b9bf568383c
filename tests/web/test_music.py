"""The web page's music stays with its show on a loaded machine: while busy processes keep every
core of the machine busy, the page plays the show (from its start, and from a later start) in
headless Chromium, and for every frame the show time stays within 50 ms of the music being heard
then. The music heard is worked out here, not taken from the show clock: from what the page
scheduled (each chunk of sound: the AudioContext time it was started at and the song time of its
first sample, as the decoder gave it) and the context's time at the frame less its output latency.
The schedule itself must have no gap: no chunk started late or out of line with the one before.

Usage: python3 tests/web/test_music.py BUILD_WEB BUILD   (run under Xvfb, as test_web.py)."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Chromium, Server  # noqa: E402

WEB = DESKTOP = None  # the two build folders, from the command line

SHOW_LENGTH = 82.0
GAP_LIMIT = 0.050  # largest gap (s) between the show time and the music heard
# Chunk times are sums of whole frames at the page's rate: equal up to rounding.
TIME_TOLERANCE = 1e-6
# The decoder counts its position in its own steps; two chunks in a row agree to this (s).
SONG_TOLERANCE = 0.001

# (query, show time and song time of the start)
STARTS = [
    ("noMenu", 0.0),
    ("noMenu&changePosition=1:10", 70.0),
]

# Log record fields of Module.plovnikAudio.log (see src/platform/audioWeb.cpp).
START, FRAME, FRAMES, SONG, STARTED_AT, DUE, STOPPED = range(7)


def heard_chunks(log, rate):
    """The chunks that sounded, in order, as (start, end, song time at start)."""
    chunks = []
    for record in sorted(log, key=lambda r: r[START]):
        end = record[START] + record[FRAMES] / rate
        if record[STOPPED] >= 0:
            end = min(end, record[STOPPED])
        if end > record[START]:
            chunks.append((record[START], end, record[SONG]))
    return chunks


def song_heard(chunks, t):
    """The song time heard at context time t: None after the song has ended or in a gap."""
    if t < chunks[0][0]:
        return chunks[0][2]  # nothing heard yet: the music is about to start there
    for start, end, song in chunks:
        if start <= t < end:
            return song + (t - start) if song >= 0 else None
    return None


class Busy:
    """Busy-looping processes, one per core, for the length of a with block."""

    def __enter__(self):
        self.processes = [
            subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(os.cpu_count() or 2)
        ]
        return self

    def __exit__(self, *args):
        for process in self.processes:
            process.kill()
            process.wait()


class MusicUnderLoad(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(WEB)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()

    def play(self, query):
        """Plays the page under load to its end; its frames, the chunk log and the output's rate."""
        browser = Chromium()
        try:
            with Busy():
                browser.open(self.server.url("index.html?" + query))
                ended = browser.wait_for("document.title == 'Plovnik (ended)'", SHOW_LENGTH + 120, poll=1)
                self.assertTrue(ended, "%s: the show did not reach its end" % query)
            frames = browser.evaluate("Module.plovnikFrames")
            log = browser.evaluate("Module.plovnikAudio.log")
            rate = browser.evaluate("Module.plovnikAudio.rate")
            errors = [text for level, text in browser.console() if level == "error"]
            self.assertEqual(errors, [], "%s: console errors" % query)
        finally:
            browser.close()
        return frames, log, rate

    def test_show_time_stays_with_the_music_heard(self):
        for query, begin in STARTS:
            with self.subTest(query=query):
                frames, log, rate = self.play(query)
                times = [f[0] for f in frames]
                self.assertEqual(times, sorted(times), "the show clock went back")
                self.assertLess(times[0], begin + 0.1)
                # The last frame is drawn before the end, at most one frame's step from it; under
                # load a step can be long, so the longest one measured is the bound.
                longest = max(b - a for a, b in zip(times, times[1:]))
                self.assertLess(times[-1], SHOW_LENGTH)
                self.assertGreater(times[-1], SHOW_LENGTH - max(0.5, longest) - 0.01)

                # Every chunk was started before its time, and where one was due (it continues the
                # one before) it started exactly then: none came late, which would be a gap heard.
                self.assertGreater(len(log), 2 * (SHOW_LENGTH - begin), "too few chunks for the show")
                late = [r for r in log if r[STARTED_AT] >= r[START] or
                        (r[DUE] >= 0 and abs(r[START] - r[DUE]) > TIME_TOLERANCE)]
                self.assertEqual(late, [], "chunks started late")
                chunks = heard_chunks(log, rate)
                for (start, end, song), (start2, _, song2) in zip(chunks, chunks[1:]):
                    self.assertLess(abs(start2 - end), TIME_TOLERANCE, "a gap in the music at %.3f" % end)
                    if song >= 0 and song2 >= 0:
                        # The decoder's own position agrees with the time the chunk sounded.
                        self.assertLess(abs(song2 - (song + end - start)), SONG_TOLERANCE,
                                        "the song jumps at %.3f s" % song)
                self.assertLess(abs(chunks[0][2] - begin), SONG_TOLERANCE, "the music started elsewhere")

                # Each frame's show time against the song heard when the frame took it: from the
                # context's time less its output latency, through what was scheduled.
                gaps = []
                for show, _, _, read in frames:
                    self.assertIsNotNone(read, "a frame's time did not come from the music")
                    context_time, latency = read[0], read[1]
                    song = song_heard(chunks, context_time - latency)
                    if song is not None:
                        gaps.append((abs(show - song), show, song))
                self.assertGreater(len(gaps), len(frames) * 0.95, "the music did not play through the show")
                worst = max(gaps)
                spare = min(r[START] - r[STARTED_AT] for r in log)
                print("%s: %d frames, %d chunks (each started %.2f s or more ahead), largest gap %.1f ms "
                      "(show %.3f s, music %.3f s)"
                      % (query, len(frames), len(log), spare, worst[0] * 1000, worst[1], worst[2]))
                self.assertLess(worst[0], GAP_LIMIT, "show time and music heard apart")
                # The music reached the show's end, as far as the last frame could hear it.
                self.assertGreater(max(song for _, _, song in gaps), SHOW_LENGTH - max(0.5, longest) - GAP_LIMIT)


if __name__ == "__main__":
    WEB, DESKTOP = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
