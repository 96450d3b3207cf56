import type { Key } from 'react';

/**
 * Where the user's eyes are on a list, to be kept through every change that
 * moves its content (built items, measured or guessed heights, a new width):
 * - `start`, `end`: the box at that end of its content;
 * - `item`: the point `fraction` of the way down the item with that key
 *   stands `y` pixels below the top of the box's visible part;
 * - `offset`: the scroll offset stays as it is (a new list in which the
 *   item in sight is gone); what is in sight is taken once it is laid out.
 * `glide`: the box is on its way to the end, a step per frame.
 */
export type Place =
  | { readonly at: 'start' }
  | { readonly at: 'end'; readonly glide: boolean }
  | { readonly at: 'item'; readonly key: Key; readonly fraction: number; readonly y: number }
  | { readonly at: 'offset' };

export const START: Place = { at: 'start' };
export const END: Place = { at: 'end', glide: false };
export const OFFSET: Place = { at: 'offset' };

/** The top of the item at `position` in the list's own coordinates. */
export function topOf(heights: readonly number[], position: number): number {
  let top = 0;
  for (let i = 0; i < position; i += 1) top += heights[i];
  return top;
}

/** What the list shows: the built items and the keys and heights of all. */
export interface ListView {
  readonly keys: readonly Key[];
  readonly heights: readonly number[];
  /** Position of the first built item. */
  readonly first: number;
  readonly built: ArrayLike<Element>;
}

/** The box's visible part: its top in client coordinates, its height, offset and where the list starts in its content. */
export interface BoxSight {
  readonly top: number;
  readonly height: number;
  readonly scrollTop: number;
  readonly origin: number;
}

/**
 * The point of the list across the middle of the box's visible part: on the
 * built item in sight nearest to the middle, where it stands now; when
 * nothing built is in sight (a long jump), where the heights put it.
 */
export function itemInSight(list: ListView, box: BoxSight): Place {
  const { keys, heights, first, built } = list;
  if (keys.length === 0) return START;
  const middle = box.height / 2;
  let best: { position: number; top: number; height: number; point: number } | null = null;
  for (let i = 0; i < built.length; i += 1) {
    const rect = built[i].getBoundingClientRect();
    const top = rect.top - box.top;
    if (rect.bottom - box.top <= 0) continue;
    if (top >= box.height) break;
    const point = Math.min(Math.max(middle, top), top + rect.height);
    if (best === null || Math.abs(point - middle) < Math.abs(best.point - middle)) {
      best = { position: first + i, top, height: rect.height, point };
    }
    if (top + rect.height > middle) break;
  }
  if (best !== null) {
    const fraction = best.height > 0 ? (best.point - best.top) / best.height : 0;
    return { at: 'item', key: keys[best.position], fraction, y: best.point };
  }
  // In the list's own coordinates.
  const wanted = box.scrollTop - box.origin + middle;
  let top = 0;
  let position = 0;
  while (position < heights.length - 1 && top + heights[position] <= wanted) {
    top += heights[position];
    position += 1;
  }
  const height = heights[position];
  const point = Math.min(Math.max(wanted, top), top + height);
  return {
    at: 'item',
    key: keys[position],
    fraction: height > 0 ? (point - top) / height : 0,
    y: point + box.origin - box.scrollTop,
  };
}
