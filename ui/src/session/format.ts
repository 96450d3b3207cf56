// Time and hex texts shared by the panels.

import type { SendFormat } from './types';

// "en-US" with a 24-hour clock. hourCycle h23 rather than hour12:false, which
// some engines render as "24:05:00" in the first hour after midnight.
const timeOfDay = new Intl.DateTimeFormat('en-US', {
  hour: '2-digit',
  minute: '2-digit',
  second: '2-digit',
  hourCycle: 'h23',
});

/** HH:MM:SS of an instant (epoch milliseconds), local time. */
export function formatTimeOfDay(ms: number): string {
  return timeOfDay.format(new Date(ms));
}

/** HH:MM:SS.mmm of an instant (epoch milliseconds), local time. */
export function formatTimeOfDayMs(ms: number): string {
  const date = new Date(ms);
  return `${timeOfDay.format(date)}.${String(date.getMilliseconds()).padStart(3, '0')}`;
}

/** The time text of a traffic row. */
export const formatRowTime = formatTimeOfDayMs;

/**
 * How a HEX send is shown: the typed pieces in upper case, one blank between
 * them (the typed pieces, not the bytes re-formatted).
 */
function hexShownForm(text: string): string {
  return text
    .split(/\s+/)
    .filter((piece) => piece !== '')
    .map((piece) => piece.toUpperCase())
    .join(' ');
}

const utf8 = new TextEncoder();

/** How an ASCII send is shown: its UTF-8 bytes as upper-case hex pairs. */
function asciiShownForm(text: string): string {
  return Array.from(utf8.encode(text), (byte) =>
    byte.toString(16).toUpperCase().padStart(2, '0'),
  ).join(' ');
}

/** How a sent text is shown in the traffic table and the log. */
export function sentShownForm(format: SendFormat, text: string): string {
  return format === 'hex' ? hexShownForm(text) : asciiShownForm(text);
}
