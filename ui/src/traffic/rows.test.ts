import { describe, expect, it } from 'vitest';
import { appendRows } from './rows';

/** The rule for one row, applied row by row: the newest `limit` rows, then the new one. */
const oneByOne = (rows: readonly number[], added: readonly number[], limit: number) =>
  added.reduce<readonly number[]>((list, row) => [...list.slice(Math.max(0, list.length - limit)), row], rows);

const range = (from: number, count: number) => Array.from({ length: count }, (_, i) => from + i);

describe('appendRows', () => {
  it.each([
    // rows in the list, rows added, limit
    [0, 1, 200],
    [0, 250, 200],
    [150, 1, 200],
    [150, 60, 200],
    [200, 1, 200],
    [201, 1, 200],
    [201, 2, 200],
    [201, 200, 200],
    [201, 201, 200],
    [201, 500, 200],
    [201, 1, 100],
    [201, 30, 100],
    [101, 5, 200],
  ])('with %i rows, adding %i under limit %i gives the row-by-row list', (before, count, limit) => {
    const rows = range(0, before);
    const added = range(1000, count);
    expect(appendRows(rows, added, limit)).toEqual(oneByOne(rows, added, limit));
  });

  it('keeps 201 rows, the newest last, after 250 chunks in batches of any size', () => {
    for (const batch of [1, 7, 64, 250]) {
      let list: readonly number[] = [];
      for (let start = 0; start < 250; start += batch) list = appendRows(list, range(start, Math.min(batch, 250 - start)), 200);
      expect(list).toEqual(range(49, 201));
    }
  });

  it('leaves the list untouched when nothing is added', () => {
    const rows = [1, 2, 3];
    expect(appendRows(rows, [], 200)).toBe(rows);
  });
});
