export type MobileTab = 'connect' | 'data' | 'log';

const tabs: { tab: MobileTab; label: string }[] = [
  { tab: 'connect', label: 'Connect' },
  { tab: 'data', label: 'Data' },
  { tab: 'log', label: 'Log' },
];

/** Tab bar of the narrow layout. */
export function TabBar({ active, onChange }: { active: MobileTab; onChange: (tab: MobileTab) => void }) {
  return (
    <nav
      style={{
        display: 'flex',
        borderTop: '1px solid var(--border)',
        background: 'var(--card)',
        flexShrink: 0,
        paddingBottom: 'env(safe-area-inset-bottom, 0px)',
      }}
    >
      {tabs.map(({ tab, label }) => {
        const isActive = tab === active;
        return (
          <button
            key={tab}
            type="button"
            aria-current={isActive ? 'page' : undefined}
            onClick={() => onChange(tab)}
            style={{
              flex: 1,
              padding: '10px 0 8px',
              fontSize: 11,
              fontWeight: 600,
              background: 'none',
              border: 'none',
              borderTop: isActive ? '2px solid var(--accent)' : '2px solid transparent',
              color: isActive ? 'var(--accent)' : 'var(--text-muted)',
            }}
          >
            {label}
          </button>
        );
      })}
    </nav>
  );
}
