import type { Parity, PortRecord } from '../session/types';

export const baudRates = [9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600];
export const dataBitsOptions = [5, 6, 7, 8];
export const stopBitsOptions = [1, 2];
export const parityOptions: Parity[] = ['none', 'even', 'odd'];

export const MIN_TIMEOUT_MS = 100;
export const MAX_TIMEOUT_MS = 30000;

export function parityText(parity: Parity): string {
  return parity.charAt(0).toUpperCase() + parity.slice(1);
}

/** Port name, then " (product)" and " - manufacturer" where those are known. */
export function portOptionText(port: PortRecord): string {
  let text = port.port_name;
  if (typeof port.product === 'string' && port.product !== '') text += ` (${port.product})`;
  if (typeof port.manufacturer === 'string' && port.manufacturer !== '') text += ` - ${port.manufacturer}`;
  return text;
}

/** A timeout edit is taken only as a whole number of 100 to 30000 ms. */
export function parseTimeout(text: string): number | null {
  const value = Number.parseInt(text, 10);
  return Number.isInteger(value) && value >= MIN_TIMEOUT_MS && value <= MAX_TIMEOUT_MS ? value : null;
}
