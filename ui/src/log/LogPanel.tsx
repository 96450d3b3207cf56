import { useShown, type Shown } from '../pacing/shown';
import { CommunicationLog } from './CommunicationLog';
import type { LogView } from './logStore';

/** The Communication Log of the page's log, rendered as it is shown, alone. */
export function LogPanel({ logs, onExport }: { logs: Shown<LogView>; onExport: (fileName: string) => void }) {
  const entries = useShown(logs);
  return <CommunicationLog entries={entries} onExport={onExport} />;
}
