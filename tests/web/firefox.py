"""Drives Debian's headless Firefox (firefox-esr) through WebDriver BiDi, Firefox's remote protocol,
over its WebSocket, with Python's standard library only: a small WebSocket client and the few BiDi
commands the web page's tests use. The same face as chromium.Chromium: open, evaluate, wait_for,
screenshot, click, press, console, close."""

import base64
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time

from chromium import Polling

BINARY = "/usr/bin/firefox-esr"

# Preferences of the test profile: sound may start without a click (the tests cannot click before
# the page asks for audio), no first-run pages, updates or telemetry, and WebGL on whatever renderer
# the machine has (software in a headless run).
PREFERENCES = {
    "media.autoplay.default": 0,
    "media.autoplay.blocking_policy": 0,
    "media.volume_scale": "0.0",
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "webgl.force-enabled": True,
    # Nothing reaches out of the machine: no remote settings, experiments, safe browsing or portal checks.
    "services.settings.server": "http://127.0.0.1:9/",
    "app.normandy.enabled": False,
    "messaging-system.rsexperimentloader.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.update.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "extensions.update.enabled": False,
    "browser.region.update.enabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "browser.newtabpage.enabled": False,
    "full-screen-api.allow-trusted-requests-only": False,
    "full-screen-api.warning.timeout": 0,
}


class WebSocket:
    """A client WebSocket (RFC 6455) for text messages on a plain TCP connection."""

    def __init__(self, host, port, path):
        self.sock = socket.create_connection((host, port), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        request = (
            "GET %s HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % (path, host, port, key)
        )
        self.sock.sendall(request.encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(1)
            if not chunk:
                raise RuntimeError("the WebSocket closed during its handshake")
            head += chunk
        if not head.startswith(b"HTTP/1.1 101"):
            raise RuntimeError("WebSocket handshake refused: %r" % head.split(b"\r\n")[0])
        self.sock.settimeout(None)
        self.send_lock = threading.Lock()

    def _read(self, count):
        data = b""
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data

    def send(self, text):
        """Sends one text message (client frames are masked)."""
        payload = text.encode()
        header = bytes([0x81])
        if len(payload) < 126:
            header += bytes([0x80 | len(payload)])
        elif len(payload) < 1 << 16:
            header += bytes([0x80 | 126]) + struct.pack(">H", len(payload))
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", len(payload))
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        with self.send_lock:
            self.sock.sendall(header + mask + masked)

    def receive(self):
        """The next whole text message; None when the connection closes."""
        try:
            return self._receive()
        except (EOFError, OSError):
            return None

    def _receive(self):
        message = b""
        while True:
            first, second = self._read(2)
            opcode, length = first & 0x0F, second & 0x7F
            if length == 126:
                (length,) = struct.unpack(">H", self._read(2))
            elif length == 127:
                (length,) = struct.unpack(">Q", self._read(8))
            mask = self._read(4) if second & 0x80 else None
            payload = self._read(length)
            if mask:
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
            if opcode == 0x8:  # close
                return None
            if opcode == 0x9:  # ping: answer with the same payload
                with self.send_lock:
                    self.sock.sendall(bytes([0x8A, 0x80 | len(payload)]) + b"\0\0\0\0" + payload)
                continue
            if opcode in (0x1, 0x0):
                message += payload
                if first & 0x80:
                    return message.decode()

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


class Firefox(Polling):
    """One headless Firefox with one page (browsing context); BiDi commands go to it."""

    def __init__(self, binary=BINARY):
        self.profile = tempfile.mkdtemp(prefix="plovnik-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as prefs:
            for name, value in PREFERENCES.items():
                prefs.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        self.log = open(os.path.join(self.profile, "browser.log"), "w+")
        self.process = subprocess.Popen(
            [binary, "--headless", "--no-remote", "--profile", self.profile, "--remote-debugging-port", "0",
             "--width", "1280", "--height", "720", "about:blank"],
            stdin=subprocess.DEVNULL,
            stdout=self.log,
            stderr=self.log,
        )
        port = self._wait_for_port(60)
        self.socket = WebSocket("127.0.0.1", port, "/session")
        self.next_id = 0
        self.replies = {}
        self.events = []  # (method, params) of every event, in order
        self.lock = threading.Condition()
        self.closed = False
        threading.Thread(target=self._read, daemon=True).start()
        self.call("session.new", capabilities={"alwaysMatch": {"acceptInsecureCerts": True}})
        self.call("session.subscribe", events=["log.entryAdded"])
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]
        self.call("browsingContext.setViewport", context=self.context, viewport={"width": 1280, "height": 720})

    def _wait_for_port(self, timeout):
        """The port Firefox's remote agent listens on, from its log line."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            self.log.seek(0)
            found = re.search(r"WebDriver BiDi listening on ws://[^:]+:(\d+)", self.log.read())
            if found:
                return int(found.group(1))
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        self.log.seek(0)
        raise RuntimeError("Firefox's remote agent did not start:\n" + self.log.read()[-2000:])

    def _read(self):
        while True:
            text = self.socket.receive()
            if text is None:
                break
            message = json.loads(text)
            with self.lock:
                if message.get("id") is not None:
                    self.replies[message["id"]] = message
                elif message.get("type") == "event":
                    self.events.append((message.get("method"), message.get("params", {})))
                self.lock.notify_all()
        with self.lock:
            self.closed = True
            self.lock.notify_all()

    def call(self, method, timeout=60, **params):
        """Sends a command and waits for its result; raises on an error reply."""
        with self.lock:
            self.next_id += 1
            ident = self.next_id
        self.socket.send(json.dumps({"id": ident, "method": method, "params": params}))
        deadline = time.time() + timeout
        with self.lock:
            while ident not in self.replies:
                if time.time() > deadline or self.closed:
                    raise RuntimeError("no reply to " + method)
                self.lock.wait(0.1)
            reply = self.replies.pop(ident)
        if reply.get("type") == "error":
            raise RuntimeError("%s: %s: %s" % (method, reply.get("error"), reply.get("message")))
        return reply.get("result", {})

    def evaluate(self, expression, timeout=60):
        """The value of a JavaScript expression in the page (awaited when it is a promise), through
        JSON."""
        wrapped = "(async () => JSON.stringify(await (%s)))()" % expression
        result = self.call(
            "script.evaluate",
            timeout=timeout,
            expression=wrapped,
            target={"context": self.context},
            awaitPromise=True,
            userActivation=True,
        )
        if result.get("type") == "exception":
            raise RuntimeError("evaluating %r: %s" % (expression, result.get("exceptionDetails", {}).get("text")))
        value = result.get("result", {})
        return json.loads(value["value"]) if value.get("type") == "string" else None

    def open(self, url):
        """Loads the url in the page, forgetting earlier events."""
        with self.lock:
            self.events = []
        self.call("browsingContext.navigate", context=self.context, url=url, wait="none")

    def screenshot(self, path):
        """Saves what the page shows as a PNG file, after two more animation frames."""
        self.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
        data = self.call("browsingContext.captureScreenshot", context=self.context)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def click(self, x, y):
        """A left click at a point of the page (pixels from its top-left corner)."""
        self.call("input.performActions", context=self.context, actions=[{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": x, "y": y}, {"type": "pointerDown", "button": 0},
                        {"type": "pointerUp", "button": 0}]}])

    def press(self, key, code=None):
        """Presses and lets go a key by its WebDriver name ("Escape")."""
        value = {"Escape": "\uE00C", "Enter": "\uE007"}.get(key, key)
        self.call("input.performActions", context=self.context, actions=[{
            "type": "key", "id": "keyboard",
            "actions": [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]}])

    def console(self):
        """The page's console lines so far: (level, text)."""
        with self.lock:
            events = list(self.events)
        return [(p.get("level"), p.get("text", "")) for m, p in events if m == "log.entryAdded"]

    def close(self):
        try:
            self.call("browser.close", timeout=5)
        except RuntimeError:
            pass
        self.socket.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)
