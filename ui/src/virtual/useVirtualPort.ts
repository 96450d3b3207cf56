import { useCallback, useState, type Dispatch, type SetStateAction } from 'react';
import { invoke, listen, type BridgeEvent, type UnlistenFn } from '../bridge';
import { failureText } from '../bridge/failure';
import { copyText } from '../clipboard';
import { useSubscriptions } from '../session/useSubscriptions';
import { formatRowTime, sentShownForm } from '../session/format';
import type { LogDirection, PortRecord, SendFormat, TrafficRow } from '../session/types';
import { CHUNK_ROW_LIMIT } from '../traffic/rows';

interface VirtualDataEvent {
  hex: string;
  timestamp: number;
}

interface VirtualDisconnectEvent {
  reason: string;
}

export interface VirtualPortDeps {
  addLog: (direction: LogDirection, message: string) => void;
  addRow: (list: 'serial' | 'virtual', row: TrafficRow, limit: number) => void;
  clearVirtualRows: () => void;
  refreshPorts: () => Promise<PortRecord[]>;
  setSelectedPort: Dispatch<SetStateAction<string>>;
}

/** The virtual port as the page drives it: create, traffic, send, copy, destroy. */
export function useVirtualPort({ addLog, addRow, clearVirtualRows, refreshPorts, setSelectedPort }: VirtualPortDeps) {
  const [virtualPath, setVirtualPath] = useState<string | null>(null);
  const [virtualActive, setVirtualActive] = useState(false);
  const [virtualSendData, setVirtualSendData] = useState('');
  const [virtualSendFormat, setVirtualSendFormat] = useState<SendFormat>('hex');
  const { adopt: adoptSubscriptions, drop: dropSubscriptions } = useSubscriptions();

  const onData = useCallback(
    (event: BridgeEvent<VirtualDataEvent>) => {
      const { hex, timestamp } = event.payload;
      addRow('virtual', { direction: 'RX', data: hex, timestamp: formatRowTime(timestamp) }, CHUNK_ROW_LIMIT);
      addLog('rx', '[VPort] ' + hex);
    },
    [addLog, addRow],
  );

  const onEnd = useCallback(
    (event: BridgeEvent<VirtualDisconnectEvent>) => {
      setVirtualActive(false);
      setVirtualPath(null);
      addLog('error', 'Virtual port closed: ' + event.payload.reason);
      dropSubscriptions();
    },
    [addLog, dropSubscriptions],
  );

  const handleCreateVirtualPort = useCallback(async () => {
    let path: string;
    try {
      path = await invoke<string>('create_virtual_port');
    } catch (reason) {
      addLog('error', 'Virtual port failed: ' + failureText(reason));
      return;
    }
    setVirtualPath(path);
    setVirtualActive(true);
    addLog('info', 'Virtual port created: ' + path);

    const list = await refreshPorts();
    if (list.length > 0) {
      setSelectedPort((current) => (list.some((p) => p.port_name === current) ? current : list[0].port_name));
    }

    const subscriptions: UnlistenFn[] = [];
    try {
      subscriptions.push(await listen<VirtualDataEvent>('virtual-data', onData));
      subscriptions.push(await listen<VirtualDisconnectEvent>('virtual-disconnect', onEnd));
    } catch (reason) {
      addLog('error', 'Virtual port failed: ' + failureText(reason));
    }
    // A second creation replaces the subscriptions of the first.
    adoptSubscriptions(subscriptions);
  }, [addLog, refreshPorts, setSelectedPort, onData, onEnd, adoptSubscriptions]);

  const handleDestroyVirtualPort = useCallback(async () => {
    try {
      await invoke('destroy_virtual_port');
    } catch (reason) {
      addLog('error', 'Destroy virtual port error: ' + failureText(reason));
    }
    setVirtualActive(false);
    setVirtualPath(null);
    clearVirtualRows();
    dropSubscriptions();
    addLog('info', 'Virtual port destroyed');
    await refreshPorts();
  }, [addLog, clearVirtualRows, dropSubscriptions, refreshPorts]);

  const handleSendVirtual = useCallback(async () => {
    if (virtualSendData === '' || !virtualActive) return;
    const data = virtualSendData;
    const format = virtualSendFormat;
    try {
      await invoke('send_virtual', { data, format });
    } catch (reason) {
      addLog('error', '[VPort] Send failed: ' + failureText(reason));
      return;
    }
    const shown = sentShownForm(format, data);
    addRow('virtual', { direction: 'TX', data: shown, timestamp: formatRowTime(Date.now()) }, CHUNK_ROW_LIMIT);
    addLog('tx', format === 'hex' ? '[VPort] ' + shown : '[VPort] ASCII: ' + data);
    // As in the serial send box: keep anything typed while the send was on its way.
    setVirtualSendData((current) => (current === data ? '' : current));
  }, [virtualSendData, virtualSendFormat, virtualActive, addLog, addRow]);

  const handleCopyPath = useCallback(() => {
    if (virtualPath === null) return;
    const path = virtualPath;
    copyText(path).then(
      () => addLog('info', 'Copied: ' + path),
      () => addLog('error', 'Copy failed'),
    );
  }, [virtualPath, addLog]);

  return {
    virtualPath,
    virtualActive,
    virtualSendData,
    setVirtualSendData,
    virtualSendFormat,
    setVirtualSendFormat,
    handleCreateVirtualPort,
    handleDestroyVirtualPort,
    handleSendVirtual,
    handleCopyPath,
  };
}
