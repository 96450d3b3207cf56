import { expect, vi } from 'vitest';
import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import App from '../App';
import { STREAM_PACE_MS } from '../pacing/pacer';
import type { PortRecord } from '../session/types';
import { fakeBridge } from './fakeBridge';

export function port(port_name: string, product: string | null = null, manufacturer: string | null = null): PortRecord {
  return { port_name, port_type: 'USB', product, manufacturer, serial_number: null };
}

/** Renders the page against the fake bridge, with these ports on the machine. */
export async function renderApp(ports: PortRecord[] = [port('COM3')]) {
  fakeBridge.on('list_available_ports', () => ports);
  const user = userEvent.setup();
  const view = render(<App />);
  await waitFor(() => expect(fakeBridge.callsOf('list_available_ports').length).toBeGreaterThan(0));
  if (ports.length > 0) {
    await waitFor(() => expect(screen.getByLabelText('Port')).toHaveProperty('value', ports[0].port_name));
  }
  return { user, ...view };
}

function logRegion() {
  return screen.getByRole('region', { name: 'Communication Log' });
}

/** The log lines as shown: [label, message]. */
export function logLines(): [string, string][] {
  return within(logRegion())
    .queryAllByTitle('Click to copy')
    .map((line) => [line.children[1].textContent ?? '', line.children[2].textContent ?? '']);
}

export function logMessages(): string[] {
  return logLines().map(([, message]) => message);
}

/**
 * The traffic table's body rows as [dir, data, time]. The cells are read from
 * the table's own structure: role queries over hundreds of rows take seconds
 * in jsdom.
 */
export function tableRows(): string[][] {
  const table = screen.getByRole('table') as HTMLTableElement;
  return Array.from(table.tBodies[0].rows, (row) => Array.from(row.cells, (cell) => cell.textContent ?? ''));
}

export function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/**
 * Waits out the pace of the stream (in real time, or in fake time where the
 * test fakes the timers): what the session received by now is shown after it.
 */
export async function afterStreamPace(): Promise<void> {
  if (vi.isFakeTimers()) act(() => vi.advanceTimersByTime(STREAM_PACE_MS));
  else await act(() => new Promise((resolve) => setTimeout(resolve, STREAM_PACE_MS)));
}
