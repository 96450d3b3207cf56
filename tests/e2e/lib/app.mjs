// The real program, started by WebKitWebDriver inside a private mount
// namespace in which the fixture's ports are the machine's ports, and driven
// through selenium-webdriver. The program runs under report_end.py, which
// tells how it ended.
import { execFile, spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { By, WebDriver } from 'selenium-webdriver';
import { Executor, HttpClient } from 'selenium-webdriver/http/index.js';
import { LIVENESS_MS, waitUntil } from './wait.mjs';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '..', '..', '..');
export const outputDir = path.join(repoRoot, 'test-output');

export function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the suite through tests/e2e/run`);
  return value;
}

async function freePort() {
  const server = net.createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  server.close();
  await once(server, 'close');
  return port;
}

export class App {
  /**
   * Starts WebKitWebDriver, and through it the program, in a namespace of
   * their own: /sys/class/tty is `classDir`, /dev/ttyUSB0 is `slave`.
   */
  static async start({ classDir, slave, work }) {
    const app = new App();
    const port = await freePort();
    app.log = path.join(work, `webdriver-${port}.log`);
    const logFd = fs.openSync(app.log, 'a');
    // The environment passes on whole (WEBKIT_INSPECTOR_SERVER among it).
    app.driverProcess = spawn(
      'unshare',
      ['-m', '--propagation', 'private', path.join(here, 'enter_namespace.sh'), work, classDir, slave,
        'WebKitWebDriver', `--port=${port}`],
      { stdio: ['ignore', logFd, logFd] },
    );
    fs.closeSync(logFd);
    app.driverEnded = once(app.driverProcess, 'exit');
    const url = `http://127.0.0.1:${port}`;
    await waitUntil(async () => {
      if (app.driverProcess.exitCode !== null) throw new Error('WebKitWebDriver ended:\n' + app.driverLog());
      try {
        const answer = await fetch(url + '/status');
        return answer.ok;
      } catch {
        return false;
      }
    }, 'WebKitWebDriver to listen');

    app.endFile = path.join(work, `program-${port}.end`);
    const capabilities = new Map([
      [
        'webkitgtk:browserOptions',
        {
          binary: path.join(here, 'report_end.py'),
          args: [app.endFile, setting('TALLOWICK_E2E_PROGRAM'), '--automation'],
        },
      ],
    ]);
    app.driver = await WebDriver.createSession(new Executor(new HttpClient(url)), capabilities);
    await app.driver.manage().setTimeouts({ script: LIVENESS_MS });
    return app;
  }

  driverLog() {
    try {
      return fs.readFileSync(this.log, 'utf8');
    } catch {
      return '';
    }
  }

  /**
   * How the program ended, once it has: {status: N} for an exit with status
   * N, {signal: 'SIGSEGV'} when a signal ended it.
   */
  programEnd() {
    return waitUntil(() => {
      try {
        return JSON.parse(fs.readFileSync(this.endFile, 'utf8'));
      } catch {
        return null;
      }
    }, 'the program to end');
  }

  /** Closes the window as a window manager does when its close button is pressed. */
  async closeWindow() {
    const { stdout } = await run('python3', [path.join(here, 'x_windows.py'), 'close', 'Tallowick']);
    if (stdout.trim() !== '1') throw new Error(`closed ${stdout.trim()} windows titled Tallowick, not one`);
  }

  /**
   * Ends the WebDriver session, which closes the window and so ends the
   * program, and then the driver. Fails when the program ended by a signal:
   * whatever happens, it ends with its run's status.
   */
  async stop() {
    let end = null;
    try {
      if (this.driver) {
        try {
          await this.driver.quit();
        } catch {
          // The program may be gone already.
        }
        end = await this.programEnd();
      }
    } finally {
      if (this.driverProcess && this.driverProcess.exitCode === null) {
        this.driverProcess.kill('SIGTERM');
        await this.driverEnded;
      }
    }
    if (end?.signal) throw new Error(`the program ended by ${end.signal}`);
  }

  // ---- page helpers -------------------------------------------------------

  run(script, ...args) {
    return this.driver.executeScript(script, ...args);
  }

  runAsync(script, ...args) {
    return this.driver.executeAsyncScript(script, ...args);
  }

  /** Waits until `script` answers a truthy value in the page; answers it. */
  async waitFor(script, what, ...args) {
    return waitUntil(() => this.run(script, ...args), what);
  }

  /** Calls a command through the page's own bridge: {ok: value} or {error: text}. */
  invoke(command, args = {}) {
    return this.runAsync(
      `const done = arguments[arguments.length - 1];
       window.__TALLOWICK__.invoke(arguments[0], arguments[1]).then(
         (value) => done({ ok: value === undefined ? null : value }),
         (error) => done({ error: String(error) }));`,
      command,
      args,
    );
  }

  /** Waits two animation frames, so that what the page rendered is painted. */
  async settle() {
    await this.runAsync(
      `const done = arguments[arguments.length - 1];
       requestAnimationFrame(() => requestAnimationFrame(() => done()));`,
    );
  }

  async screenshot(name) {
    await this.settle();
    // Without accelerated compositing WebKit takes the picture at the page's
    // next paint, which a page at rest never makes: until the picture is
    // taken, the page repaints an outline that nobody sees.
    await this.run(`window.__e2eRepaint = setInterval(() => {
      const style = document.documentElement.style;
      style.outline = style.outline ? '' : '1px solid transparent';
    }, 20);`);
    let png;
    try {
      png = await this.driver.takeScreenshot();
    } finally {
      await this.run(`clearInterval(window.__e2eRepaint); document.documentElement.style.outline = '';`);
    }
    fs.mkdirSync(outputDir, { recursive: true });
    const file = path.join(outputDir, `${name}.png`);
    fs.writeFileSync(file, png, 'base64');
    return file;
  }

  /**
   * Makes the page `width` CSS pixels wide (the window's frame is added to
   * what the window manager is asked for), at the start's height of 640.
   */
  async setInnerWidth(width) {
    const window = this.driver.manage().window();
    await window.setRect({ width, height: 640 });
    const inner = await this.run('return window.innerWidth');
    if (inner !== width) await window.setRect({ width: width + (width - inner), height: 640 });
    await this.waitFor(`return window.innerWidth === ${width}`, `a ${width} px wide page`);
  }

  /** The button whose text is `text` (exactly, after trimming). */
  async button(text) {
    return waitUntil(async () => {
      const found = await this.driver.findElements(
        By.xpath(`//button[normalize-space(.)=${xpathString(text)}]`),
      );
      return found[0];
    }, `the button "${text}"`);
  }

  async click(text) {
    await (await this.button(text)).click();
  }

  // ---- what the page shows --------------------------------------------------

  /**
   * What a windowed list of the page holds, in order: the table and the log
   * build only the items near their visible part, so the list is read by
   * scrolling its box from the top to the end (and back where it was: to
   * the end, if it stood there, however far the end has moved meanwhile).
   * `list` names the kind: 'table' or 'log'.
   */
  async listItems(list) {
    // Once the box is at rest (the log may be gliding to its end), so that
    // the place given back is where it would have stayed.
    const saved = await this.runAsync(
      `${LISTS}; const [list, done] = arguments;
       const box = boxOf(list);
       if (!box) return done(null);
       let last = box.scrollTop;
       let still = 0;
       const look = () => {
         still = box.scrollTop === last ? still + 1 : 0;
         last = box.scrollTop;
         if (still >= 3) done(last >= box.scrollHeight - box.clientHeight - 1 ? 'end' : last);
         else requestAnimationFrame(look);
       };
       requestAnimationFrame(look);`,
      list,
    );
    if (saved === null) return [];
    const items = [];
    let position = 0;
    for (;;) {
      const view = await this.listView(list, position);
      for (const item of view.items) {
        // Items are told apart by their place in the box (within a pixel and a
        // half: collapsed table borders round row edges).
        if (items.length > 0 && item.top < items.at(-1).bottom - 1.5) continue;
        items.push(item);
      }
      if (view.bottom >= view.height - 1) break;
      position += Math.max(1, Math.floor((view.bottom - view.top) / 2));
    }
    await this.run(
      `${LISTS}; const box = boxOf(arguments[0]);
       box.scrollTop = arguments[1] === 'end' ? box.scrollHeight : arguments[1];`,
      list,
      saved,
    );
    return items;
  }

  /**
   * The items built at one scroll position of a list's box, once they cover
   * its visible part: {top, bottom, height, atStart, atEnd, items}, each item
   * {top, bottom, value, striped} in the box's content coordinates.
   */
  listView(list, position) {
    return waitUntil(async () => {
      const view = await this.run(`${LISTS}; return viewOf(arguments[0], arguments[1]);`, list, position);
      const [first, last] = [view.items[0], view.items.at(-1)];
      const inPlace = view.top === Math.max(0, Math.min(position, view.height - (view.bottom - view.top)));
      const covered =
        view.items.length === 0 ||
        ((first.top <= view.top + 1 || view.atStart) && (last.bottom >= view.bottom - 1 || view.atEnd));
      return inPlace && covered && view;
    }, `the ${list} items in sight at ${position}`);
  }

  /** The Communication Log's lines: [time, label, message]. */
  async logLines() {
    return (await this.listItems('log')).map((item) => item.value);
  }

  /** The log's messages as shown, with their labels: "label message". */
  async logTexts() {
    return (await this.logLines()).map(([, label, message]) => `${label} ${message}`);
  }

  /** Waits until the log holds a line "label message"; answers all lines. */
  async waitForLog(label, message) {
    return waitUntil(async () => {
      const texts = await this.logTexts();
      return texts.includes(`${label} ${message}`) && texts;
    }, `the log line "${label} ${message}"`);
  }

  /** The traffic table's rows: [dir, data, time]; none when it shows "No data". */
  async tableRows() {
    return (await this.listItems('table')).map((item) => item.value);
  }

  statusText() {
    return this.run(`const bar = [...document.querySelectorAll('footer')].pop();
      return bar ? bar.firstElementChild.textContent : null;`);
  }

  /** The data-activity indicator's text, or null while it is not shown. */
  indicatorText() {
    return this.run(`const indicator = [...document.querySelectorAll('[role=status]')]
        .find((e) => !e.closest('section[aria-label="Communication Log"]'));
      return indicator ? indicator.textContent : null;`);
  }

  /** Types into the Send Data box and presses Enter. */
  async sendFromBox(text) {
    const box = await this.driver.findElement(By.css('#send-data'));
    await box.sendKeys(text, '\uE007');
  }
}

function xpathString(text) {
  if (!text.includes("'")) return `'${text}'`;
  return `concat('${text.split("'").join(`', "'", '`)}')`;
}

/** Runs `body` with the app; on failure saves a screenshot named after the test. */
export async function withScreenshotOnFailure(t, app, body) {
  try {
    await body();
  } catch (error) {
    if (app?.driver) {
      try {
        const file = await app.screenshot(`failed-${t.name.replace(/[^A-Za-z0-9._-]+/g, '-')}`);
        t.diagnostic(`screenshot: ${file}`);
      } catch (shotError) {
        t.diagnostic(`no screenshot: ${shotError.message}`);
      }
    }
    throw error;
  }
}

// Page side of listItems/listView: the box, the container and the items of
// the traffic table ('table') and of the Communication Log ('log').
export const LISTS = `
  const LIST_PARTS = {
    table: { container: () => document.querySelector('tbody.mono'), item: 'tr.data-row',
             value: (row) => [...row.children].map((cell) => cell.textContent) },
    log: { container: () => document.querySelector('section[aria-label="Communication Log"] > div:last-child'),
           item: '.log-line',
           value: (line) => ['.log-time', '.log-label', '.log-message'].map((part) => line.querySelector(part).textContent) },
  };
  const boxOf = (list) => {
    const container = LIST_PARTS[list].container();
    return container && (list === 'table' ? container.closest('div') : container);
  };
  const viewOf = (list, position) => {
    const parts = LIST_PARTS[list];
    const container = parts.container();
    const box = boxOf(list);
    box.scrollTop = position;
    const origin = box.getBoundingClientRect().top - box.scrollTop;
    const built = [...container.querySelectorAll(':scope > ' + parts.item)];
    const items = built.map((element) => {
      const r = element.getBoundingClientRect();
      return { top: r.top - origin, bottom: r.bottom - origin, value: parts.value(element),
               striped: getComputedStyle(element).backgroundColor !== 'rgba(0, 0, 0, 0)' };
    });
    // Spacers (aria-hidden) stand in for what is not built.
    const spacers = (from, step) => {
      let height = 0;
      for (let e = from; e; e = e[step]) if (e.hasAttribute('aria-hidden')) height += e.getBoundingClientRect().height;
      return height;
    };
    return { top: box.scrollTop, bottom: box.scrollTop + box.clientHeight, height: box.scrollHeight,
             atStart: built.length === 0 || spacers(built[0].previousElementSibling, 'previousElementSibling') < 1.5,
             atEnd: built.length === 0 || spacers(built.at(-1).nextElementSibling, 'nextElementSibling') < 1.5,
             items };
  };`;
