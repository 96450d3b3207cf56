import { useCallback, useEffect, useRef, useState, type CSSProperties } from 'react';
import type { UnlistenFn } from './bridge';
import { CommunicationLog } from './log/CommunicationLog';
import { useLog } from './log/useLog';
import { DragHandle } from './layout/DragHandle';
import { ModeSwitch, type Mode } from './layout/ModeSwitch';
import { StatusBar } from './layout/StatusBar';
import { TabBar, type MobileTab } from './layout/TabBar';
import { TitleBar } from './layout/TitleBar';
import { useIsMobile } from './layout/useIsMobile';
import { usePaneDrag } from './layout/usePaneDrag';
import { ConnectionPanel } from './monitor/ConnectionPanel';
import { formatRowTime } from './session/format';
import type { SendFormat, TrafficRow } from './session/types';
import { useSerialSession } from './session/useSerialSession';
import { DataTable } from './traffic/DataTable';
import { appendRow } from './traffic/rows';
import { trafficColumns } from './traffic/trafficColumns';
import { VirtualPortPanel } from './virtual/VirtualPortPanel';

export { formatRowTime, trafficColumns };

/** A known update: its version and the action that installs it. */
export interface UpdateInfo {
  version: string;
  downloadAndInstall: () => void;
}

const column: CSSProperties = { display: 'flex', flexDirection: 'column' };

export default function App() {
  const { logs, addLog } = useLog();
  const [serialRows, setSerialRows] = useState<TrafficRow[]>([]);
  const [virtualRows, setVirtualRows] = useState<TrafficRow[]>([]);

  const addRow = useCallback((list: 'serial' | 'virtual', row: TrafficRow, limit: number) => {
    const setRows = list === 'serial' ? setSerialRows : setVirtualRows;
    setRows((rows) => appendRow(rows, row, limit));
  }, []);

  const session = useSerialSession({ addLog, addRow });

  // Layout
  const isMobile = useIsMobile();
  const [mobileTab, setMobileTab] = useState<MobileTab>('connect');
  const [mode, setMode] = useState<Mode>('monitor');
  const { sidebarWidth, tableHeight, dragging, startDrag } = usePaneDrag();

  // Virtual port, simulation and update state: shared by the panels that drive
  // them (Virtual Port panel, simulator, About dialog).
  const [virtualPath, setVirtualPath] = useState<string | null>(null);
  const [virtualActive, setVirtualActive] = useState(false);
  const [virtualSendData, setVirtualSendData] = useState('');
  const [virtualSendFormat, setVirtualSendFormat] = useState<SendFormat>('hex');
  const [simTemplate, setSimTemplate] = useState<string | null>(null);
  const [simRunning, setSimRunning] = useState(false);
  const [updateInfo, setUpdateInfo] = useState<UpdateInfo | null>(null);
  const [checkingUpdate, setCheckingUpdate] = useState(false);
  const [updateStatus, setUpdateStatus] = useState<string | null>(null);
  const [aboutOpen, setAboutOpen] = useState(false);
  const virtualUnlisteners = useRef<UnlistenFn[]>([]);

  useEffect(() => {
    const unlisteners = virtualUnlisteners;
    return () => {
      const pending = unlisteners.current;
      unlisteners.current = [];
      pending.forEach((unlisten) => unlisten());
    };
  }, []);

  const onExport = useCallback((fileName: string) => addLog('info', 'Log exported to ' + fileName), [addLog]);

  const sessionIndicator = session.connected || virtualActive;
  const rows = mode === 'virtual' ? virtualRows : serialRows;

  const titleBar = (
    <TitleBar
      title="Tallowick"
      onInfo={() => setAboutOpen(true)}
      onUpdate={updateInfo?.downloadAndInstall}
      updateVersion={updateInfo?.version}
    />
  );
  const statusBar = <StatusBar connected={sessionIndicator} error={session.errorMessage ?? undefined} />;
  const sidebarContent = (
    <>
      <ModeSwitch mode={mode} onChange={setMode} />
      {mode === 'monitor' ? <ConnectionPanel {...session} /> : <VirtualPortPanel />}
    </>
  );
  const table = <DataTable columns={trafficColumns} data={rows} selectable={false} />;
  const log = <CommunicationLog entries={logs} onExport={onExport} />;

  if (isMobile) {
    return (
      <div style={{ ...column, height: '100vh', background: 'var(--bg)', color: 'var(--text)' }}>
        {titleBar}
        <div style={{ ...column, flex: 1, minHeight: 0, overflow: 'hidden' }}>
          <div style={{ ...column, flex: 1, minHeight: 0, overflow: 'auto', padding: 16 }}>
            {mobileTab === 'connect' && <div style={{ ...column, gap: 16 }}>{sidebarContent}</div>}
            {mobileTab === 'data' && table}
            {mobileTab === 'log' && log}
          </div>
          <TabBar active={mobileTab} onChange={setMobileTab} />
          {statusBar}
        </div>
      </div>
    );
  }

  return (
    <div style={{ ...column, height: '100vh', background: 'var(--bg)', color: 'var(--text)' }}>
      {titleBar}
      <div style={{ display: 'flex', flex: 1, minHeight: 0, overflow: 'hidden' }}>
        <aside
          style={{
            ...column,
            gap: 16,
            width: sidebarWidth,
            flexShrink: 0,
            borderRight: '1px solid var(--border)',
            background: 'var(--card)',
            padding: 16,
            overflowY: 'auto',
            cursor: dragging ? 'col-resize' : undefined,
          }}
        >
          {sidebarContent}
        </aside>
        <DragHandle
          orientation="vertical"
          label="Resize sidebar"
          active={dragging === 'left'}
          anyDrag={dragging !== null}
          onStart={(event) => startDrag('left', event)}
        />
        <main style={{ ...column, flex: 1, minWidth: 0, overflow: 'hidden', padding: 8 }}>
          <div style={{ ...column, height: tableHeight, minHeight: 80, overflow: 'auto', flexShrink: 0 }}>{table}</div>
          <DragHandle
            orientation="horizontal"
            label="Resize table"
            active={dragging === 'table'}
            anyDrag={dragging !== null}
            onStart={(event) => startDrag('table', event)}
          />
          {log}
        </main>
      </div>
      {statusBar}
    </div>
  );
}
