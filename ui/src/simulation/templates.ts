/** One frame of a simulated exchange. */
export interface SimulationFrame {
  direction: 'TX' | 'RX';
  /** What the frame is; put before the data in the log entry. */
  label: string;
  /** The frame as hex text, shown as it stands. */
  hexData: string;
  /** When the frame is shown, in ms after the start of its cycle. */
  intervalMs: number;
}

export interface SimulationTemplate {
  name: string;
  description: string;
  frames: SimulationFrame[];
}

/** The canned Modbus RTU exchanges, in the order of the choice list. */
export const simulationTemplates: Record<string, SimulationTemplate> = {
  modbus_master: {
    name: 'Modbus RTU Master',
    description: 'Simulates a Modbus RTU master polling holding registers',
    frames: [
      { direction: 'TX', label: 'FC03 Read Request', hexData: '01 03 00 00 00 0A C5 CD', intervalMs: 3000 },
      {
        direction: 'RX',
        label: 'FC03 Read Response',
        hexData: '01 03 14 09 C4 00 00 05 DC 00 00 04 57 00 00 00 00 00 00 00 00 00 00 00 00 7A F1',
        intervalMs: 3200,
      },
      { direction: 'TX', label: 'FC03 Read Request', hexData: '01 03 00 0A 00 05 A4 0D', intervalMs: 6000 },
      {
        direction: 'RX',
        label: 'FC03 Read Response',
        hexData: '01 03 0A 00 00 00 64 00 00 00 C8 00 01 6D B3',
        intervalMs: 6200,
      },
    ],
  },
  modbus_slave: {
    name: 'Modbus RTU Slave Response',
    description: 'Simulates a Modbus RTU slave responding to master requests',
    frames: [
      { direction: 'RX', label: 'FC03 Request (recv)', hexData: '01 03 00 00 00 0A C5 CD', intervalMs: 3000 },
      {
        direction: 'TX',
        label: 'FC03 Response (send)',
        hexData: '01 03 14 09 C4 00 00 05 DC 00 00 04 57 00 00 00 00 00 00 00 00 00 00 00 00 7A F1',
        intervalMs: 3500,
      },
      { direction: 'RX', label: 'FC06 Write Request (recv)', hexData: '01 06 00 00 00 64 89 BD', intervalMs: 8000 },
      { direction: 'TX', label: 'FC06 Write Echo (send)', hexData: '01 06 00 00 00 64 89 BD', intervalMs: 8300 },
    ],
  },
};

/** Simulated frames keep fewer rows than real traffic. */
export const SIMULATION_ROW_LIMIT = 100;

/** Pause after the last frame of a cycle before the next cycle starts. */
export const CYCLE_GAP_MS = 2000;
