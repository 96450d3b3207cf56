import type { CSSProperties } from 'react';

export interface TitleBarProps {
  title: string;
  onInfo: () => void;
  onUpdate?: () => void;
  updateVersion?: string;
}

// The shell treats elements with this style as the window's drag region.
const dragRegion = { WebkitAppRegion: 'drag' } as CSSProperties;
const noDragRegion = { WebkitAppRegion: 'no-drag' } as CSSProperties;

export function TitleBar({ title, onInfo, onUpdate, updateVersion }: TitleBarProps) {
  return (
    <header
      style={{
        height: 42,
        flexShrink: 0,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'space-between',
        borderBottom: '1px solid var(--border)',
        padding: '0 16px',
        background: 'var(--bg)',
        ...dragRegion,
      }}
    >
      <span style={{ fontSize: 13, fontWeight: 600, color: 'var(--text)' }}>{title}</span>
      <div style={{ display: 'flex', alignItems: 'center', gap: 6, ...noDragRegion }}>
        {onUpdate && updateVersion && (
          <button
            type="button"
            aria-label={`Update available: v${updateVersion}`}
            onClick={onUpdate}
            style={{
              padding: '4px 10px',
              borderRadius: 6,
              border: 'none',
              background: 'var(--accent)',
              color: '#fff',
              fontSize: 11,
              fontWeight: 600,
            }}
          >
            <span style={{ display: 'flex', alignItems: 'center', gap: 4 }}>
              <span style={{ width: 6, height: 6, borderRadius: '50%', background: '#fff' }} />
              Update v{updateVersion}
            </span>
          </button>
        )}
        <button
          type="button"
          aria-label="Info"
          onClick={onInfo}
          style={{
            width: 28,
            height: 28,
            borderRadius: 6,
            border: '1px solid var(--border)',
            background: 'var(--card)',
            color: 'var(--text-muted)',
            fontSize: 13,
            fontWeight: 600,
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
          }}
        >
          i
        </button>
      </div>
    </header>
  );
}
