import { describe, expect, it } from 'vitest';
import { SizeModel } from './sizeModel';

describe('SizeModel', () => {
  it('counts an item at its measured height, else its class at this width, else its own earlier height, else the fallback', () => {
    const model = new SizeModel(21);
    expect(model.heightOf('a', 100, 500)).toBe(21);
    model.measure('a', 100, 500, 60);
    expect(model.heightOf('a', 100, 500)).toBe(60);
    // Another item of the class, not built: as high as the measured one.
    expect(model.heightOf('b', 100, 500)).toBe(60);
    // A new width: no class is known there, so each keeps its own height.
    expect(model.heightOf('a', 100, 600)).toBe(60);
    expect(model.heightOf('b', 100, 600)).toBe(21);
    model.measure('c', 100, 600, 40);
    expect(model.heightOf('a', 100, 600)).toBe(40);
    expect(model.heightOf('b', 100, 600)).toBe(40);
    // Back at the first width, what was measured there holds again.
    expect(model.heightOf('a', 100, 500)).toBe(60);
  });

  it('forgets items that are gone', () => {
    const model = new SizeModel(21);
    model.measure('a', 1, 500, 30);
    model.measure('b', 2, 500, 40);
    model.keepOnly(new Set(['b']));
    expect(model.size).toBe(1);
    expect(model.heightOf('a', 3, 600)).toBe(21);
  });
});
