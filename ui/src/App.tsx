import { useCallback, useState, type CSSProperties } from 'react';
import { LogPanel } from './log/LogPanel';
import { useLog } from './log/useLog';
import { DragHandle } from './layout/DragHandle';
import { ModeSwitch, type Mode } from './layout/ModeSwitch';
import { StatusBar } from './layout/StatusBar';
import { TabBar, type MobileTab } from './layout/TabBar';
import { TitleBar } from './layout/TitleBar';
import { useIsMobile } from './layout/useIsMobile';
import { MIN_TABLE, TABLE_MAX_HEIGHT, usePaneDrag } from './layout/usePaneDrag';
import { STREAM_PACE_MS } from './pacing/pacer';
import { useShown } from './pacing/shown';
import { usePacer } from './pacing/usePacer';
import { ConnectionPanel } from './monitor/ConnectionPanel';
import { useSerialSession } from './session/useSerialSession';
import { TrafficSimulator } from './simulation/TrafficSimulator';
import { useSimulationRunner } from './simulation/useSimulationRunner';
import { TrafficTable } from './traffic/TrafficTable';
import { useRowLists } from './traffic/useRowLists';
import { AboutDialog } from './update/AboutDialog';
import { useUpdater } from './update/useUpdater';
import { useVirtualPort } from './virtual/useVirtualPort';
import { VirtualPortPanel } from './virtual/VirtualPortPanel';

const column: CSSProperties = { display: 'flex', flexDirection: 'column' };

export default function App() {
  const pacer = usePacer(STREAM_PACE_MS);
  const { logs, addLog, addLogs } = useLog(pacer);
  const { serialRows, virtualRows, addRow, addRows, clearSerialRows, clearVirtualRows } = useRowLists(pacer);

  const session = useSerialSession({ addLog, addLogs, addRows });

  // Layout
  const isMobile = useIsMobile();
  const [mobileTab, setMobileTab] = useState<MobileTab>('connect');
  const [mode, setMode] = useState<Mode>('monitor');
  const { sidebarWidth, tableHeight, dragging, startDrag, mainRef } = usePaneDrag();

  const virtual = useVirtualPort({
    addLog,
    addRow,
    clearVirtualRows,
    refreshPorts: session.refreshPorts,
    setSelectedPort: session.setSelectedPort,
  });

  // Simulation: the run belongs to the page, not to the panel that starts it.
  const [simTemplate, setSimTemplate] = useState<string | null>(null);
  const [simRunning, setSimRunning] = useState(false);
  useSimulationRunner({ simRunning, simTemplate, addLog, addRow });

  const onSimTemplateChange = useCallback((key: string | null) => {
    setSimTemplate(key);
    if (key === null) setSimRunning(false);
  }, []);

  const onSimToggle = useCallback(() => {
    if (simRunning) {
      setSimRunning(false);
      clearSerialRows();
      addLog('info', 'Simulation stopped');
    } else if (simTemplate !== null) {
      clearSerialRows();
      setSimRunning(true);
    }
  }, [simRunning, simTemplate, addLog, clearSerialRows]);

  const { updateInfo, checkingUpdate, updateStatus, checkForUpdates } = useUpdater();
  const [aboutOpen, setAboutOpen] = useState(false);

  const onExport = useCallback((fileName: string) => addLog('info', 'Log exported to ' + fileName), [addLog]);

  const sessionIndicator = session.connected || virtual.virtualActive;
  const rows = mode === 'virtual' ? virtualRows : serialRows;
  const shownVirtualRows = useShown(virtualRows);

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
      {mode === 'monitor' ? (
        <ConnectionPanel
          {...session}
          simulation={
            <TrafficSimulator
              simTemplate={simTemplate}
              simRunning={simRunning}
              onTemplateChange={onSimTemplateChange}
              onToggle={onSimToggle}
            />
          }
        />
      ) : (
        <VirtualPortPanel {...virtual} virtualRows={shownVirtualRows} />
      )}
    </>
  );
  // The table and the log render by themselves as their lists are shown;
  // a stream's updates leave the rest of the page alone.
  const table = <TrafficTable rows={rows} />;
  const log = <LogPanel logs={logs} onExport={onExport} />;
  const aboutDialog = aboutOpen && (
    <AboutDialog
      updateInfo={updateInfo}
      checkingUpdate={checkingUpdate}
      updateStatus={updateStatus}
      onCheck={() => checkForUpdates(false)}
      onClose={() => setAboutOpen(false)}
    />
  );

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
        {aboutDialog}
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
        <main ref={mainRef} style={{ ...column, flex: 1, minWidth: 0, overflow: 'hidden', padding: 8 }}>
          <div
            style={{
              ...column,
              height: tableHeight,
              minHeight: MIN_TABLE,
              maxHeight: TABLE_MAX_HEIGHT,
              overflow: 'auto',
              flexShrink: 0,
            }}
          >
            {table}
          </div>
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
      {aboutDialog}
    </div>
  );
}
