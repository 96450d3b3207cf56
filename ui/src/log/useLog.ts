import { useCallback, useState } from 'react';
import type { Pace, Pacer } from '../pacing/pacer';
import { Shown } from '../pacing/shown';
import type { LogDirection } from '../session/types';
import { LogStore, type LogView } from './logStore';

/**
 * The page's log state. Entries go straight into the store in call order, so
 * several appends within one turn all survive, in order; the view of the log
 * that the panel shows follows now or at the pace of the stream (`pacer`).
 */
export function useLog(pacer: Pacer): {
  logs: Shown<LogView>;
  addLog: (direction: LogDirection, message: string) => void;
  addLogs: (direction: LogDirection, messages: readonly string[], pace?: Pace) => void;
} {
  const [store] = useState(() => new LogStore());
  const [logs] = useState(() => new Shown(store.view()));
  const [publish] = useState(() => () => logs.set(store.view()));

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

  return { logs, addLog, addLogs };
}
