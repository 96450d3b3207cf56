/** What the page takes from a "serial-data" payload. */
export interface ReceivedChunk {
  /** The chunk as hex text. */
  hex: string;
  /** The native time stamp, epoch milliseconds. */
  timestamp: number;
}

const HEAD = '{"hex":"';
const BYTES = '","bytes":[';
const TAIL = '],"timestamp":';
const STAMP = /^\d{1,16}$/;

/**
 * Reads a "serial-data" payload from the text the shell sent. The native side
 * writes it as compact JSON with its members in order (hex, bytes,
 * timestamp); from such a text the hex and the time are taken and the byte
 * values, which the page does not use and which cost eight times as much to
 * read as the rest, are skipped. Any other text is read as JSON, whole. A
 * payload without a hex text and a time answers null.
 */
export function readSerialData(text: string): ReceivedChunk | null {
  try {
    if (text.startsWith(HEAD)) {
      const hexEnd = text.indexOf('"', HEAD.length);
      const tail = text.lastIndexOf(TAIL);
      const stamp = text.slice(tail + TAIL.length, -1);
      if (hexEnd > 0 && text.startsWith(BYTES, hexEnd) && tail > hexEnd && text.endsWith('}') && STAMP.test(stamp)) {
        // The hex text read as a JSON string of its own: a fresh copy, where
        // a slice would keep the whole payload alive for as long as the log
        // keeps the entry (the engine shares the characters of substrings).
        const hex: unknown = JSON.parse(text.slice(HEAD.length - 1, hexEnd + 1));
        if (typeof hex === 'string') return { hex, timestamp: Number(stamp) };
      }
    }
    const value: unknown = JSON.parse(text);
    if (typeof value === 'object' && value !== null) {
      const { hex, timestamp } = value as Record<string, unknown>;
      if (typeof hex === 'string' && typeof timestamp === 'number') return { hex, timestamp };
    }
  } catch {
    // not JSON: no chunk
  }
  return null;
}
