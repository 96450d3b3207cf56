import type { VisibleRange } from './visibleRange';

/**
 * The item the user's eyes are on: when the heights above it change, the
 * scroll offset moves by as much, whoever else has scrolled meanwhile.
 */
export interface Anchor {
  items: readonly unknown[];
  position: number;
  /** The item's top in the box's content. */
  top: number;
}

/** The top of the item at `position` in the box's content: the list starts at `origin`. */
export function topOf(heights: readonly number[], origin: number, position: number): number {
  let top = origin;
  for (let i = 0; i < position; i += 1) top += heights[i];
  return top;
}

/**
 * The item at the top of the visible part [viewTop, viewBottom) (client
 * coordinates): the first built item in sight, by where it stands; when
 * nothing built is in sight (a long jump), the item that the heights put at
 * `scrollTop`.
 */
export function anchorAt(
  items: readonly unknown[],
  heights: readonly number[],
  range: VisibleRange,
  built: ArrayLike<Element>,
  view: { top: number; bottom: number; scrollTop: number; origin: number },
): Anchor | null {
  if (items.length === 0) return null;
  if (built.length === range.end - range.first) {
    for (let i = 0; i < built.length; i += 1) {
      const rect = built[i].getBoundingClientRect();
      if (rect.bottom <= view.top) continue;
      if (rect.top >= view.bottom) break;
      const position = range.first + i;
      return { items, position, top: topOf(heights, view.origin, position) };
    }
  }
  const top = view.scrollTop - view.origin;
  let at = 0;
  let position = 0;
  while (position < heights.length - 1 && at + heights[position] <= top) {
    at += heights[position];
    position += 1;
  }
  return { items, position, top: view.origin + at };
}
