import type { ListedRow } from '../session/types';
import type { Column } from './DataTable';

export const trafficColumns: Column[] = [
  { key: 'direction', label: 'Dir', width: '50px' },
  { key: 'data', label: 'Data' },
  { key: 'timestamp', label: 'Time', width: '120px' },
];

export const rowKey = (row: ListedRow) => row.id;
