import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type RefObject } from 'react';
import { copyText } from '../clipboard';
import { useWindowedList, type EndStyle } from '../scrolling/useWindowedList';
import type { LogDirection } from '../session/types';
import { MONO_FONTS } from '../theme/look';
import { CSV_HEADER, csvFileName, csvLine, downloadCsv } from './csv';
import { entryText, formatLogTime, labelOf } from './logFormat';
import type { LogView, StoredLogEntry } from './logStore';

export const maxVisibleEntries = 500;

/** Changes of the count closer together than this are a stream. */
const STREAM_GAP_MS = 250;

export interface CommunicationLogProps {
  entries: LogView;
  onExport: (fileName: string) => void;
  maxHeight?: number;
  filterDirection?: LogDirection;
  onClear?: () => void;
}

const filters: { label: string; direction: LogDirection | null }[] = [
  { label: 'All', direction: null },
  { label: 'TX', direction: 'tx' },
  { label: 'RX', direction: 'rx' },
  { label: 'Info', direction: 'info' },
];

const headerBar: CSSProperties = {
  display: 'flex',
  alignItems: 'center',
  gap: 8,
  padding: '4px 12px',
  borderTop: '1px solid var(--border)',
  borderBottom: '1px solid var(--border)',
  background: 'var(--card)',
  flexShrink: 0,
};

const titleStyle: CSSProperties = {
  fontSize: 10,
  fontWeight: 600,
  textTransform: 'uppercase',
  letterSpacing: '0.05em',
  color: 'var(--text-muted)',
};

const headerButton: CSSProperties = {
  padding: '2px 8px',
  borderRadius: 4,
  border: '1px solid var(--border)',
  background: 'var(--card)',
  color: 'var(--text-dim)',
  fontSize: 10,
  fontWeight: 500,
};

const menuStyle: CSSProperties = {
  position: 'absolute',
  right: 0,
  top: '100%',
  marginTop: 4,
  background: 'var(--card)',
  border: '1px solid var(--border)',
  borderRadius: 6,
  boxShadow: 'var(--shadow)',
  zIndex: 100,
  minWidth: 160,
  overflow: 'hidden',
};

const bodyStyle: CSSProperties = {
  flex: 1,
  overflowY: 'auto',
  // The windowed list keeps the line in sight where it is by itself.
  overflowAnchor: 'none',
  background: 'var(--bg)',
  fontFamily: MONO_FONTS,
  fontSize: 11,
};

const emptyText: CSSProperties = {
  padding: '24px 12px',
  textAlign: 'center',
  color: 'var(--text-muted)',
  fontSize: 11,
};

const hiddenLine: CSSProperties = {
  padding: '4px 12px',
  color: 'var(--text-muted)',
  fontSize: 10,
  textAlign: 'center',
  borderBottom: '1px solid var(--border)',
};

function filterButton(active: boolean): CSSProperties {
  return {
    padding: '1px 6px',
    borderRadius: 3,
    fontSize: 9,
    fontWeight: 500,
    border: `1px solid ${active ? 'var(--accent)' : 'var(--border)'}`,
    background: active ? 'var(--accent)' : 'none',
    color: active ? '#fff' : 'var(--text-dim)',
  };
}

function MenuItem({ label, onClick, last }: { label: string; onClick: () => void; last?: boolean }) {
  const [hover, setHover] = useState(false);
  return (
    <button
      type="button"
      role="menuitem"
      onClick={onClick}
      onMouseEnter={() => setHover(true)}
      onMouseLeave={() => setHover(false)}
      style={{
        display: 'block',
        width: '100%',
        padding: '7px 12px',
        border: 'none',
        borderBottom: last ? 'none' : '1px solid var(--border)',
        color: 'var(--text)',
        fontSize: 11,
        textAlign: 'left',
        background: hover ? 'var(--hover-overlay)' : 'none',
      }}
    >
      {label}
    </button>
  );
}

// Text whose blanks white-space: normal would fold: a blank at either end, two
// in a row, or a blank other than the space (a tab, say).
const spaced = /^\s|\s$|\s\s|[^\S ]/;

// Log lines are the page's longest list, so their fixed look lives in the
// stylesheet (classes log-*) rather than in per-line inline styles.
const LogLine = memo(function LogLine({
  entry,
  copied,
  onCopy,
}: {
  entry: StoredLogEntry;
  copied: boolean;
  onCopy: (entry: StoredLogEntry) => void;
}) {
  const shown = entry.message.replace(/\r\n|\r|\n/g, ' ');
  return (
    <div className="log-line" title="Click to copy" onClick={() => onCopy(entry)}>
      <span className="log-time">{formatLogTime(entry.timestamp)}</span>
      <span className={`log-label log-${entry.direction}`}>{labelOf(entry.direction)}</span>
      {/* Line breaks show as blanks here; copies and the export keep them. */}
      <span className={spaced.test(shown) ? 'log-message log-spaced' : 'log-message'}>{shown}</span>
      {copied && <span className="log-copied">Copied</span>}
    </div>
  );
});

/** The lines as read from one view of the log under one filter. */
interface LogRead {
  entries: LogView;
  direction: LogDirection | undefined;
  total: number;
  shown: StoredLogEntry[];
  arrivals: number;
}

const readLog = (entries: LogView, direction: LogDirection | undefined): LogRead => ({
  entries,
  direction,
  total: entries.count(direction),
  shown: entries.newest(maxVisibleEntries, direction),
  arrivals: entries.appended(direction),
});

/** The filter and counts when the view last went to its end (`at`), or as last rendered. */
interface Seen {
  filter: LogDirection | null;
  arrivals: number;
  total: number;
  at: number;
}

/** How a render with `now` takes the view to its end, if it does. */
function endFor(before: Seen | null, now: Seen): EndStyle | null {
  if (before === null) return 'instant';
  const newEntry = before.filter === now.filter && before.arrivals !== now.arrivals;
  if (before.total === now.total && !newEntry) return null;
  return now.at - before.at < STREAM_GAP_MS ? 'instant' : 'smooth';
}

const keyOfEntry = (entry: StoredLogEntry) => entry.seq;
// Lines of one length wrap alike in the monospace font.
const sizeClassOfEntry = (entry: StoredLogEntry) => entry.message.length;

/** The log panel: filter, the newest 500 lines, copy, Copy All and CSV export. */
export const CommunicationLog = memo(function CommunicationLog({
  entries,
  onExport,
  maxHeight,
  filterDirection,
  onClear,
}: CommunicationLogProps) {
  const [filter, setFilter] = useState<LogDirection | null>(filterDirection ?? null);
  const [menuOpen, setMenuOpen] = useState(false);
  const [copiedSeq, setCopiedSeq] = useState<number | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const bodyRef = useRef<HTMLDivElement>(null);
  const exportRef = useRef<HTMLDivElement>(null);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  const direction = filter ?? undefined;
  // The lines are read from the log when it is shown anew or the filter
  // changes, and only then: the store grows between two showings, and a
  // render meanwhile (the menu, the copied mark) shows the lines as read,
  // counted alike. The read is kept here rather than in a memo, which React
  // may drop. `arrivals` grows with every new entry that passes the filter,
  // also once the log is full and the kept count stands still.
  const read = useRef<LogRead | null>(null);
  const last = read.current;
  const current = last && last.entries === entries && last.direction === direction ? last : readLog(entries, direction);
  read.current = current;
  const { total, shown, arrivals } = current;
  const hidden = total - shown.length;

  const later = useCallback((ms: number, fn: () => void) => {
    const id = setTimeout(() => {
      timers.current.delete(id);
      fn();
    }, ms);
    timers.current.add(id);
  }, []);

  useEffect(() => {
    const pending = timers.current;
    return () => {
      pending.forEach(clearTimeout);
      pending.clear();
    };
  }, []);

  // The view goes to its end when the filtered count changes (a new entry
  // that passes the filter, or a change of filter to another count), and a
  // log made anew opens at its end. A change after a pause glides there;
  // while entries keep coming (a stream, shown some ten times a second) the
  // view goes there at once: a glide would only blur lines that the next
  // update replaces, at the cost of painting the log every frame.
  const seen = useRef<Seen | null>(null);
  const at = performance.now();
  const toEnd = endFor(seen.current, { filter, arrivals, total, at });
  useLayoutEffect(() => {
    const before = seen.current;
    seen.current = before === null || toEnd !== null ? { filter, arrivals, total, at } : { ...before, filter, arrivals, total };
  });

  // Only the lines in and near the visible part are built; a line's height
  // is known once it has been.
  const { range, windowed, topSpacer } = useWindowedList({
    box: bodyRef,
    list: bodyRef,
    itemSelector: 'div.log-line',
    items: shown,
    keyOf: keyOfEntry,
    sizeClassOf: sizeClassOfEntry,
    lineHeight: 21,
    toEnd,
  });

  useEffect(() => {
    if (!menuOpen) return;
    const onPress = (event: MouseEvent) => {
      if (!exportRef.current?.contains(event.target as Node)) setMenuOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [menuOpen]);

  const showNotice = (text: string, ms: number) => {
    setNotice(text);
    later(ms, () => setNotice(null));
  };

  const onCopyLine = useCallback(
    (entry: StoredLogEntry) => {
      copyText(entryText(entry)).then(
        () => {
          setCopiedSeq(entry.seq);
          later(800, () => setCopiedSeq(null));
        },
        () => {},
      );
    },
    [later],
  );

  const filteredTexts = (line: (entry: StoredLogEntry) => string): string[] => {
    const lines: string[] = [];
    entries.forEach((entry) => lines.push(line(entry)), direction);
    return lines;
  };

  const copyAll = () => {
    copyText(filteredTexts(entryText).join('\n')).catch(() => {});
    showNotice('Copied to clipboard', 1500);
    setMenuOpen(false);
  };

  const exportCsv = () => {
    const text = [CSV_HEADER, ...filteredTexts(csvLine)].join('\n');
    const fileName = csvFileName(new Date());
    downloadCsv(text, fileName);
    showNotice('Saved: ~/Downloads/' + fileName, 3000);
    setMenuOpen(false);
    onExport(fileName);
  };

  const hasEntries = entries.count() > 0;

  return (
    <section
      aria-label="Communication Log"
      style={{
        display: 'flex',
        flexDirection: 'column',
        minHeight: 0,
        ...(maxHeight !== undefined ? { maxHeight } : { flex: 1 }),
      }}
    >
      <div style={headerBar}>
        <span style={titleStyle}>Communication Log</span>
        <div role="group" aria-label="Filter" style={{ display: 'flex', gap: 4 }}>
          {filters.map((f) => (
            <button
              key={f.label}
              type="button"
              aria-pressed={filter === f.direction}
              onClick={() => setFilter(f.direction)}
              style={filterButton(filter === f.direction)}
            >
              {f.label}
            </button>
          ))}
        </div>
        <div style={{ marginLeft: 'auto', display: 'flex', alignItems: 'center', gap: 8 }}>
          {notice && (
            <span role="status" style={{ fontSize: 10, color: 'var(--accent)' }}>
              {notice}
            </span>
          )}
          {onClear && hasEntries && (
            <button type="button" onClick={onClear} style={headerButton}>
              Clear
            </button>
          )}
          {hasEntries && (
            <div ref={exportRef} style={{ position: 'relative' }}>
              <button
                type="button"
                aria-haspopup="menu"
                aria-expanded={menuOpen}
                onClick={() => setMenuOpen((open) => !open)}
                style={headerButton}
              >
                Export
              </button>
              {menuOpen && (
                <div role="menu" style={menuStyle}>
                  <MenuItem label="Copy All to Clipboard" onClick={copyAll} />
                  <MenuItem label="Export to CSV" onClick={exportCsv} last />
                </div>
              )}
            </div>
          )}
        </div>
      </div>
      <div ref={bodyRef} style={bodyStyle}>
        {total === 0 ? (
          <div style={emptyText}>{hasEntries ? 'No matching entries' : 'Communication log will appear here'}</div>
        ) : (
          <>
            {hidden > 0 && <div style={hiddenLine}>{hidden} older entries hidden</div>}
            {windowed && (
              <div ref={topSpacer as RefObject<HTMLDivElement>} aria-hidden="true" style={{ height: range.before }} />
            )}
            {shown.slice(range.first, range.end).map((entry) => (
              <LogLine key={entry.seq} entry={entry} copied={copiedSeq === entry.seq} onCopy={onCopyLine} />
            ))}
            {windowed && <div aria-hidden="true" style={{ height: range.after }} />}
          </>
        )}
      </div>
    </section>
  );
});
