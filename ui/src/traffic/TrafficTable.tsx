import { useShown } from '../pacing/shown';
import { DataTable } from './DataTable';
import { rowKey, trafficColumns } from './trafficColumns';
import type { ShownRows } from './useRowLists';

/**
 * The traffic table: the rows of one list, rendered as they are shown, alone.
 * A sort takes the rows that wait for the stream's pace along.
 */
export function TrafficTable({ rows }: { rows: ShownRows }) {
  const data = useShown(rows);
  return <DataTable columns={trafficColumns} data={data} getRowKey={rowKey} selectable={false} onSort={rows.showWaiting} />;
}
