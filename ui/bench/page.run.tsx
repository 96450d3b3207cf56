// Page throughput: "serial-data" events of 64 bytes pushed through the real
// bridge module into the mounted App (jsdom), as fast as a shell double can
// deliver them, one delivery of BATCH messages per main-loop turn. Under a
// flood the shell hands the page every waiting event in one evaluation, up to
// 500 at a time, so that is the default batch here.
//
// Every delivery is shown here (the stream's pace is set to nothing), so the
// figures are the page's work per delivery shown; in the window a stream is
// shown ten times a second, however many deliveries come meanwhile.
import { createRoot } from 'react-dom/client';
import { it, vi } from 'vitest';
import App from '../src/App';
import { installShell } from '../src/test/shellStandIn';

vi.mock('../src/pacing/pacer', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../src/pacing/pacer')>()),
  STREAM_PACE_MS: 0,
}));

const BATCH = Number(process.env.BENCH_BATCH ?? 500);
const EVENTS = Number(process.env.BENCH_EVENTS ?? 10_000);
const FILL_TO = Number(process.env.BENCH_FILL ?? 110_000); // past 100,000 entries, so the log's bounds are in force
const CHUNK_BYTES = 64;
const WARMUP = 3_000;
const DELIVERY_EVENTS = Number(process.env.BENCH_DELIVERY_EVENTS ?? 2_000); // per delivery size

/** The shell stand-in, with the page's event subscriptions by event name. */
function installBenchShell() {
  const listeners = new Map<string, { handler: number; eventId: number }>();
  let nextEventId = 1;
  const stand = installShell((cmd, args) => {
    switch (cmd) {
      case 'list_available_ports':
        return [{ port_name: 'COM3', port_type: 'USB', product: null, manufacturer: null, serial_number: null }];
      case 'plugin:event|listen': {
        const eventId = nextEventId++;
        listeners.set(args.event, { handler: args.handler, eventId });
        return eventId;
      }
      default:
        return null;
    }
  });
  return { ...stand, listeners };
}

const tail = Array.from({ length: CHUNK_BYTES - 4 }, (_, i) => ((i * 37) & 0xff).toString(16).toUpperCase().padStart(2, '0')).join(' ');

/** A 64-byte chunk whose first four bytes carry its number. */
function chunkHex(n: number): string {
  const head = [n >>> 24, (n >>> 16) & 0xff, (n >>> 8) & 0xff, n & 0xff]
    .map((b) => b.toString(16).toUpperCase().padStart(2, '0'))
    .join(' ');
  return `${head} ${tail}`;
}

function numberOf(hex: string): number {
  return Number.parseInt(hex.slice(0, 11).replace(/ /g, ''), 16);
}

let body: Element | null = null;
/** The log view's scrolling body (looked up once; React keeps the element). */
function logBody(): Element | null {
  if (!body?.isConnected) body = document.querySelector('.log-line')?.parentElement ?? null;
  return body;
}

/** The texts of the newest three lines, read from the end (the view holds 500). */
function newestMessages(): string[] {
  const texts: string[] = [];
  for (let line = logBody()?.lastElementChild; line && texts.length < 3; line = line.previousElementSibling) {
    texts.unshift(line.textContent ?? '');
  }
  return texts;
}

const turn = () => new Promise<void>((resolve) => setImmediate(resolve));

async function until(check: () => boolean, what: string) {
  for (let i = 0; i < 100_000; i += 1) {
    if (check()) return;
    await turn();
  }
  throw new Error('Timed out waiting for ' + what);
}

/**
 * Waits until `check` holds after a change of the document: the page shows a
 * stream's chunks at its own pace, and a wait that looked again and again
 * would put its own CPU into the figures. A page that never shows it fails
 * the run after `SHOWN_LIMIT_MS`, naming `what`.
 */
const SHOWN_LIMIT_MS = 30_000;

function whenShown(check: () => boolean, what: string): Promise<void> {
  if (check()) return Promise.resolve();
  return new Promise((resolve, reject) => {
    const observer = new MutationObserver(() => {
      if (!check()) return;
      clearTimeout(limit);
      observer.disconnect();
      resolve();
    });
    const limit = setTimeout(() => {
      observer.disconnect();
      reject(new Error(`Not shown within ${SHOWN_LIMIT_MS} ms: ${what}`));
    }, SHOWN_LIMIT_MS);
    observer.observe(document.body, { subtree: true, childList: true, characterData: true });
  });
}

function button(text: string): HTMLButtonElement | undefined {
  return [...document.querySelectorAll('button')].find((b) => b.textContent === text) as HTMLButtonElement | undefined;
}

/** Exports the whole log through the page's own CSV export and returns its text. */
async function exportLog(): Promise<string> {
  let blob: Blob | undefined;
  URL.createObjectURL = (b: Blob) => {
    blob = b;
    return 'blob:bench';
  };
  URL.revokeObjectURL = () => {};
  HTMLAnchorElement.prototype.click = () => {};
  await until(() => !!button('Export'), 'the Export button');
  button('Export')!.click();
  await until(() => !!button('Export to CSV'), 'the export menu');
  button('Export to CSV')!.click();
  await until(() => !!blob, 'the CSV file');
  return blob!.text();
}

function rxNumbers(csv: string): number[] {
  return csv
    .split('\n')
    .filter((line) => line.includes(',RX,"'))
    .map((line) => numberOf(line.slice(line.indexOf('"') + 1)));
}

/** Entries missing from a run that should hold first..last contiguously. */
function lostBetween(numbers: number[], first: number, last: number): number {
  let lost = last - first + 1 - numbers.length;
  for (let i = 0; i < numbers.length; i += 1) if (numbers[i] !== first + i) return Math.max(lost, 1);
  return lost;
}

/** Mounts a fresh App, connects it, and answers a feeder for its session. */
async function openSession(shell: ReturnType<typeof installBenchShell>) {
  const container = document.createElement('div');
  document.body.append(container);
  const root = createRoot(container);
  root.render(<App />);
  await until(() => (document.querySelector('#port') as HTMLSelectElement | null)?.value === 'COM3', 'the port list');
  button('Connect')!.click();
  await until(() => !!button('Disconnect'), 'the session');
  const data = shell.listeners.get('serial-data')!;

  const state = { sent: 0, viewUpdates: 0 }; // view updates: how often new lines showed during a feed
  let shownNewest: string | null | undefined;
  /** Feeds `count` events, `batch` per turn; answers the time taken in ms. */
  const feed = async (count: number, batch = BATCH) => {
    const start = performance.now();
    for (let done = 0; done < count; done += batch) {
      const messages: [number, unknown][] = [];
      for (let i = 0; i < Math.min(batch, count - done); i += 1) {
        const payload = { hex: chunkHex(state.sent), bytes: [], timestamp: Date.now() };
        messages.push([data.handler, { event: 'serial-data', id: data.eventId, payload }]);
        state.sent += 1;
      }
      shell.shell.deliver(messages);
      await turn(); // the shell's next main-loop turn
      const newest = logBody()?.lastElementChild?.textContent;
      if (newest !== shownNewest) {
        shownNewest = newest;
        state.viewUpdates += 1;
      }
    }
    // Handled means shown: wait until the log view shows the last chunk.
    const last = chunkHex(state.sent - 1);
    await whenShown(() => newestMessages().some((line) => line.endsWith(last)), `the log line of chunk ${state.sent - 1}`);
    return performance.now() - start;
  };
  const close = () => {
    root.unmount();
    container.remove();
  };
  return { feed, state, close };
}

/**
 * Counts the table rows and log lines that the page adds to the document or
 * changes (rows and lines that only go away are not counted).
 */
function watchLists() {
  const rows = new Set<Element>();
  const lines = new Set<Element>();
  const note = (records: MutationRecord[]) => {
    for (const record of records) {
      const nodes = record.type === 'childList' ? [...record.addedNodes] : [record.target];
      for (const node of nodes) {
        const element = node instanceof Element ? node : node.parentElement;
        const row = element?.closest('tbody.mono > tr');
        const line = element?.closest('.log-line');
        if (row) rows.add(row);
        if (line) lines.add(line);
      }
    }
  };
  const observer = new MutationObserver(note);
  observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  return {
    /** Rows and lines touched since the last call. */
    take() {
      note(observer.takeRecords());
      const counts = { rows: rows.size, lines: lines.size };
      rows.clear();
      lines.clear();
      return counts;
    },
    stop: () => observer.disconnect(),
  };
}

/**
 * Figures per delivery of `batch` events, the table and the log view being
 * full: CPU time per event, and the table rows and log lines touched.
 */
async function perDelivery(feed: (count: number, batch: number) => Promise<number>, batch: number, deliveries: number) {
  const watch = watchLists();
  let rows = 0;
  let lines = 0;
  const cpuStart = process.cpuUsage();
  let wallMs = 0;
  for (let i = 0; i < deliveries; i += 1) {
    wallMs += await feed(batch, batch);
    const touched = watch.take();
    rows += touched.rows;
    lines += touched.lines;
  }
  const cpu = process.cpuUsage(cpuStart);
  watch.stop();
  const events = batch * deliveries;
  console.log(
    `RESULT page_delivery batch=${batch} us_per_event=${Math.round((wallMs * 1000) / events)} ` +
      `cpu_us_per_event=${Math.round((cpu.user + cpu.system) / events)} ` +
      `rows_touched_per_delivery=${(rows / deliveries).toFixed(1)} lines_touched_per_delivery=${(lines / deliveries).toFixed(1)}`,
  );
}

it('page throughput', async () => {
  try {
    const shell = installBenchShell();
    // Warm-up on a first page instance, so that both measured ends run warm code.
    const warmup = await openSession(shell);
    await warmup.feed(WARMUP);
    warmup.close();

    const { feed, state, close } = await openSession(shell);
    const firstMs = await feed(1_000);
    const restMs = await feed(EVENTS - 1_000);
    const eventsPerSecond = EVENTS / ((firstMs + restMs) / 1000);
    const firstRun = rxNumbers(await exportLog());
    let lost = lostBetween(firstRun, 0, EVENTS - 1);

    await feed(FILL_TO - 1_000 - EVENTS);
    const lastMs = await feed(1_000);
    const kept = rxNumbers(await exportLog());
    lost += lostBetween(kept, state.sent - kept.length, state.sent - 1);

    (globalThis as { gc?: () => void }).gc?.();
    const heapMb = process.memoryUsage().heapUsed / 2 ** 20;

    const mode = process.env.NODE_ENV === 'production' ? 'production' : 'development';
    console.log(`React build: ${mode}; ${BATCH} events per delivery; ${CHUNK_BYTES}-byte chunks; ${WARMUP} warm-up events first`);
    console.log(`first ${EVENTS} events: ${eventsPerSecond.toFixed(0)} events/s, ${firstRun.length} rx entries kept`);
    console.log(`after ${state.sent} events: ${kept.length} rx entries kept (log bounds: 100,000 entries, 16M characters)`);
    console.log(`log view updated ${state.viewUpdates} times while ${state.sent} events came in ${state.sent / BATCH} deliveries`);
    console.log(`heap used: ${heapMb.toFixed(1)} MiB`);
    console.log(
      `RESULT page events_per_s=${Math.round(eventsPerSecond)} lost=${lost} ` +
        `us_per_event_first_1k=${Math.round(firstMs)} us_per_event_last_1k=${Math.round(lastMs)} ` +
        `heap_mb=${Math.round(heapMb)}`,
    );
    // The shell delivers at most once per frame: about 10 events a delivery
    // at 600 chunks/s, 40 at 2,400 chunks/s; and one where events come slowly.
    for (const batch of [1, 10, 40]) await perDelivery(feed, batch, Math.ceil(DELIVERY_EVENTS / batch));
    close();
  } catch (error) {
    console.error('page benchmark failed:', error);
    throw error;
  }
});
