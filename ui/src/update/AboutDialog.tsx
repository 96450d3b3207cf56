import type { CSSProperties } from 'react';
import { UPDATE_STATUS, type UpdateInfo } from './useUpdater';

export interface AboutDialogProps {
  updateInfo: UpdateInfo | null;
  checkingUpdate: boolean;
  updateStatus: string | null;
  onCheck: () => void;
  onClose: () => void;
}

const overlay: CSSProperties = {
  position: 'fixed',
  inset: 0,
  background: 'rgba(0,0,0,0.5)',
  zIndex: 9999,
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'center',
};

const card: CSSProperties = {
  background: 'var(--card)',
  border: '1px solid var(--border)',
  borderRadius: 12,
  padding: 24,
  maxWidth: 360,
  width: '90%',
  boxShadow: '0 8px 32px rgba(0,0,0,0.4)',
};

const secondaryButton: CSSProperties = {
  width: '100%',
  padding: '7px 16px',
  borderRadius: 6,
  border: '1px solid var(--border)',
  background: 'var(--card)',
  fontSize: 12,
  fontWeight: 500,
};

const modeName: CSSProperties = { color: 'var(--text)' };

/** The About dialog: what the application is, and the update controls. */
export function AboutDialog({ updateInfo, checkingUpdate, updateStatus, onCheck, onClose }: AboutDialogProps) {
  const installRunning = updateStatus === UPDATE_STATUS.downloading || updateStatus === UPDATE_STATUS.restarting;

  return (
    <div
      style={overlay}
      onClick={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div role="dialog" aria-modal="true" aria-labelledby="about-title" style={card}>
        <h2 id="about-title" style={{ fontSize: 15, fontWeight: 600, color: 'var(--text)', marginBottom: 12 }}>
          Tallowick
        </h2>
        <p style={{ fontSize: 12, color: 'var(--text-dim)', lineHeight: 1.6, marginBottom: 16 }}>
          Monitor, send, and analyze serial port data over RS232 and RS485.
          <br />
          <br />
          <strong style={modeName}>HEX Mode</strong>
          <br />
          Send raw hexadecimal bytes to connected devices.
          <br />
          <br />
          <strong style={modeName}>ASCII Mode</strong>
          <br />
          Send plain text strings over the serial connection.
          <br />
          <br />
          <strong style={modeName}>Virtual Port</strong>
          <br />
          Create a real PTY-based virtual serial port for testing. Other apps can connect to it.
          <br />
          <br />
          <span style={{ color: 'var(--text-muted)' }}>Part of the </span>
          <strong style={{ color: 'var(--accent)' }}>Cadrelle</strong>
          <span style={{ color: 'var(--text-muted)' }}> suite by </span>
          <strong style={{ color: 'var(--text)' }}>Quorvane</strong>
        </p>

        <div style={{ marginBottom: 12 }}>
          {updateInfo ? (
            <button
              type="button"
              disabled={installRunning}
              onClick={() => updateInfo.downloadAndInstall()}
              style={{
                width: '100%',
                padding: '7px 16px',
                borderRadius: 6,
                border: 'none',
                background: 'var(--accent)',
                color: '#fff',
                fontSize: 12,
                fontWeight: 600,
                marginBottom: 4,
                opacity: updateStatus ? 0.7 : 1,
              }}
            >
              {updateStatus ?? `Update to v${updateInfo.version}`}
            </button>
          ) : (
            <>
              <button
                type="button"
                disabled={checkingUpdate}
                onClick={onCheck}
                style={{
                  ...secondaryButton,
                  marginBottom: 4,
                  color: checkingUpdate ? 'var(--text-muted)' : 'var(--text-dim)',
                  cursor: checkingUpdate ? 'wait' : undefined,
                }}
              >
                {checkingUpdate ? 'Checking...' : 'Check for Updates'}
              </button>
              {updateStatus && (
                <div role="status" style={{ fontSize: 11, color: 'var(--text-muted)', textAlign: 'center', marginTop: 4 }}>
                  {updateStatus}
                </div>
              )}
            </>
          )}
        </div>

        <button type="button" onClick={onClose} style={{ ...secondaryButton, color: 'var(--text-dim)' }}>
          Close
        </button>
      </div>
    </div>
  );
}
