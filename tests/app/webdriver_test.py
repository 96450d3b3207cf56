#!/usr/bin/env python3
"""Drives the shell's fixture program through WebKitWebDriver (W3C WebDriver
over HTTP) and checks what the page can do: the embedded page loads from the
app-local origin, calls make a round trip, events and channel messages arrive
in order whatever their payloads hold, a page that replaced another gets
nothing meant for the old one, a frame inside the page is refused, and the
window never leaves the page for another origin or opens another.

Run under a display (xvfb-run); usage:
  webdriver_test.py --app <fixture program> [--screenshot <png>]
"""
import argparse
import base64
import http.server
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

LIVENESS = 60  # seconds; generous, only to stop a hung run


class WebDriver:
    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"
        self.session = None

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=LIVENESS) as response:
                return json.load(response)["value"]
        except urllib.error.HTTPError as error:
            raise RuntimeError(f"{method} {path}: {error.read().decode()}") from None

    def start(self, app):
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": app, "args": ["--automation"]}}}}
        self.session = self.call("POST", "/session", caps)["sessionId"]

    def run(self, script, *args):
        return self.call("POST", f"/session/{self.session}/execute/sync",
                         {"script": script, "args": list(args)})

    def run_async(self, script, *args):
        return self.call("POST", f"/session/{self.session}/execute/async",
                         {"script": script, "args": list(args)})

    def wait_for(self, script, what, *args):
        deadline = time.monotonic() + LIVENESS
        while time.monotonic() < deadline:
            value = self.run(script, *args)
            if value:
                return value
            # Wait for the page's next frame, not a fixed time.
            self.run_async("requestAnimationFrame(() => arguments[arguments.length - 1]())")
        raise AssertionError(f"timed out waiting for {what}")

    def end(self):
        if self.session:
            try:
                self.call("DELETE", f"/session/{self.session}")
            except Exception:  # the program may already be gone
                pass


# invoke() inside the page; answers {"ok": value} or {"error": text}.
INVOKE = """
const done = arguments[arguments.length - 1];
window.__TALLOWICK__.invoke(arguments[0], arguments[1]).then(
  (value) => done({ok: value === undefined ? '__undefined__' : value}),
  (error) => done({error: typeof error === 'string' ? error : 'not a string: ' + String(error)}));
"""
INVOKE_BYTES = """
const done = arguments[arguments.length - 1];
window.__TALLOWICK__.invoke(arguments[0], new Uint8Array(arguments[1])).then(
  (value) => done({ok: value}), (error) => done({error: String(error)}));
"""

failures = []


def check(name, got, expected):
    if got == expected:
        print(f"ok   {name}")
    else:
        print(f"FAIL {name}: got {got!r}, expected {expected!r}")
        failures.append(name)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_driver(driver, process):
    deadline = time.monotonic() + LIVENESS
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise RuntimeError("WebKitWebDriver ended")
        try:
            driver.call("GET", "/status")
            return
        except (urllib.error.URLError, ConnectionError, RuntimeError):
            time.sleep(0.05)
    raise RuntimeError("WebKitWebDriver did not start")


def test_page(d):
    d.wait_for("return window.__fixture && window.__fixture.listening", "the page's subscription")
    check("origin", d.run("return location.origin"), "tallowick://localhost")
    check("document", d.run("return [document.title, document.querySelector('h1').textContent]"),
          ["Tallowick", "Tallowick test page"])
    check("stylesheet applied",
          d.run("return getComputedStyle(document.querySelector('h1')).color"), "rgb(34, 197, 94)")
    check("bridge object is frozen and fixed", d.run("""
        const d = Object.getOwnPropertyDescriptor(window, '__TALLOWICK__');
        return [d.writable, d.configurable, Object.isFrozen(d.value),
                Object.keys(d.value).sort().join(',')];"""),
          [False, False, True, "callback,deliver,invoke,uncallback"])
    check("an unknown path serves the document",
          d.run_async("fetch('/no/such/page').then(r => r.text()).then(t => "
                      "arguments[0](t.includes('<div id=\"root\">')))"), True)
    check("the page follows the desktop's dark preference",
          d.run("return matchMedia('(prefers-color-scheme: dark)').matches"), True)
    check("module script served as JavaScript",
          d.run_async("fetch(document.querySelector('script').src).then(r => "
                      "arguments[0](r.headers.get('content-type')))"), "text/javascript")


def test_calls(d):
    check("echo round trip", d.run_async(INVOKE, "echo", {"a": 1, "s": "\u00e9\"</script>"}),
          {"ok": {"a": 1, "s": "\u00e9\"</script>"}})
    check("bytes payload", d.run_async(INVOKE_BYTES, "echo", [0, 1, 128, 255]),
          {"ok": [0, 1, 128, 255]})
    check("failure text", d.run_async(INVOKE, "fail", {}), {"error": "Not connected"})
    check("unknown command", d.run_async(INVOKE, "Echo", {}), {"error": "Command Echo not found"})
    check("app version", d.run_async(INVOKE, "plugin:app|version", {}), {"ok": "1.1.1"})
    check("app identifier", d.run_async(INVOKE, "plugin:app|identifier", {}),
          {"ok": "com.quorvane.tallowick"})
    check("granted but not implemented", d.run_async(INVOKE, "plugin:app|bundle_type", {}),
          {"error": "Command plugin:app|bundle_type not found"})
    check("arguments must be an object", d.run_async(INVOKE, "echo", [1, 2]),
          {"error": "invalid call: the arguments must be an object or bytes"})
    check("bad event name", d.run_async(INVOKE, "plugin:event|emit", {"event": "a b"}),
          {"error": "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."})


def test_events(d):
    count = 2000
    check("emit from a worker", d.run_async(INVOKE, "emit_events", {"count": count}),
          {"ok": None})
    d.wait_for(f"return window.__fixture.events.length >= {count}", "the events")
    check("events in emit order, once each",
          d.run("return window.__fixture.events.map(e => e.n)"), list(range(count)))
    check("page emit reaches its own listener", d.run_async("""
        const done = arguments[arguments.length - 1];
        const t = window.__TALLOWICK__;
        const handler = t.callback((m) => done(m.payload));
        t.invoke('plugin:event|listen', {event: 'page/own:event_1', target: {kind: 'Any'}, handler})
         .then(() => t.invoke('plugin:event|emit', {event: 'page/own:event_1', payload: [1, 'x']}));
        """), [1, "x"])


def test_channel(d):
    check("channel messages in send order", d.run_async("""
        const done = arguments[arguments.length - 1];
        const t = window.__TALLOWICK__;
        const got = [];
        const id = t.callback((m) => got.push(m.n));
        t.invoke('channel_burst', {onEvent: '__CHANNEL__:' + id, count: 300})
         .then(() => requestAnimationFrame(() => done(got)), (e) => done(e));
        """), list(range(300)))


def test_payloads(d):
    # One emit after the other from the native side, so that they travel in
    # one delivery: a payload too deep for a script parser, a normal one, a
    # "__proto__" key and a text that is not JSON.
    got = d.run_async("""
        const done = arguments[arguments.length - 1];
        const t = window.__TALLOWICK__;
        const got = [];
        const handler = t.callback((m) => {
          const p = m.payload;
          if (got.length === 0) got.push(Array.isArray(p) ? 'deep array' : typeof p);
          else if (got.length === 2) got.push([Object.getPrototypeOf(p) === Object.prototype,
                                               Object.hasOwn(p, '__proto__'), p.__proto__, p.x]);
          else got.push(p);
          if (got.length === 4) done(got);
        });
        const deep = '['.repeat(100000) + ']'.repeat(100000);
        t.invoke('plugin:event|listen', {event: 'fixture-raw', target: {kind: 'Any'}, handler})
         .then(() => t.invoke('emit_raw', {payloads: [deep, '{"n":1}', '{"__proto__":{"x":1}}',
                                                      ']);alert(1)//']}))
         .catch((e) => done(String(e)));
        """)
    print(f"     a payload nested 100,000 deep arrives as: {got[0] if isinstance(got, list) else got}")
    check("a deep payload arrives, read or as its text",
          isinstance(got, list) and got[0] in ("deep array", "string"), True)
    check("the payloads beside it arrive", got[1:] if isinstance(got, list) else got,
          [{"n": 1}, [True, True, {"x": 1}, None], "]);alert(1)//"])


def test_reload(d):
    # A channel of the page keeps sending while the page reloads. The new
    # page numbers its callbacks from 1 again; none of them may get the old
    # page's messages.
    old_id = d.run_async("""
        const done = arguments[arguments.length - 1];
        const t = window.__TALLOWICK__;
        const id = t.callback(() => {});
        t.invoke('channel_stream', {onEvent: '__CHANNEL__:' + id}).then(() => done(id), done);
        """)
    def stream_sent_beyond(count, what):
        deadline = time.monotonic() + LIVENESS
        while time.monotonic() < deadline:
            sent = d.run_async(INVOKE, "stream_sent", {})["ok"]
            if sent > count:
                return sent
            time.sleep(0.05)
        raise AssertionError(f"timed out waiting for {what}")

    stream_sent_beyond(0, "the stream")
    d.run("window.__oldPage = true; setTimeout(() => location.reload(), 0);")
    deadline = time.monotonic() + LIVENESS
    while time.monotonic() < deadline:
        try:
            if d.run("return !window.__oldPage && !!window.__fixture && !!window.__fixture.listening"):
                break
        except RuntimeError:  # between the two pages
            pass
        time.sleep(0.05)
    # Callbacks up to the old channel's number, each recording what it gets.
    d.run("""
        const t = window.__TALLOWICK__;
        window.__stray = [];
        while (t.callback((m) => window.__stray.push(m)) < arguments[0]) {}
        """, old_id)
    sent = d.run_async(INVOKE, "stream_sent", {})["ok"]
    stream_sent_beyond(sent + 200, "the old page's stream to send on")
    check("nothing for the old page reaches the new one", d.run("return window.__stray"), [])
    d.run_async(INVOKE, "stream_stop", {})
    check("the new page gets its own events", d.run_async(INVOKE, "emit_events", {"count": 50}),
          {"ok": None})
    d.wait_for("return window.__fixture.events.length >= 50", "the new page's events")
    check("events after the reload", d.run("return window.__fixture.events.map(e => e.n)"),
          list(range(50)))


def test_frames(d):
    # A sandboxed frame (its own origin, no reach into the page) and a
    # same-origin frame both see the message handler; neither gets the
    # bridge or its token, so the shell refuses their calls.
    result = d.run_async("""
        const done = arguments[arguments.length - 1];
        const probe = `<script>
          const h = window.webkit.messageHandlers.tallowick;
          h.postMessage({token: 'guess', id: 1, cmd: 'echo', args: {}}).then(
            (answer) => parent.postMessage({bridge: typeof window.__TALLOWICK__, answer}, '*'),
            (error) => parent.postMessage({bridge: typeof window.__TALLOWICK__, error: String(error)}, '*'));
        <\\/script>`;
        const results = [];
        window.addEventListener('message', (e) => {
          results.push(e.data);
          if (results.length === 2) done(results);
        });
        for (const sandbox of [true, false]) {
          const frame = document.createElement('iframe');
          if (sandbox) frame.setAttribute('sandbox', 'allow-scripts');
          frame.srcdoc = probe;
          document.body.append(frame);
        }
        """)
    refused = {"ok": False, "error": "call refused: it did not come from the application page"}
    check("frames get no bridge", [r.get("bridge") for r in result], ["undefined", "undefined"])
    check("frames are refused", [json.loads(r.get("answer", "null")) for r in result],
          [refused, refused])
    check("call without token refused", d.run_async("""
        window.webkit.messageHandlers.tallowick.postMessage({id: 1, cmd: 'echo'})
          .then((a) => arguments[0](JSON.parse(a)));"""), refused)


def test_download(d, folder):
    # The page's CSV export, twice: a link with a download name, clicked.
    def export_and_wait(expected):
        d.run("""
            const a = document.createElement('a');
            a.href = URL.createObjectURL(new Blob(['Timestamp,Direction,Message\\n'], {type: 'text/csv'}));
            a.download = '../outside/modbus-log.csv';
            document.body.append(a);
            a.click();
            a.remove();""")
        deadline = time.monotonic() + LIVENESS
        while time.monotonic() < deadline and sorted(os.listdir(folder)) != expected:
            time.sleep(0.05)
        return sorted(os.listdir(folder))

    check("download saved in the download folder under its base name",
          export_and_wait(["modbus-log.csv"]), ["modbus-log.csv"])
    check("a second download does not overwrite the first",
          export_and_wait(["modbus-log (1).csv", "modbus-log.csv"]),
          ["modbus-log (1).csv", "modbus-log.csv"])
    with open(os.path.join(folder, "modbus-log.csv")) as f:
        check("download content", f.read(), "Timestamp,Direction,Message\n")


class Stranger:
    """A plain http server on 127.0.0.1 that notes every request it gets."""

    def __init__(self):
        requests = self.requests = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                requests.append(self.path)
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.end_headers()
                self.wfile.write(b"<!doctype html><title>stranger</title>")

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def click(d, selector):
    element = d.call("POST", f"/session/{d.session}/element",
                     {"using": "css selector", "value": selector})
    d.call("POST", f"/session/{d.session}/element/{next(iter(element.values()))}/click", {})


def test_navigation(d):
    # Links, a script and window.open() aim at another origin; the window
    # stays on the page (the same document, still working) and opens nothing.
    stranger = Stranger()
    try:
        d.run("""
            window.__stays = 'the same document';
            const add = (html) => document.body.insertAdjacentHTML('afterbegin', html);
            add(`<a id="away" href="${arguments[0]}/link">away</a>`);
            add(`<a id="blank" href="${arguments[0]}/blank" target="_blank">blank</a>`);
            add(`<button id="open" onclick="window.__opened = window.open('${arguments[0]}/open')">open</button>`);
            """, stranger.url)
        handles = d.call("GET", f"/session/{d.session}/window/handles")
        click(d, "#open")
        click(d, "#blank")
        click(d, "#away")
        d.run("setTimeout(() => { location.href = arguments[0] + '/script'; }, 0)", stranger.url)
        # A navigation the window took would reach the stranger within this.
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline and not stranger.requests:
            time.sleep(0.05)
        check("no request leaves for another origin", stranger.requests, [])
        check("the page stays", d.run("return [location.href, window.__stays]"),
              ["tallowick://localhost/index.html", "the same document"])
        check("window.open gets no window", d.run("return window.__opened"), None)
        check("no other window", d.call("GET", f"/session/{d.session}/window/handles"), handles)
        check("the bridge still answers", d.run_async(INVOKE, "echo", {"still": "here"}),
              {"ok": {"still": "here"}})
        d.run("['away', 'blank', 'open'].forEach((id) => document.getElementById(id).remove())")
    finally:
        stranger.close()


def test_clipboard(d):
    check("clipboard write", d.run_async("""
        const done = arguments[arguments.length - 1];
        navigator.clipboard.writeText('01 03 00 00').then(() => done('written'), (e) => done(String(e)));
        """), "written")
    deadline = time.monotonic() + LIVENESS
    text = None
    while time.monotonic() < deadline:
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                                text=True, timeout=LIVENESS)
        text = result.stdout
        if text == "01 03 00 00":
            break
        time.sleep(0.05)
    check("clipboard holds the text", text, "01 03 00 00")


def screenshot(d, path):
    d.run("document.querySelectorAll('iframe').forEach(f => f.remove())")
    d.run_async("""const done = arguments[arguments.length - 1];
                   requestAnimationFrame(() => requestAnimationFrame(() => done()));""")
    png = base64.b64decode(d.call("GET", f"/session/{d.session}/screenshot"))
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)
    print(f"screenshot: {path}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--screenshot")
    options = parser.parse_args()

    # A home of its own, so that downloads land in a folder the test reads.
    home = tempfile.mkdtemp(prefix="tallowick-shell-test-")
    downloads = os.path.join(home, "Downloads")
    os.makedirs(os.path.join(home, ".config"))
    os.makedirs(downloads)
    with open(os.path.join(home, ".config", "user-dirs.dirs"), "w") as f:
        f.write(f'XDG_DOWNLOAD_DIR="{downloads}"\n')
    # The desktop prefers dark: a settings key file in that home.
    settings = os.path.join(home, ".config", "glib-2.0", "settings")
    os.makedirs(settings)
    with open(os.path.join(settings, "keyfile"), "w") as f:
        f.write("[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\n")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), GSETTINGS_BACKEND="keyfile")

    port = free_port()
    driver_process = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    d = WebDriver(port)
    try:
        wait_for_driver(d, driver_process)
        d.start(os.path.abspath(options.app))
        rect = d.call("GET", f"/session/{d.session}/window/rect")
        check("window size", [rect["width"], rect["height"]], [960, 640])
        test_page(d)
        test_calls(d)
        test_events(d)
        test_channel(d)
        test_payloads(d)
        test_reload(d)
        test_frames(d)
        test_download(d, downloads)
        test_navigation(d)
        if shutil.which("xclip"):
            test_clipboard(d)
        if options.screenshot:
            screenshot(d, options.screenshot)
    finally:
        d.end()
        driver_process.terminate()
        driver_process.wait(timeout=LIVENESS)
        shutil.rmtree(home, ignore_errors=True)
    if failures:
        print(f"{len(failures)} check(s) failed: {', '.join(failures)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
