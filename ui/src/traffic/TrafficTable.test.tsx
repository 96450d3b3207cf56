import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { Pacer } from '../pacing/pacer';
import type { TrafficRow } from '../session/types';
import { TrafficTable } from './TrafficTable';
import { useRowLists, type AddRows } from './useRowLists';

describe('TrafficTable', () => {
  it('sorts the rows that wait for the stream\'s pace along with those shown', async () => {
    const pacer = new Pacer(100, () => 0);
    let addRows: AddRows = () => {};
    function Page() {
      const lists = useRowLists(pacer);
      addRows = lists.addRows;
      return <TrafficTable rows={lists.serialRows} />;
    }
    render(<Page />);
    const rx = (data: string, timestamp: string): TrafficRow => ({ direction: 'RX', data, timestamp });
    const shownData = () =>
      within(screen.getByRole('table'))
        .getAllByRole('row')
        .slice(1)
        .map((r) => within(r).getAllByRole('cell')[1].textContent);

    // The first chunk of a stream shows at once, the next one a pace later.
    await act(async () => addRows('serial', [rx('B2', '10:00:02.000')], 200, 'paced'));
    await act(async () => addRows('serial', [rx('A1', '10:00:01.000')], 200, 'paced'));
    expect(shownData()).toEqual(['B2']);

    fireEvent.click(screen.getByRole('columnheader', { name: 'Time' }));
    expect(shownData()).toEqual(['A1', 'B2']);
  });
});
