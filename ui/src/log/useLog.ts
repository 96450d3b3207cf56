import { useCallback, useMemo, useState } from 'react';
import type { LogDirection } from '../session/types';
import { LogStore, type LogView } from './logStore';

/**
 * The page's log state. Entries go straight into the store in call order, so
 * several appends within one turn all survive, in order; the version counter
 * tells React that there is something new to render.
 */
export function useLog(): { logs: LogView; addLog: (direction: LogDirection, message: string) => void } {
  const [store] = useState(() => new LogStore());
  const [version, setVersion] = useState(0);

  const addLog = useCallback(
    (direction: LogDirection, message: string) => {
      store.append({ timestamp: Date.now(), direction, message });
      setVersion((v) => v + 1);
    },
    [store],
  );

  const logs = useMemo(() => store.view(), [store, version]);
  return { logs, addLog };
}
