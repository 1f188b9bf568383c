#!/usr/bin/env python3
"""Checks the engine's layering from its sources, without building anything.

- SDL (and SDL_ttf) is included only by the platform files under src/platform/.
- OpenGL is called only by the drawing layer's one GL file.
- No two modules under src/ include each other, directly or round a longer circle (a module is a
  header and its source file; the strongly connected components of the include graph must be single
  modules).
- No file of a folder below the player includes a header of the player.
- Values go down between folders: a file includes headers of its own folder or of folders lower in
  the layer order below, never of a higher folder or of another folder on its own level.

Usage: scan_sources.py [SOURCE_ROOT]   (default: the checkout this file is in)
       scan_sources.py --self-test     (checks that a small tree breaking each rule is caught)
Exit status: 0 when every rule holds; 1 with one line per breach on standard error.
"""

import os
import re
import sys

# The one file that calls OpenGL.
GL_FILE = "src/render/drawGl.cpp"
PLATFORM_FOLDER = "src/platform/"
# Folders the player is built on; none of them may know the player.
BELOW_PLAYER = ("platform", "core", "render", "sound", "menu", "splines", "expr")
# The layer order of the folders under src/, lowest first; folders on one level know nothing of
# each other. A new folder takes its place here.
LAYERS = {
    "platform": 0,  # the window system, events, ticks, audio device, TrueType rasteriser
    "core": 1,  # screen geometry, input record, show clock, log
    "render": 2,  # the drawing layer, pictures, text, view set-up
    "sound": 3,
    "menu": 3,
    "splines": 3,
    "expr": 3,
    "tracks": 3,  # sync tracks, their files and the editors' protocol
    "player": 4,  # the time line of scenes, syncs and scene variables
    "effects": 5,
    "scenes": 6,
    "app": 7,  # options, the frame loop, capture: the skeleton every program shares
    "shows": 8,  # the time lines the programs hand to the engine
    "web": 8,  # the page's shell
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
SDL_HEADER = re.compile(r"^SDL[/_.]|^SDL$", re.I)
# A call of an OpenGL or GLU entry point: glClear(, gluPerspective(.
GL_CALL = re.compile(r"\b(glu?[A-Z][A-Za-z0-9_]*)\s*\(")


def strip_comments_and_strings(text):
    """The code with comments, string and character literals blanked out (lines kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def sources(root):
    """Every header and source file under src/, as paths relative to root."""
    found = []
    for folder, _, names in os.walk(os.path.join(root, "src")):
        for name in names:
            if name.endswith((".h", ".cpp", ".inc")):
                found.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return sorted(found)


def module_of(path):
    """src/core/timer.cpp and src/core/timer.h are the module src/core/timer."""
    return os.path.splitext(path)[0]


def resolve(root, including, name):
    """The file under src/ a quoted include names, or None for a system header."""
    for base in (os.path.dirname(including), "src"):
        candidate = os.path.normpath(os.path.join(base, name)).replace(os.sep, "/")
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def strongly_connected(graph):
    """Tarjan's components of a graph given as {node: set of nodes}, iteratively."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, edges = work[-1]
            advanced = False
            for nxt in edges:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter
                    counter += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(graph.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                result.append(sorted(component))
    return result


def scan(root):
    """The breaches of the rules, one line each."""
    breaches = []
    graph = {}
    for path in sources(root):
        folder = path.split("/")[1] if path.count("/") > 1 else ""
        if folder and folder not in LAYERS:
            breaches.append(f"{path}: the folder {folder} has no place in the layer order")
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        module = module_of(path)
        graph.setdefault(module, set())
        for kind, name in INCLUDE.findall(text):
            if SDL_HEADER.match(name) and not path.startswith(PLATFORM_FOLDER):
                breaches.append(f"{path}: includes {name}; only {PLATFORM_FOLDER} may include SDL")
            if kind != '"':
                continue
            target = resolve(root, path, name)
            if target is None:
                continue
            if module_of(target) != module:
                graph[module].add(module_of(target))
            folder = path.split("/")[1]
            if folder in BELOW_PLAYER and target.startswith("src/player/"):
                breaches.append(f"{path}: includes {name}, a header of the player it lies below")
            elif target.startswith("src/"):
                into = target.split("/")[1]
                if into != folder and LAYERS.get(into, -1) >= LAYERS.get(folder, -1):
                    breaches.append(f"{path}: includes {name}, from a folder not below {folder}")
        if path != GL_FILE and path.endswith(".cpp"):
            code = strip_comments_and_strings(text)
            for number, line in enumerate(code.split("\n"), 1):
                for call in GL_CALL.findall(line):
                    breaches.append(f"{path}:{number}: calls {call}; only {GL_FILE} calls OpenGL")
    for component in strongly_connected(graph):
        if len(component) > 1:
            breaches.append("include circle between " + ", ".join(component))
    return breaches


def self_test():
    """A tree that breaks each rule once, and one that keeps them: the scan must tell them apart."""
    import tempfile

    breaking = {
        "src/core/a.h": '#include "core/b.h"\n',
        "src/core/b.h": '#include "core/a.h"\n',
        "src/core/b.cpp": '#include "core/b.h"\n#include <SDL.h>\n',
        "src/render/drawGl.cpp": "void f() { glClear(0); }\n",
        "src/render/draw.cpp": '// glFlush() in a comment is not a call\nvoid g() { glFlush(); }\n',
        "src/render/image.cpp": '#include "player/player.h"\nconst char* s = "gluPerspective(";\n',
        "src/player/player.h": "\n",
        "src/platform/platformSdl.cpp": "#include <SDL.h>\n",
        "src/sound/sound.cpp": '#include "menu/menu.h"\n#include "render/io.h"\n',
        "src/menu/menu.h": "\n",
        "src/render/io.h": "\n",
        "src/extra/thing.cpp": "\n",
    }
    expected = {
        "src/core/b.cpp: includes SDL.h; only src/platform/ may include SDL",
        "src/render/draw.cpp:2: calls glFlush; only src/render/drawGl.cpp calls OpenGL",
        "src/render/image.cpp: includes player/player.h, a header of the player it lies below",
        "include circle between src/core/a, src/core/b",
        "src/sound/sound.cpp: includes menu/menu.h, from a folder not below sound",
        "src/extra/thing.cpp: the folder extra has no place in the layer order",
    }
    with tempfile.TemporaryDirectory() as root:
        for path, text in breaking.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        found = set(scan(root))
    if found != expected:
        print("scan_sources self-test: expected", sorted(expected), "found", sorted(found), file=sys.stderr)
        return 1
    print("scan_sources self-test: each broken rule was caught, and nothing else")
    return 0


def main(argv):
    if len(argv) > 1 and argv[1] == "--self-test":
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    breaches = scan(root)
    for line in breaches:
        print(line, file=sys.stderr)
    if not breaches:
        print(f"scan_sources: {len(sources(root))} files keep to the layering rules")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
