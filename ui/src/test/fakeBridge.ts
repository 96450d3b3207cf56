// A stand-in for the bridge module: records every call, answers from handlers
// set per test, and fires events at the page's listeners.
import type { BridgeEvent, InvokeArgs, UnlistenFn } from '../bridge';

type Handler = (args: InvokeArgs) => unknown;

export interface Call {
  cmd: string;
  args: InvokeArgs;
}

class FakeBridge {
  calls: Call[] = [];
  private handlers = new Map<string, Handler>();
  private listeners = new Map<string, Set<(event: BridgeEvent<unknown>) => void>>();
  /** Event names in the order the page subscribed / unsubscribed. */
  subscribed: string[] = [];
  unsubscribed: string[] = [];
  /** Make `listen` fail for this event name. */
  failListen = new Map<string, string>();
  private delivering = false;
  private afterQueue: (() => void)[] = [];

  reset(): void {
    this.calls = [];
    this.handlers.clear();
    this.listeners.clear();
    this.subscribed = [];
    this.unsubscribed = [];
    this.failListen.clear();
    this.afterQueue = [];
  }

  /** Answers `cmd` with what the handler returns (a thrown value or a rejected promise fails the call). */
  on(cmd: string, handler: Handler): void {
    this.handlers.set(cmd, handler);
  }

  callsOf(cmd: string): InvokeArgs[] {
    return this.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  /** One delivery of the shell: every event to its listeners, then what they put after it. */
  deliver(events: [event: string, payload: unknown][]): void {
    this.delivering = true;
    try {
      for (const [event, payload] of events) {
        for (const handler of [...(this.listeners.get(event) ?? [])]) {
          handler({ event, id: 0, payload });
        }
      }
    } finally {
      this.delivering = false;
    }
    const after = this.afterQueue;
    this.afterQueue = [];
    after.forEach((fn) => fn());
  }

  /** A delivery of one event. */
  emit(event: string, payload: unknown): void {
    this.deliver([[event, payload]]);
  }

  afterDelivery(fn: () => void): void {
    if (this.delivering) this.afterQueue.push(fn);
    else queueMicrotask(fn);
  }

  invoke<T>(cmd: string, args: InvokeArgs = {}): Promise<T> {
    this.calls.push({ cmd, args });
    const handler = this.handlers.get(cmd);
    if (!handler) return Promise.reject(`Command ${cmd} not found`);
    try {
      return Promise.resolve(handler(args)) as Promise<T>;
    } catch (reason) {
      return Promise.reject(reason);
    }
  }

  async listen<T>(
    event: string,
    handler: (event: BridgeEvent<T>) => void,
    read?: (text: string) => T,
  ): Promise<UnlistenFn> {
    const failure = this.failListen.get(event);
    if (failure !== undefined) throw failure;
    const set = this.listeners.get(event) ?? new Set();
    this.listeners.set(event, set);
    // A reader gets the payload as the shell would send it: JSON text.
    const wrapped = read
      ? (e: BridgeEvent<unknown>) => handler({ ...e, payload: read(JSON.stringify(e.payload)) })
      : (handler as (event: BridgeEvent<unknown>) => void);
    set.add(wrapped);
    this.subscribed.push(event);
    let active = true;
    return () => {
      if (!active) return;
      active = false;
      set.delete(wrapped);
      this.unsubscribed.push(event);
    };
  }
}

export const fakeBridge = new FakeBridge();

export const invoke = <T,>(cmd: string, args?: InvokeArgs) => fakeBridge.invoke<T>(cmd, args);
export const afterDelivery = (fn: () => void) => fakeBridge.afterDelivery(fn);
export const listen = <T,>(event: string, handler: (event: BridgeEvent<T>) => void, read?: (text: string) => T) =>
  fakeBridge.listen<T>(event, handler, read);

export class Channel<T = unknown> {
  static nextId = 1;
  readonly id = Channel.nextId++;
  constructor(public onmessage: (message: T) => void = () => {}) {}
  close(): void {}
  toString(): string {
    return '__CHANNEL__:' + this.id;
  }
}
