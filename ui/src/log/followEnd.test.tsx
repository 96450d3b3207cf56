import { fireEvent, render, screen } from '@testing-library/react';
import { useLayoutEffect } from 'react';
import { describe, expect, it, vi } from 'vitest';
import type { LogDirection, LogEntry } from '../session/types';
import { CommunicationLog } from './CommunicationLog';
import { logViewOf } from './logStore';

// The scrolling itself happens in the real window (the end-to-end suite);
// here, what the log asks of its windowed list, and when: each commit that
// takes the view to its end.
const followEnd = vi.fn();
vi.mock('../scrolling/useWindowedList', () => ({
  useWindowedList: ({ items, toEnd }: { items: readonly unknown[]; toEnd?: string | null }) => {
    useLayoutEffect(() => {
      if (toEnd) followEnd(toEnd);
    });
    return { range: { first: 0, end: items.length, before: 0, after: 0 }, windowed: false, topSpacer: { current: null } };
  },
}));

const entry = (direction: LogDirection, message: string): LogEntry => ({ timestamp: 0, direction, message });
const mixed = [entry('info', 'Opened'), entry('tx', 'ASCII: a'), entry('rx', '01 03 02'), entry('error', 'Send failed')];

describe('following the end', () => {
  it('opens at the end, and follows it smoothly when the filtered count changes, not on a filter change that keeps it', () => {
    vi.useFakeTimers({ toFake: ['performance'] });
    const pause = () => vi.advanceTimersByTime(1000);
    const asked = () => {
      const calls = followEnd.mock.calls.map(([style]) => style);
      followEnd.mockClear();
      return calls;
    };
    const press = (name: string) => fireEvent.click(screen.getByRole('button', { name }));
    const { rerender } = render(<CommunicationLog entries={logViewOf(mixed)} onExport={vi.fn()} />);
    expect(asked()).toEqual(['instant']);
    pause();
    press('TX'); // 4 entries shown before, 1 now
    expect(asked()).toEqual(['smooth']);
    pause();
    press('RX'); // 1 and 1
    expect(asked()).toEqual([]);
    const more = [...mixed, entry('tx', 'ASCII: again')];
    pause();
    rerender(<CommunicationLog entries={logViewOf(more)} onExport={vi.fn()} />);
    expect(asked()).toEqual([]); // the new entry does not pass the RX filter
    pause();
    rerender(<CommunicationLog entries={logViewOf([...more, entry('rx', '0A')])} onExport={vi.fn()} />);
    expect(asked()).toEqual(['smooth']);
  });

  it('stays at the end at once while entries keep coming, and glides again after a pause', () => {
    vi.useFakeTimers({ toFake: ['performance'] });
    const entries = [...mixed];
    const { rerender } = render(<CommunicationLog entries={logViewOf(entries)} onExport={vi.fn()} />);
    const add = (ms: number) => {
      vi.advanceTimersByTime(ms);
      entries.push(entry('rx', String(entries.length)));
      followEnd.mockClear();
      rerender(<CommunicationLog entries={logViewOf(entries)} onExport={vi.fn()} />);
      return followEnd.mock.calls.map(([style]) => style);
    };
    expect(add(1000)).toEqual(['smooth']);
    expect(add(100)).toEqual(['instant']);
    expect(add(100)).toEqual(['instant']);
    expect(add(1000)).toEqual(['smooth']);
  });
});
