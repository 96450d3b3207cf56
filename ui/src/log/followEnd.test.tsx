import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { LogDirection, LogEntry } from '../session/types';
import { CommunicationLog } from './CommunicationLog';
import { logViewOf } from './logStore';

// The scrolling itself happens in the real window (the end-to-end suite);
// here, what the log asks of its windowed list, and when.
const followEnd = vi.fn();
vi.mock('../scrolling/useWindowedList', () => ({
  useWindowedList: ({ items }: { items: readonly unknown[] }) => ({
    range: { first: 0, end: items.length, before: 0, after: 0 },
    windowed: false,
    topSpacer: { current: null },
    followEnd,
  }),
}));

const entry = (direction: LogDirection, message: string): LogEntry => ({ timestamp: 0, direction, message });
const mixed = [entry('info', 'Opened'), entry('tx', 'ASCII: a'), entry('rx', '01 03 02'), entry('error', 'Send failed')];

describe('following the end', () => {
  it('opens at the end, and follows it smoothly when the filtered count changes, not on a filter change that keeps it', () => {
    const asked = () => {
      const calls = followEnd.mock.calls.map(([style]) => style);
      followEnd.mockClear();
      return calls;
    };
    const press = (name: string) => fireEvent.click(screen.getByRole('button', { name }));
    const { rerender } = render(<CommunicationLog entries={logViewOf(mixed)} onExport={vi.fn()} />);
    expect(asked()).toEqual(['instant']);
    press('TX'); // 4 entries shown before, 1 now
    expect(asked()).toEqual(['smooth']);
    press('RX'); // 1 and 1
    expect(asked()).toEqual([]);
    const more = [...mixed, entry('tx', 'ASCII: again')];
    rerender(<CommunicationLog entries={logViewOf(more)} onExport={vi.fn()} />);
    expect(asked()).toEqual([]); // the new entry does not pass the RX filter
    rerender(<CommunicationLog entries={logViewOf([...more, entry('rx', '0A')])} onExport={vi.fn()} />);
    expect(asked()).toEqual(['smooth']);
  });
});
