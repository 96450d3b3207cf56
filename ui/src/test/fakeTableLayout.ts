interface FakeTableLayout {
  /** The height of every data row, or of each as its content makes it. */
  rowHeight?: number | ((row: HTMLTableRowElement) => number);
  headerHeight?: number;
  boxHeight?: number;
  /** The width of every box, or of each as its content makes it (a scroll bar takes some). */
  width?: number | ((box: HTMLElement) => number);
}

/**
 * A stand-in for layout in jsdom, which lays nothing out: a table's
 * scrolling box gets a visible part of `boxHeight` pixels under a header of
 * `headerHeight`, each data row is `rowHeight` high, and a spacer row is as
 * high as its style says. Enough for the table's windowed list to build only
 * some rows, with spacer rows before them; undo() puts jsdom back.
 */
export function fakeTableLayout({ rowHeight = 20, headerHeight = 30, boxHeight = 100, width = 400 }: FakeTableLayout = {}) {
  const proto = HTMLElement.prototype;
  const scrollTops = new WeakMap<Element, number>();
  const isBox = (element: Element) => element.firstElementChild?.tagName === 'TABLE';
  const heightOf = (element: Element): number => {
    if (element.classList.contains('data-row')) {
      return typeof rowHeight === 'number' ? rowHeight : rowHeight(element as HTMLTableRowElement);
    }
    return parseFloat((element as HTMLElement).style.height) || 0;
  };
  const widthOf = (element: HTMLElement) => (typeof width === 'number' ? width : width(element));
  const rectWidth = typeof width === 'number' ? width : 0;
  const rect = (top: number, height: number) =>
    ({ top, bottom: top + height, height, left: 0, right: rectWidth, width: rectWidth, x: 0, y: top }) as DOMRect;

  const saved = {
    rect: Object.getOwnPropertyDescriptor(Element.prototype, 'getBoundingClientRect')!,
    rects: Object.getOwnPropertyDescriptor(Element.prototype, 'getClientRects')!,
  };
  const defined = ['scrollTop', 'scrollHeight', 'clientHeight', 'clientWidth', 'clientTop'] as const;

  Object.defineProperty(Element.prototype, 'getBoundingClientRect', {
    configurable: true,
    value(this: Element) {
      if (isBox(this)) return rect(0, boxHeight);
      if (this.tagName === 'TR' && this.parentElement?.tagName === 'TBODY') {
        const box = this.closest('table')!.parentElement!;
        let top = headerHeight - (scrollTops.get(box) ?? 0);
        for (let e = this.previousElementSibling; e; e = e.previousElementSibling) top += heightOf(e);
        return rect(top, heightOf(this));
      }
      return rect(0, 0);
    },
  });
  Object.defineProperty(Element.prototype, 'getClientRects', {
    configurable: true,
    value(this: Element) {
      return [this.getBoundingClientRect()];
    },
  });
  const total = (box: Element) =>
    headerHeight + [...box.querySelectorAll('tbody > tr')].reduce((sum, row) => sum + heightOf(row), 0);
  Object.defineProperty(proto, 'scrollTop', {
    configurable: true,
    get(this: HTMLElement) {
      return scrollTops.get(this) ?? 0;
    },
    set(this: HTMLElement, value: number) {
      scrollTops.set(this, Math.max(0, Math.min(value, total(this) - boxHeight)));
    },
  });
  Object.defineProperty(proto, 'scrollHeight', {
    configurable: true,
    get(this: HTMLElement) {
      return isBox(this) ? total(this) : 0;
    },
  });
  Object.defineProperty(proto, 'clientHeight', { configurable: true, get: () => boxHeight });
  Object.defineProperty(proto, 'clientWidth', {
    configurable: true,
    get(this: HTMLElement) {
      return widthOf(this);
    },
  });
  Object.defineProperty(proto, 'clientTop', { configurable: true, get: () => 0 });

  return {
    undo() {
      Object.defineProperty(Element.prototype, 'getBoundingClientRect', saved.rect);
      Object.defineProperty(Element.prototype, 'getClientRects', saved.rects);
      for (const name of defined) delete (proto as unknown as Record<string, unknown>)[name];
    },
  };
}
