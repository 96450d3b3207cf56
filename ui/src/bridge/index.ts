// The page's one way to the native side. The shell injects `window.__TALLOWICK__`
// into the app's own origin before any script runs; everything here is built on
// its three entry points (invoke, callback, uncallback). No other module of the
// page may touch that object.
import { failureText } from './failure';

/** Arguments of a command: a JSON object (Channel values allowed) or raw bytes. */
export type InvokeArgs = Record<string, unknown> | ArrayBuffer | Uint8Array;

/** An event as the shell hands it to a listener. */
export interface BridgeEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type UnlistenFn = () => void;

interface NativeBridge {
  invoke(cmd: string, args?: unknown): Promise<unknown>;
  callback(fn: (arg: unknown) => void, once?: boolean, raw?: boolean): number;
  uncallback(id: number): void;
}

const NO_BRIDGE =
  'The native bridge is not available: the page is not running inside the Tallowick window';

function nativeBridge(): NativeBridge | undefined {
  const candidate = (window as unknown as { __TALLOWICK__?: NativeBridge }).__TALLOWICK__;
  return candidate && typeof candidate.invoke === 'function' ? candidate : undefined;
}


const CHANNEL_PREFIX = '__CHANNEL__:';

/**
 * A stream of messages from one native operation (e.g. an update's progress).
 * Pass the channel itself as an argument value; it travels as its marker text.
 */
export class Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void;

  constructor(onmessage?: (message: T) => void) {
    this.onmessage = onmessage ?? (() => {});
    const native = nativeBridge();
    this.id = native ? native.callback((message) => this.onmessage(message as T)) : -1;
  }

  /** Stops delivery; later messages for this channel are dropped by the bridge. */
  close(): void {
    if (this.id >= 0) nativeBridge()?.uncallback(this.id);
  }

  toString(): string {
    return CHANNEL_PREFIX + this.id;
  }

  toJSON(): string {
    return this.toString();
  }
}

function encodeArgs(value: unknown): unknown {
  if (value instanceof Channel) return value.toString();
  if (value instanceof ArrayBuffer || ArrayBuffer.isView(value)) return value;
  if (Array.isArray(value)) return value.map(encodeArgs);
  if (value !== null && typeof value === 'object') {
    const out: Record<string, unknown> = {};
    for (const [key, item] of Object.entries(value)) out[key] = encodeArgs(item);
    return out;
  }
  return value;
}

/**
 * Calls a native command. Resolves with its JSON answer (null when there is none)
 * and rejects with its failure message as a plain string.
 */
export function invoke<T = unknown>(cmd: string, args: InvokeArgs = {}): Promise<T> {
  const native = nativeBridge();
  if (!native) return Promise.reject(NO_BRIDGE);
  try {
    return Promise.resolve(native.invoke(cmd, encodeArgs(args))).then(
      (value) => value as T,
      (reason) => Promise.reject(failureText(reason)),
    );
  } catch (reason) {
    return Promise.reject(failureText(reason));
  }
}

/**
 * Runs `fn` once the shell's current delivery is over. The shell hands every
 * waiting event to its listeners one after the other within one script, so
 * listeners that only collect what they are given can act on the whole batch
 * here, once. Outside a delivery, `fn` runs as soon as the running script is
 * done.
 */
export function afterDelivery(fn: () => void): void {
  queueMicrotask(fn);
}

/**
 * Subscribes to a native event. Resolves with a function that removes the
 * handler at once and asks the shell to drop the subscription; calling it
 * again does nothing. Each payload is read from the JSON text the shell sent
 * by `read` when one is given (to take only what the page needs of a large
 * payload), else read whole.
 */
export async function listen<T>(
  event: string,
  handler: (event: BridgeEvent<T>) => void,
  read?: (text: string) => T,
): Promise<UnlistenFn> {
  const native = nativeBridge();
  if (!native) throw NO_BRIDGE;
  const handlerId = read
    ? native.callback(
        (message) => {
          const raw = message as BridgeEvent<string>;
          handler({ event: raw.event, id: raw.id, payload: read(raw.payload) });
        },
        false,
        true,
      )
    : native.callback((message) => handler(message as BridgeEvent<T>));
  let eventId: number;
  try {
    eventId = await invoke<number>('plugin:event|listen', {
      event,
      target: { kind: 'Any' },
      handler: handlerId,
    });
  } catch (reason) {
    native.uncallback(handlerId);
    throw reason;
  }
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    native.uncallback(handlerId);
    // The handler is already gone, so a failed unlisten has no visible effect.
    invoke('plugin:event|unlisten', { event, eventId }).catch(() => {});
  };
}
