import { useCallback, useLayoutEffect, useRef, useState, type Key, type RefObject } from 'react';
import { flushSync } from 'react-dom';
import { visibleRange, type VisibleRange } from './visibleRange';

/**
 * How far above and below the visible part items are still built, in pixels.
 * A scroll renders the new window before the frame is painted (see below),
 * so the margin only covers the odd frame that React cannot make in time.
 */
const MARGIN = 100;

export interface WindowedListOptions<T> {
  /** The scrolling box. */
  box: RefObject<HTMLElement | null>;
  /** The element that holds the items and the two spacers, in list order. */
  list: RefObject<HTMLElement | null>;
  /** Selects the built items among the list's children (the spacers are not). */
  itemSelector: string;
  items: readonly T[];
  keyOf: (item: T, position: number) => Key;
  /** Items of one size class are taken to be as high as a measured one of the class. */
  sizeClassOf: (item: T) => number;
  /** Height of an item before anything of its class has been measured. */
  fallbackHeight: number;
  /** Called after a measured height changed the list's size (the box may want to follow its end). */
  onResized?: () => void;
}

export interface WindowedList {
  range: VisibleRange;
  /** False when every item is built (the box has no layout): no spacers are needed. */
  windowed: boolean;
  /** The top spacer: where the list's items start in the box. */
  topSpacer: RefObject<HTMLElement | null>;
}

/** The visible part of the box in the list's own coordinates; null: the box has no layout. */
type Band = { top: number; bottom: number; width: number } | null;

/**
 * Builds only the items of a long list that are in (or near) the visible part
 * of its scrolling box; spacers above and below take the height of the rest.
 * Heights of built items are measured after each commit and remembered by
 * key, and by size class for items not built yet. Before the box has been
 * read nothing is built; a box without layout (not rendered) gets every item.
 */
export function useWindowedList<T>({
  box,
  list,
  itemSelector,
  items,
  keyOf,
  sizeClassOf,
  fallbackHeight,
  onResized,
}: WindowedListOptions<T>): WindowedList {
  const topSpacer = useRef<HTMLElement | null>(null);
  const [band, setBand] = useState<Band | undefined>(undefined);
  const [, setMeasured] = useState(0);
  const byKey = useRef(new Map<Key, number>());
  const byClass = useRef(new Map<number, number>());
  const classByKey = useRef(new Map<Key, number>());
  const lastWidth = useRef(0);

  const readBand = useCallback(() => {
    const element = box.current;
    if (!element) return;
    if (element.getClientRects().length === 0) {
      setBand(null);
      return;
    }
    const spacer = topSpacer.current;
    const origin = spacer
      ? spacer.getBoundingClientRect().top - element.getBoundingClientRect().top - element.clientTop + element.scrollTop
      : 0;
    const next = {
      top: element.scrollTop - origin,
      bottom: element.scrollTop + element.clientHeight - origin,
      width: element.clientWidth,
    };
    setBand((now) =>
      now && now.top === next.top && now.bottom === next.bottom && now.width === next.width ? now : next,
    );
  }, [box]);

  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    readBand();
    // Scroll events and resize observations come within the browser's
    // rendering step, before the paint: the window built at once shows in
    // this frame, with no blank stretch where the spacers are.
    const now = () => flushSync(readBand);
    element.addEventListener('scroll', now, { passive: true });
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(now) : null;
    observer?.observe(element);
    return () => {
      element.removeEventListener('scroll', now);
      observer?.disconnect();
    };
  }, [box, readBand]);

  // A new width rewraps every item: what was measured no longer holds.
  const width = band?.width ?? 0;
  if (width !== lastWidth.current) {
    lastWidth.current = width;
    byKey.current.clear();
    byClass.current.clear();
  }

  // An item's class is read once; the lists are long and most items old.
  const classOf = (item: T, key: Key) => {
    let sizeClass = classByKey.current.get(key);
    if (sizeClass === undefined) {
      sizeClass = sizeClassOf(item);
      classByKey.current.set(key, sizeClass);
    }
    return sizeClass;
  };
  const heightOf = (item: T, key: Key) =>
    byKey.current.get(key) ?? byClass.current.get(classOf(item, key)) ?? fallbackHeight;
  const keys = band ? items.map(keyOf) : [];
  const heights = band ? items.map((item, position) => heightOf(item, keys[position])) : [];

  let range: VisibleRange;
  if (band === undefined) range = { first: 0, end: 0, before: 0, after: 0 };
  else if (band === null) range = { first: 0, end: items.length, before: 0, after: 0 };
  else range = visibleRange(heights, band.top, band.bottom, MARGIN);

  // Measure what was built; build again if that moves the window.
  useLayoutEffect(() => {
    const container = list.current;
    if (!container || !band) return;
    const built = container.querySelectorAll<HTMLElement>(`:scope > ${itemSelector}`);
    if (built.length !== range.end - range.first) return;
    let resized = false;
    built.forEach((element, i) => {
      const position = range.first + i;
      const key = keys[position];
      const height = element.getBoundingClientRect().height;
      byKey.current.set(key, height);
      byClass.current.set(classOf(items[position], key), height);
      if (Math.abs(heights[position] - height) > 0.5) {
        heights[position] = height;
        resized = true;
      }
    });
    // What is known of items long gone is dropped now and then.
    if (classByKey.current.size > 4 * items.length + 64) {
      const known = new Set(keys);
      for (const map of [byKey.current, classByKey.current]) {
        for (const key of map.keys()) if (!known.has(key)) map.delete(key);
      }
    }
    if (resized) {
      // Built items lay themselves out; only a window that no longer covers
      // the band (or covers too much) needs building again.
      const next = visibleRange(heights, band.top, band.bottom, MARGIN);
      if (next.first !== range.first || next.end !== range.end) {
        setMeasured((n) => n + 1);
      }
      onResized?.();
    }
    // Lines above the list (a header, a notice) may have moved it in the box.
    readBand();
  });

  return { range, windowed: band !== null, topSpacer };
}
