import { useSyncExternalStore } from 'react';

/**
 * A value as the page shows it: its owner sets it (now, or when a pacer says
 * so), and only the components that read it with `useShown` render again;
 * the rest of the page is left alone.
 */
export class Shown<T> {
  private readonly listeners = new Set<() => void>();

  /**
   * `showWaiting` asks the owner to show at once what it holds and has not
   * shown yet: a user's action on the value (a sort, say) acts on the news.
   */
  constructor(
    private value: T,
    readonly showWaiting: () => void = () => {},
  ) {}

  readonly get = (): T => this.value;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  set(value: T): void {
    if (Object.is(value, this.value)) return;
    this.value = value;
    this.listeners.forEach((listener) => listener());
  }
}

/** The value as shown now; the component renders again when it changes. */
export function useShown<T>(shown: Shown<T>): T {
  return useSyncExternalStore(shown.subscribe, shown.get);
}
