import { act, fireEvent, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBridge } from '../test/fakeBridge';
import { STREAM_PACE_MS } from '../pacing/pacer';
import { logLines, logMessages, renderApp, tableRows } from '../test/harness';

vi.mock('../bridge', () => import('../test/fakeBridge'));

beforeEach(() => fakeBridge.reset());

const START = Date.UTC(2024, 0, 1, 12, 0, 0, 0);
const MASTER_REQUEST = '01 03 00 00 00 0A C5 CD';
const RESPONSE_20 = '01 03 14 09 C4 00 00 05 DC 00 00 04 57 00 00 00 00 00 00 00 00 00 00 00 00 7A F1';

/** Renders the page, then hands time to fake timers starting at START. */
async function renderWithFakeTime() {
  const view = await renderApp();
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date', 'performance'] });
  vi.setSystemTime(START);
  return view;
}

const templateList = () => screen.getByRole('combobox', { name: 'Simulation template' });
const choose = (key: string) => fireEvent.change(templateList(), { target: { value: key } });
const press = (name: string) => fireEvent.click(screen.getByRole('button', { name }));
/** Moves the clock to `ms` after START, firing every timer due by then. */
const advanceTo = (ms: number) => act(() => vi.advanceTimersByTime(START + ms - Date.now()));

async function connectAndReceive(count: number) {
  fakeBridge.on('connect', () => null);
  fireEvent.click(screen.getByRole('button', { name: 'Connect' }));
  await act(async () => {});
  await act(async () => {
    for (let i = 0; i < count; i += 1) fakeBridge.emit('serial-data', { hex: `C${i}`, bytes: [], timestamp: START });
  });
}

describe('timeline', () => {
  it.each([
    {
      key: 'modbus_master',
      name: 'Modbus RTU Master',
      // [ms after start, dir, label, hex]
      frames: [
        [3000, 'TX', 'FC03 Read Request', MASTER_REQUEST],
        [3200, 'RX', 'FC03 Read Response', RESPONSE_20],
        [6000, 'TX', 'FC03 Read Request', '01 03 00 0A 00 05 A4 0D'],
        [6200, 'RX', 'FC03 Read Response', '01 03 0A 00 00 00 64 00 00 00 C8 00 01 6D B3'],
        [11200, 'TX', 'FC03 Read Request', MASTER_REQUEST],
        [11400, 'RX', 'FC03 Read Response', RESPONSE_20],
      ],
    },
    {
      key: 'modbus_slave',
      name: 'Modbus RTU Slave Response',
      frames: [
        [3000, 'RX', 'FC03 Request (recv)', MASTER_REQUEST],
        [3500, 'TX', 'FC03 Response (send)', RESPONSE_20],
        [8000, 'RX', 'FC06 Write Request (recv)', '01 06 00 00 00 64 89 BD'],
        [8300, 'TX', 'FC06 Write Echo (send)', '01 06 00 00 00 64 89 BD'],
        [13300, 'RX', 'FC03 Request (recv)', MASTER_REQUEST],
      ],
    },
  ] as const)('$key logs its start at once and shows each frame on time', async ({ key, name, frames }) => {
    await renderWithFakeTime();
    choose(key);
    press('Start Simulation');
    expect(logLines()).toEqual([['──', 'Simulation started: ' + name]]);
    expect(screen.getByRole('button', { name: 'Stop Simulation' })).toBeInTheDocument();

    frames.forEach(([ms, dir, label, hex], i) => {
      advanceTo(ms - 1);
      expect(tableRows()).toHaveLength(i === 0 ? 1 : i); // the "No data" row, then the frames so far
      advanceTo(ms);
      const seconds = String(Math.floor(ms / 1000)).padStart(2, '0');
      const millis = String(ms % 1000).padStart(3, '0');
      expect(tableRows()[i]).toEqual([dir, hex, `12:00:${seconds}.${millis}`]);
      expect(logLines().at(-1)).toEqual([dir, `${label}: ${hex}`]);
    });
  });

  it('stops every timer when the page goes away', async () => {
    const { unmount } = await renderWithFakeTime();
    choose('modbus_master');
    press('Start Simulation');
    expect(vi.getTimerCount()).toBeGreaterThan(0);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('start, stop and switch', () => {
  it('does nothing on Start with no template chosen', async () => {
    await renderWithFakeTime();
    choose('modbus_master');
    press('Start Simulation');
    advanceTo(3000);
    choose('');
    const before = logMessages();
    press('Start Simulation');
    advanceTo(20_000);
    expect(logMessages()).toEqual(before);
    expect(tableRows().map((row) => row[1])).toEqual([MASTER_REQUEST]);
  });

  it('switching template restarts the run with a new start entry and keeps the rows', async () => {
    await renderWithFakeTime();
    choose('modbus_master');
    press('Start Simulation');
    advanceTo(3000);
    advanceTo(4000);
    choose('modbus_slave');
    expect(logMessages().slice(-1)).toEqual(['Simulation started: Modbus RTU Slave Response']);
    expect(logMessages()).not.toContain('Simulation stopped');
    // The master's frame at 6000 is gone; the slave's first frame comes 3 s after the switch.
    advanceTo(6999);
    expect(tableRows().map((row) => row[0])).toEqual(['TX', 'RX']);
    advanceTo(7000);
    expect(tableRows().at(-1)?.slice(0, 2)).toEqual(['RX', MASTER_REQUEST]);
    expect(screen.getByText('Simulates a Modbus RTU slave responding to master requests')).toBeInTheDocument();
  });

  it('"Select template..." ends the run silently and keeps the rows; Stop empties them and logs', async () => {
    await renderWithFakeTime();
    choose('modbus_master');
    press('Start Simulation');
    advanceTo(3200);
    choose('');
    expect(screen.getByRole('button', { name: 'Start Simulation' })).toBeInTheDocument();
    advanceTo(30_000);
    expect(tableRows()).toHaveLength(2);
    expect(logMessages().filter((m) => m.startsWith('Simulation'))).toEqual(['Simulation started: Modbus RTU Master']);

    choose('modbus_master');
    press('Start Simulation');
    expect(tableRows()).toEqual([['No data']]);
    advanceTo(33_000);
    press('Stop Simulation');
    expect(tableRows()).toEqual([['No data']]);
    expect(logMessages().at(-1)).toBe('Simulation stopped');
    advanceTo(60_000);
    expect(tableRows()).toEqual([['No data']]);
  });

  it('runs on while the Virtual Port mode is shown', async () => {
    await renderWithFakeTime();
    choose('modbus_master');
    press('Start Simulation');
    press('Virtual Port');
    advanceTo(6200);
    press('Monitor');
    expect(tableRows()).toHaveLength(4);
    expect(screen.getByRole('button', { name: 'Stop Simulation' })).toBeInTheDocument();
  });
});

describe('rows', () => {
  it('start empties a full row list; a frame after 150 chunks leaves the newest 100 and itself', async () => {
    await renderWithFakeTime();
    await connectAndReceive(250);
    expect(tableRows()).toHaveLength(201);

    choose('modbus_master');
    press('Start Simulation');
    expect(tableRows()).toEqual([['No data']]);

    await act(async () => {
      for (let i = 0; i < 150; i += 1) fakeBridge.emit('serial-data', { hex: `D${i}`, bytes: [], timestamp: START });
    });
    advanceTo(STREAM_PACE_MS); // the stream's pace, well before the first frame
    expect(tableRows()).toHaveLength(150);
    advanceTo(3000);
    const rows = tableRows();
    expect(rows).toHaveLength(101);
    expect(rows[0][1]).toBe('D50');
    expect(rows[99][1]).toBe('D149');
    expect(rows[100].slice(0, 2)).toEqual(['TX', MASTER_REQUEST]);
  });
});
