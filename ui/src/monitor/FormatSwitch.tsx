import type { CSSProperties } from 'react';
import type { SendFormat } from '../session/types';

function formatButton(active: boolean): CSSProperties {
  return {
    padding: '4px 12px',
    fontSize: 11,
    fontWeight: 600,
    border: 'none',
    background: active ? 'var(--accent)' : 'transparent',
    color: active ? '#fff' : 'var(--text-dim)',
  };
}

/** The "HEX" | "ASCII" switch of a send box. */
export function FormatSwitch({
  value,
  onChange,
  label,
}: {
  value: SendFormat;
  onChange: (format: SendFormat) => void;
  label: string;
}) {
  return (
    <div
      role="group"
      aria-label={label}
      style={{ display: 'inline-flex', border: '1px solid var(--border)', borderRadius: 6, overflow: 'hidden' }}
    >
      <button type="button" aria-pressed={value === 'hex'} onClick={() => onChange('hex')} style={formatButton(value === 'hex')}>
        HEX
      </button>
      <button
        type="button"
        aria-pressed={value === 'ascii'}
        onClick={() => onChange('ascii')}
        style={formatButton(value === 'ascii')}
      >
        ASCII
      </button>
    </div>
  );
}
