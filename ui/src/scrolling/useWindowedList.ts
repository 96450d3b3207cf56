import { useCallback, useEffect, useLayoutEffect, useRef, useState, type Key, type RefObject } from 'react';
import { flushSync } from 'react-dom';
import { anchorAt, topOf, type Anchor } from './anchor';
import { FrameBudget } from './frameBudget';
import { glideStep } from './glide';
import { SizeModel } from './sizeModel';
import { visibleRange, type VisibleRange } from './visibleRange';

/**
 * How far above and below the visible part items are still built, in pixels.
 * A scroll renders the new window before the frame is painted (see below),
 * so the margin only covers the odd frame that React cannot make in time.
 */
const MARGIN = 100;
/** Rounds of measuring and placing in one frame before the list waits for the next. */
const MAX_ROUNDS = 16;

export interface WindowedListOptions<T> {
  /** The scrolling box. */
  box: RefObject<HTMLElement | null>;
  /** The element that holds the items and the two spacers, in list order. */
  list: RefObject<HTMLElement | null>;
  /** Selects the built items among the list's children (the spacers are not). */
  itemSelector: string;
  /** The items in shown order; a new array means new items, the same array the same items. */
  items: readonly T[];
  keyOf: (item: T, position: number) => Key;
  /** Items of one size class are taken to be as high as a measured one of the class. */
  sizeClassOf: (item: T) => number;
  /** Height of an item before anything of its class has been measured. */
  fallbackHeight: number;
}

export type FollowStyle = 'smooth' | 'instant';

export interface WindowedList {
  range: VisibleRange;
  /** False when every item is built (the box has no layout): no spacers are needed. */
  windowed: boolean;
  /** The top spacer: where the list's items start in the box. */
  topSpacer: RefObject<HTMLElement | null>;
  /**
   * Scrolls the box to its end and keeps it there through every later change
   * of the list's size or the box's, until the user scrolls (wheel, a press
   * in the box or on its scroll bar, a key).
   */
  followEnd: (style: FollowStyle) => void;
}

const atEnd = (element: HTMLElement) => element.scrollTop >= element.scrollHeight - element.clientHeight - 1;

/** The visible part of the box in the list's own coordinates; null: the box has no layout. */
type Band = { top: number; bottom: number; width: number } | null;

/** What the last commit built: the DOM shows the items at these heights. */
interface Committed {
  items: readonly unknown[];
  heights: readonly number[];
  range: VisibleRange;
}

/**
 * Builds only the items of a long list that are in (or near) the visible part
 * of its scrolling box; spacers above and below take the height of the rest.
 *
 * After every commit the built items are measured as the browser laid them
 * out. When that (or a new width, or a new guess for items not built) changes
 * the height of items above the one in sight, the box's scroll offset moves by
 * the same amount, so that what the user looks at stays where it is; all of
 * it happens before the frame is painted. A new list of items keeps the
 * scroll offset as it is. Before the box has been read nothing is built; a
 * box without layout (not rendered) gets every item.
 */
export function useWindowedList<T>({
  box,
  list,
  itemSelector,
  items,
  keyOf,
  sizeClassOf,
  fallbackHeight,
}: WindowedListOptions<T>): WindowedList {
  const topSpacer = useRef<HTMLElement | null>(null);
  // The visible part as last read; a render follows a reading only when the
  // window of built items would change with it.
  const band = useRef<Band | undefined>(undefined);
  const [, setRound] = useState(0);
  const rangeOf = useRef<(known: Band, heights: readonly number[]) => VisibleRange>(() => ({
    first: 0,
    end: 0,
    before: 0,
    after: 0,
  }));
  const [model] = useState(() => new SizeModel(fallbackHeight));
  const classByKey = useRef(new Map<Key, number>());
  const committed = useRef<Committed | null>(null);
  const anchor = useRef<Anchor | null>(null);
  // While following: how, and where the list last put the box (a scroll to
  // anywhere else but the end is someone else's).
  const following = useRef<{ smooth: boolean; placedAt: number } | null>(null);
  const glide = useRef<number | null>(null);
  const [budget] = useState(() => new FrameBudget(MAX_ROUNDS, () => setRound((n) => n + 1)));

  /**
   * Where the list starts in the box's content (below a header or a
   * notice): taken from the first built item, so that the heights place the
   * built items exactly where they stand (a table's empty spacer row is not
   * always as high as its style says).
   */
  const originIn = useCallback(
    (element: HTMLElement) => {
      const view = committed.current;
      const first = view && view.range.end > view.range.first ? list.current?.querySelector(`:scope > ${itemSelector}`) : null;
      const start = first ?? topSpacer.current;
      if (!start) return 0;
      const top = start.getBoundingClientRect().top - element.getBoundingClientRect().top - element.clientTop + element.scrollTop;
      return first ? top - view!.range.before : top;
    },
    [list, itemSelector],
  );

  const readBand = useCallback(() => {
    const element = box.current;
    if (!element) return;
    let next: Band = null;
    if (element.getClientRects().length > 0) {
      const origin = originIn(element);
      next = {
        top: element.scrollTop - origin,
        bottom: element.scrollTop + element.clientHeight - origin,
        width: element.clientWidth,
      };
    }
    const before = band.current;
    if (before === next || (before && next && before.top === next.top && before.bottom === next.bottom && before.width === next.width)) return;
    band.current = next;
    const view = committed.current;
    if (before && next && view && before.width === next.width) {
      const wanted = rangeOf.current(next, view.heights);
      if (wanted.first === view.range.first && wanted.end === view.range.end) return;
    }
    setRound((n) => n + 1);
  }, [box, originIn]);

  /** The item at the top of the box's visible part, and its top by the heights the DOM shows. */
  const anchorHere = useCallback(
    (element: HTMLElement, view: Committed): Anchor | null => {
      const container = list.current;
      if (!container) return null;
      const top = element.getBoundingClientRect().top + element.clientTop;
      return anchorAt(view.items, view.heights, view.range, container.querySelectorAll(`:scope > ${itemSelector}`), {
        top,
        bottom: top + element.clientHeight,
        scrollTop: element.scrollTop,
        origin: originIn(element),
      });
    },
    [list, itemSelector, originIn],
  );

  // Following the end: a few frames of gliding down to it, each step built
  // and measured in its own frame, to wherever the end has got to by then.
  const startGlide = useCallback(() => {
    if (glide.current !== null) return;
    const step = () => {
      glide.current = null;
      const element = box.current;
      if (!element || !following.current?.smooth) return;
      const end = element.scrollHeight - element.clientHeight;
      if (Math.abs(end - element.scrollTop) < 1) return;
      element.scrollTop = glideStep(element.scrollTop, end);
      following.current.placedAt = element.scrollTop;
      flushSync(readBand);
      if (glide.current === null) glide.current = requestAnimationFrame(step);
    };
    glide.current = requestAnimationFrame(step);
  }, [box, readBand]);

  /** Puts the box where it belongs now that the DOM matches the heights: at the end, or the anchor in place. */
  const place = useCallback(
    (element: HTMLElement, view: Committed) => {
      if (following.current) {
        const end = element.scrollHeight - element.clientHeight;
        if (Math.abs(end - element.scrollTop) < 1) return;
        if (following.current.smooth) {
          startGlide();
        } else {
          element.scrollTop = end;
          following.current.placedAt = element.scrollTop;
        }
        return;
      }
      const held = anchor.current;
      if (!held || held.items !== view.items || held.position >= view.heights.length) return;
      const top = topOf(view.heights, originIn(element), held.position);
      if (Math.abs(top - held.top) >= 0.5) element.scrollTop += top - held.top;
      held.top = top;
    },
    [originIn, startGlide],
  );

  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    readBand();
    // Scroll events and resize observations come within the browser's
    // rendering step, before the paint: the window built and placed at once
    // shows in this frame, with no blank stretch where the spacers are. The
    // item in sight is taken before anything moves.
    const onScroll = () => {
      const follow = following.current;
      if (follow && Math.abs(element.scrollTop - follow.placedAt) > 1 && !atEnd(element)) following.current = null;
      const view = committed.current;
      if (view) anchor.current = anchorHere(element, view);
      flushSync(readBand);
    };
    const onResize = () => flushSync(readBand);
    // The user's own scrolling ends following the end (also scrolling that
    // sends no input event here: a scroll bar dragged, the keys of the
    // page), a resize never does.
    const stopFollowing = () => {
      following.current = null;
    };
    const inputs = ['wheel', 'mousedown', 'touchstart', 'keydown'] as const;
    element.addEventListener('scroll', onScroll, { passive: true });
    inputs.forEach((name) => element.addEventListener(name, stopFollowing, { passive: true }));
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(onResize) : null;
    observer?.observe(element);
    return () => {
      element.removeEventListener('scroll', onScroll);
      inputs.forEach((name) => element.removeEventListener(name, stopFollowing));
      observer?.disconnect();
    };
  }, [box, readBand, anchorHere]);

  useEffect(
    () => () => {
      if (glide.current !== null) cancelAnimationFrame(glide.current);
      budget.cancel();
    },
    [budget],
  );

  // An item's class is read once; the lists are long and most items old.
  const classOf = (item: T, key: Key) => {
    let sizeClass = classByKey.current.get(key);
    if (sizeClass === undefined) {
      sizeClass = sizeClassOf(item);
      classByKey.current.set(key, sizeClass);
    }
    return sizeClass;
  };
  const known = band.current;
  const width = known?.width ?? 0;
  const keys = known ? items.map(keyOf) : [];
  const heightsAt = (at: number) => items.map((item, position) => model.heightOf(keys[position], classOf(item, keys[position]), at));
  const heights = known ? heightsAt(width) : [];

  /**
   * The items to build for these heights: those near the visible part, or,
   * while the box follows the end at once, near the end it is about to show.
   */
  const rangeFor = (known: Band, at: readonly number[]): VisibleRange => {
    if (known === null) return { first: 0, end: items.length, before: 0, after: 0 };
    const follow = following.current;
    if (!follow || follow.smooth) return visibleRange(at, known.top, known.bottom, MARGIN);
    const height = known.bottom - known.top;
    const top = Math.max(0, at.reduce((sum, h) => sum + h, 0) - height);
    return visibleRange(at, top, top + height, MARGIN);
  };
  rangeOf.current = rangeFor;
  const range = known === undefined ? { first: 0, end: 0, before: 0, after: 0 } : rangeFor(known, heights);

  // After every commit: measure what was built; if that changed any height,
  // render again (the anchor stays as it was taken); once the DOM matches the
  // heights, place the box and read which part of the list is in sight.
  useLayoutEffect(() => {
    const view: Committed = { items, heights, range };
    committed.current = view;
    const element = box.current;
    const container = list.current;
    if (!element || !container || !known || !budget.take()) return;

    const built = container.querySelectorAll<HTMLElement>(`:scope > ${itemSelector}`);
    if (built.length !== range.end - range.first) return;
    const now = element.clientWidth;
    built.forEach((item, i) => {
      const position = range.first + i;
      model.measure(keys[position], classOf(items[position], keys[position]), now, item.getBoundingClientRect().height);
    });
    // What is known of items long gone is dropped now and then.
    if (model.size > 4 * items.length + 64) {
      const live = new Set(keys);
      model.keepOnly(live);
      for (const key of classByKey.current.keys()) if (!live.has(key)) classByKey.current.delete(key);
    }
    // New items keep the scroll offset: the place is what is in sight now.
    if (anchor.current?.items !== items) anchor.current = anchorHere(element, view);

    // Built items show at their own heights whatever was counted for them;
    // only new guesses for items not built (the spacers) or a window that
    // no longer fits need a render.
    const measured = heightsAt(now);
    const next = rangeFor(known, measured);
    const spacers = measured.some((height, i) => (i < range.first || i >= range.end) && Math.abs(height - heights[i]) > 0.5);
    if (now !== width || spacers || next.first !== range.first || next.end !== range.end) {
      if (now !== width) readBand();
      else setRound((n) => n + 1);
      return;
    }
    const settled = { ...view, heights: measured };
    committed.current = settled;
    place(element, settled);
    readBand();
  });

  const followEnd = useCallback(
    (style: FollowStyle) => {
      const element = box.current;
      following.current = { smooth: style === 'smooth', placedAt: element?.scrollTop ?? 0 };
      // Called after a commit, whose items are then in place: go now, and
      // render again only if the window of built items has to move. Before
      // the box has been read, its first reading places it.
      if (element && committed.current && band.current) {
        place(element, committed.current);
        readBand();
      }
    },
    [box, place, readBand],
  );

  return { range, windowed: known !== null, topSpacer, followEnd };
}
