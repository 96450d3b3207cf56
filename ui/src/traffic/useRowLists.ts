import { useCallback, useRef, useState } from 'react';
import type { Pace, Pacer } from '../pacing/pacer';
import { Shown } from '../pacing/shown';
import type { ListedRow, TrafficRow } from '../session/types';
import { appendRows } from './rows';

export type RowListName = 'serial' | 'virtual';

export type AddRows = (list: RowListName, rows: readonly TrafficRow[], limit: number, pace?: Pace) => void;

export type ShownRows = Shown<readonly ListedRow[]>;

/**
 * The page's two row lists. Rows get their ids here, as they are added, and
 * join their list at once, in call order; the lists as shown follow now or at
 * the pace of the stream (`pacer`).
 */
export function useRowLists(pacer: Pacer) {
  const lists = useRef<Record<RowListName, readonly ListedRow[]>>({ serial: [], virtual: [] });
  const [shown] = useState<Record<RowListName, ShownRows>>(() => ({ serial: new Shown([]), virtual: new Shown([]) }));
  const nextId = useRef(0);
  const [publish] = useState(() => ({
    serial: () => shown.serial.set(lists.current.serial),
    virtual: () => shown.virtual.set(lists.current.virtual),
  }));

  const addRows = useCallback<AddRows>(
    (list, rows, limit, pace = 'now') => {
      if (rows.length === 0) return;
      const listed = rows.map((row) => ({ ...row, id: nextId.current++ }));
      lists.current[list] = appendRows(lists.current[list], listed, limit);
      pacer.show(publish[list], pace);
    },
    [pacer, publish],
  );

  const addRow = useCallback(
    (list: RowListName, row: TrafficRow, limit: number) => addRows(list, [row], limit),
    [addRows],
  );

  const clear = useCallback(
    (list: RowListName) => {
      lists.current[list] = [];
      pacer.show(publish[list], 'now');
    },
    [pacer, publish],
  );
  const clearSerialRows = useCallback(() => clear('serial'), [clear]);
  const clearVirtualRows = useCallback(() => clear('virtual'), [clear]);

  return { serialRows: shown.serial, virtualRows: shown.virtual, addRow, addRows, clearSerialRows, clearVirtualRows };
}
