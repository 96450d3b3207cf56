import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { TrafficRow } from '../session/types';
import { DataTable } from './DataTable';
import { trafficColumns } from './trafficColumns';

const row = (direction: 'TX' | 'RX', data: string, timestamp: string): TrafficRow => ({ direction, data, timestamp });

// Arrival order: two rows share a time; "23:59" rows come before the "00:00" one.
const rows: TrafficRow[] = [
  row('TX', 'A1', '23:59:58.000'),
  row('RX', 'B2', '23:59:59.500'),
  row('TX', 'C3', '23:59:58.000'),
  row('RX', 'D4', '00:00:01.000'),
];

const shownData = () =>
  within(screen.getByRole('table'))
    .getAllByRole('row')
    .slice(1)
    .map((r) => within(r).getAllByRole('cell')[1].textContent);

describe('DataTable', () => {
  it('shows "No data" across all columns when empty', () => {
    render(<DataTable columns={trafficColumns} data={[]} />);
    expect(screen.getAllByRole('columnheader').map((h) => h.textContent)).toEqual(['Dir', 'Data', 'Time']);
    expect(screen.getByRole('cell', { name: 'No data' })).toHaveAttribute('colspan', '3');
  });

  it('sorts a copy by time, stably in both directions, and marks the header', async () => {
    const user = userEvent.setup();
    const data = [...rows];
    render(<DataTable columns={trafficColumns} data={data} />);
    expect(shownData()).toEqual(['A1', 'B2', 'C3', 'D4']);
    const time = screen.getByRole('columnheader', { name: 'Time' });
    expect(time).not.toHaveAttribute('aria-sort');

    await user.click(time);
    expect(shownData()).toEqual(['D4', 'A1', 'C3', 'B2']);
    expect(time).toHaveAttribute('aria-sort', 'ascending');

    await user.click(time);
    expect(shownData()).toEqual(['B2', 'A1', 'C3', 'D4']);
    expect(time).toHaveAttribute('aria-sort', 'descending');
    expect(data).toEqual(rows);

    await user.click(screen.getByRole('columnheader', { name: 'Dir' }));
    expect(shownData()).toEqual(['B2', 'D4', 'A1', 'C3']);
    expect(time).not.toHaveAttribute('aria-sort');
  });

  it('orders digit runs as numbers and puts a new row in its sorted place', async () => {
    const user = userEvent.setup();
    const columns = [{ key: 'n', label: 'N' }];
    const { rerender } = render(<DataTable columns={columns} data={[{ n: 'frame 10' }, { n: 'frame 9' }, { n: 'frame 100' }]} />);
    await user.click(screen.getByRole('columnheader', { name: 'N' }));
    const cells = () => screen.getAllByRole('cell').map((c) => c.textContent);
    expect(cells()).toEqual(['frame 9', 'frame 10', 'frame 100']);
    rerender(<DataTable columns={columns} data={[{ n: 'frame 10' }, { n: 'frame 9' }, { n: 'frame 100' }, { n: 'frame 11' }]} />);
    expect(cells()).toEqual(['frame 9', 'frame 10', 'frame 11', 'frame 100']);
  });

  it('copies the text of a double-clicked cell', async () => {
    const user = userEvent.setup();
    const writeText = vi.spyOn(navigator.clipboard, 'writeText');
    render(<DataTable columns={trafficColumns} data={rows} />);
    await user.dblClick(screen.getByRole('cell', { name: 'B2' }));
    expect(writeText).toHaveBeenCalledWith('B2');
  });
});
