/** The part of a list that is built: items [first, end) and the space the others take above and below. */
export interface VisibleRange {
  readonly first: number;
  readonly end: number;
  /** Height of the items before `first`. */
  readonly before: number;
  /** Height of the items from `end` on. */
  readonly after: number;
}

/**
 * The items of a list of `heights` that meet the band [top - margin,
 * bottom + margin], where the band is given in the list's own coordinates.
 * An item that only touches the band's edge is left out.
 */
export function visibleRange(heights: readonly number[], top: number, bottom: number, margin: number): VisibleRange {
  const from = top - margin;
  const to = bottom + margin;
  let offset = 0;
  let first = 0;
  while (first < heights.length && offset + heights[first] <= from) {
    offset += heights[first];
    first += 1;
  }
  const before = offset;
  let end = first;
  while (end < heights.length && offset < to) {
    offset += heights[end];
    end += 1;
  }
  let after = 0;
  for (let i = end; i < heights.length; i++) after += heights[i];
  return { first, end, before, after };
}
