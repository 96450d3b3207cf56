import { useCallback, useMemo, useState } from 'react';
import type { Pace, Pacer } from '../pacing/pacer';
import type { LogDirection } from '../session/types';
import { LogStore, type LogView } from './logStore';

/**
 * The page's log state. Entries go straight into the store in call order, so
 * several appends within one turn all survive, in order; the version counter
 * tells React that there is something new to render, now or at the pace of
 * the stream (`pacer`).
 */
export function useLog(pacer: Pacer): {
  logs: LogView;
  addLog: (direction: LogDirection, message: string) => void;
  addLogs: (direction: LogDirection, messages: readonly string[], pace?: Pace) => void;
} {
  const [store] = useState(() => new LogStore());
  const [version, setVersion] = useState(0);
  const publish = useCallback(() => setVersion((v) => v + 1), []);

  /** Several entries of one direction, made now, as one update. */
  const addLogs = useCallback(
    (direction: LogDirection, messages: readonly string[], pace: Pace = 'now') => {
      if (messages.length === 0) return;
      const timestamp = Date.now();
      for (const message of messages) store.append({ timestamp, direction, message });
      pacer.show(publish, pace);
    },
    [store, pacer, publish],
  );

  const addLog = useCallback(
    (direction: LogDirection, message: string) => addLogs(direction, [message]),
    [addLogs],
  );

  const logs = useMemo(() => store.view(), [store, version]);
  return { logs, addLog, addLogs };
}
