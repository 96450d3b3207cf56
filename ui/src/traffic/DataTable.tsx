import { memo, useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type Key, type ReactNode, type Ref, type RefObject } from 'react';
import { copyText } from '../clipboard';
import { useWindowedList } from '../scrolling/useWindowedList';

export interface Column {
  key: string;
  label: string;
  width?: string;
  align?: string;
}

type Row = object;

export interface DataTableProps<T extends Row> {
  columns: Column[];
  data: readonly T[];
  /**
   * A key that stays with its record: rows then keep their renders when rows
   * come and go around them. Without it, and in a selectable table (whose
   * selection is a position), rows are kept by position.
   */
  getRowKey?: (row: T) => Key;
  onRowClick?: (row: T, index: number) => void;
  selectable?: boolean;
  emptyMessage?: string;
  getRowStyle?: (row: T, index: number) => CSSProperties | undefined;
  autoScroll?: boolean;
  renderCell?: (key: string, row: T, index: number) => ReactNode;
  /** Called on a header click before the rows are sorted anew: `data` may then change along. */
  onSort?: () => void;
}

type SortDirection = 'asc' | 'desc';

/** A field as text: absent or null is the empty text. */
function fieldText(row: Row, key: string): string {
  const value = (row as Record<string, unknown>)[key];
  return value === undefined || value === null ? '' : String(value);
}

// Locale-aware, with digit runs compared as numbers (9 before 10).
const collator = new Intl.Collator(undefined, { numeric: true });

function alignOf(column: Column): CSSProperties['textAlign'] {
  return column.align === 'right' || column.align === 'center' ? column.align : 'left';
}

const boxStyle: CSSProperties = {
  flex: 1,
  overflow: 'auto',
  // The windowed list keeps the row in sight where it is by itself.
  overflowAnchor: 'none',
  background: 'var(--card)',
  border: '1px solid var(--border)',
  borderRadius: 10,
};

const headerCell: CSSProperties = {
  padding: '8px 12px',
  fontSize: 11,
  fontWeight: 600,
  color: 'var(--text-muted)',
  textTransform: 'uppercase',
  letterSpacing: '0.05em',
  borderBottom: '1px solid var(--border)',
  background: 'var(--card)',
  whiteSpace: 'nowrap',
  userSelect: 'none',
  cursor: 'pointer',
  position: 'sticky',
  top: 0,
};

/** What a row reports back to its table; one object for the table's life. */
interface RowEvents {
  /** `element` is the clicked row; its position in the shown order is counted from it. */
  click: (row: Row, element: HTMLTableRowElement) => void;
  copy: (row: Row, key: string) => void;
}

interface TableRowProps {
  row: Row;
  /** The row's position, given only to a caller's own cell renderer or row style. */
  index: number | undefined;
  columns: Column[];
  cellStyles: (CSSProperties | undefined)[];
  className: string;
  style: CSSProperties | undefined;
  selected: boolean | undefined;
  renderCell?: (key: string, row: never, index: number) => ReactNode;
  events: RowEvents;
}

// The rows' looks come from the stylesheet (data-row and data-cell rules):
// stripes, the hover tint and the selected row's accent need neither the row's
// position nor the pointer, so a keyed row renders again only when its record,
// its selection or the columns change, and a row that comes or goes leaves the
// others alone.
const TableRow = memo(function TableRow({
  row,
  index,
  columns,
  cellStyles,
  className,
  style,
  selected,
  renderCell,
  events,
}: TableRowProps) {
  return (
    <tr
      className={className}
      style={style}
      aria-selected={selected}
      onClick={(event) => events.click(row, event.currentTarget)}
    >
      {columns.map((column, c) => (
        <td
          key={column.key}
          className="data-cell"
          title="Double-click to copy"
          style={cellStyles[c]}
          onDoubleClick={() => events.copy(row, column.key)}
        >
          {renderCell ? renderCell(column.key, row as never, index!) : fieldText(row, column.key)}
        </td>
      ))}
    </tr>
  );
});

/** A row that stands for rows not built; without a height it only keeps the stripes' parity. */
function SpacerRow({ span, height, ref }: { span: number; height?: number; ref?: Ref<HTMLTableRowElement> }) {
  return (
    <tr ref={ref} className="row-spacer" aria-hidden="true" style={height === undefined ? undefined : { height }}>
      <td colSpan={span} />
    </tr>
  );
}

const emptyCell: CSSProperties = {
  textAlign: 'center',
  padding: 48,
  color: 'var(--text-muted)',
  fontSize: 13,
};

function DataTableImpl<T extends Row>({
  columns,
  data,
  getRowKey,
  onRowClick,
  selectable = false,
  emptyMessage = 'No data',
  getRowStyle,
  autoScroll = false,
  renderCell,
  onSort,
}: DataTableProps<T>) {
  const [sortKey, setSortKey] = useState<string | null>(null);
  const [sortDirection, setSortDirection] = useState<SortDirection>('asc');
  const [selected, setSelected] = useState<number | null>(null);
  const boxRef = useRef<HTMLDivElement>(null);
  const bodyRef = useRef<HTMLTableSectionElement>(null);

  // Cells are left-aligned by the stylesheet; other alignments are set here,
  // in objects that stay the same from render to render.
  const cellStyles = useMemo(
    () => columns.map((column) => (alignOf(column) === 'left' ? undefined : { textAlign: alignOf(column) })),
    [columns],
  );

  const shown = useMemo(() => {
    if (sortKey === null) return data;
    const sign = sortDirection === 'asc' ? 1 : -1;
    // Array sort is stable: equal texts keep their order in both directions.
    return [...data].sort((a, b) => sign * collator.compare(fieldText(a, sortKey), fieldText(b, sortKey)));
  }, [data, sortKey, sortDirection]);

  const keyOf = (row: T, position: number): Key => (getRowKey && !selectable ? getRowKey(row) : position);
  // With autoScroll, every new `data` takes the box to its end.
  const scrolledFor = useRef<readonly T[] | null>(null);
  useLayoutEffect(() => {
    scrolledFor.current = data;
  });
  // Only the rows in and near the box's visible part are built (a row of a
  // fast stream holds up to 3,071 characters); the stripes stay on
  // nth-child, so the spacers before the first built row come in the number
  // that keeps each row's position parity.
  const { range, windowed, topSpacer } = useWindowedList({
    box: boxRef,
    list: bodyRef,
    itemSelector: 'tr.data-row',
    items: shown,
    keyOf,
    sizeClassOf: (row) => columns.reduce((length, column) => length + fieldText(row, column.key).length, 0),
    lineHeight: 31,
    toEnd: autoScroll && scrolledFor.current !== data ? 'instant' : null,
  });

  // The handlers read the latest props through a reference, so the rows get
  // one unchanging events object and their memo holds.
  const latest = useRef({ selectable, onRowClick, first: range.first });
  latest.current = { selectable, onRowClick, first: range.first };
  const [events] = useState<RowEvents>(() => ({
    click: (row, element) => {
      // The shown position: the rows built before this one, after those
      // that stand unbuilt above the first (the spacer rows are not counted).
      let position = latest.current.first;
      for (let e = element.previousElementSibling; e; e = e.previousElementSibling) {
        if (e.classList.contains('data-row')) position += 1;
      }
      if (latest.current.selectable) setSelected(position);
      latest.current.onRowClick?.(row as T, position);
    },
    copy: (row, key) => {
      copyText(fieldText(row, key)).catch(() => {});
    },
  }));

  const onHeaderClick = (key: string) => {
    onSort?.();
    if (key === sortKey) {
      setSortDirection((d) => (d === 'asc' ? 'desc' : 'asc'));
    } else {
      setSortKey(key);
      setSortDirection('asc');
    }
  };

  return (
    <div ref={boxRef} style={boxStyle}>
      <table style={{ width: '100%', borderCollapse: 'collapse' }}>
        <thead>
          <tr>
            {columns.map((column) => {
              const active = column.key === sortKey;
              return (
                <th
                  key={column.key}
                  scope="col"
                  aria-sort={active ? (sortDirection === 'asc' ? 'ascending' : 'descending') : undefined}
                  onClick={() => onHeaderClick(column.key)}
                  style={{ ...headerCell, width: column.width, textAlign: alignOf(column) }}
                >
                  {column.label}
                  {active && (
                    <span aria-hidden="true" style={{ fontSize: 9, color: 'var(--accent)', marginLeft: 4 }}>
                      {sortDirection === 'asc' ? '▲' : '▼'}
                    </span>
                  )}
                </th>
              );
            })}
          </tr>
        </thead>
        <tbody ref={bodyRef} className="mono">
          {shown.length === 0 ? (
            <tr>
              <td colSpan={columns.length} style={emptyCell}>
                {emptyMessage}
              </td>
            </tr>
          ) : (
            <>
              {windowed && (
                <SpacerRow
                  ref={topSpacer as RefObject<HTMLTableRowElement>}
                  span={columns.length}
                  height={range.before}
                />
              )}
              {windowed && range.first % 2 === 0 && <SpacerRow span={columns.length} />}
              {shown.slice(range.first, range.end).map((row, i) => {
                const position = range.first + i;
                const isSelected = selectable && selected === position;
                return (
                  <TableRow
                    key={keyOf(row, position)}
                    row={row}
                    index={renderCell || getRowStyle ? position : undefined}
                    columns={columns}
                    cellStyles={cellStyles}
                    className={selectable ? 'data-row selectable' : 'data-row'}
                    style={getRowStyle?.(row, position)}
                    selected={selectable ? isSelected : undefined}
                    renderCell={renderCell as TableRowProps['renderCell']}
                    events={events}
                  />
                );
              })}
              {windowed && <SpacerRow span={columns.length} height={range.after} />}
            </>
          )}
        </tbody>
      </table>
    </div>
  );
}

/** A sortable table of records; double-click copies a cell's text. */
export const DataTable = memo(DataTableImpl) as typeof DataTableImpl;
