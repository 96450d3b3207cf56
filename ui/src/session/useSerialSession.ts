import { useCallback, useEffect, useRef, useState } from 'react';
import { afterDelivery, invoke, listen, type BridgeEvent, type UnlistenFn } from '../bridge';
import { failureText } from '../bridge/failure';
import type { Pace } from '../pacing/pacer';
import { usePacer } from '../pacing/usePacer';
import { CHUNK_ROW_LIMIT } from '../traffic/rows';
import type { AddRows } from '../traffic/useRowLists';
import { formatRowTime, sentShownForm } from './format';
import { useSubscriptions } from './useSubscriptions';
import { readSerialData, type ReceivedChunk } from './serialData';
import type { DisconnectEvent, LogDirection, Parity, PortRecord, SendFormat } from './types';

export interface SessionDeps {
  addLog: (direction: LogDirection, message: string) => void;
  addLogs: (direction: LogDirection, messages: readonly string[], pace?: Pace) => void;
  /** Appends rows; the session's chunks go at the stream's pace ('paced'). */
  addRows: AddRows;
}

type SessionEvent = { kind: 'data'; payload: ReceivedChunk } | { kind: 'end'; payload: DisconnectEvent };

/** The longest the time of the last chunk waits to show while chunks keep coming. */
const DATA_TIME_PACE_MS = 1000;

/** The serial session as the page drives it: ports, form, connect, send, disconnect. */
export function useSerialSession({ addLog, addLogs, addRows }: SessionDeps) {
  const [connected, setConnected] = useState(false);
  const [connecting, setConnecting] = useState(false);
  const [errorMessage, setErrorMessage] = useState<string | null>(null);
  const [ports, setPorts] = useState<PortRecord[]>([]);
  const [selectedPort, setSelectedPort] = useState('');
  const [baudRate, setBaudRate] = useState(115200);
  const [dataBits, setDataBits] = useState(8);
  const [stopBits, setStopBits] = useState(1);
  const [parity, setParity] = useState<Parity>('none');
  const [timeoutMs, setTimeoutMs] = useState(1000);
  const [sendData, setSendData] = useState('');
  const [sendFormat, setSendFormat] = useState<SendFormat>('ascii');
  const [lastDataTime, setShownDataTime] = useState<number | null>(null);
  // The time of the last chunk. While chunks keep coming the indicator says
  // "Receiving data" whatever the time is within the last 3 s, so the page
  // (this hook's owner) renders with a new time at most once a second; the
  // first chunk after a quiet spell shows at once, and the last one's time
  // always shows.
  const dataTime = useRef<number | null>(null);
  const timePacer = usePacer(DATA_TIME_PACE_MS);
  const [publishDataTime] = useState(() => () => setShownDataTime(dataTime.current));
  const setLastDataTime = useCallback(
    (time: number | null, pace: Pace = 'now') => {
      dataTime.current = time;
      timePacer.show(publishDataTime, pace);
    },
    [timePacer, publishDataTime],
  );

  const { adopt: adoptSubscriptions, drop: dropSubscriptions } = useSubscriptions();
  const connectRunning = useRef(false);
  // Events that arrive while `connect` has not answered yet wait here, so that
  // the log reads "Opened ..." before the session's first data.
  const heldEvents = useRef<SessionEvent[] | null>(null);
  // Events of the shell's delivery in progress; applied together once it is over.
  const delivered = useRef<SessionEvent[]>([]);

  /**
   * Chunks in arrival order: one append of their rows, one of their entries,
   * one `lastDataTime`, shown at the stream's pace: a chunk after a quiet
   * spell at once, a steady stream some ten times a second.
   */
  const applyChunks = useCallback(
    (chunks: readonly ReceivedChunk[]) => {
      if (chunks.length === 0) return;
      addRows(
        'serial',
        chunks.map((chunk) => ({ direction: 'RX', data: chunk.hex, timestamp: formatRowTime(chunk.timestamp) })),
        CHUNK_ROW_LIMIT,
        'paced',
      );
      addLogs(
        'rx',
        chunks.map((chunk) => chunk.hex),
        'paced',
      );
      setLastDataTime(Date.now(), 'paced');
    },
    [addLogs, addRows, setLastDataTime],
  );

  /** Applies events in their order: the chunks together, then the session's end if it came. */
  const applyEvents = useCallback(
    (events: readonly SessionEvent[]) => {
      const chunks: ReceivedChunk[] = [];
      for (const event of events) {
        if (event.kind === 'data') {
          chunks.push(event.payload);
          continue;
        }
        applyChunks(chunks);
        setConnected(false);
        setLastDataTime(null);
        addLog('error', 'Disconnected: ' + event.payload.reason);
        // The subscriptions end here, so what followed the end reaches nobody.
        dropSubscriptions();
        return;
      }
      applyChunks(chunks);
    },
    [addLog, applyChunks, dropSubscriptions, setLastDataTime],
  );

  const applyDelivered = useCallback(() => {
    const events = delivered.current;
    delivered.current = [];
    applyEvents(events);
  }, [applyEvents]);

  const onSessionEvent = useCallback(
    (event: SessionEvent) => {
      if (heldEvents.current) {
        heldEvents.current.push(event);
        return;
      }
      delivered.current.push(event);
      if (delivered.current.length === 1) afterDelivery(applyDelivered);
    },
    [applyDelivered],
  );

  const refreshPorts = useCallback(async (): Promise<PortRecord[]> => {
    try {
      const answer = await invoke<PortRecord[]>('list_available_ports');
      setPorts(answer);
      return answer;
    } catch (reason) {
      addLog('error', 'Failed to list ports: ' + failureText(reason));
      return [];
    }
  }, [addLog]);

  const handleConnect = useCallback(async () => {
    if (connected || connectRunning.current) return;
    connectRunning.current = true;
    setConnecting(true);
    setErrorMessage(null);
    const config = {
      port_name: selectedPort,
      baud_rate: baudRate,
      data_bits: dataBits,
      stop_bits: stopBits,
      parity,
      timeout_ms: timeoutMs,
    };
    const held: SessionEvent[] = [];
    heldEvents.current = held;
    const subscriptions: UnlistenFn[] = [];
    try {
      // Subscribe before connecting: the native reader starts emitting as soon
      // as the port is open, before `connect` has answered, and an event with
      // no listener is lost. A failed connect drops the subscriptions again.
      subscriptions.push(
        await listen<ReceivedChunk | null>(
          'serial-data',
          (e: BridgeEvent<ReceivedChunk | null>) => {
            if (e.payload) onSessionEvent({ kind: 'data', payload: e.payload });
          },
          readSerialData,
        ),
      );
      subscriptions.push(
        await listen<DisconnectEvent>('serial-disconnect', (e: BridgeEvent<DisconnectEvent>) =>
          onSessionEvent({ kind: 'end', payload: e.payload }),
        ),
      );
      await invoke('connect', { config });
    } catch (reason) {
      heldEvents.current = null;
      subscriptions.forEach((unlisten) => unlisten());
      const text = failureText(reason);
      setErrorMessage(text);
      addLog('error', 'Connection failed: ' + text);
      connectRunning.current = false;
      setConnecting(false);
      return;
    }
    heldEvents.current = null;
    if (!adoptSubscriptions(subscriptions)) return;
    setConnected(true);
    setLastDataTime(null);
    addLog('info', `Opened ${selectedPort} @ ${baudRate} baud (timeout: ${timeoutMs}ms)`);
    applyEvents(held);
    connectRunning.current = false;
    setConnecting(false);
  }, [
    connected,
    selectedPort,
    baudRate,
    dataBits,
    stopBits,
    parity,
    timeoutMs,
    addLog,
    onSessionEvent,
    applyEvents,
    adoptSubscriptions,
    setLastDataTime,
  ]);

  const handleDisconnect = useCallback(async () => {
    try {
      await invoke('disconnect');
    } catch (reason) {
      addLog('error', 'Disconnect error: ' + failureText(reason));
    }
    setConnected(false);
    setLastDataTime(null);
    dropSubscriptions();
    addLog('info', 'Port closed');
  }, [addLog, dropSubscriptions, setLastDataTime]);

  const handleSend = useCallback(async () => {
    if (sendData === '' || !connected) return;
    const data = sendData;
    const format = sendFormat;
    try {
      await invoke('send', { data, format });
    } catch (reason) {
      addLog('error', 'Send failed: ' + failureText(reason));
      return;
    }
    const shown = sentShownForm(format, data);
    addRows('serial', [{ direction: 'TX', data: shown, timestamp: formatRowTime(Date.now()) }], CHUNK_ROW_LIMIT);
    addLog('tx', format === 'hex' ? shown : 'ASCII: ' + data);
    // Keep anything typed while the send was on its way.
    setSendData((current) => (current === data ? '' : current));
  }, [sendData, sendFormat, connected, addLog, addRows]);

  // A failed connect's text is shown on the status bar until it has been
  // logged as an entry of its own.
  useEffect(() => {
    if (errorMessage === null) return;
    addLog('error', errorMessage);
    setErrorMessage(null);
  }, [errorMessage, addLog]);

  useEffect(() => {
    refreshPorts().then((list) => {
      if (list.length > 0) setSelectedPort((current) => (current === '' ? list[0].port_name : current));
    });
  }, [refreshPorts]);

  return {
    connected,
    connecting,
    errorMessage,
    ports,
    selectedPort,
    setSelectedPort,
    baudRate,
    setBaudRate,
    dataBits,
    setDataBits,
    stopBits,
    setStopBits,
    parity,
    setParity,
    timeoutMs,
    setTimeoutMs,
    sendData,
    setSendData,
    sendFormat,
    setSendFormat,
    lastDataTime,
    refreshPorts,
    handleConnect,
    handleDisconnect,
    handleSend,
  };
}
