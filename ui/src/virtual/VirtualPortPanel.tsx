import type { CSSProperties, KeyboardEvent } from 'react';
import { FormatSwitch } from '../monitor/FormatSwitch';
import type { ListedRow, SendFormat, TrafficRow } from '../session/types';
import { caption, disabledLook, inputLook, outlinedButton, sectionHeading } from '../theme/look';

export interface VirtualPortPanelProps {
  virtualActive: boolean;
  virtualPath: string | null;
  virtualRows: readonly ListedRow[];
  virtualSendData: string;
  setVirtualSendData: (value: string) => void;
  virtualSendFormat: SendFormat;
  setVirtualSendFormat: (value: SendFormat) => void;
  handleCreateVirtualPort: () => unknown;
  handleDestroyVirtualPort: () => unknown;
  handleSendVirtual: () => unknown;
  handleCopyPath: () => unknown;
}

/** Lines shown in the panel's own traffic box. */
const TRAFFIC_BOX_LINES = 20;

const CODE_FONTS = '"SF Mono", "JetBrains Mono", monospace';

const column: CSSProperties = { display: 'flex', flexDirection: 'column', gap: 16 };

const activeCard: CSSProperties = {
  background: 'var(--input-bg)',
  border: '1px solid var(--success)',
  borderRadius: 6,
  padding: '8px 10px',
  marginBottom: 10,
};

const activeLine: CSSProperties = {
  fontSize: 9,
  color: 'var(--success)',
  textTransform: 'uppercase',
  letterSpacing: '0.06em',
  marginBottom: 4,
};

const pathCode: CSSProperties = {
  fontSize: 12,
  fontFamily: CODE_FONTS,
  color: 'var(--text)',
  flex: 1,
  minWidth: 0,
  whiteSpace: 'nowrap',
  overflow: 'hidden',
  textOverflow: 'ellipsis',
};

const copyButton: CSSProperties = {
  background: 'none',
  border: '1px solid var(--border)',
  borderRadius: 4,
  padding: '2px 6px',
  color: 'var(--text-muted)',
  fontSize: 10,
  flexShrink: 0,
};

const hint: CSSProperties = { fontSize: 10, color: 'var(--text-muted)', lineHeight: 1.4, marginTop: 6 };

const trafficBox: CSSProperties = {
  background: 'var(--input-bg)',
  border: '1px solid var(--border)',
  borderRadius: 6,
  padding: 6,
  maxHeight: 120,
  overflowY: 'auto',
};

const noTraffic: CSSProperties = {
  fontSize: 10,
  color: 'var(--text-muted)',
  textAlign: 'center',
  padding: '8px 0',
};

function trafficLine(direction: TrafficRow['direction']): CSSProperties {
  return {
    display: 'flex',
    gap: 6,
    fontSize: 10,
    fontFamily: '"SF Mono", monospace',
    lineHeight: 1.6,
    color: direction === 'TX' ? 'var(--success)' : 'var(--accent)',
  };
}

const lineData: CSSProperties = { flex: 1, minWidth: 0, whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis' };

/** The Virtual Port panel: create, watch, send through and destroy a virtual port. */
export function VirtualPortPanel(props: VirtualPortPanelProps) {
  const { virtualActive, virtualPath, virtualRows, virtualSendData, virtualSendFormat } = props;
  const sendDisabled = virtualSendData === '';

  const onSendKey = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === 'Enter' && !event.shiftKey && !event.nativeEvent.isComposing) {
      event.preventDefault();
      props.handleSendVirtual();
    }
  };

  return (
    <div style={column}>
      <div>
        <h2 style={sectionHeading}>Virtual Serial Port</h2>
        <p style={{ fontSize: 11, color: 'var(--text-dim)', lineHeight: 1.5, marginBottom: 12 }}>
          Create a real virtual serial port (PTY) that other devices and apps can connect to. Use it as a loopback test
          or bridge.
        </p>

        {virtualActive ? (
          <>
            <div style={activeCard}>
              <div style={activeLine}>● Virtual Port Active</div>
              <div style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
                <code style={pathCode}>{virtualPath}</code>
                <button type="button" title="Copy path" onClick={() => props.handleCopyPath()} style={copyButton}>
                  Copy
                </button>
              </div>
              <div style={hint}>
                Connect to this path from Monitor mode or external tools (e.g.{' '}
                <code style={{ fontSize: 10 }}>screen {virtualPath}</code>)
              </div>
            </div>
            <button
              type="button"
              onClick={() => props.handleDestroyVirtualPort()}
              style={outlinedButton('var(--danger)')}
            >
              Destroy Virtual Port
            </button>
          </>
        ) : (
          <button
            type="button"
            onClick={() => props.handleCreateVirtualPort()}
            style={outlinedButton('var(--accent)')}
          >
            Create Virtual Port
          </button>
        )}
      </div>

      {virtualActive && (
        <>
          <div>
            <h2 style={sectionHeading}>Virtual Port Traffic</h2>
            <div role="log" aria-label="Virtual Port Traffic" style={trafficBox}>
              {virtualRows.length === 0 ? (
                <div style={noTraffic}>No traffic yet. Send data or connect a client.</div>
              ) : (
                virtualRows.slice(-TRAFFIC_BOX_LINES).map((row) => (
                  <div key={row.id} style={trafficLine(row.direction)}>
                    <span style={{ width: 26, flexShrink: 0 }}>{row.direction}</span>
                    <span style={lineData}>{row.data}</span>
                  </div>
                ))
              )}
            </div>
          </div>

          <div>
            <div style={caption}>Send Format</div>
            <FormatSwitch value={virtualSendFormat} onChange={props.setVirtualSendFormat} label="Send Format" />
          </div>

          <div>
            <label htmlFor="virtual-send-data" style={caption}>
              Send via Virtual Port
            </label>
            <textarea
              id="virtual-send-data"
              value={virtualSendData}
              placeholder={virtualSendFormat === 'hex' ? '01 03 00 00 00 0A C5 CD' : 'Enter text...'}
              onChange={(e) => props.setVirtualSendData(e.target.value)}
              onKeyDown={onSendKey}
              style={{ ...inputLook, minHeight: 50, resize: 'vertical' }}
            />
            <button
              type="button"
              disabled={sendDisabled}
              onClick={() => props.handleSendVirtual()}
              style={{ ...outlinedButton('var(--success)'), ...(sendDisabled ? disabledLook : {}) }}
            >
              Send
            </button>
          </div>
        </>
      )}
    </div>
  );
}
