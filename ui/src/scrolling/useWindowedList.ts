import { useCallback, useEffect, useLayoutEffect, useRef, useState, type Key, type RefObject } from 'react';
import { flushSync } from 'react-dom';
import { SizeModel } from './sizeModel';
import { visibleRange, type VisibleRange } from './visibleRange';

/**
 * How far above and below the visible part items are still built, in pixels.
 * A scroll renders the new window before the frame is painted (see below),
 * so the margin only covers the odd frame that React cannot make in time.
 */
const MARGIN = 100;
/** The share of the way left to the end that following the end covers in a frame. */
const GLIDE = 0.4;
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
interface Shown {
  items: readonly unknown[];
  keys: readonly Key[];
  heights: readonly number[];
  range: VisibleRange;
}

/**
 * The item the user's eyes are on: when the heights above it change, the
 * scroll offset moves by as much, whoever else has scrolled meanwhile.
 */
interface Anchor {
  items: readonly unknown[];
  position: number;
  /** The item's top in the box's content. */
  top: number;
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
  const [band, setBand] = useState<Band | undefined>(undefined);
  const [, setRound] = useState(0);
  const [model] = useState(() => new SizeModel(fallbackHeight));
  const classByKey = useRef(new Map<Key, number>());
  const shown = useRef<Shown | null>(null);
  const anchor = useRef<Anchor | null>(null);
  // While following: how, and where the list last put the box (a scroll to
  // anywhere else but the end is someone else's).
  const following = useRef<{ smooth: boolean; placedAt: number } | null>(null);
  const glide = useRef<number | null>(null);
  const rounds = useRef({ count: 0, frame: null as number | null, starved: false });

  /**
   * Where the list starts in the box's content (below a header or a
   * notice): taken from the first built item, so that the heights place the
   * built items exactly where they stand (a table's empty spacer row is not
   * always as high as its style says).
   */
  const originIn = useCallback(
    (element: HTMLElement) => {
      const view = shown.current;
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
    if (element.getClientRects().length === 0) {
      setBand(null);
      return;
    }
    const origin = originIn(element);
    const next = {
      top: element.scrollTop - origin,
      bottom: element.scrollTop + element.clientHeight - origin,
      width: element.clientWidth,
    };
    setBand((now) =>
      now && now.top === next.top && now.bottom === next.bottom && now.width === next.width ? now : next,
    );
  }, [box, originIn]);

  /** The item at the top of the box's visible part, and its top by the heights the DOM shows. */
  const anchorHere = useCallback(
    (element: HTMLElement, view: Shown): Anchor | null => {
      const container = list.current;
      if (!container || view.items.length === 0) return null;
      const origin = originIn(element);
      const topOf = (position: number) => {
        let top = origin;
        for (let i = 0; i < position; i += 1) top += view.heights[i];
        return top;
      };
      const viewTop = element.getBoundingClientRect().top + element.clientTop;
      const viewBottom = viewTop + element.clientHeight;
      const built = container.querySelectorAll<HTMLElement>(`:scope > ${itemSelector}`);
      if (built.length === view.range.end - view.range.first) {
        for (let i = 0; i < built.length; i += 1) {
          const rect = built[i].getBoundingClientRect();
          if (rect.bottom <= viewTop) continue;
          if (rect.top >= viewBottom) break;
          const position = view.range.first + i;
          return { items: view.items, position, top: topOf(position) };
        }
      }
      // Nothing built is in sight (a long jump): the item the heights put there.
      const top = element.scrollTop - origin;
      let at = 0;
      let position = 0;
      while (position < view.heights.length - 1 && at + view.heights[position] <= top) {
        at += view.heights[position];
        position += 1;
      }
      return { items: view.items, position, top: origin + at };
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
      if (!element || !following.current) return;
      const distance = element.scrollHeight - element.clientHeight - element.scrollTop;
      if (Math.abs(distance) < 1) return;
      element.scrollTop += Math.abs(distance) <= 2 ? distance : Math.sign(distance) * Math.ceil(Math.abs(distance) * GLIDE);
      following.current.placedAt = element.scrollTop;
      flushSync(readBand);
      if (glide.current === null) glide.current = requestAnimationFrame(step);
    };
    glide.current = requestAnimationFrame(step);
  }, [box, readBand]);

  /** Puts the box where it belongs now that the DOM matches the heights: at the end, or the anchor in place. */
  const place = useCallback(
    (element: HTMLElement, view: Shown) => {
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
      let top = originIn(element);
      for (let i = 0; i < held.position; i += 1) top += view.heights[i];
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
      const view = shown.current;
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
      if (rounds.current.frame !== null) cancelAnimationFrame(rounds.current.frame);
    },
    [],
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
  const width = band?.width ?? 0;
  const keys = band ? items.map(keyOf) : [];
  const heightsAt = (at: number) => items.map((item, position) => model.heightOf(keys[position], classOf(item, keys[position]), at));
  const heights = band ? heightsAt(width) : [];

  let range: VisibleRange;
  if (band === undefined) range = { first: 0, end: 0, before: 0, after: 0 };
  else if (band === null) range = { first: 0, end: items.length, before: 0, after: 0 };
  else range = visibleRange(heights, band.top, band.bottom, MARGIN);

  // After every commit: measure what was built; if that changed any height,
  // render again (the anchor stays as it was taken); once the DOM matches the
  // heights, place the box and read which part of the list is in sight.
  useLayoutEffect(() => {
    const view: Shown = { items, keys, heights, range };
    shown.current = view;
    const element = box.current;
    const container = list.current;
    if (!element || !container || !band) return;
    const budget = rounds.current;
    if (budget.frame === null) {
      budget.frame = requestAnimationFrame(() => {
        budget.frame = null;
        budget.count = 0;
        if (budget.starved) {
          budget.starved = false;
          setRound((n) => n + 1);
        }
      });
    }
    if (++budget.count > MAX_ROUNDS) {
      budget.starved = true;
      return;
    }

    const built = container.querySelectorAll<HTMLElement>(`:scope > ${itemSelector}`);
    if (built.length !== range.end - range.first) return;
    const now = element.clientWidth;
    built.forEach((item, i) => {
      const position = range.first + i;
      model.measure(keys[position], classOf(items[position], keys[position]), now, item.getBoundingClientRect().height);
    });
    // What is known of items long gone is dropped now and then.
    if (model.size > 4 * items.length + 64) {
      const known = new Set(keys);
      model.keepOnly(known);
      for (const key of classByKey.current.keys()) if (!known.has(key)) classByKey.current.delete(key);
    }
    // New items keep the scroll offset: the place is what is in sight now.
    if (anchor.current?.items !== items) anchor.current = anchorHere(element, view);

    const measured = heightsAt(now);
    if (now !== width || measured.some((height, i) => Math.abs(height - heights[i]) > 0.5)) {
      if (now !== width) readBand();
      else setRound((n) => n + 1);
      return;
    }
    place(element, view);
    readBand();
  });

  const followEnd = useCallback((style: FollowStyle) => {
    following.current = { smooth: style === 'smooth', placedAt: box.current?.scrollTop ?? 0 };
    setRound((n) => n + 1);
  }, [box]);

  return { range, windowed: band !== null, topSpacer, followEnd };
}
