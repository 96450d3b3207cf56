import type { LogEntry } from '../session/types';
import { formatCsvTime, labelOf } from './logFormat';

export const CSV_HEADER = 'Timestamp,Direction,Message';

/** One CSV line: only the message is quoted, its quotes doubled. */
export function csvLine(entry: LogEntry): string {
  return `${formatCsvTime(entry.timestamp)},${labelOf(entry.direction)},"${entry.message.replace(/"/g, '""')}"`;
}

/** "modbus-log-" + the UTC instant to the second, ":" replaced by "-", ".csv". */
export function csvFileName(now: Date): string {
  return `modbus-log-${now.toISOString().slice(0, 19).replace(/:/g, '-')}.csv`;
}

/** Hands the text to the web view as a UTF-8 "text/csv" download. */
export function downloadCsv(text: string, fileName: string): void {
  const blob = new Blob([text], { type: 'text/csv' });
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.click();
  URL.revokeObjectURL(url);
}
