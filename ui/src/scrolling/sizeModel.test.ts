import { describe, expect, it } from 'vitest';
import { SizeModel } from './sizeModel';

type Measure = [key: string, sizeClass: number, width: number, height: number];

describe('SizeModel', () => {
  it('counts an item at its measured height, else its class at this width, else what was measured at another width', () => {
    const model = new SizeModel(21);
    model.measure('a', 100, 500, 60);
    expect(model.heightOf('a', 100, 500)).toBe(60);
    // Another item of the class, not built: as high as the measured one.
    expect(model.heightOf('b', 100, 500)).toBe(60);
    // A new width: nothing is known there yet, so the item keeps its own
    // height and its class the class's.
    expect(model.heightOf('a', 100, 600)).toBe(60);
    expect(model.heightOf('b', 100, 600)).toBe(60);
    model.measure('c', 100, 600, 40);
    expect(model.heightOf('a', 100, 600)).toBe(40);
    expect(model.heightOf('b', 100, 600)).toBe(40);
    // Back at the first width, what was measured there holds again.
    expect(model.heightOf('a', 100, 500)).toBe(60);
  });

  // A window of long items guessed one line high each would be built whole,
  // and laid out at a cost, where the box shows one or two of them.
  it.each<{ what: string; measures: Measure[]; sizeClass: number; height: number }>([
    { what: 'nothing measured', measures: [], sizeClass: 1500, height: 21 },
    { what: 'a wrapped item', measures: [['a', 200, 500, 61]], sizeClass: 1500, height: 21 + 0.2 * 1500 },
    {
      what: 'the steepest of several wrapped items',
      measures: [
        ['a', 200, 500, 61],
        ['b', 100, 500, 51],
      ],
      sizeClass: 1500,
      height: 21 + 0.3 * 1500,
    },
    { what: 'items of one line only', measures: [['a', 50, 500, 22]], sizeClass: 1500, height: 21 * 30 },
    { what: 'a class within one line', measures: [['a', 50, 500, 21]], sizeClass: 40, height: 21 },
    {
      what: 'only what the latest width gave',
      measures: [
        ['a', 100, 400, 81],
        ['b', 200, 500, 61],
      ],
      sizeClass: 1500,
      height: 21 + 0.2 * 1500,
    },
  ])('guesses a class never measured from $what', ({ measures, sizeClass, height }) => {
    const model = new SizeModel(21);
    for (const [key, measuredClass, width, measuredHeight] of measures) {
      model.measure(key, measuredClass, width, measuredHeight);
    }
    expect(model.heightOf('new', sizeClass, 500)).toBeCloseTo(height);
  });

  it('forgets items that are gone', () => {
    const model = new SizeModel(21);
    model.measure('a', 1, 500, 30);
    model.measure('b', 1, 600, 40);
    model.keepOnly(new Set(['b']));
    expect(model.size).toBe(1);
    // No longer its own height: its class's, as last measured.
    expect(model.heightOf('a', 1, 500)).toBe(40);
  });
});
