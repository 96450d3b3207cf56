// The window benchmark: the real program in its real window under Xvfb,
// driven through WebKitWebDriver, with the end-to-end suite's pseudo-terminal
// as a USB serial adapter, connected through the page's own controls. An idle
// phase, three phases of paced data, then a soak at full speed with the log
// at its bound. Run it through bench/window/run (scripts/bench window).
//
// RESULT lines go to standard output; everything else to standard error.
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { App, setting } from '../../tests/e2e/lib/app.mjs';
import { SerialDevice } from '../../tests/e2e/lib/device.mjs';
import { buildSysfsFixture } from '../../tests/e2e/lib/fixture.mjs';
import { waitUntil } from '../../tests/e2e/lib/wait.mjs';
import { AWAIT_MONITOR, AWAIT_PROBE, INSTALL_PROBES, PAGE_CLOCK, READ_FRAMES } from './page_probes.mjs';
import { PacedWriter } from './paced_writer.mjs';
import { hex, judge, parseCsv, patternBytes } from './pattern.mjs';
import { ProgramTree, executableOf, processTable, subtree } from './process_tree.mjs';

const PORT = '/dev/ttyUSB0';
const BAUD = '921600'; // the fastest the page offers; the pseudo-terminal ignores it
const PHASES = [
  { rate: 11_520, chunk: 16 }, // 115200 baud
  { rate: 92_160, chunk: 64 }, // 921600 baud
  { rate: 1_228_800, chunk: 512 }, // a full-speed USB adapter: 2,400 writes/s
];
const PHASE_SECONDS = 10;
const SOAK_SECONDS = 60;
// The soak's readings start this far into it: the phase before it ends with
// the CSV export of a full log, whose garbage (some 110 MB of the tree) the
// web process has collected by then.
const SOAK_LEAD_IN_SECONDS = 10;
const SETTLE_MS = 2_000; // after connecting, before the idle reading
const IDLE_MS = 10_000;
const PULSE_MS = 3_000; // "Receiving data" pulses for 3 s after a chunk
const PROBE_COST_MS = 3_000;
const PROBE_LIMIT_MS = 120_000; // only stops a hung run
const START_LIMIT_MS = 120_000; // for the driver's session; the program's process must show sooner
const PROCESS_LIMIT_MS = 30_000;
const LOG_BOUND = { entries: 100_000, chars: 16_000_000 };

const note = (text) => console.error(`# ${text}`);
const result = (text) => console.log(`RESULT window ${text}`);
const f1 = (x) => (x === null || Number.isNaN(x) ? 'na' : x.toFixed(1));
const hostNow = () => performance.timeOrigin + performance.now();

/** Page clock minus host clock, from the quickest of a few round trips. */
async function clockOffset(app) {
  let best = null;
  for (let i = 0; i < 5; i += 1) {
    const before = hostNow();
    const page = await app.run(PAGE_CLOCK);
    const after = hostNow();
    if (!best || after - before < best.roundTrip) {
      best = { roundTrip: after - before, offset: page - (before + after) / 2 };
    }
  }
  return best;
}

/** Waits for a probe's promise in slices, so that no script runs into the driver's limit; null when it never comes. */
async function awaitProbe(app, name) {
  const deadline = Date.now() + PROBE_LIMIT_MS;
  for (;;) {
    const answer = await app.runAsync(AWAIT_PROBE, name, 10_000);
    if (answer || Date.now() > deadline) return answer;
  }
}

/**
 * Longest and 99th-percentile gap between the frames that border [from, to]
 * (host ms), and when the longest began (host ms).
 */
function frameGaps({ origin, times }, offset, from, to) {
  const at = times.map((t) => origin + t - offset);
  const gaps = [];
  let longest = { gap: -1, from: null };
  for (let i = 1; i < at.length; i += 1) {
    if (at[i] <= from || at[i - 1] >= to) continue;
    const gap = at[i] - at[i - 1];
    if (gap > longest.gap) longest = { gap, from: at[i - 1] };
    gaps.push(gap);
  }
  if (gaps.length === 0) return { max: null, p99: null, frames: 0, longestFrom: null };
  const sorted = [...gaps].sort((a, b) => a - b);
  const p99 = sorted[Math.ceil(sorted.length * 0.99) - 1];
  return { max: longest.gap, p99, frames: gaps.length, longestFrom: longest.from };
}

/**
 * Exports the log as CSV; answers its text. The web view writes the file
 * under its final name as the data comes: it is whole once it ends with
 * `ending` (the log's newest entry), or, with no ending known, once it has
 * stopped growing for a second.
 */
async function exportCsv(app, downloads, ending) {
  await app.click('Export');
  await app.click('Export to CSV');
  const expected = ending === null ? null : Buffer.from(ending);
  let last = null;
  const file = await waitUntil(
    () => {
      const named = fs.readdirSync(downloads).filter((f) => /^modbus-log-.*\.csv$/.test(f));
      if (named.length !== 1) return false;
      const file = path.join(downloads, named[0]);
      const fd = fs.openSync(file, 'r');
      try {
        const size = fs.fstatSync(fd).size;
        if (expected === null) {
          if (last?.size !== size) last = { size, at: performance.now() };
          return size > 0 && performance.now() - last.at >= 1000 && file;
        }
        const end = Buffer.alloc(Math.min(expected.length, size));
        fs.readSync(fd, end, 0, end.length, size - end.length);
        last = { size, end };
        return end.equals(expected) && file;
      } finally {
        fs.closeSync(fd);
      }
    },
    'the CSV export',
    PROBE_LIMIT_MS,
  ).catch((error) => {
    const files = fs.readdirSync(downloads).map((f) => `${f} (${fs.statSync(path.join(downloads, f)).size} B)`);
    const ending = JSON.stringify(last?.end?.toString() ?? null);
    throw new Error(`${error.message}; downloads: ${files.join(', ') || 'none'}; the file ends ${ending}`);
  });
  const text = fs.readFileSync(file, 'utf8');
  fs.rmSync(file);
  return text;
}

class Bench {
  position = 0; // of the next byte the device sends

  constructor({ app, tree, writer, downloads }) {
    Object.assign(this, { app, tree, writer, downloads });
  }

  async connect() {
    const { app } = this;
    await app.waitFor(`return document.getElementById('port')?.value === '${PORT}'`, `${PORT} to be selected`);
    await app.driver.findElement({ css: `#baud-rate option[value="${BAUD}"]` }).click();
    await app.waitFor(`return document.getElementById('baud-rate').value === '${BAUD}'`, `${BAUD} baud`);
    await app.click('Connect');
    await waitUntil(
      async () => (await app.logTexts()).some((l) => l.startsWith(`── Opened ${PORT} @ ${BAUD} baud`)),
      `the session on ${PORT} to open`,
    );
    await waitUntil(async () => (await app.statusText()) === 'Connected', 'the status bar to read Connected');
  }

  // connected_cpu_pct and receiving_cpu_pct are of the whole program tree
  // (the program, its web process and its network process); the web
  // process's own share goes to standard error.
  async idle() {
    const { app, tree, writer } = this;
    await sleep(SETTLE_MS);
    let reading = tree.cpu();
    const webReading = tree.cpu({ webOnly: true });
    await sleep(IDLE_MS);
    const connected = tree.cpuPctSince(reading);
    note(`idle: web process ${f1(tree.cpuPctSince(webReading, { webOnly: true }))}% of one core`);

    reading = tree.cpu();
    const pulseWeb = tree.cpu({ webOnly: true });
    const two = await writer.write(this.position, 2);
    const sent = patternBytes(this.position, 2);
    this.position += 2;
    await sleep(Math.max(0, reading.at + PULSE_MS - performance.now()));
    const receiving = tree.cpuPctSince(reading);
    note(`receiving pulse: web process ${f1(tree.cpuPctSince(pulseWeb, { webOnly: true }))}% of one core`);
    await waitUntil(async () => {
      const lines = await app.logTexts();
      return lines[lines.length - 1] === `RX ${hex(sent)}`;
    }, 'the two bytes in the log');
    note(`two bytes written at ${new Date(two.end).toISOString()}, shown in the log`);
    note(`idle: ${this.memoryText()}`);
    result(
      `idle connected_cpu_pct=${f1(connected)} receiving_cpu_pct=${f1(receiving)} tree_pss_mb=${f1(tree.pssMb())}`,
    );

    // What the phases' frame probe costs by itself, once the pulse is over.
    await sleep(PULSE_MS);
    await app.run(INSTALL_PROBES, 'never', { frames: true, panel: false });
    const probed = tree.cpu({ webOnly: true });
    await sleep(PROBE_COST_MS);
    const probeCpu = tree.cpuPctSince(probed, { webOnly: true });
    const { times } = await app.run(READ_FRAMES);
    note(`the frame probe alone: web process ${f1(probeCpu)}% of one core, ${times.length} frames in ${PROBE_COST_MS} ms`);
  }

  /**
   * `seconds` of `rate` bytes/s in `chunk`-byte writes, then the page's log
   * judged through its CSV export. With `probe`, the frame gaps and a click
   * on "Virtual Port" mid-phase; `during(started)` runs alongside once the
   * writer has started.
   */
  async phase({ rate, chunk, seconds, probe, during }) {
    const { app, tree } = this;
    const from = this.position;
    const to = from + rate * seconds;
    this.position = to;
    const modes = probe ? { virtual: await app.button('Virtual Port'), monitor: await app.button('Monitor') } : null;
    const clock = await clockOffset(app);
    const tail = hex(patternBytes(to - 8, 8));
    await app.run(INSTALL_PROBES, tail, { frames: probe, panel: probe });

    const web = tree.cpu({ webOnly: true });
    const pacing = this.writer.pace(from, rate, chunk, seconds);
    const started = performance.now();
    const clicked = probe ? sleep((seconds * 1000) / 2).then(() => this.clickVirtualPort(modes, clock)) : null;
    const alongside = during ? during(started) : null;
    const sent = await pacing;
    const webCpu = tree.cpuPctSince(web, { webOnly: true });
    const pss = tree.pssMb();
    note(`${rate} B/s, at the end: ${this.memoryText()}`);
    const click = probe ? await clicked : null;
    await alongside;
    const caught = await awaitProbe(app, 'caughtUp');
    const catchUp = caught ? caught.frame - clock.offset - sent.end : null;
    if (!caught) note(`${rate} B/s: the log never showed the last chunk (${tail})`);
    const frames = probe ? frameGaps(await app.run(READ_FRAMES), clock.offset, sent.first, sent.end) : null;

    const achieved = sent.bytes / ((sent.end - sent.first) / 1000);
    note(
      `${rate} B/s: ${sent.writes} writes of ${chunk} B in ${f1((sent.end - sent.first) / 1000)} s ` +
        `(${Math.round(achieved)} B/s); latest write ${f1(sent.maxLateMs)} ms behind its time, ` +
        `longest write ${f1(sent.maxWriteMs)} ms (a write waits while the line is full); ` +
        `page clock ${f1(clock.offset)} ms ahead (round trip ${f1(clock.roundTrip)} ms)`,
    );
    if (frames) {
      // Where the longest gap stands against the phase's click tells a
      // frame spent on the user's action from one spent on the stream.
      const clickAt = click ? `, the click on "Virtual Port" ${f1((click.issued - sent.first) / 1000)} s in` : '';
      note(
        `${rate} B/s: ${frames.frames} frame gaps over the phase; ` +
          `the longest began ${f1((frames.longestFrom - sent.first) / 1000)} s in${clickAt}`,
      );
    }
    if (click) {
      note(`${rate} B/s: the click command took ${f1(click.command)} ms; the panel's DOM at ${f1(click.seenMs)} ms`);
    }

    const rows = parseCsv(await exportCsv(app, this.downloads, caught ? `${tail}"` : null));
    const verdict = judge(rows, from, to);
    note(
      `${rate} B/s: the log holds ${verdict.entries} entries, ${verdict.chars} characters; ` +
        `${verdict.held} of the phase's ${to - from} bytes in ${verdict.chunks} chunks` +
        (verdict.wrapped ? `, from byte ${verdict.start - from} on (older ones dropped at the bound)` : '') +
        (verdict.unplaced ? `; ${verdict.unplaced} RX entries hold bytes never sent` : ''),
    );
    await this.checkSessionOpen(rows);
    return { ...verdict, webCpu, pss, click: click?.ms ?? null, catchUp, frames };
  }

  memoryText() {
    return `tree PSS ${this.tree.pssText()}; ${this.tree.otherWebProcesses()} other web processes on the machine`;
  }

  /**
   * Clicks "Virtual Port" as a user does, then goes back; answers the time
   * until its panel showed, and when the click was issued (host ms).
   */
  async clickVirtualPort(modes, clock) {
    const issued = hostNow();
    await modes.virtual.click();
    const command = hostNow() - issued;
    const shown = await awaitProbe(this.app, 'panel');
    if (!shown) throw new Error('the Virtual Port panel never showed after its click');
    await modes.monitor.click();
    await this.app.runAsync(AWAIT_MONITOR);
    return { ms: shown.frame - clock.offset - issued, seenMs: shown.seen - clock.offset - issued, command, issued };
  }

  /** The session stays open through everything the phases do (switching modes among it). */
  async checkSessionOpen(rows) {
    const status = await this.app.statusText();
    const closing = rows.filter((r) => r.direction === '✗' || r.message === 'Port closed');
    if (status !== 'Connected' || closing.length > 0) {
      throw new Error(`the session did not stay open: status "${status}", ${JSON.stringify(closing.slice(0, 3))}`);
    }
  }

  async run() {
    await this.connect();
    await this.idle();
    let last;
    for (const { rate, chunk } of PHASES) {
      const r = (last = await this.phase({ rate, chunk, seconds: PHASE_SECONDS, probe: true }));
      result(
        `rate=${rate} lost=${r.lost} reordered=${r.reordered ? 1 : 0} max_frame_gap_ms=${f1(r.frames.max)} ` +
          `p99_frame_gap_ms=${f1(r.frames.p99)} click_ms=${f1(r.click)} catch_up_ms=${f1(r.catchUp)} ` +
          `web_cpu_pct=${f1(r.webCpu)} tree_pss_mb=${f1(r.pss)}`,
      );
    }

    const atBound = last.entries >= LOG_BOUND.entries || last.chars > LOG_BOUND.chars - 2 * 3 * 512;
    note(`the log ${atBound ? 'is' : 'is NOT'} at its bound: ${last.entries} entries, ${last.chars} characters`);
    const { rate, chunk } = PHASES[PHASES.length - 1];
    const samples = [];
    const soak = await this.phase({
      rate,
      chunk,
      seconds: SOAK_LEAD_IN_SECONDS + SOAK_SECONDS,
      probe: false,
      during: async (started) => {
        for (let s = 0; s <= SOAK_LEAD_IN_SECONDS + SOAK_SECONDS; s += 10) {
          await sleep(Math.max(0, started + s * 1000 - performance.now()));
          samples.push(this.tree.memory());
        }
      },
    });
    const lead = SOAK_LEAD_IN_SECONDS / 10;
    const shown = (field) => samples.map((m, i) => (i === lead ? '| ' : '') + f1(m[field])).join(' ');
    note(`soak: tree PSS every 10 s (readings after the |): ${shown('pss')} MB`);
    note(`soak: of which anon: ${shown('anon')} MB; catch-up ${f1(soak.catchUp)} ms`);
    note(`after the soak: ${this.memoryText()}`);
    const read = samples.slice(lead).map((m) => m.pss);
    result(
      `soak seconds=${SOAK_SECONDS} tree_pss_mb_start=${f1(read[0])} tree_pss_mb_end=${f1(read[read.length - 1])} ` +
        `tree_pss_mb_min=${f1(Math.min(...read))} tree_pss_mb_max=${f1(Math.max(...read))} ` +
        `web_cpu_pct=${f1(soak.webCpu)} lost=${soak.lost} reordered=${soak.reordered ? 1 : 0}`,
    );
  }
}

// ---- start, stop, and nothing left behind ----------------------------------

const started = []; // {pid, start} of every process of the program's tree seen
const stops = []; // run last first

function remember(tree) {
  for (const p of tree.processes()) if (!started.some((s) => s.pid === p.pid)) started.push(p);
}

/** Ends what this run started and is still there: children of this process, and the program's tree. */
async function sweep() {
  const alive = () => {
    const table = processTable();
    const mine = subtree(table, process.pid).filter((p) => p.pid !== process.pid);
    const orphans = started.filter((s) => table.get(s.pid)?.start === s.start);
    return [...new Map([...mine, ...orphans].map((p) => [p.pid, p])).values()];
  };
  // What the program started ends with it, given a moment.
  let left = [];
  await waitUntil(() => (left = alive()).length === 0, 'the processes to end', 3_000).catch(() => {});
  if (left.length === 0) return;
  note(`ending what is left: ${left.map((p) => `${p.comm} (${p.pid})`).join(', ')}`);
  for (const signal of ['SIGTERM', 'SIGKILL']) {
    for (const p of left) {
      try {
        process.kill(p.pid, signal);
      } catch {
        // gone meanwhile
      }
    }
    await waitUntil(() => (left = alive()).length === 0, 'the processes to end', 3_000).catch(() => {});
    if (left.length === 0) return;
  }
}

async function stopAll() {
  while (stops.length > 0) {
    try {
      await stops.pop()();
    } catch (error) {
      note(`while stopping: ${error.message}`);
    }
  }
  await sweep();
}

/** The program's processes under the driver this process started: [driver, program] or []. */
function programUnderDriver(program) {
  const table = processTable();
  const driver = [...table.values()].find((p) => p.ppid === process.pid && p.comm === 'WebKitWebDriver');
  const found = driver && subtree(table, driver.pid).find((p) => executableOf(p.pid) === program);
  return found ? [driver, found] : [];
}

/**
 * Starts the program through the driver. The driver waits for ever for a
 * program that never connects, so a program that ends at start, or whose
 * process never shows, fails the start here, with the driver's log.
 */
async function startApp({ classDir, slave, work, program }) {
  const starting = App.start({ classDir, slave, work });
  starting.catch(() => {}); // answered below, or abandoned with the run
  let watch;
  const failure = new Promise((_, reject) => {
    const began = Date.now();
    let seen = false;
    watch = setInterval(() => {
      if (programUnderDriver(program).length > 0) seen = true;
      else if (seen) reject(new Error('it ended as it started'));
      else if (Date.now() - began > PROCESS_LIMIT_MS) {
        reject(new Error(`no process within ${PROCESS_LIMIT_MS / 1000} s`));
      }
      if (Date.now() - began > START_LIMIT_MS) reject(new Error(`no session within ${START_LIMIT_MS / 1000} s`));
    }, 100);
  });
  try {
    return await Promise.race([starting, failure]);
  } catch (error) {
    const logs = fs.readdirSync(work).filter((f) => f.startsWith('webdriver-'));
    const log = logs.map((f) => fs.readFileSync(path.join(work, f), 'utf8')).join('').trim();
    const tail = log ? `\n${log.split('\n').slice(-20).join('\n')}` : '';
    throw new Error(`the program could not be started (${program}): ${error.message}${tail}`);
  } finally {
    clearInterval(watch);
  }
}

async function main() {
  const work = setting('TALLOWICK_E2E_WORK');
  const program = fs.realpathSync(setting('TALLOWICK_E2E_PROGRAM'));
  const classDir = buildSysfsFixture(path.join(work, 'fixture'));

  const device = await SerialDevice.open();
  stops.push(() => device.close());
  const writer = await PacedWriter.start(setting('TALLOWICK_BENCH_WRITER'), device.slave);
  stops.push(() => writer.stop());

  const app = await startApp({ classDir, slave: device.slave, work, program });
  stops.push(() => app.stop());
  await app.driver.manage().setTimeouts({ script: 60_000 });

  const [, { pid: programPid }] = programUnderDriver(program);
  const tree = new ProgramTree(programPid);
  await waitUntil(() => tree.webProcesses().length > 0, 'the web process');
  remember(tree);
  note(`program ${programPid}: ${tree.processes().map((p) => `${p.comm} (${p.pid})`).join(', ')}`);

  const bench = new Bench({ app, tree, writer, downloads: setting('TALLOWICK_E2E_DOWNLOADS') });
  try {
    await bench.run();
  } finally {
    remember(tree);
  }
}

for (const signal of ['SIGINT', 'SIGTERM']) {
  process.once(signal, () => {
    note(`${signal}: stopping`);
    stopAll().finally(() => process.exit(1));
  });
}

try {
  await main();
  await stopAll();
} catch (error) {
  console.error(`bench window: ${error.message}`);
  await stopAll();
  process.exit(1);
}
