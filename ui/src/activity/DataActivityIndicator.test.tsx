import { act, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { activityState } from './activityState';
import { DataActivityIndicator } from './DataActivityIndicator';

describe('activityState', () => {
  it.each([
    [null, 'var(--danger)', 'Waiting for data...'],
    [-500, 'var(--success)', 'Receiving data'],
    [2999, 'var(--success)', 'Receiving data'],
    [3000, '#e6a817', 'No data for 3s'],
    [9999, '#e6a817', 'No data for 9s'],
    [10000, 'var(--danger)', 'No data for 10s'],
    [125400, 'var(--danger)', 'No data for 125s'],
  ])('age %s ms gives %s "%s"', (age, color, text) => {
    const now = 1_700_000_000_000;
    expect(activityState(age === null ? null : now - age, now)).toMatchObject({ color, text });
  });
});

describe('DataActivityIndicator', () => {
  afterEach(() => vi.useRealTimers());

  it('ticks every second and turns to "Receiving data" at once when a chunk comes', () => {
    vi.useFakeTimers();
    const start = Date.now();
    const { rerender } = render(<DataActivityIndicator lastDataTime={start} />);
    expect(screen.getByRole('status')).toHaveTextContent('Receiving data');
    expect(screen.getByTestId('activity-dot').style.animation).toBe('pulse 1.5s ease-in-out infinite');
    expect(document.head.querySelector('style')?.textContent).toContain('@keyframes pulse');
    act(() => vi.advanceTimersByTime(4000));
    expect(screen.getByRole('status')).toHaveTextContent('No data for 4s');
    rerender(<DataActivityIndicator lastDataTime={Date.now()} />);
    expect(screen.getByRole('status')).toHaveTextContent('Receiving data');
    act(() => vi.advanceTimersByTime(12000));
    expect(screen.getByRole('status')).toHaveTextContent('No data for 12s');
  });
});
