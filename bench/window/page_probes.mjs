// What the benchmark runs in the page. The probes of a phase are put in place
// before it starts and read after it ends; while it runs they cost a few
// stores per frame and a look at the log's last line every 16 ms.

/** The page's wall clock (ms since the epoch); compared with the host's. */
export const PAGE_CLOCK = 'return performance.timeOrigin + performance.now();';

/**
 * Puts the probes of a phase in place, as window.__tallowickBench:
 * - frames(): stops the requestAnimationFrame loop, answers its frame times;
 * - panel: a promise of the frame in which the Virtual Port panel shows;
 * - caughtUp: a promise of the first frame after a look (made every 16 ms)
 *   finds the log's last line ending with the given hex text (the last line and
 *   the one before it, should the final chunk have come in two reads).
 * Times of the promises are the page's wall clock: {seen, frame}.
 */
export const INSTALL_PROBES = `
const [tail, watch] = arguments;
const now = () => performance.timeOrigin + performance.now();
const probes = {};
window.__tallowickBench = probes;
const firstFrameAfter = (resolve) => {
  const seen = now();
  requestAnimationFrame(() => resolve({ seen, frame: now() }));
};

if (watch.frames) {
  const times = new Float64Array(16384);
  let count = 0;
  let running = true;
  const tick = (time) => {
    if (!running) return;
    if (count < times.length) times[count++] = time;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  probes.frames = () => {
    running = false;
    return { origin: performance.timeOrigin, times: Array.from(times.subarray(0, count)) };
  };
}

if (watch.panel) {
  const aside = document.querySelector('aside');
  const shows = () => [...aside.querySelectorAll('h2')].some((h) => h.textContent === 'Virtual Serial Port');
  probes.panel = new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      if (!shows()) return;
      observer.disconnect();
      firstFrameAfter(resolve);
    });
    observer.observe(aside, { childList: true });
  });
}

const log = document.querySelector('section[aria-label="Communication Log"]');
const messages = log.getElementsByClassName('log-message');
const caughtUp = () => {
  const n = messages.length;
  if (n === 0) return false;
  const text = (n > 1 ? messages[n - 2].textContent + ' ' : '') + messages[n - 1].textContent;
  return text.endsWith(tail);
};
// Looked at every 16 ms from a timer. Not from a requestAnimationFrame loop:
// a frame callback that always waits changes when WebKit collects garbage (it
// skips the collections it would make between frames), so the soak would
// measure the probe as much as the program.
probes.caughtUp = new Promise((resolve) => {
  const timer = setInterval(() => {
    if (!caughtUp()) return;
    clearInterval(timer);
    firstFrameAfter(resolve);
  }, 16);
});
`;

/** Answers the named probe's promise, or null after `limit` ms. */
export const AWAIT_PROBE = `
const [name, limit, done] = arguments;
Promise.race([window.__tallowickBench[name], new Promise((r) => setTimeout(() => r(null), limit))]).then(done);
`;

export const READ_FRAMES = 'return window.__tallowickBench.frames();';

/** Answers once the Monitor panel (the port list) shows. */
export const AWAIT_MONITOR = `
const done = arguments[arguments.length - 1];
const shows = () => !!document.getElementById('port');
if (shows()) done(true);
else {
  const observer = new MutationObserver(() => {
    if (shows()) {
      observer.disconnect();
      done(true);
    }
  });
  observer.observe(document.querySelector('aside'), { childList: true });
}
`;
