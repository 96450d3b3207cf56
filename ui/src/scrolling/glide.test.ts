import { describe, expect, it } from 'vitest';
import { glideStep } from './glide';

describe('glideStep', () => {
  it.each([
    ['a long way down', 0, 40_000],
    ['a line down', 500, 521],
    ['a short way up', 900, 700],
    ['half a pixel', 10, 10.5],
  ])('arrives from %s in a few frames without passing the end', (_name, from, end) => {
    let top = from;
    const seen: number[] = [];
    while (top !== end && seen.length < 100) {
      top = glideStep(top, end);
      seen.push(top);
    }
    expect(top).toBe(end);
    expect(seen.length).toBeLessThanOrEqual(25);
    seen.forEach((at) => expect(Math.sign(end - at) * Math.sign(end - from)).toBeGreaterThanOrEqual(0));
  });
});
