import { MONO_FONTS } from '../theme/look';

export function StatusBar({ connected, error }: { connected: boolean; error?: string }) {
  return (
    <footer
      style={{
        height: 24,
        flexShrink: 0,
        display: 'flex',
        alignItems: 'center',
        gap: 16,
        borderTop: '1px solid var(--border)',
        padding: '0 16px',
        background: 'var(--card)',
        color: 'var(--text-muted)',
        fontSize: 11,
        fontFamily: MONO_FONTS,
      }}
    >
      <span style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
        <span
          aria-hidden="true"
          style={{
            width: 6,
            height: 6,
            borderRadius: '50%',
            background: connected ? 'var(--success)' : 'var(--text-muted)',
            boxShadow: connected ? '0 0 6px var(--success)' : 'none',
          }}
        />
        {connected ? 'Connected' : 'Disconnected'}
      </span>
      {error && (
        <span role="alert" style={{ color: 'var(--danger)' }}>
          {error}
        </span>
      )}
    </footer>
  );
}
