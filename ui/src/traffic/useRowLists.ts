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
  const nextId = useRef(0);
  const [views] = useState(() => {
    const view = (list: RowListName) => {
      const publish = () => shown.set(lists.current[list]);
      const shown: ShownRows = new Shown<readonly ListedRow[]>([], () => pacer.show(publish, 'now'));
      return { shown, publish };
    };
    return { serial: view('serial'), virtual: view('virtual') };
  });

  const addRows = useCallback<AddRows>(
    (list, rows, limit, pace = 'now') => {
      if (rows.length === 0) return;
      const listed = rows.map((row) => ({ ...row, id: nextId.current++ }));
      lists.current[list] = appendRows(lists.current[list], listed, limit);
      pacer.show(views[list].publish, pace);
    },
    [pacer, views],
  );

  const addRow = useCallback(
    (list: RowListName, row: TrafficRow, limit: number) => addRows(list, [row], limit),
    [addRows],
  );

  const clear = useCallback(
    (list: RowListName) => {
      lists.current[list] = [];
      pacer.show(views[list].publish, 'now');
    },
    [pacer, views],
  );
  const clearSerialRows = useCallback(() => clear('serial'), [clear]);
  const clearVirtualRows = useCallback(() => clear('virtual'), [clear]);

  return { serialRows: views.serial.shown, virtualRows: views.virtual.shown, addRow, addRows, clearSerialRows, clearVirtualRows };
}
