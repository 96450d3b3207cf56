import { describe, expect, it } from 'vitest';
import type { LogDirection } from '../session/types';
import { LogStore } from './logStore';

const add = (store: LogStore, direction: LogDirection, message: string) =>
  store.append({ timestamp: 0, direction, message });

const messages = (store: LogStore, direction?: LogDirection) => {
  const out: string[] = [];
  store.view().forEach((e) => out.push(e.message), direction);
  return out;
};

describe('LogStore', () => {
  it('keeps every entry in arrival order across many chunks', () => {
    const store = new LogStore();
    for (let i = 0; i < 5000; i += 1) add(store, i % 3 === 0 ? 'tx' : 'rx', String(i));
    const view = store.view();
    expect(view.count()).toBe(5000);
    expect(messages(store)).toEqual(Array.from({ length: 5000 }, (_, i) => String(i)));
    expect(view.newest(2).map((e) => e.message)).toEqual(['4998', '4999']);
    expect(view.newest(2, 'tx').map((e) => e.message)).toEqual(['4995', '4998']);
    expect(view.count('tx')).toBe(1667);
  });

  it('drops the oldest entries past the entry bound, per direction too', () => {
    const store = new LogStore(3000, Infinity);
    for (let i = 0; i < 5000; i += 1) add(store, i % 2 ? 'tx' : 'rx', String(i));
    const view = store.view();
    expect(view.count()).toBe(3000);
    expect(view.newest(1)[0].message).toBe('4999');
    expect(messages(store)[0]).toBe('2000');
    expect(view.count('tx') + view.count('rx')).toBe(3000);
    expect(messages(store, 'rx')[0]).toBe('2000');
    expect(view.appended()).toBe(5000);
    expect(view.appended('tx')).toBe(2500);
  });

  it('drops the oldest entries past the character bound but always keeps the newest', () => {
    const store = new LogStore(Infinity, 10);
    add(store, 'rx', 'aaaa');
    add(store, 'rx', 'bbbb');
    add(store, 'info', 'cccc');
    expect(messages(store)).toEqual(['bbbb', 'cccc']);
    add(store, 'error', 'x'.repeat(50));
    expect(messages(store)).toEqual(['x'.repeat(50)]);
    expect(store.view().count('rx')).toBe(0);
    add(store, 'rx', 'dd');
    expect(messages(store)).toEqual(['dd']);
  });

  it('gives a new view after each append, and the view shows that entry', () => {
    const store = new LogStore();
    let before = store.view();
    const appended: [LogDirection, string][] = [
      ['info', 'Opened COM3 @ 115200 baud (timeout: 1000ms)'],
      ['rx', '01 03'],
      ['tx', 'ASCII: hi'],
    ];
    appended.forEach(([direction, message], i) => {
      add(store, direction, message);
      const view = store.view();
      // A reader tells views apart by identity.
      expect(view).not.toBe(before);
      expect(view.count()).toBe(i + 1);
      expect(view.appended()).toBe(i + 1);
      expect(view.newest(1)).toEqual([{ timestamp: 0, direction, message, seq: i }]);
      expect(view.newest(1, direction).map((e) => e.message)).toEqual([message]);
      expect(messages(store)).toEqual(appended.slice(0, i + 1).map(([, m]) => m));
      before = view;
    });
  });
});
