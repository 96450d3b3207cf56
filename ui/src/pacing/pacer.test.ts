import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Pacer } from './pacer';

describe('Pacer', () => {
  let now = 0;
  const pacer = () => new Pacer(100, () => now);
  const advance = (ms: number) => {
    now += ms;
    vi.advanceTimersByTime(ms);
  };
  // What shows at once shows when the running script is done.
  const done = () => Promise.resolve();
  beforeEach(() => {
    vi.useFakeTimers();
    now = 1000;
  });
  afterEach(() => vi.useRealTimers());

  it('shows news after a quiet spell at once, and news that keeps coming once per interval', async () => {
    const p = pacer();
    const log = vi.fn();
    p.show(log, 'paced');
    expect(log).not.toHaveBeenCalled();
    await done();
    expect(log).toHaveBeenCalledTimes(1);
    advance(30);
    p.show(log, 'paced');
    advance(30);
    p.show(log, 'paced');
    await done();
    expect(log).toHaveBeenCalledTimes(1);
    advance(39);
    expect(log).toHaveBeenCalledTimes(1);
    advance(1);
    expect(log).toHaveBeenCalledTimes(2); // 100 ms after the first showing
    advance(150);
    p.show(log, 'paced'); // quiet for longer than the interval
    await done();
    expect(log).toHaveBeenCalledTimes(3);
  });

  it('tells every waiting view once, together, and at once when one change must show now', async () => {
    const p = pacer();
    const order: string[] = [];
    const rows = () => order.push('rows');
    const entries = () => order.push('entries');
    p.show(rows, 'paced');
    p.show(entries, 'paced');
    await done();
    expect(order).toEqual(['rows', 'entries']);
    advance(10);
    p.show(rows, 'paced');
    p.show(rows, 'paced');
    expect(order).toHaveLength(2);
    p.show(entries, 'now');
    expect(order).toEqual(['rows', 'entries', 'rows', 'entries']);
    advance(500);
    await done();
    expect(order).toHaveLength(4);
  });

  it("keeps the stream's pace through changes that show now", async () => {
    const p = pacer();
    const stream = vi.fn();
    const user = vi.fn();
    p.show(user, 'now');
    p.show(stream, 'paced'); // the first news of the stream: at once
    await done();
    expect(stream).toHaveBeenCalledTimes(1);
    advance(50);
    p.show(user, 'now');
    p.show(stream, 'paced');
    await done();
    expect(stream).toHaveBeenCalledTimes(1);
    advance(50);
    expect(stream).toHaveBeenCalledTimes(2);
  });

  it('tells nothing while stopped', async () => {
    const p = pacer();
    const log = vi.fn();
    p.show(log, 'paced');
    await done();
    advance(10);
    p.show(log, 'paced');
    p.stop();
    advance(500);
    p.show(log, 'now');
    expect(log).toHaveBeenCalledTimes(1);
    p.start();
    p.show(log, 'now');
    expect(log).toHaveBeenCalledTimes(2);
  });
});
