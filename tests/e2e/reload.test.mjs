// What outlives a reload of the page: nothing. The real program in its
// window, with a pseudo-terminal as its USB serial adapter; the page is
// reloaded by script, as the context menu's "Reload" did before the window's
// menu lost its navigation items.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';
import { By } from 'selenium-webdriver';
import { App, setting, withScreenshotOnFailure } from './lib/app.mjs';
import { SerialDevice } from './lib/device.mjs';
import { buildSysfsFixture } from './lib/fixture.mjs';
import { waitUntil } from './lib/wait.mjs';

const run = promisify(execFile);

const work = setting('TALLOWICK_E2E_WORK');
const classDir = buildSysfsFixture(path.join(work, 'fixture-reload'));
const PORT = '/dev/ttyUSB0';
const TIMEOUT = { timeout: 180_000 };
const INFO = '──';
const ERROR = '✗';

/** Presses Connect; answers the log line that the attempt ends with. */
async function connect(app) {
  await app.waitFor(`return document.getElementById('port')?.value === '${PORT}'`, 'the port to be selected');
  await app.click('Connect');
  return waitUntil(async () => {
    const texts = await app.logTexts();
    return texts.find((l) => l.startsWith(`${INFO} Opened ${PORT} `) || l.startsWith(`${ERROR} Connection failed:`));
  }, 'the connect to end');
}

/** Reloads the page by script and waits until the new page is up with its port list. */
async function reload(app) {
  await app.run(`window.__earlierPage = true; setTimeout(() => location.reload(), 0);`);
  await app.waitFor(
    `return window.__earlierPage === undefined && !!window.__TALLOWICK__ &&
       document.querySelectorAll('#port option').length > 1`,
    'the reloaded page and its port list',
  );
}

// The X server's side of the context menu, as a user meets it: a right click
// at a point of the screen, an Escape key, and the count of pop-up windows
// shown (the menu is one). WebDriver's own right click never opens WebKit's
// menu, so the clicks and keys go through XTest.
const X_INPUT = `
import ctypes, ctypes.util, sys
x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XDefaultRootWindow.restype = ctypes.c_ulong
display = ctypes.c_void_p(x11.XOpenDisplay(None))
if not display:
    sys.exit("no X display")
command = sys.argv[1]
if command == "right-click":
    xtst.XTestFakeMotionEvent(display, -1, int(sys.argv[2]), int(sys.argv[3]), ctypes.c_ulong(0))
    for down in (1, 0):
        xtst.XTestFakeButtonEvent(display, 3, down, ctypes.c_ulong(0))
elif command == "escape":
    code = x11.XKeysymToKeycode(display, ctypes.c_ulong(0xFF1B))
    for down in (1, 0):
        xtst.XTestFakeKeyEvent(display, code, down, ctypes.c_ulong(0))
else:
    class Attributes(ctypes.Structure):
        _fields_ = [("geometry", ctypes.c_int * 6), ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong),
                    ("classes", ctypes.c_int * 4), ("planes", ctypes.c_ulong), ("pixel", ctypes.c_ulong),
                    ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("installed", ctypes.c_int),
                    ("map_state", ctypes.c_int), ("masks", ctypes.c_long * 3),
                    ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]
    parent, children, count = ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    x11.XQueryTree(display, ctypes.c_ulong(x11.XDefaultRootWindow(display)), ctypes.byref(parent),
                   ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count))
    shown = 0
    for i in range(count.value):
        a = Attributes()
        if x11.XGetWindowAttributes(display, ctypes.c_ulong(children[i]), ctypes.byref(a)):
            shown += a.map_state == 2 and a.override_redirect != 0
    print(shown)
x11.XSync(display, 0)
`;
const shownPopups = async () => Number((await run('python3', ['-c', X_INPUT, 'count'])).stdout);

/**
 * Right-clicks the middle of the element that `selector` names; answers what
 * the window's context menu then offered (the program built for end-to-end
 * tests tells the page), and whether a menu window showed.
 */
async function contextMenuOn(app, selector) {
  const before = await shownPopups();
  const window = await app.driver.manage().window().getRect();
  const [x, y] = await app.run(
    `delete window.__TALLOWICK_CONTEXT_MENU__;
     const element = document.querySelector(arguments[0]);
     element.scrollIntoView({ block: 'center' });
     const r = element.getBoundingClientRect();
     return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`,
    selector,
  );
  await run('python3', ['-c', X_INPUT, 'right-click', String(window.x + x), String(window.y + y)]);
  const items = await app.waitFor(`return window.__TALLOWICK_CONTEXT_MENU__`, `the context menu on ${selector}`);
  await app.settle();
  return { items, shown: (await shownPopups()) > before };
}

describe('a reload of the page, and the window\'s context menu', () => {
  const s = {};
  before(async () => {
    s.device = await SerialDevice.open();
    s.app = await App.start({ classDir, slave: s.device.slave, work });
  });
  after(async () => {
    try {
      await s.app?.stop();
    } finally {
      await s.device?.close();
    }
  });
  const scenario = (name, body) =>
    test(name, TIMEOUT, (t) => withScreenshotOnFailure(t, s.app, () => body(s.app, s.device, t)));

  scenario('a reload ends the open session; the new page opens the same port and data flows', async (app, device) => {
    assert.equal(await connect(app), `${INFO} Opened ${PORT} @ 115200 baud (timeout: 1000ms)`);
    await device.write([0x11]);
    await app.waitForLog('RX', '11');

    await reload(app);
    assert.equal(await app.statusText(), 'Disconnected');
    assert.deepEqual(await app.logTexts(), []);

    assert.equal(await connect(app), `${INFO} Opened ${PORT} @ 115200 baud (timeout: 1000ms)`);
    await device.write([0x22, 0x33]);
    await app.waitForLog('RX', '22 33');
    device.take();
    assert.deepEqual(await app.invoke('send', { data: '7E', format: 'hex' }), { ok: null });
    assert.deepEqual([...(await device.receive(1))], [0x7e]);
    // The session the earlier page opened ended without a word to this one.
    assert.deepEqual((await app.logTexts()).filter((l) => l.includes('Disconnected')), []);

    // And a reload while nothing is open ends nothing: the page connects again.
    await app.click('Disconnect');
    await app.waitForLog(INFO, 'Port closed');
    await reload(app);
    assert.equal(await connect(app), `${INFO} Opened ${PORT} @ 115200 baud (timeout: 1000ms)`);
    await app.click('Disconnect');
    await app.waitForLog(INFO, 'Port closed');
  });

  scenario('the context menu offers the editing items in a text field and never a navigation', async (app) => {
    const navigation = ['go-back', 'go-forward', 'stop', 'reload', 'open-link', 'open-link-in-new-window',
      'open-image-in-new-window', 'open-frame-in-new-window', 'download-link-to-disk', 'inspect-element'];
    // Outside a text field, with nothing selected, nothing is left: no menu shows.
    assert.deepEqual(await contextMenuOn(app, 'footer'), { items: [], shown: false });

    await (await app.driver.findElement(By.id('send-data'))).sendKeys('01 02');
    const { items, shown } = await contextMenuOn(app, '#send-data');
    assert.ok(shown, 'the menu window');
    for (const item of ['cut', 'copy', 'paste', 'select-all']) assert.ok(items.includes(item), `${item} in ${items}`);
    for (const item of navigation) assert.ok(!items.includes(item), `${item} in ${items}`);
    assert.notEqual(items[0], '-');
    assert.notEqual(items.at(-1), '-');
    await run('python3', ['-c', X_INPUT, 'escape']);
    await waitUntil(async () => (await shownPopups()) === 0, 'the menu to close');
  });
});
