import { useEffect, useState } from 'react';
import { activityState } from './activityState';

// The dot's animation, defined here with the dot; React places it in the
// document's head once.
const pulseKeyframes = '@keyframes pulse{0%,100%{opacity:1}50%{opacity:0.4}}';

/** Tells whether data is arriving on the open session. */
export function DataActivityIndicator({ lastDataTime }: { lastDataTime: number | null }) {
  const [now, setNow] = useState(() => Date.now());

  useEffect(() => {
    const id = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(id);
  }, []);

  const state = activityState(lastDataTime, now);
  return (
    <div
      role="status"
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 6,
        padding: '4px 8px',
        borderRadius: 4,
        background: 'var(--input-bg)',
        fontSize: 10,
        color: 'var(--text-muted)',
        marginBottom: 4,
      }}
    >
      <span
        aria-hidden="true"
        data-testid="activity-dot"
        style={{
          width: 7,
          height: 7,
          borderRadius: '50%',
          flexShrink: 0,
          background: state.color,
          animation: state.receiving ? 'pulse 1.5s ease-in-out infinite' : undefined,
        }}
      />
      {state.text}
      <style href="tallowick-pulse" precedence="default">
        {pulseKeyframes}
      </style>
    </div>
  );
}
