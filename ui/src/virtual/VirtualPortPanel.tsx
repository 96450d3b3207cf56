import { sectionHeading } from '../theme/look';

/** The Virtual Port panel's place in the sidebar; its controls come later. */
export function VirtualPortPanel() {
  return (
    <div>
      <h2 style={sectionHeading}>Virtual Serial Port</h2>
      <p style={{ fontSize: 11, color: 'var(--text-dim)', lineHeight: 1.5, marginBottom: 12 }}>
        Create a real virtual serial port (PTY) that other devices and apps can connect to. Use it as a loopback test
        or bridge.
      </p>
    </div>
  );
}
