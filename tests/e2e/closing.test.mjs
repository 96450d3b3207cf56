// Closing the program while a session is open and data arrives: the real
// program in its window, with a pseudo-terminal as its USB serial adapter
// streaming as a line at 115200 baud does. However the window goes, the
// program ends its session and exits with its run's status, never by a
// signal.
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, test } from 'node:test';
import { App, setting } from './lib/app.mjs';
import { SerialDevice } from './lib/device.mjs';
import { buildSysfsFixture } from './lib/fixture.mjs';

const work = setting('TALLOWICK_E2E_WORK');
const classDir = buildSysfsFixture(path.join(work, 'fixture-closing'));
const TIMEOUT = { timeout: 600_000 };
const CLOSES = 10;

/** Opens the session on the fixture's adapter; answers once data shows in the table. */
async function connectWhileStreaming(app, device) {
  await app.waitFor(`return document.getElementById('port')?.value === '/dev/ttyUSB0'`, 'the port list');
  await app.click('Connect');
  await app.waitFor(
    `return [...document.querySelectorAll('footer span')].some((s) => s.textContent === 'Connected')`,
    'the session',
  );
  const stream = device.stream(64, 5.5);
  await app.waitFor(`return document.querySelectorAll('tr.data-row').length > 0`, 'data in the table');
  return stream;
}

describe('closing while a session is open and data arrives', () => {
  const ways = [
    ['the window closed as a window manager closes it', (app) => app.closeWindow()],
    ['the WebDriver session ended, which closes the window', (app) => app.driver.quit()],
  ];
  for (const [name, close] of ways) {
    test(`${name}: the program exits with status 0, ${CLOSES} times of ${CLOSES}`, TIMEOUT, async () => {
      const ends = [];
      for (let i = 0; i < CLOSES; i++) {
        const device = await SerialDevice.open();
        const app = await App.start({ classDir, slave: device.slave, work });
        try {
          const stream = await connectWhileStreaming(app, device);
          try {
            await close(app);
            const end = await app.programEnd();
            ends.push(end.signal ?? `status ${end.status}`);
          } finally {
            await stream.stop();
          }
        } finally {
          await app.stop().catch(() => {}); // its end is checked above
          await device.close();
        }
      }
      assert.deepEqual(ends, Array(CLOSES).fill('status 0'));
    });
  }
});
