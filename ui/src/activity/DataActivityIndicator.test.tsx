import { act, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeBridge } from '../test/fakeBridge';
import { renderApp } from '../test/harness';
import { activityState } from './activityState';
import { DataActivityIndicator } from './DataActivityIndicator';

vi.mock('../bridge', () => import('../test/fakeBridge'));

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

  it('takes a stream of chunks without restarting its timer or the pulse', () => {
    vi.useFakeTimers();
    const setTimer = vi.spyOn(globalThis, 'setInterval');
    const clearTimer = vi.spyOn(globalThis, 'clearInterval');
    const start = Date.now();
    const { rerender } = render(<DataActivityIndicator lastDataTime={start} />);
    const dot = screen.getByTestId('activity-dot');
    for (let i = 1; i <= 100; i += 1) {
      act(() => vi.advanceTimersByTime(16));
      rerender(<DataActivityIndicator lastDataTime={start + i * 16} />);
    }
    expect(setTimer).toHaveBeenCalledTimes(1);
    expect(clearTimer).not.toHaveBeenCalled();
    // The same dot with the same animation all along, so the pulse runs on unbroken.
    expect(screen.getByTestId('activity-dot')).toBe(dot);
    expect(dot.style.animation).toBe('pulse 1.5s ease-in-out infinite');
  });
});

describe('the indicator on the page', () => {
  afterEach(() => {
    vi.useRealTimers();
    fakeBridge.reset();
  });

  it('turns to "Receiving data" as soon as a chunk is handled, and starts afresh with each session', async () => {
    // The clock and the indicator's tick move only when the test says so.
    vi.useFakeTimers({ toFake: ['Date', 'setInterval', 'clearInterval', 'performance'] });
    vi.setSystemTime(Date.UTC(2024, 0, 1, 12, 0, 0));
    const { user } = await renderApp();
    fakeBridge.on('connect', () => null);
    const indicator = () => screen.getByRole('status');
    const chunk = () => act(async () => fakeBridge.emit('serial-data', { hex: '01', bytes: [1], timestamp: Date.now() }));

    await user.click(screen.getByRole('button', { name: 'Connect' }));
    await screen.findByRole('button', { name: 'Disconnect' });
    expect(indicator()).toHaveTextContent('Waiting for data...');
    act(() => vi.advanceTimersByTime(4500));
    expect(indicator()).toHaveTextContent('Waiting for data...');
    await chunk(); // half a second after the last tick
    expect(indicator()).toHaveTextContent('Receiving data');
    act(() => vi.advanceTimersByTime(5000));
    expect(indicator()).toHaveTextContent('No data for 4s');
    await chunk();
    expect(indicator()).toHaveTextContent('Receiving data');

    act(() => fakeBridge.emit('serial-disconnect', { reason: 'Port closed (EOF)' }));
    expect(screen.queryByRole('status')).not.toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Connect' }));
    await screen.findByRole('button', { name: 'Disconnect' });
    expect(indicator()).toHaveTextContent('Waiting for data...');
  });
});
