import { useCallback, useRef, useState } from 'react';
import type { ListedRow, TrafficRow } from '../session/types';
import { appendRows } from './rows';

export type RowListName = 'serial' | 'virtual';

export type AddRows = (list: RowListName, rows: readonly TrafficRow[], limit: number) => void;

/**
 * The page's two row lists. Rows get their ids here, as they are added; a
 * batch of rows is one update of its list.
 */
export function useRowLists() {
  const [serialRows, setSerialRows] = useState<readonly ListedRow[]>([]);
  const [virtualRows, setVirtualRows] = useState<readonly ListedRow[]>([]);
  const nextId = useRef(0);

  const addRows = useCallback<AddRows>((list, rows, limit) => {
    if (rows.length === 0) return;
    const listed = rows.map((row) => ({ ...row, id: nextId.current++ }));
    const setRows = list === 'serial' ? setSerialRows : setVirtualRows;
    setRows((current) => appendRows(current, listed, limit));
  }, []);

  const addRow = useCallback(
    (list: RowListName, row: TrafficRow, limit: number) => addRows(list, [row], limit),
    [addRows],
  );

  const clearSerialRows = useCallback(() => setSerialRows([]), []);
  const clearVirtualRows = useCallback(() => setVirtualRows([]), []);

  return { serialRows, virtualRows, addRow, addRows, clearSerialRows, clearVirtualRows };
}
