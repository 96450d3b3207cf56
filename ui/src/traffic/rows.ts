/** Limit for received and sent chunks. */
export const CHUNK_ROW_LIMIT = 200;

/**
 * The one way a row list grows: each new row is added to the newest `limit`
 * rows of the list. Several rows at once give the same list as adding them one
 * by one, built in one go from the rows that stay.
 */
export function appendRows<R>(rows: readonly R[], added: readonly R[], limit: number): readonly R[] {
  if (added.length === 0) return rows;
  // Added one by one, the list ends as the newest limit + 1 of the newest
  // `limit` old rows followed by the new ones.
  const newRows = Math.min(added.length, limit + 1);
  const oldRows = Math.min(rows.length, limit + 1 - newRows);
  return [...rows.slice(rows.length - oldRows), ...added.slice(added.length - newRows)];
}
