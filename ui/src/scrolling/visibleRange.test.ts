import { describe, expect, it } from 'vitest';
import { visibleRange } from './visibleRange';

describe('visibleRange', () => {
  const tens = Array.from({ length: 10 }, () => 10);

  it.each([
    // band                 first end before after
    ['at the start', 0, 25, 0, 0, 3, 0, 70],
    ['in the middle', 32, 58, 0, 3, 6, 30, 40],
    ['edges that only touch', 30, 60, 0, 3, 6, 30, 40],
    ['with a margin', 32, 58, 10, 2, 7, 20, 30],
    ['past the end', 200, 230, 0, 10, 10, 100, 0],
    ['before the start', -50, -20, 0, 0, 0, 0, 100],
  ])('%s', (_name, top, bottom, margin, first, end, before, after) => {
    expect(visibleRange(tens, top, bottom, margin)).toEqual({ first, end, before, after });
  });

  it('sums items of different heights and takes a tall item that spans the band', () => {
    expect(visibleRange([5, 500, 5, 5], 100, 120, 0)).toEqual({ first: 1, end: 2, before: 5, after: 10 });
  });

  it('answers an empty range for an empty list', () => {
    expect(visibleRange([], 0, 100, 50)).toEqual({ first: 0, end: 0, before: 0, after: 0 });
  });
});
