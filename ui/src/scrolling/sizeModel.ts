import type { Key } from 'react';

interface Measured {
  readonly height: number;
  /** The width of the box when the height was measured. */
  readonly width: number;
}

/** What the items measured at one width tell of a class never measured there. */
interface Growth {
  readonly width: number;
  /** The most height per unit of class above one line, among items of more than one line. */
  perClass: number;
  /** The largest class among items of one line. */
  oneLine: number;
}

/**
 * What a windowed list knows of its items' heights. An item built at the
 * box's width was measured as the browser laid it out; an item not built is
 * taken to be as high as the last one of its size class measured at that
 * width, or else as high as it was at an earlier width, or else as its class
 * was at an earlier width. Nothing is thrown away when the width changes: a
 * height measured at another width stays the best guess until an item of the
 * class is built again.
 *
 * A size class is a size of the item's content (its text's length, say), and
 * a larger class is not lower. An item of a class never measured is guessed
 * from the items measured at the latest width: at the steepest growth of
 * height with class among those of several lines; while all were one line
 * high, as if a line held no more than the largest of them. A guess too low
 * builds more items than the box shows, each laid out at a cost; one too high
 * only builds fewer at first, until they are measured.
 */
export class SizeModel {
  private readonly measured = new Map<Key, Measured>();
  private readonly classes = new Map<number, Measured>();
  private growth: Growth = { width: Number.NaN, perClass: 0, oneLine: 0 };

  /** `lineHeight`: the height of an item of one line. */
  constructor(private readonly lineHeight: number) {}

  heightOf(key: Key, sizeClass: number, width: number): number {
    const own = this.measured.get(key);
    if (own !== undefined && own.width === width) return own.height;
    const ofClass = this.classes.get(sizeClass);
    if (ofClass !== undefined && ofClass.width === width) return ofClass.height;
    const earlier = own ?? ofClass;
    if (earlier !== undefined) return earlier.height;
    return this.guess(sizeClass);
  }

  /** Records a built item's height at the box's width. */
  measure(key: Key, sizeClass: number, width: number, height: number): void {
    const measured = { height, width };
    this.measured.set(key, measured);
    this.classes.set(sizeClass, measured);
    if (width !== this.growth.width) this.growth = { width, perClass: 0, oneLine: 0 };
    if (sizeClass <= 0) return;
    // Heights vary a little within a line (a taller glyph, rounding).
    if (height < 1.5 * this.lineHeight) this.growth.oneLine = Math.max(this.growth.oneLine, sizeClass);
    else this.growth.perClass = Math.max(this.growth.perClass, (height - this.lineHeight) / sizeClass);
  }

  /** Drops what is known of items that are gone. */
  keepOnly(keys: ReadonlySet<Key>): void {
    for (const key of this.measured.keys()) if (!keys.has(key)) this.measured.delete(key);
  }

  get size(): number {
    return this.measured.size;
  }

  private guess(sizeClass: number): number {
    const { perClass, oneLine } = this.growth;
    if (perClass > 0) return this.lineHeight + perClass * sizeClass;
    if (oneLine > 0) return this.lineHeight * Math.max(1, sizeClass / oneLine);
    return this.lineHeight;
  }
}
