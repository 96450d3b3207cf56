// A stand-in for the object that the shell's injected bridge script puts on
// the window: answers calls with `answer` and records them.
export type Posted = { cmd: string; args: unknown };

export function installShell(answer: (cmd: string, args: any) => unknown) {
  const callbacks = new Map<number, (arg: unknown) => void>();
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
    callback(fn: (arg: unknown) => void) {
      const id = nextId++;
      callbacks.set(id, fn);
      return id;
    },
    uncallback(id: number) {
      callbacks.delete(id);
    },
    deliver(messages: [number, unknown][]) {
      for (const [id, value] of messages) callbacks.get(id)?.(value);
    },
  };
  Object.defineProperty(window, '__TALLOWICK__', { value: Object.freeze(shell), configurable: true });
  return { shell, posted, callbacks };
}
