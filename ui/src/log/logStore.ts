import type { LogDirection, LogEntry } from '../session/types';
import { ChunkedQueue } from './queue';

/** A kept log entry; `seq` numbers the entries of the run in arrival order. */
export interface StoredLogEntry extends LogEntry {
  readonly seq: number;
}

// A session left running for days at full speed must not exhaust memory:
// only the newest entries are kept, within both bounds.
export const MAX_LOG_ENTRIES = 100_000;
export const MAX_LOG_CHARS = 16_000_000;

/**
 * What the log view reads. Every read is bounded by what it asks for (count,
 * newest n) except the full walk used for copies and the export.
 */
export interface LogView {
  /** Kept entries, all of them or those of one direction. */
  count(direction?: LogDirection): number;
  /** Entries ever appended (kept or not), all or of one direction. */
  appended(direction?: LogDirection): number;
  /** The newest n kept entries, oldest of them first. */
  newest(n: number, direction?: LogDirection): StoredLogEntry[];
  /** Every kept entry, oldest first. */
  forEach(fn: (entry: StoredLogEntry) => void, direction?: LogDirection): void;
}

/**
 * The page's log: appends in arrival order, drops the oldest entries once a
 * bound is passed, and keeps a queue per direction so that a filtered view
 * costs no more than an unfiltered one.
 */
export class LogStore {
  private readonly all = new ChunkedQueue<StoredLogEntry>();
  private readonly byDirection = new Map<string, ChunkedQueue<StoredLogEntry>>();
  private readonly appendedByDirection = new Map<string, number>();
  private chars = 0;
  private nextSeq = 0;

  constructor(
    private readonly maxEntries = MAX_LOG_ENTRIES,
    private readonly maxChars = MAX_LOG_CHARS,
  ) {}

  append(entry: LogEntry): StoredLogEntry {
    const stored: StoredLogEntry = { ...entry, seq: this.nextSeq };
    this.nextSeq += 1;
    this.all.push(stored);
    this.queueOf(stored.direction).push(stored);
    this.appendedByDirection.set(
      stored.direction,
      (this.appendedByDirection.get(stored.direction) ?? 0) + 1,
    );
    this.chars += stored.message.length;
    // The newest entry always stays, even one longer than the whole budget.
    while (this.all.length > 1 && (this.all.length > this.maxEntries || this.chars > this.maxChars)) {
      const oldest = this.all.shift()!;
      this.queueOf(oldest.direction).shift();
      this.chars -= oldest.message.length;
    }
    return stored;
  }

  /** A view of the log as it stands; a new object after every append. */
  view(): LogView {
    return {
      count: (direction) => (direction ? this.queueOf(direction) : this.all).length,
      appended: (direction) =>
        direction ? (this.appendedByDirection.get(direction) ?? 0) : this.nextSeq,
      newest: (n, direction) => (direction ? this.queueOf(direction) : this.all).newest(n),
      forEach: (fn, direction) => (direction ? this.queueOf(direction) : this.all).forEach(fn),
    };
  }

  private queueOf(direction: string): ChunkedQueue<StoredLogEntry> {
    let queue = this.byDirection.get(direction);
    if (!queue) {
      queue = new ChunkedQueue<StoredLogEntry>();
      this.byDirection.set(direction, queue);
    }
    return queue;
  }
}

/** A view over a fixed list, for widgets shown with entries made elsewhere. */
export function logViewOf(entries: readonly LogEntry[]): LogView {
  const store = new LogStore(Infinity, Infinity);
  for (const entry of entries) store.append(entry);
  return store.view();
}
