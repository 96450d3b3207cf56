// Page side of the scrolling tests: what the traffic table's and the
// Communication Log's boxes show, looked at from inside the page, frame by
// frame, without a round trip to the driver between a scroll and the look.
import { LISTS } from './app.mjs';

const SIGHT = `${LISTS}
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const frames = async (n) => {
    for (let i = 0; i < n; i += 1) await frame();
  };
  const idOf = (list, element) => LIST_PARTS[list].value(element).join(' ');
  /**
   * What the box of a list shows: the built items that meet its visible
   * part, tops and bottoms in that part's coordinates (0 is the top of what
   * shows), the height of spacer in sight (a blank band), and whether the
   * list's end is in sight with nothing unbuilt after its last item.
   */
  const sight = (list) => {
    const box = boxOf(list);
    const container = LIST_PARTS[list].container();
    const origin = box.getBoundingClientRect().top + box.clientTop;
    const height = box.clientHeight;
    const place = (element) => {
      const r = element.getBoundingClientRect();
      return { top: r.top - origin, bottom: r.bottom - origin };
    };
    const inSight = ({ top, bottom }) => Math.max(0, Math.min(bottom, height) - Math.max(top, 0));
    const built = [...container.querySelectorAll(':scope > ' + LIST_PARTS[list].item)];
    const items = built
      .map((element) => ({ id: idOf(list, element), ...place(element) }))
      .filter((item) => item.bottom > 0 && item.top < height);
    let blank = 0;
    let trailing = 0;
    for (const child of container.children) {
      if (!child.hasAttribute('aria-hidden')) continue;
      blank += inSight(place(child));
      if (built.length > 0 && built.at(-1).compareDocumentPosition(child) & Node.DOCUMENT_POSITION_FOLLOWING) {
        trailing += child.getBoundingClientRect().height;
      }
    }
    const last = built.length > 0 ? { id: idOf(list, built.at(-1)), ...place(built.at(-1)) } : null;
    const atEnd = box.scrollTop + height >= box.scrollHeight - 1 && trailing < 1.5;
    return { items, blank, last, atEnd, height, scrollTop: box.scrollTop, scrollHeight: box.scrollHeight };
  };`;

/**
 * Waits, a frame at a time and for at most `limit` ms, until the list's
 * end is in sight with its last item's text ending in `tail` and that
 * item's bottom (with `whole`, all of it) inside the box. Answers
 * {ok, ms, view}.
 */
export const AWAIT_END = `${SIGHT}
  const [list, tail, whole, limit, done] = arguments;
  const started = performance.now();
  const shows = (view) =>
    view.atEnd && view.last !== null && view.last.id.endsWith(tail) &&
    view.last.bottom <= view.height + 1 && (!whole || view.last.top >= -1);
  (async () => {
    for (;;) {
      const view = sight(list);
      const ms = performance.now() - started;
      const brief = { ...view, last: view.last && { ...view.last, id: view.last.id.slice(0, 30) } };
      if (shows(view)) return done({ ok: true, ms, view: { ...brief, items: view.items.length } });
      if (ms > limit) return done({ ok: false, ms, view: { ...brief, items: view.items.map((i) => i.id.slice(0, 30)) } });
      await frame();
    }
  })().catch((error) => done({ ok: false, error: String(error) }));`;

/**
 * Scrolls in steps of `fraction` of the box's height, by `sign` (1: down,
 * -1: up) until the box's end, looking after each step once the page has
 * had two frames: what was in sight before and is still in sight must have
 * moved by the step exactly, in the same order, and no spacer may be in
 * sight. Answers {steps, step, faults, scrollHeight}.
 */
export const SWEEP = `${SIGHT}
  const [list, fraction, sign, done] = arguments;
  (async () => {
    const box = boxOf(list);
    const step = Math.round(box.clientHeight * fraction);
    const faults = [];
    let steps = 0;
    while (faults.length < 6) {
      const before = sight(list);
      const from = box.scrollTop;
      box.scrollTop = from + sign * step;
      const moved = box.scrollTop - from; // the step, cut at either end of the box
      if (moved === 0) break;
      await frames(2);
      const after = sight(list);
      steps += 1;
      const where = { from: Math.round(from), moved, scrollHeight: after.scrollHeight };
      const now = new Map(after.items.map((item, i) => [item.id, { item, i }]));
      const kept = before.items.filter((item) => now.has(item.id));
      if (kept.length === 0) faults.push({ fault: 'nothing in sight before is in sight after', ...where });
      let order = -1;
      for (const item of kept) {
        const { item: moves, i } = now.get(item.id);
        const shift = moves.top - item.top;
        if (i < order || Math.abs(shift + moved) > 1) {
          faults.push({ fault: 'moved by ' + shift.toFixed(1), item: item.id.slice(0, 40), ...where,
            now: after.scrollTop, before: before.items.map((i) => [i.id.slice(3, 15), Math.round(i.top), Math.round(i.bottom)]),
            after: after.items.map((i) => [i.id.slice(3, 15), Math.round(i.top), Math.round(i.bottom)]) });
          break;
        }
        order = i;
      }
      if (after.blank > 1) faults.push({ fault: 'a blank band of ' + after.blank.toFixed(1) + ' px', ...where });
    }
    done({ steps, step, faults, scrollHeight: box.scrollHeight });
  })().catch((error) => done({ steps: 0, faults: [{ fault: String(error) }] }));`;

/**
 * Waits, a frame at a time and for at most `limit` ms, until the list's box
 * is at rest: its offset and its content's height unchanged for three
 * frames. Answers what it shows then ({ok, view}), as SIGHT has it.
 */
export const AT_REST = `${SIGHT}
  const [list, limit, done] = arguments;
  const box = boxOf(list);
  const started = performance.now();
  (async () => {
    let last = null;
    let still = 0;
    for (;;) {
      await frame();
      const now = [box.scrollTop, box.scrollHeight, box.clientHeight].join();
      still = now === last ? still + 1 : 0;
      last = now;
      const ok = still >= 3;
      if (ok || performance.now() - started > limit) {
        const view = sight(list);
        return done({ ok, view: { ...view, items: view.items.map((i) => ({ ...i, id: i.id.slice(0, 40) })),
          last: view.last && { ...view.last, id: view.last.id.slice(0, 40) } } });
      }
    }
  })().catch((error) => done({ ok: false, error: String(error) }));`;

/**
 * Starts recording, in the page and once per frame, where the log's box
 * stands: {scrollTop, end (the offset at its end), last (the text of the
 * last line built)}, into window.__frames, for at most `limit` ms or until
 * the last line ends in `tail` with the box at its end for three frames.
 * The recording runs on while the driver sends data.
 */
export const RECORD_FRAMES = `${SIGHT}
  const [list, tail, limit] = arguments;
  const box = boxOf(list);
  const seen = [];
  window.__frames = seen;
  window.__framesDone = false;
  const started = performance.now();
  let settled = 0;
  const look = () => {
    const view = sight(list);
    const end = box.scrollHeight - box.clientHeight;
    seen.push({ scrollTop: box.scrollTop, end, last: view.last && view.last.id.slice(-40), atEnd: view.atEnd });
    settled = view.atEnd && view.last && view.last.id.endsWith(tail) ? settled + 1 : 0;
    if (settled >= 3 || performance.now() - started > limit) window.__framesDone = true;
    else requestAnimationFrame(look);
  };
  requestAnimationFrame(look);`;

/**
 * Scrolls a list's box to its top, its middle or its end as the user does:
 * a wheel event, then the scroll.
 */
export const SCROLL_TO = `${LISTS}
  const [list, where] = arguments;
  const box = boxOf(list);
  box.dispatchEvent(new WheelEvent('wheel', { deltaY: where === 'top' ? -1 : 1, bubbles: true }));
  const end = box.scrollHeight - box.clientHeight;
  box.scrollTop = where === 'top' ? 0 : where === 'middle' ? Math.round(end / 2) : box.scrollHeight;`;
