const CHUNK_BITS = 10;
const CHUNK_SIZE = 1 << CHUNK_BITS;
const CHUNK_MASK = CHUNK_SIZE - 1;

/**
 * A FIFO queue made of fixed-size chunks: push, shift and indexed reads cost
 * the same whatever its length, and nothing is ever copied as it grows.
 */
export class ChunkedQueue<T> {
  private chunks: T[][] = [];
  private head = 0; // index of the oldest item in chunks[0]
  private size = 0;

  get length(): number {
    return this.size;
  }

  push(item: T): void {
    const slot = this.head + this.size;
    const chunk = slot >> CHUNK_BITS;
    if (chunk === this.chunks.length) this.chunks.push([]);
    this.chunks[chunk][slot & CHUNK_MASK] = item;
    this.size += 1;
  }

  shift(): T | undefined {
    if (this.size === 0) return undefined;
    const first = this.chunks[0];
    const item = first[this.head];
    (first as (T | undefined)[])[this.head] = undefined;
    this.size -= 1;
    this.head += 1;
    if (this.head === CHUNK_SIZE) {
      this.chunks.shift(); // at most a few hundred chunks: cheap, and once per 1024 items
      this.head = 0;
    } else if (this.size === 0) {
      this.chunks = [];
      this.head = 0;
    }
    return item;
  }

  /** Item at position i, 0 being the oldest. */
  at(i: number): T {
    const slot = this.head + i;
    return this.chunks[slot >> CHUNK_BITS][slot & CHUNK_MASK];
  }

  /** The newest n items, oldest of them first. */
  newest(n: number): T[] {
    const count = Math.min(n, this.size);
    const out = new Array<T>(count);
    for (let i = 0; i < count; i += 1) out[i] = this.at(this.size - count + i);
    return out;
  }

  forEach(fn: (item: T) => void): void {
    for (let i = 0; i < this.size; i += 1) fn(this.at(i));
  }
}
