import { useState, type MouseEvent } from 'react';

export const HANDLE_SIZE = 4;

/** A 4-pixel pane handle: "left" sizes the sidebar, "table" the table pane. */
export function DragHandle({
  orientation,
  active,
  anyDrag,
  onStart,
  label,
}: {
  orientation: 'vertical' | 'horizontal';
  active: boolean;
  anyDrag: boolean;
  onStart: (event: MouseEvent) => void;
  label: string;
}) {
  const [hover, setHover] = useState(false);
  const vertical = orientation === 'vertical';
  return (
    <div
      role="separator"
      aria-orientation={orientation}
      aria-label={label}
      onMouseDown={(event) => {
        // The hover tint comes back only once the pointer leaves and enters again.
        setHover(false);
        onStart(event);
      }}
      onMouseEnter={() => {
        if (!anyDrag) setHover(true);
      }}
      onMouseLeave={() => setHover(false)}
      style={{
        ...(vertical ? { width: HANDLE_SIZE, cursor: 'col-resize' } : { height: HANDLE_SIZE, cursor: 'row-resize' }),
        flexShrink: 0,
        zIndex: 10,
        transition: 'background 0.15s',
        background: active ? 'var(--accent)' : hover && !anyDrag ? 'var(--border)' : 'transparent',
      }}
    />
  );
}
