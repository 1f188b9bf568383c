"""Drives Debian's headless Chromium through the DevTools protocol on a pipe (file descriptors 3
and 4, NUL-separated JSON), so no websocket client is needed, and serves a folder on localhost for
it. Used by the web page's tests and by scripts/web_figures.py."""

import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

# Flags every run needs: as root Chromium starts only without its sandbox; the window size is the
# page's viewport (the default is smaller); WebGL on the software renderer needs the swiftshader flag;
# sound may start without a click, as the tests cannot click before the page asks for audio; a
# container's small /dev/shm would make Chromium's shared memory fail, so it uses /tmp instead.
FLAGS = [
    "--headless",
    "--no-sandbox",
    "--window-size=1280,720",
    "--hide-scrollbars",
    "--enable-unsafe-swiftshader",
    "--autoplay-policy=no-user-gesture-required",
    "--mute-audio",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    "--disable-dev-shm-usage",
    "--remote-debugging-pipe",
]


class Quiet(http.server.SimpleHTTPRequestHandler):
    """Serves files without logging every request; files named in the server's `slow` table are sent
    at that many bytes a second, and the time each file was asked for is kept in `asked`."""

    def log_message(self, *args):
        pass

    def copyfile(self, source, outputfile):
        name = self.path.split("?")[0].lstrip("/")
        rate = self.server.slow.get(name)
        if not rate:
            return super().copyfile(source, outputfile)
        chunk = max(1, rate // 20)
        while True:
            block = source.read(chunk)
            if not block:
                break
            outputfile.write(block)
            time.sleep(len(block) / rate)

    def send_head(self):
        self.server.asked.setdefault(self.path.split("?")[0].lstrip("/"), time.time())
        return super().send_head()


class Server:
    """A static file server for a folder on 127.0.0.1, on a free port, in a thread. slow: bytes a
    second for some files ({"index.data": 500000}), to see the page while it loads."""

    def __init__(self, folder, slow=None):
        handler = functools.partial(Quiet, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.httpd.slow = dict(slow or {})
        self.httpd.asked = {}  # file name -> time.time() of its first request
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def asked(self, name):
        """When the file was first asked for (time.time()), or None."""
        return self.httpd.asked.get(name)

    def url(self, path):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Polling:
    """What both browsers' drivers share: waiting for the page, through the driver's evaluate()."""

    def wait_for(self, expression, timeout, poll=0.1):
        """Polls until the expression is true; its value, or None on timeout."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                value = self.evaluate(expression)
            except RuntimeError:
                value = None  # the page is between documents
            if value:
                return value
            time.sleep(poll)
        return None


class Chromium(Polling):
    """One headless Chromium with one page; commands go to the page's session."""

    def __init__(self, binary="chromium", autoplay=True):
        """autoplay: sound may start without a click (False: as a browser does by default)."""
        flags = [f for f in FLAGS if autoplay or not f.startswith("--autoplay-policy")]
        self.profile = tempfile.mkdtemp(prefix="plovnik-chromium-")
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()

        def give_pipes():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)

        self.process = subprocess.Popen(
            [binary, *flags, "--user-data-dir=" + self.profile, "about:blank"],
            preexec_fn=give_pipes,
            close_fds=False,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.next_id = 0
        self.replies = {}
        self.events = []  # (method, params) of every event, in order
        self.lock = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()
        targets = self.call("Target.getTargets")["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.call("Target.attachToTarget", targetId=page["targetId"], flatten=True)["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.send(domain + ".enable")
        # The page's viewport exactly 1280 x 720 (the window's size includes what the browser keeps).
        self.send("Emulation.setDeviceMetricsOverride", width=1280, height=720, deviceScaleFactor=1, mobile=False)

    def _read(self):
        buffer = b""
        while True:
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                break
            buffer += chunk
            while b"\0" in buffer:
                raw, buffer = buffer.split(b"\0", 1)
                message = json.loads(raw)
                with self.lock:
                    if "id" in message:
                        self.replies[message["id"]] = message
                    else:
                        self.events.append((message.get("method"), message.get("params", {})))
                    self.lock.notify_all()
        with self.lock:
            self.closed = True
            self.lock.notify_all()

    def call(self, method, session=None, timeout=60, **params):
        """Sends a command and waits for its reply's result; raises on an error reply."""
        with self.lock:
            self.next_id += 1
            ident = self.next_id
        message = {"id": ident, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.time() + timeout
        with self.lock:
            while ident not in self.replies:
                if time.time() > deadline or getattr(self, "closed", False):
                    raise RuntimeError("no reply to " + method)
                self.lock.wait(0.1)
            reply = self.replies.pop(ident)
        if "error" in reply:
            raise RuntimeError("%s: %s" % (method, reply["error"]))
        return reply.get("result", {})

    def send(self, method, **params):
        """A command to the page."""
        return self.call(method, session=self.session, **params)

    def evaluate(self, expression, timeout=60):
        """The value of a JavaScript expression in the page (awaited when it is a promise)."""
        result = self.call(
            "Runtime.evaluate",
            session=self.session,
            timeout=timeout,
            expression=expression,
            returnByValue=True,
            awaitPromise=True,
        )
        if "exceptionDetails" in result:
            raise RuntimeError("evaluating %r: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def open(self, url):
        """Loads the url in the page, forgetting earlier events."""
        with self.lock:
            self.events = []
        self.send("Page.navigate", url=url)

    def screenshot(self, path):
        """Saves what the page shows as a PNG file, after two more animation frames."""
        self.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
        data = self.send("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def click(self, x, y):
        """A left click at a point of the page (pixels from its top-left corner)."""
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def press(self, key, code):
        """Presses and lets go a key, by its name and Windows key code ("Escape", 27)."""
        for kind in ("keyDown", "keyUp"):
            self.send("Input.dispatchKeyEvent", type=kind, key=key, code=key, windowsVirtualKeyCode=code)

    def console(self):
        """The page's console lines so far: (level, text)."""
        lines = []
        with self.lock:
            events = list(self.events)
        for method, params in events:
            if method == "Runtime.consoleAPICalled":
                text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
                lines.append((params.get("type"), text))
            elif method == "Runtime.exceptionThrown":
                details = params.get("exceptionDetails", {})
                lines.append(("error", details.get("exception", {}).get("description", details.get("text", ""))))
            elif method == "Log.entryAdded":
                entry = params.get("entry", {})
                lines.append((entry.get("level"), entry.get("text", "")))
        return lines

    def close(self):
        try:
            self.call("Browser.close", timeout=5)
        except RuntimeError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        shutil.rmtree(self.profile, ignore_errors=True)
