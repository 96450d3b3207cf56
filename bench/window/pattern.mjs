// The bytes the paced writer sends, and the judgement of what the page holds
// against them. The byte at position p is byte p % 4 (little-endian) of the
// 32-bit word (p / 4) * 0x9E3779B1, as paced_writer.c writes it: an odd
// multiplier, so any whole word gives its index back, and any seven
// consecutive bytes their position.
const MULTIPLIER = 0x9e3779b1;
const INVERSE = (() => {
  let inverse = MULTIPLIER; // Newton's iteration doubles the right low bits each step
  for (let i = 0; i < 5; i += 1) inverse = Math.imul(inverse, 2 - Math.imul(MULTIPLIER, inverse));
  return inverse >>> 0;
})();

export function patternByte(position) {
  const word = Math.imul(Math.floor(position / 4), MULTIPLIER) >>> 0;
  return (word >>> (8 * (position % 4))) & 0xff;
}

export function patternBytes(position, count) {
  const bytes = Buffer.alloc(count);
  for (let i = 0; i < count; i += 1) bytes[i] = patternByte(position + i);
  return bytes;
}

/** Bytes as the page shows them: upper-case hex pairs, a blank between. */
export function hex(bytes) {
  return [...bytes].map((b) => b.toString(16).toUpperCase().padStart(2, '0')).join(' ');
}

function holdsAt(bytes, position) {
  if (position < 0) return false;
  for (let i = 0; i < bytes.length; i += 1) {
    if (bytes[i] !== patternByte(position + i)) return false;
  }
  return true;
}

/** Where `bytes` were sent from, or -1; `guess` (the end of the previous chunk) is tried first. */
export function placeOf(bytes, guess) {
  if (guess !== null && holdsAt(bytes, guess)) return guess;
  for (let offset = 0; offset < 4 && offset + 4 <= bytes.length; offset += 1) {
    const index = Math.imul(bytes.readUInt32LE(offset), INVERSE) >>> 0;
    const position = index * 4 - offset;
    if (holdsAt(bytes, position)) return position;
  }
  return -1;
}

/** The Communication Log's CSV export: [{direction, message}], oldest first. */
export function parseCsv(text) {
  const [header, ...lines] = text.split('\n');
  if (header !== 'Timestamp,Direction,Message') throw new Error(`not the log's CSV: ${header.slice(0, 80)}`);
  return lines.map((line) => {
    const m = line.match(/^[^,]*,([^,]*),"(.*)"$/s);
    if (!m) throw new Error(`a CSV line out of form: ${line.slice(0, 80)}`);
    return { direction: m[1], message: m[2].replaceAll('""', '"') };
  });
}

function bytesOf(message) {
  const bytes = Buffer.from(message.replaceAll(' ', ''), 'hex');
  return bytes.length * 3 - 1 === message.length ? bytes : null;
}

/**
 * The log's RX entries with the position each was sent from (-1: bytes never
 * sent). A chunk too short to tell its position alone is tried where the
 * chunk before it ended and where the chunk after it starts.
 */
function placeAll(rows) {
  const chunks = [];
  let guess = null;
  rows.forEach((row, index) => {
    if (row.direction !== 'RX') return;
    const bytes = bytesOf(row.message);
    const position = bytes ? placeOf(bytes, guess) : -1;
    chunks.push({ index, bytes, position, length: bytes ? bytes.length : 0 });
    guess = position < 0 ? null : position + bytes.length;
  });
  chunks.forEach((chunk, i) => {
    const next = chunks[i + 1];
    if (chunk.position >= 0 || !chunk.bytes || !next || next.position < 0) return;
    const before = next.position - chunk.length;
    if (placeOf(chunk.bytes, before) === before) chunk.position = before;
  });
  return chunks;
}

/**
 * Judges the log's RX entries against the bytes sent in [from, to). Should
 * the log have dropped its oldest entries into this span (its first entry is
 * one of the span's), the span it should still hold starts at that entry.
 * lost: bytes of that span missing from the log; reordered: a chunk that
 * comes before the end of the chunk logged ahead of it (or again).
 */
export function judge(rows, from, to) {
  const chunks = placeAll(rows);
  let first = null;
  let reordered = false;
  const spans = [];
  chunks.forEach(({ index, position, length }) => {
    if (position < 0 || position >= to || position < from) return;
    if (first === null) first = { index, position };
    else if (position < spans[spans.length - 1][1]) reordered = true;
    spans.push([position, Math.min(position + length, to)]);
  });
  const unplaced = chunks.filter((c) => c.position < 0).length;
  const wrapped = first !== null && first.index === 0;
  const start = wrapped ? first.position : from;
  let held = 0;
  let reach = start;
  for (const [a, b] of [...spans].sort((x, y) => x[0] - y[0])) {
    const lo = Math.max(a, reach);
    if (b > lo) {
      held += b - lo;
      reach = b;
    }
  }
  const chars = rows.reduce((sum, row) => sum + row.message.length, 0);
  return {
    lost: to - start - held,
    reordered,
    wrapped,
    start,
    held,
    chunks: spans.length,
    unplaced,
    entries: rows.length,
    chars,
  };
}
