import type { LogDirection, LogEntry } from '../session/types';
import { formatTimeOfDay, formatTimeOfDayMs } from '../session/format';

// The label of each direction; the view colours it through the matching
// log-<direction> class of the stylesheet.
const labels: Record<LogDirection, string> = { tx: 'TX', rx: 'RX', info: '──', error: '✗' };

export function labelOf(direction: string): string {
  return labels[direction as LogDirection] ?? direction;
}

/** HH:MM:SS, for the view and the copies. */
export const formatLogTime = formatTimeOfDay;
/** HH:MM:SS.mmm, for the CSV export. */
export const formatCsvTime = formatTimeOfDayMs;

/** One entry as copied text: time, label, message. */
export function entryText(entry: LogEntry): string {
  return `${formatLogTime(entry.timestamp)} ${labelOf(entry.direction)} ${entry.message}`;
}
