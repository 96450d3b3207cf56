// Liveness waits: generous limits that only stop a hung run; every wait ends
// as soon as the awaited state is there.
import { setImmediate as nextTurn } from 'node:timers/promises';

export const LIVENESS_MS = 60_000;

/** Polls `condition` (sync or async) until it holds; answers its value. */
export async function waitUntil(condition, what, limit = LIVENESS_MS) {
  const deadline = Date.now() + limit;
  let last;
  for (;;) {
    try {
      last = await condition();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out waiting for ${what}` + (last instanceof Error ? `: ${last.message}` : ''));
    }
    // Give the event loop a turn (child output, sockets) before the next look.
    await nextTurn();
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}
