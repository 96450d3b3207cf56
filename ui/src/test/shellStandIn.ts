// A stand-in for the object that the shell's injected bridge script puts on
// the window: answers calls with `answer` and records them.
export type Posted = { cmd: string; args: unknown };

export function installShell(answer: (cmd: string, args: any) => unknown) {
  const callbacks = new Map<number, (arg: unknown) => void>();
  const raw = new Set<number>();
  const posted: Posted[] = [];
  let nextId = 1;
  const shell = {
    invoke(cmd: string, args?: unknown) {
      posted.push({ cmd, args });
      try {
        return Promise.resolve(answer(cmd, args));
      } catch (reason) {
        return Promise.reject(reason);
      }
    },
    callback(fn: (arg: unknown) => void, _once = false, unread = false) {
      const id = nextId++;
      callbacks.set(id, fn);
      if (unread) raw.add(id);
      return id;
    },
    uncallback(id: number) {
      callbacks.delete(id);
      raw.delete(id);
    },
    /** Hands each value to its callback; a raw callback gets a payload as the JSON text the shell sends. */
    deliver(messages: [number, unknown][]) {
      for (const [id, value] of messages) {
        const event = value as { payload?: unknown };
        const given = raw.has(id) && typeof event === 'object' && event !== null && 'payload' in event
          ? { ...event, payload: JSON.stringify(event.payload) }
          : value;
        callbacks.get(id)?.(given);
      }
    },
  };
  Object.defineProperty(window, '__TALLOWICK__', { value: Object.freeze(shell), configurable: true });
  return { shell, posted, callbacks };
}
