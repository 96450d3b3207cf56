import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';

export type DragTarget = 'left' | 'table';

export const MIN_SIDEBAR = 180;
export const MAX_SIDEBAR = 400;
export const MIN_TABLE = 80;

/** Sidebar width and table height, sized by dragging their handles. */
export function usePaneDrag() {
  const [sidebarWidth, setSidebarWidth] = useState(260);
  const [tableHeight, setTableHeight] = useState(300);
  const [dragging, setDragging] = useState<DragTarget | null>(null);
  const dragStart = useRef({ startX: 0, startY: 0, startWidth: 0, startHeight: 0 });

  const startDrag = useCallback(
    (target: DragTarget, event: ReactMouseEvent) => {
      event.preventDefault();
      dragStart.current = {
        startX: event.clientX,
        startY: event.clientY,
        startWidth: target === 'left' ? sidebarWidth : 0,
        startHeight: target === 'table' ? tableHeight : 0,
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
        setTableHeight(Math.max(MIN_TABLE, start.startHeight + event.clientY - start.startY));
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

  return { sidebarWidth, tableHeight, dragging, startDrag };
}
