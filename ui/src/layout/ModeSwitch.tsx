import type { CSSProperties } from 'react';

export type Mode = 'monitor' | 'virtual';

function modeButton(active: boolean): CSSProperties {
  return {
    flex: 1,
    padding: '6px 0',
    fontSize: 11,
    fontWeight: 600,
    border: 'none',
    borderRadius: 0,
    background: active ? 'var(--accent)' : 'transparent',
    color: active ? '#fff' : 'var(--text-dim)',
  };
}

/** "Monitor" | "Virtual Port": picks the sidebar's panel and the table's rows. */
export function ModeSwitch({ mode, onChange }: { mode: Mode; onChange: (mode: Mode) => void }) {
  return (
    <div
      role="group"
      aria-label="Mode"
      style={{ display: 'flex', borderRadius: 6, overflow: 'hidden', border: '1px solid var(--border)', flexShrink: 0 }}
    >
      <button type="button" aria-pressed={mode === 'monitor'} onClick={() => onChange('monitor')} style={modeButton(mode === 'monitor')}>
        Monitor
      </button>
      <button type="button" aria-pressed={mode === 'virtual'} onClick={() => onChange('virtual')} style={modeButton(mode === 'virtual')}>
        Virtual Port
      </button>
    </div>
  );
}
