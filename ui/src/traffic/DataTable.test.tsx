import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { ListedRow, TrafficRow } from '../session/types';
import { fakeTableLayout } from '../test/fakeTableLayout';
import { DataTable } from './DataTable';
import { appendRows } from './rows';
import { rowKey, trafficColumns } from './trafficColumns';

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

describe('rendering', () => {
  /**
   * Rows whose `data` counts its reads: a row reads it once per render of its
   * own, and nothing else reads it while the table is not sorted by it.
   */
  function countingRows() {
    let reads = 0;
    const make = (id: number, timestamp = '10:00:00.000'): ListedRow => {
      const listed = { id, direction: 'RX', timestamp } as ListedRow;
      Object.defineProperty(listed, 'data', {
        enumerable: true,
        get: () => {
          reads += 1;
          return `D${id}`;
        },
      });
      return listed;
    };
    const take = () => {
      const n = reads;
      reads = 0;
      return n;
    };
    return { make, take };
  }

  const table = (data: readonly ListedRow[]) => <DataTable columns={trafficColumns} data={data} getRowKey={rowKey} />;

  it('renders only the new row when one comes to a full list and the oldest goes', () => {
    const { make, take } = countingRows();
    let data = appendRows([], Array.from({ length: 201 }, (_, i) => make(i)), 200);
    const { rerender } = render(table(data));
    expect(take()).toBe(201);

    for (const id of [201, 202, 203]) {
      data = appendRows(data, [make(id)], 200);
      rerender(table(data));
      expect(take()).toBe(1);
    }
    expect(shownData()).toEqual(Array.from({ length: 201 }, (_, i) => `D${i + 3}`));
    // Stripes follow the shown order through the stylesheet: every second row.
    const body = screen.getByRole('table').querySelector('tbody')!;
    expect(body.querySelectorAll('tr.data-row:nth-child(even)')[0].textContent).toContain('D4');
    expect(Array.from(body.rows).every((r) => r.style.background === '')).toBe(true);
  });

  it('renders only the new row when it takes its sorted place', async () => {
    const user = userEvent.setup();
    const { make, take } = countingRows();
    let data: readonly ListedRow[] = [make(1, '10:00:03.000'), make(2, '10:00:01.000'), make(3, '10:00:05.000')];
    const { rerender } = render(table(data));
    await user.click(screen.getByRole('columnheader', { name: 'Time' }));
    expect(shownData()).toEqual(['D2', 'D1', 'D3']);
    take();
    data = appendRows(data, [make(4, '10:00:02.000')], 200);
    rerender(table(data));
    expect(shownData()).toEqual(['D2', 'D4', 'D1', 'D3']);
    expect(take()).toBe(1);
  });

  it('selects a clicked row by its position and re-renders only the rows whose selection changed', async () => {
    const user = userEvent.setup();
    const { make, take } = countingRows();
    const onRowClick = vi.fn();
    const data = [make(1), make(2), make(3)];
    const { rerender } = render(<DataTable columns={trafficColumns} data={data} getRowKey={rowKey} selectable onRowClick={onRowClick} />);
    const rowOf = (text: string) => screen.getByRole('cell', { name: text }).closest('tr')!;
    take();

    await user.click(rowOf('D2'));
    expect(onRowClick).toHaveBeenLastCalledWith(data[1], 1);
    expect(rowOf('D2')).toHaveAttribute('aria-selected', 'true');
    expect(take()).toBe(1);
    await user.click(rowOf('D3'));
    expect(onRowClick).toHaveBeenLastCalledWith(data[2], 2);
    expect(take()).toBe(2);

    // The selection stays at its position when the rows move.
    rerender(<DataTable columns={trafficColumns} data={[make(0), ...data]} getRowKey={rowKey} selectable onRowClick={onRowClick} />);
    expect(rowOf('D2')).toHaveAttribute('aria-selected', 'true');
    expect(rowOf('D3')).toHaveAttribute('aria-selected', 'false');
  });

  it('builds only the long rows the box shows, for rows of a new length and after the list was empty', () => {
    // One 31-pixel line per row, and 20 pixels more for every 100 characters
    // of its data; a box whose rows overflow it loses 15 pixels of width to
    // its scroll bar.
    const layout = fakeTableLayout({
      rowHeight: (row) => 31 + 20 * Math.floor(row.cells[1].textContent!.length / 100),
      boxHeight: 100,
      width: (box) => (box.scrollHeight > 100 ? 385 : 400),
    });
    try {
      const rowsOf = (first: number, length: number): ListedRow[] =>
        Array.from({ length: 50 }, (_, i) => ({ ...row('RX', `D${first + i}`.padEnd(length), '10:00:00.000'), id: first + i }));
      const { rerender } = render(table(rowsOf(0, 20)));
      const added = new MutationObserver(() => {});
      added.observe(screen.getByRole('table').querySelector('tbody')!, { childList: true });
      const built = () =>
        added
          .takeRecords()
          .flatMap((record) => [...record.addedNodes])
          .filter((node) => node instanceof HTMLElement && node.classList.contains('data-row')).length;

      // Rows of 600 characters, 151 pixels high: two of them reach past the
      // box and the 100 pixels below it. Taken for one line each, six would.
      rerender(table(rowsOf(100, 600)));
      expect(built()).toBe(2);

      // Without rows the box is wider (no scroll bar); rows of a length
      // measured at the other width come back as two again.
      rerender(table([]));
      rerender(table(rowsOf(200, 600)));
      expect(built()).toBe(2);
    } finally {
      layout.undo();
    }
  });

  it('hands a clicked row its shown position in a sorted table scrolled past rows that are not built', () => {
    const layout = fakeTableLayout({ rowHeight: 20, headerHeight: 30, boxHeight: 100 });
    try {
      const onRowClick = vi.fn();
      const data = Array.from({ length: 60 }, (_, i) => ({
        ...row('RX', `D${i}`, `10:00:${String(59 - i).padStart(2, '0')}.000`),
        id: i,
      }));
      render(<DataTable columns={trafficColumns} data={data} selectable onRowClick={onRowClick} />);
      fireEvent.click(screen.getByRole('columnheader', { name: 'Time' })); // the newest data first
      const box = screen.getByRole('table').parentElement!;
      act(() => {
        box.scrollTop = 600;
        box.dispatchEvent(new Event('scroll'));
      });
      const body = screen.getByRole('table').querySelector('tbody')!;
      expect(body.querySelector('tr.data-row')!.textContent).not.toContain('D59');
      expect(body.querySelectorAll('tr[aria-hidden="true"]').length).toBeGreaterThan(0);

      // A row well inside the built ones; sorted by time, D<n> stands at 59 - n.
      const clicked = body.querySelectorAll('tr.data-row')[3] as HTMLTableRowElement;
      const n = Number(clicked.cells[1].textContent!.slice(1));
      fireEvent.click(clicked);
      expect(onRowClick).toHaveBeenLastCalledWith(data[n], 59 - n);
      expect(clicked).toHaveAttribute('aria-selected', 'true');
      // The selection is that position: back at the top, where it is not
      // built, no row shows it.
      act(() => {
        box.scrollTop = 0;
        box.dispatchEvent(new Event('scroll'));
      });
      expect([...body.querySelectorAll('tr[aria-selected="true"]')]).toEqual([]);
    } finally {
      layout.undo();
    }
  });
});
