export type LogDirection = 'tx' | 'rx' | 'info' | 'error';

/** One line of the Communication Log. */
export interface LogEntry {
  /** Page clock, epoch milliseconds, when the entry was made. */
  timestamp: number;
  direction: LogDirection;
  message: string;
}

/** One row of the traffic table. */
export interface TrafficRow {
  direction: 'TX' | 'RX';
  /** The chunk as hex text. */
  data: string;
  /** Time of day, already formatted as HH:MM:SS.mmm. */
  timestamp: string;
}

/** A traffic row as a row list keeps it: `id` tells it from every other row of the run. */
export interface ListedRow extends TrafficRow {
  id: number;
}

/** One element of the `list_available_ports` answer. */
export interface PortRecord {
  port_name: string;
  port_type: string;
  manufacturer: string | null;
  product: string | null;
  serial_number: string | null;
}

export type Parity = 'none' | 'even' | 'odd';
export type SendFormat = 'hex' | 'ascii';

export interface DisconnectEvent {
  reason: string;
}
