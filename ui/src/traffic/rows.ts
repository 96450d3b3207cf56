import type { TrafficRow } from '../session/types';

/** Limit for received and sent chunks. */
export const CHUNK_ROW_LIMIT = 200;

/** The one way a row list grows: its newest `limit` rows, then the new one. */
export function appendRow(rows: readonly TrafficRow[], row: TrafficRow, limit: number): TrafficRow[] {
  const kept = rows.length > limit ? rows.slice(rows.length - limit) : rows;
  return [...kept, row];
}
