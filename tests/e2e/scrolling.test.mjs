// The traffic table and the Communication Log in the real window, where
// WebKit lays them out: they build only what is near their visible part, so
// what a user sees while the window changes size, while they scroll, and
// when a panel is made anew depends on how the built part is measured and
// placed. The log holds short chunks and 1024-byte chunks (a 3,071-character
// hex message that wraps over many lines).
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By, Origin } from 'selenium-webdriver';
import { App, setting, withScreenshotOnFailure } from './lib/app.mjs';
import { SerialDevice } from './lib/device.mjs';
import { buildSysfsFixture } from './lib/fixture.mjs';
import { AT_REST, AWAIT_END, RECORD_FRAMES, SCROLL_TO, SWEEP } from './lib/list_probes.mjs';

const work = setting('TALLOWICK_E2E_WORK');
const classDir = buildSysfsFixture(path.join(work, 'fixture-scrolling'));
const TIMEOUT = { timeout: 180_000 };
// What "at once" means here: a smooth scroll to the end and the layout of
// what it brings into sight, on a loaded machine.
const END_LIMIT_MS = 1000;

const hex = (bytes) => [...bytes].map((b) => b.toString(16).toUpperCase().padStart(2, '0')).join(' ');

/**
 * Chunk `n`: four bytes, or 825 to 1024 (as reads of a stream come, hardly
 * two of a length); either way its first bytes tell it apart.
 */
function chunk(n, long) {
  if (!long) return [0x5a, n >> 8, n & 0xff, 0xa5];
  const length = 1024 - ((n * 37) % 200);
  return [0xc0 | (n >> 8), n & 0xff, ...Array.from({ length: length - 2 }, (_, i) => (i * 7 + n) & 0xff)];
}

describe('the table and the log keep the place and reach the end', () => {
  let app;
  let device;
  let next = 0;

  /** Sends chunks to the program, a few ms apart so that most arrive as chunks of their own. */
  async function send(kinds) {
    let last;
    for (const long of kinds) {
      last = chunk(next++, long);
      await device.write(last);
      await new Promise((resolve) => setTimeout(resolve, 3));
    }
    return hex(last.slice(-8));
  }

  const endOf = (list, tail, { whole = false, limit = END_LIMIT_MS } = {}) =>
    app.runAsync(AWAIT_END, list, tail, whole, limit);

  /** What the list's box shows once it is at rest. */
  async function atRest(list) {
    const rest = await app.runAsync(AT_REST, list, 2000);
    assert.ok(rest.ok, `the ${list} comes to rest: ${JSON.stringify(rest)}`);
    return rest.view;
  }

  /**
   * The changes of the lists' width a user makes: the window made wider,
   * narrower and back, then the sidebar's handle dragged and back; `each`
   * looks after every one.
   */
  async function widthChanges(each) {
    for (const width of [1040, 880, 960]) {
      await app.setInnerWidth(width);
      await each(`${width} px wide`);
    }
    const handle = await app.driver.findElement(By.css('[role="separator"][aria-label="Resize sidebar"]'));
    for (const [dx, width] of [
      [120, 380],
      [-120, 260],
    ]) {
      await app.driver.actions().move({ origin: handle }).press().move({ origin: Origin.POINTER, x: dx, y: 0 }).release().perform();
      await app.waitFor(`return document.querySelector('aside').getBoundingClientRect().width === ${width}`, `a ${width} px sidebar`);
      await each(`the sidebar dragged to ${width} px`);
    }
  }

  before(async () => {
    device = await SerialDevice.open();
    app = await App.start({ classDir, slave: device.slave, work });
    await app.waitFor(`return document.getElementById('port')?.value === '/dev/ttyUSB0'`, 'the port list');
    await app.click('Connect');
    await app.waitFor(`return [...document.querySelectorAll('footer span')].some((s) => s.textContent === 'Connected')`, 'the session');
    // Short and long chunks mixed, then a block of long ones at the end.
    const kinds = [...Array.from({ length: 120 }, (_, n) => n % 3 === 1), ...Array(30).fill(true)];
    const tail = await send(kinds);
    const shown = await endOf('log', tail, { limit: 60_000 });
    assert.ok(shown.ok, `the log shows the last chunk: ${JSON.stringify(shown)}`);
  });
  after(async () => {
    try {
      await app?.stop();
    } finally {
      await device?.close();
    }
  });
  const scenario = (name, body) => test(name, TIMEOUT, (t) => withScreenshotOnFailure(t, app, body));

  scenario('a log made anew shows its end: the Log tab again, and a change of layout', async () => {
    const tail = await send([false]);
    assert.ok((await endOf('log', tail)).ok, 'the end at the start');
    await app.setInnerWidth(767);
    for (let round = 1; round <= 3; round += 1) {
      await app.click('Log');
      const shown = await endOf('log', tail, { whole: true });
      assert.ok(shown.ok, `the Log tab, shown for the ${round}. time: ${JSON.stringify(shown)}`);
      await app.click('Data');
      await app.waitFor(`return !document.querySelector('section[aria-label="Communication Log"]')`, 'the Data tab');
    }
    await app.click('Log');
    assert.ok((await endOf('log', tail, { whole: true })).ok, 'the Log tab');
    await app.setInnerWidth(960);
    const wide = await endOf('log', tail, { whole: true });
    assert.ok(wide.ok, `the wide layout: ${JSON.stringify(wide)}`);
    await app.setInnerWidth(767);
    const narrow = await endOf('log', tail, { whole: true });
    assert.ok(narrow.ok, `the narrow layout again: ${JSON.stringify(narrow)}`);
    await app.click('Connect');
    await app.setInnerWidth(960);
  });

  scenario('after a width change, a new entry brings the log from its top to its end', async () => {
    for (const [width, long] of [
      [1040, false],
      [880, false],
      [960, true],
    ]) {
      await app.setInnerWidth(width);
      await app.settle();
      await app.run(SCROLL_TO, 'log', 'top');
      await app.settle();
      assert.equal(await app.run(`return document.querySelector('section[aria-label="Communication Log"] > div:last-child').scrollTop`), 0);
      const tail = await send([long]);
      // A long entry is taller than the box: its end is what must show.
      const shown = await endOf('log', tail, { whole: !long });
      assert.ok(shown.ok, `${width} px wide, a ${long ? 'long' : 'short'} entry: ${JSON.stringify(shown)}`);
    }
  });

  scenario('widening the window while the log follows its end keeps the end in sight', async () => {
    await app.setInnerWidth(960);
    const tail = await send([true, false]);
    const followed = await endOf('log', tail, { whole: true });
    assert.ok(followed.ok, `following the end: ${JSON.stringify(followed)}`);
    for (const width of [1100, 900, 1200]) {
      await app.setInnerWidth(width);
      const shown = await endOf('log', tail, { whole: true });
      assert.ok(shown.ok, `${width} px wide: ${JSON.stringify(shown)}`);
    }
    await app.setInnerWidth(960);
  });

  for (const list of ['log', 'table']) {
    scenario(`after a width change, the ${list}'s content moves exactly with the user's scrolling`, async () => {
      // From the end up after the window widened (what is above has not been
      // built at the new width), then from the top down after it narrowed.
      for (const [width, from, sign] of [
        [1040, 'end', -1],
        [880, 'top', 1],
      ]) {
        await app.run(SCROLL_TO, list, from);
        await app.settle();
        await app.setInnerWidth(width);
        await app.settle();
        const sweep = await app.runAsync(SWEEP, list, 0.8, sign);
        const what = `${width} px wide, ${sign < 0 ? 'up' : 'down'} in steps of ${sweep.step} px over ${sweep.scrollHeight} px`;
        assert.deepEqual(sweep.faults, [], what);
        assert.ok(sweep.steps > 20, `${what}: ${sweep.steps} steps`);
      }
      await app.setInnerWidth(960);
    });
  }

  for (const list of ['log', 'table']) {
    scenario(`the ${list}, scrolled by the user to its end, stays at its end as its width changes`, async () => {
      await app.setInnerWidth(960);
      const shows = (view) => view.atEnd && view.last !== null && view.last.bottom > 0 && view.last.bottom <= view.height + 1;
      // As a user goes on scrolling until the end stays in sight.
      let start;
      for (let tries = 0; tries < 5 && !start?.atEnd; tries += 1) {
        await app.run(SCROLL_TO, list, 'end');
        start = await atRest(list);
      }
      assert.ok(shows(start), `at the end: ${JSON.stringify(start)}`);
      await widthChanges(async (what) => {
        const view = await atRest(list);
        assert.ok(shows(view), `${what}, the end and its last item in sight: ${JSON.stringify(view)}`);
      });
    });

    scenario(`the ${list}, scrolled to its middle, keeps what is across its middle there as its width changes`, async () => {
      await app.setInnerWidth(960);
      await app.run(SCROLL_TO, list, 'middle');
      const start = await atRest(list);
      const acrossMiddle = (view) => view.items.find((item) => item.top <= view.height / 2 && item.bottom > view.height / 2);
      const across = acrossMiddle(start);
      assert.ok(across, `an item across the middle: ${JSON.stringify(start)}`);
      await widthChanges(async (what) => {
        const view = await atRest(list);
        assert.equal(acrossMiddle(view)?.id, across.id, `${what}: ${JSON.stringify(view.items)}`);
      });
    });
  }

  scenario('after a pause, a new entry brings the log to its end over several frames', async () => {
    await app.setInnerWidth(960);
    // A short entry is measured as soon as it is built (its length has been
    // seen); a long one only a round later.
    for (const [what, before, long] of [
      [
        'following its end through a stream',
        async () => assert.ok((await endOf('log', await send(Array(8).fill(false)))).ok, 'the end after the stream'),
        false,
      ],
      ['scrolled up by the user', () => app.run(SCROLL_TO, 'log', 'middle'), true],
    ]) {
      await before();
      await new Promise((resolve) => setTimeout(resolve, 1200));
      const tail = hex(chunk(next, long).slice(-8));
      await app.run(RECORD_FRAMES, 'log', tail, 5000);
      await app.waitFor('return window.__frames.length > 1', 'the recording to start');
      await send([long]);
      await app.waitFor('return window.__framesDone', 'the recording of the frames');
      const frames = await app.run('return window.__frames');
      // The entry has come once the box's end has moved.
      const came = frames.findIndex((frame) => frame.end !== frames[0].end);
      const reached = frames.findIndex((frame, i) => i >= came && frame.atEnd && frame.last?.endsWith(tail));
      const brief = JSON.stringify(frames.map(({ scrollTop, end }) => [scrollTop, end]));
      assert.ok(came > 0 && reached >= came, `${what}: the entry comes and the log reaches it: ${brief}`);
      const way = new Set(frames.slice(came, reached + 1).map((frame) => frame.scrollTop));
      assert.ok(way.size >= 3, `${what}: from where it was to the end over several frames: ${brief}`);
    }
  });
});
