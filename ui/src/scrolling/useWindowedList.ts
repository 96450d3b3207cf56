import { useEffect, useLayoutEffect, useRef, useState, type Key, type RefObject } from 'react';
import { flushSync } from 'react-dom';
import { END, itemInSight, OFFSET, START, topOf, type Place } from './anchor';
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

/** How a change takes the box to its end: in this frame, or gliding over the next few. */
export type EndStyle = 'smooth' | 'instant';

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
  /**
   * Items of one size class are taken to be as high as a measured one of the
   * class; a larger class (longer text, say) is not lower.
   */
  sizeClassOf: (item: T) => number;
  /** Height of an item of one line; what the others are guessed from until they are measured. */
  lineHeight: number;
  /**
   * Given in the render of a change that takes the box to its end (and only
   * in that one); otherwise the list keeps the user's place.
   */
  toEnd?: EndStyle | null;
}

export interface WindowedList {
  range: VisibleRange;
  /** False when every item is built (the box has no layout): no spacers are needed. */
  windowed: boolean;
  /** The top spacer: where the list's items start in the box. */
  topSpacer: RefObject<HTMLElement | null>;
}

/**
 * The box as last read: its scroll offset, the size of its visible part and
 * where the list starts in its content (below a header or a notice); null:
 * the box has no layout.
 */
type BoxView = { scrollTop: number; height: number; width: number; origin: number } | null;

/** What a render holds the box to: an end, the item at a position, or the scroll offset. */
type Hold = 'start' | 'end' | 'offset' | number;

/** What the last commit built: the DOM shows the items at these heights. */
interface Committed {
  items: readonly unknown[];
  keys: readonly Key[];
  heights: readonly number[];
  range: VisibleRange;
}

const NOTHING: VisibleRange = { first: 0, end: 0, before: 0, after: 0 };
/** The top of the box's visible part, in client coordinates (inside its border). */
const sightTop = (element: HTMLElement) => element.getBoundingClientRect().top + element.clientTop;
const gliding = (place: Place) => place.at === 'end' && place.glide;

/**
 * Builds only the items of a long list that are in (or near) the visible part
 * of its scrolling box; spacers above and below take the height of the rest.
 *
 * The list keeps what the user looks at where it is (WebKit has no scroll
 * anchoring of its own): the point across the middle of the box, or the
 * box's start or end when it stands there. The place is taken from the DOM
 * when the user scrolls; after every change that moves the content (a new
 * window of built items, measured or guessed heights, a new width or height
 * of the box) the box's offset is set so that the place stands where it
 * stood, read again from the DOM, whatever the browser did to the offset
 * meanwhile. All of it happens before the frame is painted. A new list keeps
 * the item in sight; when that item is gone, or the box stood at an end, the
 * scroll offset stays. Before the box has been read nothing is built; a box
 * without layout (not rendered) gets every item.
 */
export function useWindowedList<T>({
  box,
  list,
  itemSelector,
  items,
  keyOf,
  sizeClassOf,
  lineHeight,
  toEnd = null,
}: WindowedListOptions<T>): WindowedList {
  const topSpacer = useRef<HTMLElement | null>(null);
  // The box as last read; a render follows a reading only when the window
  // of built items would change with it.
  const boxView = useRef<BoxView | undefined>(undefined);
  const [, setRound] = useState(0);
  const [model] = useState(() => new SizeModel(lineHeight));
  const classByKey = useRef(new Map<Key, number>());
  const committed = useRef<Committed | null>(null);
  const place = useRef<Place>(START);
  // Where the list last put the box: a scroll to anywhere else is someone else's.
  const placedAt = useRef(0);
  const glide = useRef<number | null>(null);
  const [budget] = useState(() => new FrameBudget(MAX_ROUNDS, () => setRound((n) => n + 1)));

  // The work on the DOM below reads only refs and these unchanging props;
  // the box's listeners and the glide call it through `act`.
  const builtItems = () => list.current?.querySelectorAll<HTMLElement>(`:scope > ${itemSelector}`) ?? [];

  /**
   * Where the list starts in the box's content: taken from the first built
   * item, so that the heights place the built items exactly where they stand
   * (a table's empty spacer row is not always as high as its style says).
   */
  const originIn = (element: HTMLElement) => {
    const view = committed.current;
    const first = view && view.range.end > view.range.first ? list.current?.querySelector(`:scope > ${itemSelector}`) : null;
    const start = first ?? topSpacer.current;
    if (!start) return 0;
    const top = start.getBoundingClientRect().top - sightTop(element) + element.scrollTop;
    return first ? top - view!.range.before : top;
  };

  const readBox = (element: HTMLElement): BoxView =>
    element.getClientRects().length === 0
      ? null
      : { scrollTop: element.scrollTop, height: element.clientHeight, width: element.clientWidth, origin: originIn(element) };

  /** What is in sight now, as the user sees it. */
  const sightIn = (element: HTMLElement): Place => {
    const top = element.scrollTop;
    if (top < 1) return START;
    if (top >= element.scrollHeight - element.clientHeight - 1) return END;
    const view = committed.current;
    if (!view) return OFFSET;
    const built = builtItems();
    return itemInSight(
      { keys: view.keys, heights: view.heights, first: view.range.first, built: built.length === view.range.end - view.range.first ? built : [] },
      { top: sightTop(element), height: element.clientHeight, scrollTop: top, origin: originIn(element) },
    );
  };

  /** Puts the box where the place is, now that the DOM matches the heights. */
  const settle = (element: HTMLElement) => {
    const view = committed.current;
    const held = place.current;
    if (!view) return;
    if (held.at === 'start') {
      element.scrollTop = 0;
    } else if (held.at === 'end') {
      const end = element.scrollHeight - element.clientHeight;
      if (Math.abs(end - element.scrollTop) < 1) place.current = END;
      else if (!held.glide) element.scrollTop = end;
      else if (glide.current === null) glide.current = requestAnimationFrame(step);
    } else if (held.at === 'item') {
      const position = view.keys.indexOf(held.key);
      const item = position >= view.range.first && position < view.range.end ? builtItems()[position - view.range.first] : undefined;
      if (item) {
        const rect = item.getBoundingClientRect();
        const y = rect.top + held.fraction * rect.height - sightTop(element);
        if (Math.abs(y - held.y) >= 0.5) element.scrollTop += y - held.y;
      }
    }
    placedAt.current = element.scrollTop;
  };

  /** Reads the box; asks for a render when the window of built items has to change with it. */
  const reread = (element: HTMLElement): boolean => {
    const before = boxView.current;
    const next = readBox(element);
    boxView.current = next;
    const view = committed.current;
    const wanted = view && before && next && before.width === next.width ? rangeFor(next, view.heights, holdOf(place.current, view.keys), place.current, view.items.length) : null;
    if (wanted && wanted.first === view!.range.first && wanted.end === view!.range.end) return false;
    setRound((n) => n + 1);
    return true;
  };

  // The box's size changed, or its offset: render the window that is now
  // needed, or put the place back at once.
  const refresh = (element: HTMLElement) => {
    if (!reread(element)) settle(element);
  };

  // Gliding to the end: a share of the way left per frame, each step built
  // and placed in its own frame, to wherever the end has got to by then.
  const step = () => {
    glide.current = null;
    const element = box.current;
    if (!element || !gliding(place.current)) return;
    element.scrollTop = glideStep(element.scrollTop, element.scrollHeight - element.clientHeight);
    placedAt.current = element.scrollTop;
    flushSync(() => act.current.refresh(element));
  };

  const act = useRef({ refresh, sightIn });
  act.current = { refresh, sightIn };

  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    act.current.refresh(element);
    // Scroll events and resize observations come within the browser's
    // rendering step, before the paint: the window built and placed at once
    // shows in this frame, with no blank stretch where the spacers are.
    const onScroll = () => {
      const top = element.scrollTop;
      if (Math.abs(top - placedAt.current) <= 1) return;
      // Content that shrank under the box pulls its offset back to the new
      // end: the browser's doing, and the place stays. Any other scroll
      // (the user's) takes the place from what is in sight.
      const pulledBack = top < placedAt.current && top >= element.scrollHeight - element.clientHeight - 1;
      if (!pulledBack) {
        place.current = act.current.sightIn(element);
        placedAt.current = top;
      }
      flushSync(() => act.current.refresh(element));
    };
    const onResize = () => flushSync(() => act.current.refresh(element));
    element.addEventListener('scroll', onScroll, { passive: true });
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(onResize) : null;
    observer?.observe(element);
    return () => {
      element.removeEventListener('scroll', onScroll);
      observer?.disconnect();
    };
  }, [box]);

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
  const known = boxView.current;
  const width = known?.width ?? 0;
  const keys = known ? items.map(keyOf) : [];
  const heightsAt = (at: number) => items.map((item, position) => model.heightOf(keys[position], classOf(item, keys[position]), at));
  const heights = known ? heightsAt(width) : [];
  const held = place.current;
  const hold = toEnd === 'instant' ? 'end' : toEnd === 'smooth' ? 'offset' : holdOf(held, keys, items !== committed.current?.items);
  const range = known === undefined ? NOTHING : rangeFor(known, heights, hold, held, items.length);

  // After every commit: measure what was built; if that changed any height,
  // render again (the place stays as it was); once the DOM matches the
  // heights, put the box where the place is.
  useLayoutEffect(() => {
    const view: Committed = { items, keys, heights, range };
    committed.current = view;
    if (toEnd !== null) place.current = { at: 'end', glide: toEnd === 'smooth' };
    else if (hold === 'offset' && !gliding(place.current)) place.current = OFFSET;
    // What is known of items long gone is dropped now and then.
    if (classByKey.current.size > 4 * items.length + 64) {
      const live = new Set(keys);
      for (const key of classByKey.current.keys()) if (!live.has(key)) classByKey.current.delete(key);
    }
    const element = box.current;
    if (!element || !list.current || !known || !budget.take()) return;

    const built = builtItems();
    if (built.length !== range.end - range.first) return;
    if (place.current.at === 'offset') place.current = sightIn(element);
    const now = element.clientWidth;
    built.forEach((item, i) => {
      const position = range.first + i;
      model.measure(keys[position], classOf(items[position], keys[position]), now, item.getBoundingClientRect().height);
    });
    if (model.size > 4 * items.length + 64) model.keepOnly(new Set(keys));

    // Built items show at their own heights whatever was counted for them;
    // only new guesses for items not built (the spacers), a window that no
    // longer fits or a new width need a render.
    const measured = heightsAt(now);
    const next = rangeFor(known, measured, holdOf(place.current, keys), place.current, items.length);
    const spacers = measured.some((height, i) => (i < range.first || i >= range.end) && Math.abs(height - heights[i]) > 0.5);
    if (now !== width || spacers || next.first !== range.first || next.end !== range.end) {
      if (now !== width) boxView.current = readBox(element);
      setRound((n) => n + 1);
      return;
    }
    committed.current = { ...view, heights: measured };
    settle(element);
    reread(element);
  });

  return { range, windowed: known !== null, topSpacer };
}

/**
 * What a render holds the box to for a place: an end, the item at a
 * position of `keys`, or the scroll offset (a glide starts from where the
 * box is; a new list keeps the offset where the box stood at its end, as new
 * items come below, or where the item in sight is gone).
 */
function holdOf(place: Place, keys: readonly Key[], fresh = false): Hold {
  if (place.at === 'item') {
    const position = keys.indexOf(place.key);
    return position >= 0 ? position : 'offset';
  }
  if (place.at === 'end') return place.glide || fresh ? 'offset' : 'end';
  return place.at;
}

/** The items to build: those near the part of the list that the box will show. */
function rangeFor(known: BoxView, heights: readonly number[], hold: Hold, place: Place, count: number): VisibleRange {
  if (known === null) return { first: 0, end: count, before: 0, after: 0 };
  let top = known.scrollTop - known.origin;
  if (hold === 'start') top = -known.origin;
  else if (hold === 'end') top = heights.reduce((sum, h) => sum + h, 0) - known.height;
  else if (typeof hold === 'number' && place.at === 'item') top = topOf(heights, hold) + place.fraction * heights[hold] - place.y;
  return visibleRange(heights, top, top + known.height, MARGIN);
}
