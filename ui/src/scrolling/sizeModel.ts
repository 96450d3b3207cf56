import type { Key } from 'react';

interface Measured {
  readonly height: number;
  /** The width of the box when the height was measured. */
  readonly width: number;
}

/**
 * What a windowed list knows of its items' heights. An item built at the
 * box's width was measured as the browser laid it out; an item not built is
 * taken to be as high as the last one of its size class measured at that
 * width, or as high as it was at an earlier width, or the fallback height.
 * Nothing is thrown away when the width changes: a height measured at
 * another width stays the best guess until the item is built again.
 */
export class SizeModel {
  private readonly measured = new Map<Key, Measured>();
  private readonly classes = new Map<number, number>();
  private classWidth = Number.NaN;

  constructor(private readonly fallbackHeight: number) {}

  heightOf(key: Key, sizeClass: number, width: number): number {
    const own = this.measured.get(key);
    if (own !== undefined && own.width === width) return own.height;
    if (width === this.classWidth) {
      const ofClass = this.classes.get(sizeClass);
      if (ofClass !== undefined) return ofClass;
    }
    return own?.height ?? this.fallbackHeight;
  }

  /** Records a built item's height at the box's width. */
  measure(key: Key, sizeClass: number, width: number, height: number): void {
    this.measured.set(key, { height, width });
    if (width !== this.classWidth) {
      this.classes.clear();
      this.classWidth = width;
    }
    this.classes.set(sizeClass, height);
  }

  /** Drops what is known of items that are gone. */
  keepOnly(keys: ReadonlySet<Key>): void {
    for (const key of this.measured.keys()) if (!keys.has(key)) this.measured.delete(key);
  }

  get size(): number {
    return this.measured.size;
  }
}
