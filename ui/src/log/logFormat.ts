import type { LogDirection, LogEntry } from '../session/types';
import { formatTimeOfDay, formatTimeOfDayMs } from '../session/format';

// The view colours labels through the matching log-<direction> classes of the stylesheet.
export const directionStyles: Record<LogDirection, { label: string; color: string }> = {
  tx: { label: 'TX', color: 'var(--accent)' },
  rx: { label: 'RX', color: 'var(--success)' },
  info: { label: '──', color: 'var(--text-muted)' },
  error: { label: '✗', color: 'var(--danger)' },
};

export function labelOf(direction: string): string {
  return directionStyles[direction as LogDirection]?.label ?? direction;
}

/** HH:MM:SS, for the view and the copies. */
export const formatLogTime = formatTimeOfDay;
/** HH:MM:SS.mmm, for the CSV export. */
export const formatCsvTime = formatTimeOfDayMs;

/** One entry as copied text: time, label, message. */
export function entryText(entry: LogEntry): string {
  return `${formatLogTime(entry.timestamp)} ${labelOf(entry.direction)} ${entry.message}`;
}
