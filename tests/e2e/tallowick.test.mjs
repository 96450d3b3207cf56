// Tallowick as a user meets it: the real program in its window, the real
// web view, and a pseudo-terminal standing in for a USB serial adapter that
// the program finds through its own port listing.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import { once } from 'node:events';
import path from 'node:path';
import { execFile } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';
import { By, Key, Origin } from 'selenium-webdriver';
import { Select } from 'selenium-webdriver/lib/select.js';
import { App, setting, withScreenshotOnFailure } from './lib/app.mjs';
import { SerialDevice } from './lib/device.mjs';
import { adapters, buildSysfsFixture } from './lib/fixture.mjs';
import { waitUntil } from './lib/wait.mjs';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
const work = setting('TALLOWICK_E2E_WORK');
const downloads = setting('TALLOWICK_E2E_DOWNLOADS');
const classDir = buildSysfsFixture(path.join(work, 'fixture'));

const PORT = '/dev/ttyUSB0';
const DEAD_PORT = '/dev/ttyUSB1';
const portText = (a) => `/dev/${a.tty} (${a.product}) - ${a.manufacturer}`;
const TIMEOUT = { timeout: 180_000 };

const hex = (bytes) => [...bytes].map((b) => b.toString(16).toUpperCase().padStart(2, '0')).join(' ');
const INFO = '──';
const ERROR = '✗';

function modbusCrc(bytes) {
  let crc = 0xffff;
  for (const b of bytes) {
    crc ^= b;
    for (let i = 0; i < 8; i++) crc = crc & 1 ? (crc >> 1) ^ 0xa001 : crc >> 1;
  }
  return [crc & 0xff, crc >> 8];
}

/** One program start with its own line; the scenarios of a group share both. */
function session() {
  const s = {};
  before(async () => {
    s.device = await SerialDevice.open();
    s.app = await App.start({ classDir, slave: s.device.slave, work });
    s.appUrl = await s.app.driver.getCurrentUrl();
  });
  after(async () => {
    try {
      await s.app?.stop();
    } finally {
      await s.device?.close();
    }
  });
  s.scenario = (name, body) =>
    test(name, TIMEOUT, (t) => withScreenshotOnFailure(t, s.app, () => body(s.app, s.device, t)));
  return s;
}

async function selectValue(app, id, value) {
  await new Select(await app.driver.findElement(By.id(id))).selectByValue(value);
  await app.waitFor(`return document.getElementById(arguments[0]).value === arguments[1]`, `${id} = ${value}`, id, value);
}

async function connect(app, port = PORT) {
  const before = (await app.logTexts()).filter((line) => line.startsWith(`${INFO} Opened ${port} `)).length;
  await app.click('Connect');
  await waitUntil(
    async () => (await app.logTexts()).filter((line) => line.startsWith(`${INFO} Opened ${port} `)).length > before,
    `the session on ${port} to open`,
  );
}

/** Empties the Send Data box the way a user does, so that the page sees it. */
async function clearSendBox(app) {
  const box = await app.driver.findElement(By.id('send-data'));
  await box.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
  await app.waitFor(`return document.getElementById('send-data').value === ''`, 'an empty send box');
}

async function chooseFormat(app, label) {
  await app.click(label);
  await app.waitFor(
    `return [...document.querySelectorAll('[aria-label="Send Format"] button')]
       .some((b) => b.textContent === arguments[0] && b.getAttribute('aria-pressed') === 'true')`,
    `the ${label} format`,
    label,
  );
}

describe('start-up, a session, data both ways and a device that goes away', () => {
  const s = session();

  s.scenario('1. start-up: window, the fixture port listed and selected, disconnected', async (app, device) => {
    const rect = await app.driver.manage().window().getRect();
    assert.deepEqual([rect.width, rect.height], [960, 640]);
    // The window as the X server has it: one window, titled and sized.
    const { stdout } = await run('python3', [path.join(here, 'lib', 'x_windows.py')]);
    assert.deepEqual(JSON.parse(stdout), [{ title: 'Tallowick', width: 960, height: 640 }]);
    assert.equal(await app.driver.getTitle(), 'Tallowick');

    const options = await app.waitFor(
      `const o = [...document.querySelectorAll('#port option')];
       return o.length > 1 && o.map((e) => [e.value, e.textContent]);`,
      'the port list',
    );
    assert.deepEqual(options, [
      ['', 'Select port...'],
      ...adapters.map((a) => [`/dev/${a.tty}`, portText(a)]),
    ]);
    assert.equal(await app.run(`return document.getElementById('port').value`), PORT);
    assert.equal(await app.statusText(), 'Disconnected');
    assert.equal(
      await app.run(`return [...document.querySelectorAll('span')].some((e) => e.textContent === 'Tallowick')`),
      true,
      'the title bar',
    );
    // The simulator's list is drawn by the stylesheet, its arrow included.
    assert.deepEqual(
      await app.run(`const s = getComputedStyle(document.querySelector('select[aria-label="Simulation template"]'));
        return [s.appearance || s.webkitAppearance, s.backgroundImage.startsWith('url("data:image/svg+xml'), s.paddingRight];`),
      ['none', true, '28px'],
    );

    // What the listing answers for the adapter, through the page's bridge.
    const listed = await app.invoke('list_available_ports');
    assert.deepEqual(listed, {
      ok: adapters.map((a) => ({
        port_name: `/dev/${a.tty}`,
        port_type: 'USB',
        manufacturer: a.manufacturer,
        product: a.product,
        serial_number: a.serial,
      })),
    });

    // The fixture stays inside the program's namespace.
    const outside = fs.statSync('/dev/ttyUSB0', { throwIfNoEntry: false });
    assert.ok(!outside || outside.rdev !== fs.statSync(device.slave).rdev, '/dev/ttyUSB0 leaked out');
    for (const entry of fs.existsSync('/sys/class/tty') ? fs.readdirSync('/sys/class/tty') : []) {
      const target = fs.realpathSync(path.join('/sys/class/tty', entry));
      assert.ok(!target.startsWith(work), `the fixture's ${entry} leaked into /sys/class/tty`);
    }
  });

  s.scenario('2. connect at 115200 baud', async (app, device) => {
    await selectValue(app, 'baud-rate', '115200');
    await connect(app);
    await app.waitForLog(INFO, `Opened ${PORT} @ 115200 baud (timeout: 1000ms)`);
    assert.deepEqual(await device.lineSettings(), {
      speed: 115200, dataBits: 8, parity: 'none', stopBits: 1, raw: true,
    });
    await app.waitFor(`return ${statusIs('Connected')}`, 'the status bar to read Connected');
    await waitUntil(async () => (await app.indicatorText()) === 'Waiting for data...', 'Waiting for data...');
    assert.equal(await app.run(`return document.getElementById('port').disabled`), true);
  });

  s.scenario('3. receive: a Modbus answer, then a burst of 1,500 bytes', async (app, device) => {
    const body = [0x01, 0x03, 0x14, ...Array.from({ length: 20 }, (_, i) => (i * 17 + 5) & 0xff)];
    const frame = [...body, ...modbusCrc(body)];
    await device.write(frame);

    const row = await waitUntil(async () => (await app.tableRows()).find((r) => r[0] === 'RX'), 'an RX row');
    assert.equal(row[1], hex(frame));
    assert.match(row[2], /^\d\d:\d\d:\d\d\.\d{3}$/);
    await app.waitForLog('RX', hex(frame));
    await waitUntil(async () => (await app.indicatorText()) === 'Receiving data', 'Receiving data');
    // The dot pulses: the animation runs on keyframes that the page defines.
    assert.deepEqual(
      await app.run(`const dot = document.querySelector('[data-testid="activity-dot"]');
        const rules = [...document.styleSheets].flatMap((s) => [...s.cssRules]);
        return [getComputedStyle(dot).animationName,
                rules.some((r) => r instanceof CSSKeyframesRule && r.name === 'pulse')];`),
      ['pulse', true],
    );

    const burst = Array.from({ length: 1500 }, (_, i) => (i * 7 + 3) & 0xff);
    await device.write(burst);
    const rows = await waitUntil(async () => {
      const rx = (await app.tableRows()).filter((r) => r[0] === 'RX').slice(1);
      const joined = rx.map((r) => r[1]).join(' ');
      return joined.length >= hex(burst).length && rx;
    }, 'the burst in the table');
    assert.equal(rows.map((r) => r[1]).join(' '), hex(burst), 'the burst arrives whole and in order');
    assert.ok(rows.length >= 2, `the burst spans at least two rows (got ${rows.length})`);
    const logged = (await app.logLines()).filter(([, label]) => label === 'RX').slice(1);
    assert.equal(logged.map(([, , message]) => message).join(' '), hex(burst));
  });

  s.scenario('4. send HEX and ASCII; a bad HEX text sends nothing', async (app, device) => {
    await chooseFormat(app, 'HEX');
    await app.sendFromBox('01 03 00 00');
    assert.deepEqual([...(await device.receive(4))], [0x01, 0x03, 0x00, 0x00]);
    await app.waitForLog('TX', '01 03 00 00');
    const tx = (await app.tableRows()).filter((r) => r[0] === 'TX');
    assert.deepEqual(tx.map((r) => r[1]), ['01 03 00 00']);
    assert.equal(await app.run(`return document.getElementById('send-data').value`), '');

    await chooseFormat(app, 'ASCII');
    await app.sendFromBox('Hé');
    assert.deepEqual([...(await device.receive(3))], [0x48, 0xc3, 0xa9]);
    await app.waitForLog('TX', 'ASCII: Hé');
    assert.deepEqual(
      (await app.tableRows()).filter((r) => r[0] === 'TX').map((r) => r[1]),
      ['01 03 00 00', '48 C3 A9'],
    );

    await chooseFormat(app, 'HEX');
    await app.sendFromBox('01 0G');
    await app.waitForLog(ERROR, 'Send failed: Invalid hex at position 2: invalid digit found in string');
    assert.equal(await app.run(`return document.getElementById('send-data').value`), '01 0G');
    assert.equal((await app.tableRows()).filter((r) => r[0] === 'TX').length, 2, 'no row for a failed send');
    await app.run(`document.querySelector('tbody.mono').closest('div').scrollTop = 1e9`);
    const shot = await app.screenshot('scenario-4-send');
    console.log(`# scenario 4 screenshot: ${shot}`);

    // The next good send is the first thing the device reads after the two
    // before: the failed one wrote nothing.
    await clearSendBox(app);
    await app.sendFromBox('7E');
    await app.waitForLog('TX', '7E');
    assert.deepEqual([...(await device.receive(1))], [0x7e]);
  });

  s.scenario('5. the device goes away', async (app, device) => {
    await device.close();
    await app.waitForLog(ERROR, 'Disconnected: Port closed (EOF)');
    await app.waitFor(`return ${statusIs('Disconnected')}`, 'the status bar to read Disconnected');
    await app.button('Connect');
    assert.equal(await app.run(`return document.getElementById('port').disabled`), false);
    assert.equal(await app.indicatorText(), null);
  });
});

describe('closing by the button, failures, virtual port, log export, layout, strangers', () => {
  const s = session();

  s.scenario('6. disconnect by the button, then connect again', async (app, device) => {
    await app.waitFor(`return document.getElementById('port').value === '${PORT}'`, 'the port to be selected');
    await connect(app);
    await app.click('Disconnect');
    await app.waitForLog(INFO, 'Port closed');
    await app.waitFor(`return ${statusIs('Disconnected')}`, 'the status bar to read Disconnected');

    await connect(app);
    await app.waitFor(`return ${statusIs('Connected')}`, 'the status bar to read Connected');
    await device.write([0xaa]);
    await app.waitForLog('RX', 'AA');
    await chooseFormat(app, 'HEX');
    await app.sendFromBox('55');
    assert.deepEqual([...(await device.receive(1))], [0x55]);
    await device.write([0xbb, 0xcc]);
    await app.waitForLog('RX', 'BB CC');

    await app.click('Disconnect');
    await waitUntil(
      async () => (await app.logTexts()).filter((l) => l === `${INFO} Port closed`).length === 2,
      'the second "Port closed"',
    );
    const texts = await app.logTexts();
    assert.equal(texts.filter((l) => l.startsWith(`${INFO} Opened ${PORT} @ 115200 baud`)).length, 2);
    assert.deepEqual(texts.filter((l) => l.includes('Disconnected:')), []);
  });

  s.scenario('7. a port that fails to open', async (app) => {
    await selectValue(app, 'port', DEAD_PORT);
    await app.click('Connect');
    const failure = `Failed to open ${DEAD_PORT}: No such file or directory`;
    const texts = await app.waitForLog(ERROR, failure);
    const at = texts.indexOf(`${ERROR} Connection failed: ${failure}`);
    assert.ok(at >= 0, 'the "Connection failed: " entry');
    assert.deepEqual(texts.slice(at), [`${ERROR} Connection failed: ${failure}`, `${ERROR} ${failure}`]);
    assert.equal(await app.statusText(), 'Disconnected');
    await app.button('Connect');
    await selectValue(app, 'port', PORT);
  });

  s.scenario('8. Virtual Port mode refuses creation once', async (app) => {
    const failure = `${ERROR} Virtual port failed: Virtual serial ports are only supported on macOS`;
    await app.click('Virtual Port');
    await app.click('Create Virtual Port');
    await app.waitForLog(ERROR, 'Virtual port failed: Virtual serial ports are only supported on macOS');
    // A later answer from the same road would have come before this one.
    assert.deepEqual(await app.invoke('virtual_port_status'), { ok: null });
    await app.click('Monitor');
    await app.waitFor(`return !!document.getElementById('port')`, 'the Monitor panel');
    assert.equal((await app.logTexts()).filter((l) => l === failure).length, 1);
    assert.equal(await app.statusText(), 'Disconnected');
  });

  s.scenario('9. copy, CSV export, sorting by time, the narrow layout', async (app, _device, t) => {
    const openMenu = async (item) => {
      await app.click('Export');
      await app.click(item);
    };

    // Copy All: the shown lines, as text, on the system clipboard.
    const lines = await app.logLines();
    const expected = lines.map(([time, label, message]) => `${time} ${label} ${message}`).join('\n');
    await openMenu('Copy All to Clipboard');
    const clip = await waitUntil(async () => {
      const { stdout } = await run('xclip', ['-o', '-selection', 'clipboard']).catch(() => ({ stdout: '' }));
      return stdout === expected && stdout;
    }, 'the log on the clipboard');
    assert.equal(clip, expected);

    // Export to CSV: a file in the download folder holding the log.
    const shown = await app.logLines();
    const started = new Date();
    await openMenu('Export to CSV');
    // The web view writes a download under its final name while the data
    // arrives: wait until the file holds the header and every shown line.
    const [name, csv] = await waitUntil(() => {
      const files = fs.readdirSync(downloads).filter((f) => /^modbus-log-.*\.csv$/.test(f));
      if (files.length !== 1) return false;
      const text = fs.readFileSync(path.join(downloads, files[0]), 'utf8');
      return text.split('\n').length === shown.length + 1 && [files[0], text];
    }, 'the whole CSV file');
    const finished = new Date();
    const stamp = name.match(/^modbus-log-(\d{4}-\d\d-\d\dT\d\d)-(\d\d)-(\d\d)\.csv$/);
    assert.ok(stamp, `file name ${name}`);
    const when = Date.parse(`${stamp[1]}:${stamp[2]}:${stamp[3]}Z`);
    assert.ok(when >= Math.floor(started / 1000) * 1000 && when <= finished.getTime(), `UTC time in ${name}`);
    const [header, ...rows] = csv.split('\n');
    assert.equal(header, 'Timestamp,Direction,Message');
    assert.deepEqual(
      rows.map((row) => {
        const m = row.match(/^(\d\d:\d\d:\d\d)\.\d{3},([^,]*),"(.*)"$/);
        return m ? [m[1], m[2], m[3].replaceAll('""', '"')] : row;
      }),
      shown,
    );
    await app.waitForLog(INFO, `Log exported to ${name}`);
    t.diagnostic(`exported ${name}`);

    // Sorting by Time, then by Dir.
    const arrival = await app.tableRows();
    assert.ok(arrival.length >= 3, 'rows to sort');
    const byTime = (a, b) => (a[2] < b[2] ? -1 : a[2] > b[2] ? 1 : 0);
    const header_ = async (label) =>
      app.driver.findElement(By.xpath(`//th[starts-with(normalize-space(.), '${label}')]`));
    const sortOf = (label) =>
      app.run(
        `return [...document.querySelectorAll('th')].find((th) => th.textContent.startsWith(arguments[0]))?.getAttribute('aria-sort')`,
        label,
      );
    await (await header_('Time')).click();
    await waitUntil(async () => (await sortOf('Time')) === 'ascending', 'ascending by Time');
    assert.deepEqual(await app.tableRows(), [...arrival].sort(byTime));
    await (await header_('Time')).click();
    await waitUntil(async () => (await sortOf('Time')) === 'descending', 'descending by Time');
    assert.deepEqual(await app.tableRows(), [...arrival].sort((a, b) => byTime(b, a)));
    await (await header_('Dir')).click();
    await waitUntil(async () => (await sortOf('Dir')) === 'ascending', 'ascending by Dir');
    const dirs = (await app.tableRows()).map((r) => r[0]);
    assert.deepEqual(dirs, [...dirs].sort());
    assert.ok(dirs.includes('RX') && dirs.includes('TX'));

    // The rows' looks in the web view: stripes on odd positions of the shown
    // order, taken at once when rows move (no fade), the hover tint fading in
    // on the cells of a plain row, and the cells' box.
    const looks = () =>
      app.run(`const probe = document.createElement('div');
        probe.style.background = 'var(--hover-overlay)';
        document.body.append(probe);
        const tint = getComputedStyle(probe).backgroundColor;
        probe.remove();
        const rows = [...document.querySelectorAll('tbody.mono tr.data-row')].slice(0, 3);
        const cell = getComputedStyle(rows[0].cells[1]);
        return { tint, rows: rows.map((row) => getComputedStyle(row).backgroundColor),
                 rowFade: getComputedStyle(rows[1]).transitionDuration, cellFade: cell.transitionDuration,
                 cell: [cell.backgroundColor, cell.padding, cell.fontSize, cell.borderBottomWidth, cell.textAlign] };`);
    const still = await looks();
    assert.deepEqual(still.rows, ['rgba(0, 0, 0, 0)', still.tint, 'rgba(0, 0, 0, 0)']);
    assert.deepEqual([still.rowFade, still.cellFade], ['0s', '0.1s']);
    assert.deepEqual(still.cell, ['rgba(0, 0, 0, 0)', '6px 12px', '12px', '1px', 'left']);
    const firstCell = await app.driver.findElement(By.css('tbody.mono tr.data-row td'));
    await app.driver.actions().move({ origin: firstCell }).perform();
    await waitUntil(async () => (await looks()).cell[0] === still.tint, 'the hover tint on the first row');
    // On to the tinted second row: the first takes its stripe back, the second keeps its tint alone.
    const secondCell = await (await app.driver.findElements(By.css('tbody.mono tr.data-row')))[1].findElement(By.css('td'));
    await app.driver.actions().move({ origin: secondCell }).perform();
    await waitUntil(async () => (await looks()).cell[0] === 'rgba(0, 0, 0, 0)', 'the first row without the tint');
    assert.equal(
      await app.run(`return getComputedStyle(document.querySelectorAll('tbody.mono tr.data-row')[1].cells[0]).backgroundColor`),
      'rgba(0, 0, 0, 0)',
    );

    // The narrow layout below 768 px, with its tabs.
    const logCount = (await app.logLines()).length;
    const rowCount = (await app.tableRows()).length;
    await app.setInnerWidth(767);
    await app.waitFor(`return !!document.querySelector('nav')`, 'the tab bar');
    assert.deepEqual(
      await app.run(`return [...document.querySelectorAll('nav button')].map((b) => [b.textContent, b.getAttribute('aria-current')])`),
      [['Connect', 'page'], ['Data', null], ['Log', null]],
    );
    assert.equal(await app.run(`return document.querySelector('aside')`), null);
    assert.equal(await app.run(`return !!document.getElementById('port')`), true);
    assert.equal(await app.run(`return document.querySelector('nav').nextElementSibling?.tagName`), 'FOOTER');
    await app.screenshot('scenario-9-narrow-connect');
    await app.click('Log');
    await waitUntil(async () => (await app.logLines()).length === logCount, 'the log tab');
    assert.equal(await app.run(`return !!document.getElementById('port')`), false);
    await app.click('Data');
    await waitUntil(async () => (await app.tableRows()).length === rowCount, 'the data tab');
    // The sort is the table's own view state: a new tab starts unsorted.
    assert.deepEqual(await app.tableRows(), arrival);
    await app.click('Connect');
    await app.setInnerWidth(768);
    await app.waitFor(`return !document.querySelector('nav') && !!document.querySelector('aside')`, 'the desktop layout');
    await app.setInnerWidth(960);
  });

  s.scenario('10. another origin never enters the window, and frames in the page reach nothing', async (app, device) => {
    await connect(app);
    device.take();
    const requests = [];
    const server = http.createServer((request, response) => {
      requests.push(request.url);
      response.writeHead(200, { 'content-type': 'text/html' });
      response.end(`<!doctype html><title>stranger</title><script>${PROBE}</script>`);
    });
    server.listen(0, '127.0.0.1');
    await once(server, 'listening');
    const stranger = `http://127.0.0.1:${server.address().port}/`;
    try {
      // Frames inside the application page, sandboxed and same-origin: none
      // gets the bridge; their calls are refused.
      const frames = await app.runAsync(
        `const probe = arguments[0];
         const done = arguments[arguments.length - 1];
         const results = {};
         addEventListener('message', (e) => {
           if (!e.data || !e.data.probe) return;
           results[e.data.probe] = e.data;
           if (Object.keys(results).length === 2) done(results);
         });
         const add = (name, set) => {
           const frame = document.createElement('iframe');
           frame.name = name;
           set(frame);
           document.body.append(frame);
         };
         const source = '<script>' + probe + '<\\/script>';
         add('sandboxed', (f) => { f.setAttribute('sandbox', 'allow-scripts'); f.srcdoc = source; });
         add('same-origin', (f) => { f.srcdoc = source; });`,
        PROBE,
      );
      assert.equal(Object.keys(frames).length, 2);
      for (const [where, result] of Object.entries(frames)) {
        assert.equal(result.bridge, 'undefined', `${where}: no bridge`);
        assert.deepEqual(result.answers, PROBE_CALLS.map(() => REFUSED), `${where}: every call refused`);
      }

      // A frame from another origin, and the window itself sent there: both
      // refused before any request leaves, and the page stays as it was.
      await app.run(
        `window.__stays = true;
         const frame = document.createElement('iframe');
         frame.src = arguments[0];
         document.body.append(frame);
         setTimeout(() => { location.href = arguments[0]; }, 0);`,
        stranger,
      );
      // A navigation that went ahead would reach the stranger well within this.
      await new Promise((resolve) => setTimeout(resolve, 2000));
      assert.deepEqual(requests, [], 'nothing reached the other origin');
      assert.deepEqual(await app.run(`return [location.href, window.__stays === true]`), [s.appUrl, true]);
      await app.run(`document.querySelectorAll('iframe').forEach((f) => f.remove())`);
    } finally {
      server.close();
    }

    // The page goes on, and so does the session it opened: its next send is
    // the first thing the device reads.
    assert.deepEqual(await app.invoke('send', { data: '7E', format: 'hex' }), { ok: null });
    assert.deepEqual([...(await device.receive(1))], [0x7e], 'the device saw nothing before');
    await app.click('Disconnect');
    await app.waitFor(`return ${statusIs('Disconnected')}`, 'the status bar to read Disconnected');
  });

  s.scenario('11. the sidebar scrolls only vertically at every width, with a long port text', async (app) => {
    // The longest text the port list offers is wider than the widest sidebar,
    // so the list has to cut it.
    const longest = adapters.reduce((a, b) => (portText(b).length > portText(a).length ? b : a));
    await app.waitFor(`return document.querySelectorAll('#port option').length > 1`, 'the port list');
    await selectValue(app, 'port', `/dev/${longest.tty}`);
    const textWidth = await app.run(
      `const context = document.createElement('canvas').getContext('2d');
       context.font = getComputedStyle(document.getElementById('port')).font;
       return context.measureText(arguments[0]).width;`,
      portText(longest),
    );
    assert.ok(textWidth > 400, `"${portText(longest)}" is ${textWidth} px wide`);

    const handle = await app.driver.findElement(By.css('[role="separator"][aria-label="Resize sidebar"]'));
    const drag = (dx) =>
      app.driver.actions().move({ origin: handle }).press().move({ origin: Origin.POINTER, x: dx, y: 0 }).release().perform();
    const measure = () =>
      app.run(`const aside = document.querySelector('aside');
        return { scroll: aside.scrollWidth, client: aside.clientWidth };`);
    // From the default width to both ends of the handle's range.
    for (const [dx, width] of [[0, 260], [-200, 180], [300, 400]]) {
      if (dx !== 0) await drag(dx);
      await app.waitFor(
        `return document.querySelector('aside').getBoundingClientRect().width === ${width}`,
        `a ${width} px sidebar`,
      );
      for (const mode of ['Virtual Port', 'Monitor']) {
        await app.click(mode);
        await app.waitFor(`return !!document.getElementById('port') === (arguments[0] === 'Monitor')`, mode, mode);
        const { scroll, client } = await measure();
        assert.ok(scroll <= client, `${mode} at ${width} px: scroll width ${scroll} against ${client}`);
      }
      console.log(`# scenario 11 screenshot: ${await app.screenshot(`scenario-11-sidebar-${width}`)}`);
    }
    await selectValue(app, 'port', PORT);
  });

  s.scenario('12. the read timeout shows what is typed and opens the session with the value shown', async (app) => {
    await app.waitFor(`return !!document.getElementById('read-timeout')`, 'the Monitor panel');
    const field = await app.driver.findElement(By.id('read-timeout'));
    const shows = (text) =>
      app.waitFor(
        `return document.getElementById('read-timeout').value === arguments[0]`,
        `the timeout field to show "${text}"`,
        text,
      );
    // Selects the text and types over it, as a user does (the modifier is
    // released before the text is typed).
    const typeOver = async (text) => {
      await field.sendKeys(Key.chord(Key.CONTROL, 'a'));
      await field.sendKeys(text === '' ? Key.BACK_SPACE : text);
      await shows(text);
    };
    await shows('1000');
    // Typed over 1000 (through 2, 25 and 250), the text stays as typed, also
    // once the field is left.
    await typeOver('2500');
    await field.sendKeys(Key.TAB);
    await shows('2500');
    // An emptied field, or one below 100, shows the last taken value again
    // when it is left or Enter is pressed.
    await typeOver('');
    await field.sendKeys(Key.TAB);
    await shows('2500');
    await typeOver('50');
    await field.sendKeys(Key.ENTER);
    await shows('2500');
    // The arrows step by 100.
    await field.sendKeys(Key.ARROW_UP);
    await shows('2600');
    // Above 30000, what was taken on the way (3500) does not stand.
    await typeOver('35000');
    await field.sendKeys(Key.TAB);
    await shows('2600');
    await connect(app);
    await app.waitForLog(INFO, `Opened ${PORT} @ 115200 baud (timeout: 2600ms)`);
    assert.equal(await app.run(`return document.getElementById('read-timeout').disabled`), true);
    await app.click('Disconnect');
    await app.waitFor(`return !document.getElementById('read-timeout').disabled`, 'the form to be enabled again');
  });

  s.scenario('13. a long stream: the table and the log build what is in sight and show every row in order', async (app, device) => {
    await connect(app);
    // 240 chunks of 60 bytes, chunk j made of the byte j: every row is a run
    // of whole or cut chunks, and the rows in order spell the stream's tail.
    const stream = [];
    for (let j = 0; j < 240; j++) {
      const chunk = Array(60).fill(j);
      stream.push(...chunk);
      await device.write(chunk);
      await new Promise((resolve) => setTimeout(resolve, 4));
    }
    // The log has followed the end: its newest line in sight, its older lines
    // not built. Reads may join chunks or cut one, so the stream's last
    // chunk is looked for at the end of the built lines together.
    const built = await app.waitFor(
      `const body = document.querySelector('section[aria-label="Communication Log"] > div:last-child');
       const lines = [...body.querySelectorAll('.log-line')];
       const last = lines.at(-1).getBoundingClientRect();
       const view = body.getBoundingClientRect();
       const tail = lines.map((line) => line.querySelector('.log-message').textContent).join(' ');
       return last.bottom <= view.bottom + 1 && last.top >= view.top - 1 && tail.endsWith(arguments[0]) && lines.length;`,
      'the newest log line in sight',
      hex(Array(60).fill(239)),
    );
    assert.ok(built < 60, `only the log lines near the view are built (${built})`);
    // A message of hex wraps as it would with its blanks kept as typed (the
    // lines start and stand alike; only the invisible blank that pre-wrap
    // leaves hanging at a line's end widens its box).
    const wraps = await app.run(`const message = [...document.querySelectorAll('.log-message')].at(-1);
      const range = document.createRange();
      range.selectNodeContents(message);
      const lines = () => {
        const rects = [...range.getClientRects()];
        return [...rects.map((r) => [r.left, r.top, r.bottom].join()), rects.at(-1).right];
      };
      const normal = lines();
      message.style.whiteSpace = 'pre-wrap';
      const kept = lines();
      message.style.whiteSpace = '';
      return [normal, kept, getComputedStyle(message).whiteSpace];`);
    assert.ok(wraps[0].length > 2, 'the message takes more than one line');
    assert.deepEqual(wraps[0], wraps[1]);
    assert.equal(wraps[2], 'normal');

    // Only the rows near the box's visible part are built; read by scrolling,
    // the rows follow each other without a gap and spell the stream's tail.
    assert.ok((await app.listView('table', 0)).items.length < 60, 'only the rows in sight are built');
    const rows = await app.listItems('table');
    rows.slice(1).forEach((row, i) => assert.ok(Math.abs(row.top - rows[i].bottom) < 1.5, 'no gap between rows'));
    const shown = rows.map((row) => row.value[1]).join(' ');
    assert.equal(shown, hex(stream.slice(stream.length - (shown.length + 1) / 3)), 'the rows spell the stream');
    assert.ok(rows.length > 150, `the table holds its newest rows (${rows.length})`);
    assert.deepEqual(
      rows.map((row) => row.striped),
      rows.map((_, position) => position % 2 === 1),
      'every second row striped, from the first',
    );

    // Blanks that normal wrapping would fold show as typed.
    await chooseFormat(app, 'ASCII');
    await clearSendBox(app);
    await app.sendFromBox('A  B');
    await app.waitForLog('TX', 'ASCII: A  B');
    const [whole, first] = await app.run(`const message = [...document.querySelectorAll('.log-message')].find((m) => m.textContent === 'ASCII: A  B');
      const range = document.createRange();
      range.setStart(message.firstChild, 7);
      range.setEnd(message.firstChild, 11);
      const whole = range.getBoundingClientRect().width;
      range.setEnd(message.firstChild, 8);
      return [whole, range.getBoundingClientRect().width];`);
    assert.ok(Math.abs(whole - 4 * first) < 0.5, `four characters wide (${whole} for ${first} each)`);

    await app.click('Disconnect');
  });

  s.scenario('14. the table\'s handle and the log\'s header bar stay in reach, dragged down and in a shorter window', async (app) => {
    // Where the handle, the log's header bar and its buttons stand against the
    // end of the main area's content, and whether each is what the pointer
    // finds at its own centre.
    const layout = () =>
      app.run(`const main = document.querySelector('main');
        const end = main.getBoundingClientRect().bottom - parseFloat(getComputedStyle(main).paddingBottom);
        const handle = document.querySelector('[role="separator"][aria-label="Resize table"]');
        const header = document.querySelector('section[aria-label="Communication Log"]').firstElementChild;
        const reached = (e) => {
          const r = e.getBoundingClientRect();
          const found = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
          return found === e || e.contains(found);
        };
        return {
          end,
          pane: main.firstElementChild.getBoundingClientRect().height,
          handle: handle.getBoundingClientRect().bottom,
          header: header.getBoundingClientRect().bottom,
          cursor: getComputedStyle(handle).cursor,
          reached: [handle, ...header.querySelectorAll('button')].map((e) => [e.getAttribute('aria-label') || e.textContent, reached(e)]),
        };`);
    const inReach = async (what) => {
      await app.settle();
      const at = await layout();
      assert.ok(at.handle <= at.end + 0.5, `${what}: the handle ends at ${at.handle}, the main area at ${at.end}`);
      assert.ok(at.header <= at.end + 0.5, `${what}: the log's header bar ends at ${at.header}, the main area at ${at.end}`);
      assert.equal(at.cursor, 'row-resize');
      for (const [name, reached] of at.reached) assert.ok(reached, `${what}: "${name}" is under the pointer at its centre`);
      return at;
    };
    const setInnerHeight = async (height) => {
      const window = app.driver.manage().window();
      await window.setRect({ width: 960, height });
      const inner = await app.run('return window.innerHeight');
      if (inner !== height) await window.setRect({ width: 960, height: height + (height - inner) });
      await app.waitFor(`return window.innerHeight === ${height}`, `a ${height} px high page`);
    };

    // A session's lines give the log its Export button (a session may be
    // open still, where an earlier scenario stopped short).
    if (!(await app.run(`return ${statusIs('Connected')}`))) await connect(app);
    await app.click('Disconnect');
    await app.waitFor(`return ${statusIs('Disconnected')}`, 'the status bar to read Disconnected');
    const handle = await app.driver.findElement(By.css('[role="separator"][aria-label="Resize table"]'));
    const drag = (dy) =>
      app.driver.actions().move({ origin: handle }).press().move({ origin: Origin.POINTER, x: 0, y: dy }).release().perform();

    // Down onto the status bar, and further down from there.
    const start = await layout();
    await drag(Math.floor(start.end - start.handle) + 14);
    const down = await inReach('dragged onto the status bar');
    console.log(`# scenario 14 screenshot: ${await app.screenshot('scenario-14-dragged-down')}`);
    await drag(10);
    assert.equal((await inReach('dragged down again')).pane, down.pane);

    await setInnerHeight(480);
    const short = await inReach('in a 480 px high window');
    // Dragged up, the pane follows the pointer from the height it shows.
    await drag(-60);
    const up = await inReach('dragged up in the shorter window');
    assert.ok(Math.abs(short.pane - 60 - up.pane) <= 1, `the pane went from ${short.pane} to ${up.pane} px`);

    await setInnerHeight(640);
    // Up to the title bar: the pane keeps its 80 px.
    await drag(-Math.floor((await layout()).handle - 50));
    await app.waitFor(
      `return document.querySelector('main').firstElementChild.getBoundingClientRect().height === 80`,
      'an 80 px table pane',
    );
  });
});

function statusIs(text) {
  return `(() => { const bar = [...document.querySelectorAll('footer')].pop();
    return !!bar && bar.firstElementChild.textContent === ${JSON.stringify(text)}; })()`;
}

const REFUSED = { ok: false, error: 'call refused: it did not come from the application page' };

// Tries the serial commands and the plugins through the web view's message
// channel, as a stranger can: without the page's token.
const PROBE_CALLS = [
  { token: 'guess', id: 1, cmd: 'send', args: { data: 'DE AD', format: 'hex' } },
  { id: 2, cmd: 'list_available_ports', args: {} },
  { token: '', id: 3, cmd: 'connect', args: { config: { port_name: '/dev/ttyUSB0' } } },
  { token: 'guess', id: 4, cmd: 'plugin:updater|check', args: {} },
  { id: 5, cmd: 'plugin:process|restart', args: {} },
];
const PROBE = `
window.__probe = (async () => {
  const result = { probe: window.name || location.href, bridge: typeof window.__TALLOWICK__, answers: [] };
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.tallowick;
  const calls = ${JSON.stringify(PROBE_CALLS)};
  if (channel) {
    for (const call of calls) {
      try {
        result.answers.push(JSON.parse(await channel.postMessage(call)));
      } catch (error) {
        result.answers.push({ thrown: String(error) });
      }
    }
  }
  if (window.parent !== window) window.parent.postMessage(result, '*');
  return result;
})();`;
