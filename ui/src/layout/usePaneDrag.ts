import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { HANDLE_SIZE } from './DragHandle';

export type DragTarget = 'left' | 'table';

export const MIN_SIDEBAR = 180;
export const MAX_SIDEBAR = 400;
export const MIN_TABLE = 80;

/**
 * The Communication Log's header bar: 4 px of padding and a 1 px line above
 * and below its 21 px buttons. The table pane leaves room for it and its own
 * handle under it, so that neither can be pushed out of the main area, where
 * nothing would reach them again.
 */
const LOG_HEADER_HEIGHT = 31;
const ROOM_UNDER_TABLE = HANDLE_SIZE + LOG_HEADER_HEIGHT;

/** The table pane's upper bound, as CSS relative to the main area it stands in. */
export const TABLE_MAX_HEIGHT = `calc(100% - ${ROOM_UNDER_TABLE}px)`;

/** The same bound in pixels, for the main area as it is laid out now. */
function tallestTable(main: HTMLElement | null): number {
  if (main === null) return Infinity;
  const style = getComputedStyle(main);
  const content = main.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
  return content - ROOM_UNDER_TABLE;
}

const clampTable = (height: number, tallest: number) => Math.max(MIN_TABLE, Math.min(tallest, height));

/**
 * Sidebar width and table height, sized by dragging their handles. `mainRef`
 * goes on the main area, which bounds the table pane.
 */
export function usePaneDrag() {
  const [sidebarWidth, setSidebarWidth] = useState(260);
  const [tableHeight, setTableHeight] = useState(300);
  const [dragging, setDragging] = useState<DragTarget | null>(null);
  const mainRef = useRef<HTMLElement>(null);
  const dragStart = useRef({ startX: 0, startY: 0, startWidth: 0, startHeight: 0, tallest: Infinity });

  const startDrag = useCallback(
    (target: DragTarget, event: ReactMouseEvent) => {
      event.preventDefault();
      // A window made shorter since the last drag shows the pane lower than
      // it was left: the drag starts from the height shown.
      const tallest = target === 'table' ? tallestTable(mainRef.current) : Infinity;
      dragStart.current = {
        startX: event.clientX,
        startY: event.clientY,
        startWidth: target === 'left' ? sidebarWidth : 0,
        startHeight: target === 'table' ? clampTable(tableHeight, tallest) : 0,
        tallest,
      };
      setDragging(target);
    },
    [sidebarWidth, tableHeight],
  );

  useEffect(() => {
    if (dragging === null) return;
    // Every size comes from the drag's starting point, never from the last move.
    const onMove = (event: MouseEvent) => {
      const start = dragStart.current;
      if (dragging === 'left') {
        setSidebarWidth(Math.max(MIN_SIDEBAR, Math.min(MAX_SIDEBAR, start.startWidth + event.clientX - start.startX)));
      } else {
        setTableHeight(clampTable(start.startHeight + event.clientY - start.startY, start.tallest));
      }
    };
    const onUp = () => setDragging(null);
    window.addEventListener('mousemove', onMove);
    window.addEventListener('mouseup', onUp);
    return () => {
      window.removeEventListener('mousemove', onMove);
      window.removeEventListener('mouseup', onUp);
    };
  }, [dragging]);

  return { sidebarWidth, tableHeight, dragging, startDrag, mainRef };
}
