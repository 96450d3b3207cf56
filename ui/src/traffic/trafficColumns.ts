import type { Column } from './DataTable';

export const trafficColumns: Column[] = [
  { key: 'direction', label: 'Dir', width: '50px' },
  { key: 'data', label: 'Data' },
  { key: 'timestamp', label: 'Time', width: '120px' },
];
