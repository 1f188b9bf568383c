"""The engine as a demo maker gets it: `cmake --install` into a scratch prefix puts the library, its
public headers (and not the private ones) and the CMake and pkg-config packages there; the minimal
example builds against that prefix as a project of its own, and its frames show what its scenes draw;
pkg-config's flags alone compile and link it too.

Usage: test_install.py --build DIR --source DIR --generator NAME --make PROGRAM --cxx COMPILER
                       --pkg-config PROGRAM [--cmake PROGRAM] [--link-flags FLAGS]
"""
import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from pngread import read_png  # noqa: E402

ARGS = None  # the command line, read before the tests run
STEP_TIMEOUT = 900  # seconds any one step may take on a busy machine before it counts as hung


def run(command, cwd=None, env=None):
    """Runs a command; fails the test with its output unless it exits with 0. Returns the output."""
    done = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=STEP_TIMEOUT)
    output = done.stdout.decode(errors="replace")
    if done.returncode != 0:
        raise AssertionError("%s exited with %d:\n%s" % (shlex.join(command), done.returncode, output))
    return output


# What a viewer sees in one pixel: a test on its (r, g, b).
def dark_blue(p):
    return p[2] > 100 and p[2] > p[0] + 60 and p[2] > p[1] + 40


def white(p):
    return min(p) > 220


def yellow(p):
    return p[0] > 200 and p[1] > 150 and p[2] < p[1] - 60


class InstalledEngine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="plovnik-install-")
        cls.prefix = os.path.join(cls.root, "prefix")
        cls.example = os.path.join(ARGS.source, "examples", "minimal")
        run([ARGS.cmake, "--install", ARGS.build, "--prefix", cls.prefix])
        # Outside the repository nothing but the prefix says where the engine is.
        cls.env = dict(os.environ)
        for name in ("CMAKE_PREFIX_PATH", "PKG_CONFIG_PATH", "CPATH", "CPLUS_INCLUDE_PATH", "LIBRARY_PATH"):
            cls.env.pop(name, None)
        # The example's programs (not the compilers) run with what --preload names: under the
        # sanitizers, their runtime and Mesa's driver, so the driver stays loaded to the end and
        # LeakSanitizer can tell its memory (suppressed) from the program's.
        cls.run_env = dict(cls.env, LD_PRELOAD=ARGS.preload) if ARGS.preload else cls.env

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_library_public_headers_and_packages_are_installed(self):
        cases = [  # path under the prefix, installed
            ("lib/libplovnik_engine.a", True),
            ("include/plovnik/app/main.h", True),
            ("include/plovnik/app/capture.h", True),
            ("include/plovnik/player/player.h", True),
            ("include/plovnik/render/draw.h", True),
            ("include/plovnik/effects/glow.h", True),
            ("include/plovnik/platform/input.h", True),  # core/input.h includes it
            ("lib/cmake/Plovnik/PlovnikConfig.cmake", True),
            ("lib/cmake/Plovnik/PlovnikConfigVersion.cmake", True),
            ("lib/cmake/Plovnik/PlovnikTargets.cmake", True),
            ("lib/pkgconfig/plovnik.pc", True),
            ("bin/plovnik-capture", True),
            ("share/plovnik/data/gfx/ZivezOdar.ttf", True),
            ("include/plovnik/shows", False),  # the built-in shows are not the engine's
            ("include/plovnik/render/drawInternal.h", False),
            ("include/plovnik/platform/platformWeb.h", False),  # the page's build only
        ]
        for path, installed in cases:
            with self.subTest(path=path):
                self.assertEqual(os.path.exists(os.path.join(self.prefix, path)), installed)
        # Every installed header finds the headers it includes under include/plovnik.
        include = os.path.join(self.prefix, "include", "plovnik")
        for folder, _, files in os.walk(include):
            for name in files:
                header = os.path.relpath(os.path.join(folder, name), include)
                with self.subTest(header=header):
                    run([ARGS.cxx, "-std=c++17", "-fsyntax-only", "-x", "c++", "-I", include,
                         os.path.join(include, header)], env=self.env)

    def test_example_built_with_cmake_draws_its_scenes(self):
        build = os.path.join(self.root, "example-build")
        run([ARGS.cmake, "-S", self.example, "-B", build, "-G", ARGS.generator,
             "-DCMAKE_MAKE_PROGRAM=" + ARGS.make, "-DCMAKE_CXX_COMPILER=" + ARGS.cxx,
             "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_PREFIX_PATH=" + self.prefix,
             "-DCMAKE_EXE_LINKER_FLAGS=" + ARGS.link_flags], env=self.env)
        run([ARGS.cmake, "--build", build, "-j2"], env=self.env)
        # The engine reads the show's data from the working folder's data/, here the installed one.
        work = os.path.join(self.root, "work")
        os.makedirs(work)
        os.symlink(os.path.join(self.prefix, "share", "plovnik", "data"), os.path.join(work, "data"))
        cases = [  # time, the frame's file at 2 frames a second, the corner, the middle
            ("0:00.5", "frame_00001.png", dark_blue, yellow),
            ("0:01.5", "frame_00003.png", white, yellow),  # the backdrop's sync flashes it white
        ]
        frames = os.path.join(self.root, "frames")
        for at, name, corner, middle in cases:
            with self.subTest(at=at):
                run([os.path.join(build, "minimal_capture"), "--at", at, "--fps", "2", "--size", "320x180",
                     "--out", frames], cwd=work, env=self.run_env)
                rows = read_png(os.path.join(frames, name))
                self.assertEqual((len(rows[0]), len(rows)), (320, 180))
                for x, y in ((4, 4), (315, 175)):
                    self.assertTrue(corner(rows[y][x]), "corner (%d, %d): %s" % (x, y, rows[y][x]))
                self.assertTrue(middle(rows[90][160]), "middle: %s" % (rows[90][160],))
        # The example's own benchmark: a row per scene of its time line, by its name and span, in each
        # window size's table, then the capture of the whole (4 s) time line.
        tables = run([os.path.join(build, "minimal_bench"), "2"], cwd=work, env=self.run_env)
        for size in ("1280 x 720", "1920 x 1080"):
            with self.subTest(size=size):
                table = tables.split("| Scene at %s |" % size)[1].split("\n\n")[0]
                names = [line.split(" | ")[0] for line in table.split("\n") if line.startswith("| ")]
                self.assertEqual(names, ["| BACKDROP (0:00-0:04)", "| SQUARE (0:00-0:04)", "| GLOW (0:00-0:04)"],
                                 tables)
        self.assertIn("the whole show at 60 fps (240 frames) |", tables)
        self.assertRegex(tables, r"\n\| PNG frames \| 4 \| ")

    def test_example_built_with_pkg_config_runs(self):
        env = dict(self.env, PKG_CONFIG_PATH=os.path.join(self.prefix, "lib", "pkgconfig"))
        flags = run([ARGS.pkg_config, "--cflags", "--libs", "plovnik"], env=env).split()
        program = os.path.join(self.root, "minimal-pkg-config")
        sources = [os.path.join(self.example, name) for name in ("minimal.cpp", "scenes.cpp", "timeline.cpp")]
        run([ARGS.cxx, "-std=c++17", "-o", program] + sources + flags + shlex.split(ARGS.link_flags), env=env)
        output = run([program, "--help"], env=self.run_env)
        self.assertIn("usage: minimal [OPTION]...", output)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("--build", "--source", "--generator", "--make", "--cxx", "--pkg-config"):
        parser.add_argument(option, required=True)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--link-flags", default="")
    parser.add_argument("--preload", default="")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
