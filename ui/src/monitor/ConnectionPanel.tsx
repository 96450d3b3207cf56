import type { CSSProperties, KeyboardEvent, ReactNode } from 'react';
import { DataActivityIndicator } from '../activity/DataActivityIndicator';
import type { Parity, PortRecord, SendFormat } from '../session/types';
import {
  caption,
  disabledLook,
  fieldGroup,
  fieldLabel,
  inputLook,
  outlinedButton,
  sectionHeading,
  selectLook,
} from '../theme/look';
import { FormatSwitch } from './FormatSwitch';
import { baudRates, dataBitsOptions, parityOptions, parityText, portOptionText, stopBitsOptions } from './options';
import { TimeoutField } from './TimeoutField';

export interface ConnectionPanelProps {
  connected: boolean;
  connecting: boolean;
  ports: PortRecord[];
  selectedPort: string;
  setSelectedPort: (port: string) => void;
  baudRate: number;
  setBaudRate: (value: number) => void;
  dataBits: number;
  setDataBits: (value: number) => void;
  stopBits: number;
  setStopBits: (value: number) => void;
  parity: Parity;
  setParity: (value: Parity) => void;
  timeoutMs: number;
  setTimeoutMs: (value: number) => void;
  sendFormat: SendFormat;
  setSendFormat: (value: SendFormat) => void;
  sendData: string;
  setSendData: (value: string) => void;
  lastDataTime: number | null;
  refreshPorts: () => unknown;
  handleConnect: () => unknown;
  handleDisconnect: () => unknown;
  handleSend: () => unknown;
  /** The Simulation section, shown at the foot of the panel. */
  simulation?: ReactNode;
}

const section: CSSProperties = { display: 'flex', flexDirection: 'column', gap: 16 };

/** The Monitor panel: Connection form and send box. */
export function ConnectionPanel(props: ConnectionPanelProps) {
  const { connected, connecting, selectedPort, sendData, sendFormat } = props;
  const sessionDisabled = connecting || (!connected && selectedPort === '');
  const sendDisabled = !connected || sendData === '';

  const sessionButton: CSSProperties = {
    ...outlinedButton(connected ? 'var(--danger)' : 'var(--accent)'),
    ...(connecting ? { cursor: 'wait', opacity: 0.6 } : {}),
  };

  const onSendKey = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === 'Enter' && !event.shiftKey && !event.nativeEvent.isComposing) {
      event.preventDefault();
      props.handleSend();
    }
  };

  return (
    <div style={section}>
      <div>
        <h2 style={sectionHeading}>Connection</h2>

        <div style={fieldGroup}>
          <label htmlFor="port" style={fieldLabel}>
            Port
          </label>
          <div style={{ display: 'flex', gap: 4 }}>
            <select
              id="port"
              value={selectedPort}
              disabled={connected}
              onChange={(e) => props.setSelectedPort(e.target.value)}
              style={selectLook}
            >
              <option value="">Select port...</option>
              {props.ports.map((port) => (
                <option key={port.port_name} value={port.port_name}>
                  {portOptionText(port)}
                </option>
              ))}
            </select>
            <button
              type="button"
              title="Refresh port list"
              aria-label="Refresh port list"
              disabled={connected}
              onClick={() => props.refreshPorts()}
              style={{ ...inputLook, width: 'auto', color: 'var(--text-muted)', lineHeight: 1, flexShrink: 0 }}
            >
              ↻
            </button>
          </div>
        </div>

        <div style={fieldGroup}>
          <label htmlFor="baud-rate" style={fieldLabel}>
            Baud Rate
          </label>
          <select
            id="baud-rate"
            value={props.baudRate}
            disabled={connected}
            onChange={(e) => props.setBaudRate(Number(e.target.value))}
            style={selectLook}
          >
            {baudRates.map((rate) => (
              <option key={rate} value={rate}>
                {rate}
              </option>
            ))}
          </select>
        </div>

        <div style={{ display: 'flex', gap: 8 }}>
          <div style={{ ...fieldGroup, flex: 1, minWidth: 0 }}>
            <label htmlFor="data-bits" style={fieldLabel}>
              Data Bits
            </label>
            <select
              id="data-bits"
              value={props.dataBits}
              disabled={connected}
              onChange={(e) => props.setDataBits(Number(e.target.value))}
              style={selectLook}
            >
              {dataBitsOptions.map((bits) => (
                <option key={bits} value={bits}>
                  {bits}
                </option>
              ))}
            </select>
          </div>
          <div style={{ ...fieldGroup, flex: 1, minWidth: 0 }}>
            <label htmlFor="stop-bits" style={fieldLabel}>
              Stop Bits
            </label>
            <select
              id="stop-bits"
              value={props.stopBits}
              disabled={connected}
              onChange={(e) => props.setStopBits(Number(e.target.value))}
              style={selectLook}
            >
              {stopBitsOptions.map((bits) => (
                <option key={bits} value={bits}>
                  {bits}
                </option>
              ))}
            </select>
          </div>
        </div>

        <div style={fieldGroup}>
          <label htmlFor="parity" style={fieldLabel}>
            Parity
          </label>
          <select
            id="parity"
            value={props.parity}
            disabled={connected}
            onChange={(e) => props.setParity(e.target.value as Parity)}
            style={selectLook}
          >
            {parityOptions.map((parity) => (
              <option key={parity} value={parity}>
                {parityText(parity)}
              </option>
            ))}
          </select>
        </div>

        <div style={fieldGroup}>
          <label htmlFor="read-timeout" style={fieldLabel}>
            Read Timeout (ms)
          </label>
          <TimeoutField
            id="read-timeout"
            value={props.timeoutMs}
            onChange={props.setTimeoutMs}
            disabled={connected}
          />
        </div>

        {connected && <DataActivityIndicator lastDataTime={props.lastDataTime} />}

        <button
          type="button"
          disabled={sessionDisabled}
          onClick={() => (connected ? props.handleDisconnect() : props.handleConnect())}
          style={sessionButton}
        >
          {connecting ? 'Connecting...' : connected ? 'Disconnect' : 'Connect'}
        </button>
      </div>

      <div>
        <div style={caption}>Send Format</div>
        <FormatSwitch value={sendFormat} onChange={props.setSendFormat} label="Send Format" />
      </div>

      <div>
        <label htmlFor="send-data" style={caption}>
          Send Data
        </label>
        <textarea
          id="send-data"
          value={sendData}
          placeholder={sendFormat === 'hex' ? '01 03 00 00 00 0A C5 CD' : 'Enter text...'}
          onChange={(e) => props.setSendData(e.target.value)}
          onKeyDown={onSendKey}
          style={{ ...inputLook, minHeight: 60, resize: 'vertical' }}
        />
        <button
          type="button"
          disabled={sendDisabled}
          onClick={() => props.handleSend()}
          style={{ ...outlinedButton('var(--success)'), ...(sendDisabled ? disabledLook : {}) }}
        >
          Send
        </button>
      </div>

      {props.simulation}
    </div>
  );
}
